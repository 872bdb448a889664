// Evaluation of the operation nodes: operand evaluation with its messages, then one Number operation
// chosen by the node's code. What the operation means is the number type's business.
#include "calculator/operation_evaluator.h"

#include <cstring>
#include <memory>
#include <vector>

#include "calculator/environment.h"
#include "calculator/number.h"
#include "calculator/string_number.h"

namespace Vantor {

namespace {

// The value of an operand that is read in place of the copy that evaluating it into `number` would
// make: a constant's value of the number's own class that reads as its copy; else none.
const Number* ReadInPlace(const Evaluator* operand, const Number& number) {
    // A null from ConstantValue sends the caller to the ordinary path, which evaluates the operand
    // into its own number.
    const Number* value = operand->ConstantValue();
    if (!value)
        return nullptr;
    const char* mine = value->ClassName();
    const char* theirs = number.ClassName();
    // The pointer comparison is a shortcut; strcmp settles equal names kept at different
    // addresses. The classes must match because the operation would otherwise receive another
    // class of number than the copying path gives it.
    if ((mine != theirs && std::strcmp(mine, theirs) != 0) || !value->ReadsAsItsCopy())
        return nullptr;
    return value;
}

}  // namespace

// The node owns its operand tree, so whoever sets operand must give up its own pointer, as the
// parser does after attaching it.
UnaryOperationEvaluator::~UnaryOperationEvaluator() {
    DeleteChild(operand);
}

// Both outputs are cleared before anything can fail, so a caller sees null on each failing path.
// On success the caller owns number, even when *read is set and the value has to be taken from
// there instead.
bool UnaryOperationEvaluator::EvaluateOperand(Environment& env, Number*& number, const Number** read) const {
    number = nullptr;
    if (read)
        *read = nullptr;
    if (!env.TakeStep())
        return false;
    if (!operand) {
        env.AddError("Unary operator has no argument.");
        return false;
    }
    // The kind comes from the operand, not from this node, so that '#' can receive a StringNumber.
    // The number is needed even for a constant, because ReadInPlace compares classes with it.
    Utilities::ScopeDelete<Number> value(CreateResultNumberFor(operand, env));
    if (!value.object) {
        env.AddError("Failed to create number from environment for unary operator.");
        return false;
    }
    if (read)
        *read = ReadInPlace(operand, *value.object);
    // Evaluation is skipped only when *read was set. A caller that passes no read can therefore
    // count on the new number holding the value.
    if ((!read || !*read) && !operand->EvaluateResult(*value.object, env)) {
        env.AddError("Unary operand operand evaluation failed.");
        return false;
    }
    number = value.object;
    // Clearing the guard hands the number to the caller; without this it would be deleted on
    // return.
    value.object = nullptr;
    return true;
}

bool UnaryStringExecutionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    Number* value = nullptr;
    // No read pointer is passed, so the operand's value is in the new number itself, which is then
    // tested for its type and executed.
    if (!EvaluateOperand(env, value)) {
        env.AddError("Failed to evaluate unary operator operand.");
        return false;
    }
    Utilities::ScopeDelete<Number> ownedValue(value);
    bool ok;
    // The type test is what makes the static_cast below valid; a number of another class is
    // assigned to result unchanged.
    if (value->IsTypeOf("StringNumber")) {
        ok = static_cast<StringNumber*>(value)->Evaluate(result, env);
        if (!ok)
            env.AddError("Failed to execute string argument of unary '#' operator.");
    } else {
        ok = result.Assign(*value, env);
    }
    return ok;
}

bool UnaryArithmeticOperationEvaluator::EvaluateResult(Number& result, Environment& env) const {
    Number* value = nullptr;
    const Number* read = nullptr;
    if (!EvaluateOperand(env, value, &read)) {
        env.AddError("Failed to evaluate unary operator operand.");
        return false;
    }
    // The number is owned here even when the operand was read in place: for a constant 5 read that
    // way, x is the constant's value and this empty number is still deleted at the end.
    Utilities::ScopeDelete<Number> ownedValue(value);
    const Number& x = read ? *read : *value;
    bool ok = false;
    switch (operation) {
        case NEGATION:
            ok = result.AssignNegation(x, env);
            break;
        case INVERSE:
            ok = result.AssignInverse(x, env);
            break;
        // An unknown code leaves ok false, and result is not assigned here.
        default:
            env.AddError("Unknown unary arithmetic operation: %d.", operation);
            break;
    }
    return ok;
}

BinaryOperationEvaluator::~BinaryOperationEvaluator() {
    DeleteChild(left);
    DeleteChild(right);
}

bool BinaryOperationEvaluator::EvaluateOperands(Environment& env, Number*& leftNumber,
                                                Number*& rightNumber) const {
    // Both outputs stay null until everything has succeeded, so a failing call leaves the caller
    // nothing to delete.
    leftNumber = rightNumber = nullptr;
    if (!env.TakeStep())
        return false;
    // Both sides are tested separately so that a node lacking both operands reports both, left
    // first.
    if (!left || !right) {
        if (!left)
            env.AddError("Binary operator has no left operand.");
        if (!right)
            env.AddError("Binary operator has no right operand.");
        return false;
    }
    // Both numbers take their kind from this node, not from the operands, and both must exist
    // before the left operand is evaluated.
    Utilities::ScopeDelete<Number> ownedA(CreateResultNumberFor(this, env));
    Utilities::ScopeDelete<Number> ownedB(CreateResultNumberFor(this, env));
    Number* a = ownedA.object;
    Number* b = ownedB.object;
    const char* failure = nullptr;
    if (!a || !b) {
        failure = "Failed to create numbers from environment for binary operation.";
    } else if (!left->EvaluateResult(*a, env)) {
        failure = "Failed to evaluate left operand of binary operator.";
    } else if (!right->EvaluateResult(*b, env)) {
        failure = "Failed to evaluate right operand of binary operator.";
    }
    if (failure) {
        env.AddError("%s", failure);
        return false;
    }
    leftNumber = a;
    rightNumber = b;
    // Ownership passes to the caller only here; on the failure path above the guards delete both
    // numbers.
    ownedA.object = ownedB.object = nullptr;
    return true;
}

namespace {

const BinaryArithmeticOperationEvaluator* AsSumLink(const Evaluator* node) {
    static const char* const sumClass = "BinaryArithmeticOperationEvaluator";
    const char* name = node ? node->ClassName() : nullptr;
    // The exact class name is compared, so a derived class that reports its own name is not
    // treated as a link and keeps its own evaluation.
    if (!name || (name != sumClass && std::strcmp(name, sumClass) != 0))
        return nullptr;
    const auto* link = static_cast<const BinaryArithmeticOperationEvaluator*>(node);
    bool adds = link->operation == BinaryArithmeticOperationEvaluator::SUM ||
                link->operation == BinaryArithmeticOperationEvaluator::DIFFERENCE;
    // A node missing an operand is no link, which leaves the report of the missing operand to
    // EvaluateCombination.
    return adds && link->left && link->right ? link : nullptr;
}

// The messages of a failure at chain link `level` (0 is the outermost): the failing node's own pair
// when it has one, then the left-operand pair of every node above it.
void AddChainFailure(Environment& env, std::size_t level, const char* first) {
    // first is null when the addition itself failed; then only the nodes above add messages. With
    // a text and level 2, this gives 2 messages here and 4 from the loop, 6 in all.
    if (first) {
        env.AddError("%s", first);
        env.AddError("Failed to evaluate binary operator operands.");
    }
    for (std::size_t i = 0; i < level; ++i) {
        env.AddError("Failed to evaluate left operand of binary operator.");
        env.AddError("Failed to evaluate binary operator operands.");
    }
}

}  // namespace

bool BinaryArithmeticOperationEvaluator::EvaluateSumChain(Number& result, Environment& env,
                                                          bool& handled) const {
    // While handled is false no operand has been evaluated, so the caller can start over with
    // EvaluateCombination without repeating any effect.
    handled = false;
    std::vector<const BinaryArithmeticOperationEvaluator*> links;
    // Links are collected from the outermost inwards along the left operands. For a - b + c,
    // links[0] is the "+" and links[1] the "-", whose left operand is a.
    for (const BinaryArithmeticOperationEvaluator* link = AsSumLink(this); link;
         link = AsSumLink(link->left)) {
        links.push_back(link);
    }
    // A single a + b gains nothing from a running sum and goes the general way, as does a result
    // that does not add in place.
    if (links.size() < 2 || !result.AddsInPlace())
        return false;
    const std::size_t innermost = links.size() - 1;
    Utilities::ScopeDelete<Number> sum(CreateResultNumberFor(links[innermost], env));
    if (!sum.object || !sum.object->AddsInPlace())
        return false;
    // From here operands are evaluated, which may store variables, so a failure has to be returned
    // as final instead of falling back to a second evaluation.
    handled = true;
    // The innermost left operand is not a link itself, or the loop above would have gone on; its
    // value starts the sum.
    if (!links[innermost]->left->EvaluateResult(*sum.object, env)) {
        AddChainFailure(env, innermost, "Failed to evaluate left operand of binary operator.");
        return false;
    }
    // The test comes before the decrement, so the unsigned counter ends without wrapping inside
    // the body: with two links the body runs for level 1, then 0. For a - b + c that subtracts b,
    // then adds c, keeping the text order.
    for (std::size_t level = innermost + 1; level-- > 0;) {
        const BinaryArithmeticOperationEvaluator* link = links[level];
        Utilities::ScopeDelete<Number> operand(CreateResultNumberFor(link, env));
        const char* failure = nullptr;
        if (!operand.object) {
            failure = "Failed to create numbers from environment for binary operation.";
        } else if (!link->right->EvaluateResult(*operand.object, env)) {
            failure = "Failed to evaluate right operand of binary operator.";
        }
        // A failure is tested first because the operand may then be null or hold no value. The
        // flag is true for DIFFERENCE, which makes AddInPlace subtract.
        if (failure || !sum.object->AddInPlace(*operand.object, link->operation == DIFFERENCE, env)) {
            // Once additions may have begun, both ways out call FinishAdding on the sum; the
            // earlier return, before the loop, has added nothing yet.
            sum.object->FinishAdding();
            AddChainFailure(env, level, failure);
            return false;
        }
    }
    sum.object->FinishAdding();
    // The result is first written here, so a chain that fails in an operand or an addition leaves
    // it untouched.
    return result.AssignTaking(*sum.object, env);
}

bool BinaryArithmeticOperationEvaluator::EvaluateResult(Number& result, Environment& env) const {
    if (operation == SUM || operation == DIFFERENCE) {
        bool handled = false;
        bool ok = EvaluateSumChain(result, env, handled);
        // When handled is false, ok says nothing about the value and is dropped; a handled failure
        // is returned with its messages already added.
        if (handled)
            return ok;
    }
    return EvaluateCombination(result, env);
}

bool BinaryArithmeticOperationEvaluator::EvaluatesItselfInto(const Number& target) const {
    // Two links and a target that adds in place are the conditions with which EvaluateSumChain
    // begins, so a node is left to its own EvaluateResult only when the chain has a chance to run.
    // Keep the two tests in step.
    return AsSumLink(this) && AsSumLink(left) && target.AddsInPlace();
}

bool BinaryOperationEvaluator::Combine(Number&, const Number&, const Number&, Environment&) const {
    // Nodes whose CombinesOperands is false, such as assignment and indexing, do not reach this,
    // because AsCombining declines them.
    return false;
}

namespace {

// A node that the evaluation of combining nodes takes over instead of calling it, for a target.
const BinaryOperationEvaluator* AsCombining(const Evaluator* node, const Number& target) {
    const BinaryOperationEvaluator* binary = node ? node->AsBinaryOperation() : nullptr;
    // Null means that the caller must evaluate the operand itself: it is missing, does not
    // combine, or is a sum chain better added in place.
    return binary && binary->CombinesOperands() && !binary->EvaluatesItselfInto(target) ? binary : nullptr;
}

// One combining node under evaluation: where its value goes, its operands' numbers, and how far it is.
// An operand that is a constant whose value reads as its copy is read in place (x or y), and its number
// stays empty.
struct CombiningFrame {
    // The stage is set before an operand is started, so it tells what will be complete when the
    // frame is on top again.
    enum Stage { START, LEFT_DONE, RIGHT_DONE };
    const BinaryOperationEvaluator* node = nullptr;
    // Points to the caller's result for the first frame, and to a or b of the frame below for the
    // others. It is not owned, and stays valid because frames do not move.
    Number* result = nullptr;
    std::unique_ptr<Number> a, b;
    Stage stage = START;
    // Null means that the value is in a, and likewise y and b; Push clears both since frames are
    // reused.
    const Number* x = nullptr;
    const Number* y = nullptr;
};

// The frames of one evaluation: the first few in place, deeper ones in a vector. A frame stays where
// it is while frames above it come and go.
class CombiningFrames {
  public:
    static constexpr std::size_t inlineCount = 4;
    CombiningFrame& Push(const BinaryOperationEvaluator* node, Number* result) {
        // size_ is still the index of the new frame here. It grows only afterwards, so an
        // allocation that throws in Overflow leaves the count right.
        CombiningFrame& f = size_ < inlineCount ? inline_[size_] : Overflow();
        ++size_;
        f.node = node;
        f.result = result;
        f.stage = CombiningFrame::START;
        f.x = f.y = nullptr;
        return f;
    }
    // Requires a non-empty stack. With 5 frames and 4 in place, the top is deeper_[5 - 4 - 1], the
    // first one in the vector.
    CombiningFrame& Top() { return size_ <= inlineCount ? inline_[size_ - 1] : *deeper_[size_ - inlineCount - 1]; }
    void Pop() {
        CombiningFrame& f = Top();
        // The operand numbers are freed at once, but a frame in the vector is kept for the next
        // Push at that depth. Push relies on a and b being empty already.
        f.a.reset();
        f.b.reset();
        --size_;
    }
    bool Empty() const { return size_ == 0; }

  private:
    CombiningFrame& Overflow() {
        // Called only when the places in the object are full, so the subtraction cannot wrap.
        std::size_t k = size_ - inlineCount;
        if (k == deeper_.size()) {
            // Owned before the vector grows, so that a failed allocation there releases it.
            std::unique_ptr<CombiningFrame> frame(new CombiningFrame);
            deeper_.push_back(std::move(frame));
        }
        return *deeper_[k];
    }
    CombiningFrame inline_[inlineCount];
    // Holds pointers so that growth moves the pointers and not the frames; the result pointers
    // into a frame's numbers and the references held by the loop depend on that.
    std::vector<std::unique_ptr<CombiningFrame>> deeper_;
    std::size_t size_ = 0;
};

}  // namespace

// Evaluates as if every combining node evaluated its operands by calling them (EvaluateOperands, then
// Combine), with the same numbers and messages in the same order; but the nodes of a chain are taken in
// a loop over a stack of frames, so that a chain of any length (1 + 1 + ... + 1, a left-deep tree,
// or a ^ b ^ ..., a right-deep one) does not nest calls.
bool BinaryOperationEvaluator::EvaluateCombination(Number& result, Environment& env) const {
    CombiningFrames frames;
    // The first node is pushed without asking AsCombining. A sum chain whose numbers turned out
    // not to add in place arrives here from its own EvaluateResult and must not be sent back
    // there.
    frames.Push(this, &result);
    bool ok = false;  // the outcome of the step just finished, handed to the frame below
    // For (1 + 2) * 3 the product's frame creates a and b and pushes the sum with a as its target.
    // The sum combines 1 and 2 into it and is popped, then the product resumes at LEFT_DONE with
    // ok true, takes 3 and combines to 9.
    for (;;) {
        CombiningFrame& f = frames.Top();
        const BinaryOperationEvaluator& node = *f.node;
        const char* failure = nullptr;
        bool finished = false;
        if (f.stage == CombiningFrame::START) {
            if (!node.left || !node.right) {
                if (!node.left)
                    env.AddError("Binary operator has no left operand.");
                if (!node.right)
                    env.AddError("Binary operator has no right operand.");
                env.AddError("Failed to evaluate binary operator operands.");
                ok = false;
                finished = true;
            } else {
                f.a.reset(CreateResultNumberFor(&node, env));
                f.b.reset(CreateResultNumberFor(&node, env));
                if (!f.a || !f.b) {
                    failure = "Failed to create numbers from environment for binary operation.";
                } else {
                    // Must precede the push: the frame is next looked at when its left operand is
                    // done, and at START it would create its numbers again.
                    f.stage = CombiningFrame::LEFT_DONE;
                    if (const BinaryOperationEvaluator* left = AsCombining(node.left, *f.a)) {
                        frames.Push(left, f.a.get());
                        continue;
                    }
                    // A constant read in place counts as success. Without a push, control runs on
                    // into the LEFT_DONE step in the same pass.
                    f.x = ReadInPlace(node.left, *f.a);
                    ok = f.x || node.left->EvaluateResult(*f.a, env);
                }
            }
        }
        if (!finished && !failure && f.stage == CombiningFrame::LEFT_DONE) {
            // ok is the left operand's outcome, whether it was called directly or computed by a
            // frame popped in the pass before.
            if (!ok) {
                failure = "Failed to evaluate left operand of binary operator.";
            } else {
                f.stage = CombiningFrame::RIGHT_DONE;
                if (const BinaryOperationEvaluator* right = AsCombining(node.right, *f.b)) {
                    frames.Push(right, f.b.get());
                    continue;
                }
                f.y = ReadInPlace(node.right, *f.b);
                ok = f.y || node.right->EvaluateResult(*f.b, env);
            }
        }
        if (!finished && !failure && f.stage == CombiningFrame::RIGHT_DONE) {
            if (!ok)
                failure = "Failed to evaluate right operand of binary operator.";
            else
                ok = node.Combine(*f.result, f.x ? *f.x : *f.a, f.y ? *f.y : *f.b, env);
        }
        if (failure) {
            env.AddError("%s", failure);
            env.AddError("Failed to evaluate binary operator operands.");
            ok = false;
        }
        // Ends the use of f and its numbers. The value already lies in the frame below or in the
        // caller's result, and ok carries the outcome down.
        frames.Pop();
        if (frames.Empty())
            return ok;
    }
}

bool BinaryArithmeticOperationEvaluator::Combine(Number& result, const Number& a, const Number& b,
                                                 Environment& env) const {
    bool ok = false;
    switch (operation) {
        case SUM:
            ok = result.AssignSum(a, b, env);
            break;
        case DIFFERENCE:
            ok = result.AssignDifference(a, b, env);
            break;
        case PRODUCT:
            ok = result.AssignProduct(a, b, env);
            break;
        case QUOTIENT:
            ok = result.AssignQuotient(a, b, env);
            break;
        case INNER_PRODUCT:
            ok = result.AssignInnerProduct(a, b, env);
            break;
        case OUTER_PRODUCT:
            ok = result.AssignOuterProduct(a, b, env);
            break;
        default:
            env.AddError("Unknown binary arithmetic operation: %d.", operation);
            break;
    }
    return ok;
}

bool BinaryComparisonOperationEvaluator::Combine(Number& result, const Number& a, const Number& b,
                                                 Environment& env) const {
    bool ok = false;
    // ORDER_NONE matches none of the five tests below, so two numbers that compare without an
    // order give zero for each operator, "<=" and ">=" included.
    int order = ORDER_NONE;
    if (!a.Compare(b, order, env)) {
        env.AddError("Failed to compare left argument with right argument.");
    } else {
        bool known = true;
        bool holds = false;
        switch (operation) {
            case LESS:
                holds = order == ORDER_LESS;
                break;
            case GREATER:
                holds = order == ORDER_GREATER;
                break;
            case LESS_OR_EQUAL:
                // Both accepted orders are named; testing for "not greater" instead would make the
                // comparison hold for ORDER_NONE.
                holds = order == ORDER_LESS || order == ORDER_EQUAL;
                break;
            case GREATER_OR_EQUAL:
                holds = order == ORDER_GREATER || order == ORDER_EQUAL;
                break;
            case EQUAL:
                holds = order == ORDER_EQUAL;
                break;
            default:
                known = false;
                env.AddError("Unknown binary comparison operation: %d.", operation);
                break;
        }
        // Keeps an unknown code, which fails, apart from a comparison that does not hold, which
        // succeeds with zero. 2 < 3 gives one, 3 < 2 gives zero.
        if (known)
            ok = holds ? result.AssignOne(env) : result.AssignZero(env);
    }
    return ok;
}

bool BinaryLogicOperationEvaluator::Combine(Number& result, const Number& a, const Number& b,
                                            Environment& env) const {
    bool ok = false;
    bool leftIsZero = false;
    bool rightIsZero = false;
    // If the test of a fails, b is not tested, and ok stays false with no message added here.
    if (a.IsZero(leftIsZero, env) && b.IsZero(rightIsZero, env)) {
        bool known = true;
        bool holds = false;
        switch (operation) {
            case AND:
                holds = !leftIsZero && !rightIsZero;
                break;
            case OR:
                holds = !leftIsZero || !rightIsZero;
                break;
            case EXCLUSIVE_OR:
                // Compares whether the operands are zero, not their values: 2 and 3 are both
                // nonzero and give zero, while 2 and 0 give one.
                holds = leftIsZero != rightIsZero;
                break;
            default:
                known = false;
                env.AddError("Unknown binary logic operation: %d.", operation);
                break;
        }
        if (known)
            ok = holds ? result.AssignOne(env) : result.AssignZero(env);
    }
    return ok;
}

bool BinaryAssignmentOperationEvaluator::EvaluateResult(Number& result, Environment& env) const {
    if (!env.TakeStep())
        return false;
    // Zero is set first because a string assignment ends without assigning result again, and so
    // has this value.
    if (!result.AssignZero(env))
        return false;
    if (!right || !left) {
        if (!right)
            env.AddError("Assignment operator has nothing to assign.");
        if (!left)
            env.AddError("Assignment operator has nothing to be assigned.");
        return false;
    }
    // The kind follows the right operand, so that a string is stored as a string.
    Utilities::ScopeDelete<Number> owned(CreateResultNumberFor(right, env));
    Number* value = owned.object;
    if (!value) {
        env.AddError("Assignment operator failed to a create number from the environment.");
        return false;
    }
    bool ok = false;
    if (!right->EvaluateResult(*value, env)) {
        env.AddError("Assignment operator failed to evaluate its right operand.");
    } else if (!left->StoreResult(*value, env)) {
        env.AddError("Assignment operator failed to assign its right operand to its left operand.");
    } else {
        ok = value->IsTypeOf("StringNumber") || result.Assign(*value, env);
    }
    return ok;
}

namespace {

// One byte of the 512 is kept for the terminator, which leaves 511 characters.
constexpr int maxNameLength = BinaryIndexingOperationEvaluator::nameBufferSize - 1;

bool ReportLongName(Environment& env) {
    env.AddError("The variable name composed with \":\" is longer than %d characters.", maxNameLength);
    return false;
}

// Appends a name part at the end of the name being composed, refusing to pass the buffer.
bool AppendPart(char* name, const char* part, Environment& env) {
    size_t used = std::strlen(name);
    size_t length = std::strlen(part);
    // With 510 characters used, a part of 1 fits and a part of 2 is refused. Nothing is written on
    // refusal, so the name keeps its earlier content.
    if (used + length > static_cast<size_t>(maxNameLength))
        return ReportLongName(env);
    // The extra byte copies the terminator, which the next AppendPart needs to find the end.
    std::memcpy(name + used, part, length + 1);
    return true;
}

// The name part of a node, appended to the name composed so far.
bool AppendNameText(const Evaluator* node, Environment& env, char* name) {
    if (!node)
        return false;
    if (node->IsTypeOf("StringEvaluator")) {
        return AppendPart(name, static_cast<const StringEvaluator*>(node)->text, env);
    }
    if (node->IsTypeOf("BinaryIndexingOperationEvaluator")) {
        // A nested ":" appends to the same buffer, so the limit holds for the whole composed name.
        return static_cast<const BinaryIndexingOperationEvaluator*>(node)->BuildVariableName(env, name);
    }
    // Any other node contributes its printed value, a variable on the right included: with i equal
    // to 3, a:i names a followed by the printed 3.
    Utilities::ScopeDelete<Number> owned(CreateResultNumberFor(node, env));
    Number* value = owned.object;
    if (!value)
        return false;
    bool ok = node->EvaluateResult(*value, env);
    if (ok) {
        std::unique_ptr<char[]> printed(new char[Environment::printBufferSize]);
        printed[0] = '\0';
        ok = value->Print(printed.get(), Environment::printBufferSize, false, env);
        // Together with the terminator set before Print, this keeps the text bounded for the
        // strlen in AppendPart.
        printed[Environment::printBufferSize - 1] = '\0';
        if (ok)
            ok = AppendPart(name, printed.get(), env);
    }
    return ok;
}

}  // namespace

// Appends to what name already holds, so that a chain of ":" composes in one buffer.
bool BinaryIndexingOperationEvaluator::BuildVariableName(Environment& env, char* name) const {
    if (!left || !right) {
        if (!left)
            env.AddError("Binary operator has no left operand.");
        if (!right)
            env.AddError("Binary operator has no right operand.");
        return false;
    }
    // A variable directly on the left gives its name and is not evaluated; passed to
    // AppendNameText it would give its value. In a:i:j the left node is itself a ":", so a gives
    // its name and i and j their values.
    bool leftDone = left->IsTypeOf("VariableEvaluator")
                        ? AppendPart(name, static_cast<const VariableEvaluator*>(left)->name, env)
                        : AppendNameText(left, env, name);
    return leftDone && AppendNameText(right, env, name);
}

bool BinaryIndexingOperationEvaluator::GetNameText(const Evaluator* node, Environment& env, char* text) {
    // AppendNameText adds after existing text, so the buffer has to hold an empty string first.
    text[0] = '\0';
    return AppendNameText(node, env, text);
}

bool BinaryIndexingOperationEvaluator::EvaluateResult(Number& result, Environment& env) const {
    // Done before the name is built, so that a name that cannot be composed leaves zero in result.
    if (!result.AssignZero(env))
        return false;
    char name[nameBufferSize] = "";
    if (!BuildVariableName(env, name))
        return false;
    if (env.LookupVariable(name, result))
        return true;
    env.AddError("Failed to lookup variable \"%s\".", name);
    return false;
}

bool BinaryIndexingOperationEvaluator::StoreResult(const Number& value, Environment& env) const {
    char name[nameBufferSize] = "";
    // In an assignment this runs after the right operand has been evaluated, so a right operand
    // that changes i also decides which variable a:i names here.
    if (!BuildVariableName(env, name))
        return false;
    if (env.StoreVariable(name, value))
        return true;
    env.AddError("Failed to store variable \"%s\".", name);
    return false;
}

}  // namespace Vantor
