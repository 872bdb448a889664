// The parser: finds where a range of tokens divides (the loosest operators, a function call or a lone
// operand), builds its nodes and parses the sub-ranges the same way. Meaning comes from the environment.
#include "calculator/parser.h"

#include <climits>
#include <cstring>
#include <vector>

#include "calculator/environment.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "calculator/operation_evaluator.h"
#include "calculator/tokenizer.h"
#include "containers/quoted_text.h"

namespace Vantor {

namespace {

using Utilities::List;

enum Role { ROLE_NONE, ROLE_BINARY, ROLE_PREFIX, ROLE_POSTFIX };

enum Case { CASE_NONE, CASE_SINGLE, CASE_CALL, CASE_BINARY, CASE_PREFIX, CASE_POSTFIX };

enum NodeKind {
    NODE_NONE,  // only an environment gives the operator a meaning
    NODE_ARITHMETIC,
    NODE_COMPARISON,
    NODE_LOGIC,
    NODE_ASSIGNMENT,
    NODE_INDEXING,
    NODE_UNARY_ARITHMETIC,
    NODE_STRING_EXECUTION,
};

struct BinaryOperatorInfo {
    const char* text;
    int level;  // the lowest level binds loosest and is split first
    bool rightAssociative;
    NodeKind node;  // the parser's own node when the environment supplies none
    int code;
};

// Every binary operator with its precedence level and associativity, and the parser's own node.
const BinaryOperatorInfo binaryOperators[] = {
    {"=", 0, true, NODE_ASSIGNMENT, 0},
    {"|", 1, false, NODE_LOGIC, BinaryLogicOperationEvaluator::OR},
    {"&", 2, false, NODE_LOGIC, BinaryLogicOperationEvaluator::AND},
    {"<", 3, false, NODE_COMPARISON, BinaryComparisonOperationEvaluator::LESS},
    {"<=", 3, false, NODE_COMPARISON, BinaryComparisonOperationEvaluator::LESS_OR_EQUAL},
    {">", 3, false, NODE_COMPARISON, BinaryComparisonOperationEvaluator::GREATER},
    {">=", 3, false, NODE_COMPARISON, BinaryComparisonOperationEvaluator::GREATER_OR_EQUAL},
    {"==", 3, false, NODE_COMPARISON, BinaryComparisonOperationEvaluator::EQUAL},
    {"+", 4, false, NODE_ARITHMETIC, BinaryArithmeticOperationEvaluator::SUM},
    {"-", 4, false, NODE_ARITHMETIC, BinaryArithmeticOperationEvaluator::DIFFERENCE},
    {".", 5, false, NODE_NONE, 0},
    {"^", 6, true, NODE_NONE, 0},
    {"*", 7, false, NODE_ARITHMETIC, BinaryArithmeticOperationEvaluator::PRODUCT},
    {"/", 7, false, NODE_ARITHMETIC, BinaryArithmeticOperationEvaluator::QUOTIENT},
    {":", 8, false, NODE_INDEXING, 0},
};

struct UnaryOperatorInfo {
    const char* text;
    Role role;
    int level;  // a postfix operator is split first unless the prefix one has the lower level
    NodeKind node;
    int code;
};

// "-" is prefix only where its neighbours say so (RoleOf); "#" and "~" always have their role.
const UnaryOperatorInfo unaryOperators[] = {
    {"-", ROLE_PREFIX, 0, NODE_UNARY_ARITHMETIC, UnaryArithmeticOperationEvaluator::NEGATION},
    {"~", ROLE_POSTFIX, 0, NODE_UNARY_ARITHMETIC, UnaryArithmeticOperationEvaluator::INVERSE},
    {"#", ROLE_PREFIX, 2, NODE_STRING_EXECUTION, 0},
};

// Deletes every token of a list when a parse of it ends, whatever the outcome.
class ConsumeTokens {
  public:
    explicit ConsumeTokens(List& l) : list(l) {}
    ConsumeTokens(const ConsumeTokens&) = delete;
    ConsumeTokens& operator=(const ConsumeTokens&) = delete;
    ~ConsumeTokens() { list.RemoveAll(true); }
    List& list;
};

const BinaryOperatorInfo* FindBinary(const char* text) {
    for (const BinaryOperatorInfo& info : binaryOperators) {
        if (info.text[0] == text[0] && std::strcmp(info.text, text) == 0)
            return &info;
    }
    return nullptr;
}

const UnaryOperatorInfo* FindUnary(const char* text) {
    for (const UnaryOperatorInfo& info : unaryOperators) {
        if (info.text[0] == text[0] && std::strcmp(info.text, text) == 0)
            return &info;
    }
    return nullptr;
}

// A symbolic number stands where a number can: "$x - 1" is a difference and "2*-$x" a product.
bool IsOperand(const Token* t) {
    return t->kind == TOKEN_NUMBER || t->kind == TOKEN_SYMBOLIC_NUMBER || t->kind == TOKEN_IDENTIFIER;
}

// One token with what the parser asks of it again and again, worked out once.
struct Entry {
    Token* token;
    int match;  // for a left parenthesis, the index of its right one over the whole text, else -1
    const BinaryOperatorInfo* binary;
    const UnaryOperatorInfo* unary;
    bool minus;
};

// A parse over the tokens of one text held in an array. Every list the parser looks at is a contiguous
// range [lo, hi) of the array. Within a range, a left parenthesis is matched by the right one found
// over the whole text when that lies inside the range, and by none otherwise; a token's neighbours are
// those of the array, except that the first token of a range has no previous token and the last no
// next one. So a range parses exactly as the list of its tokens would on its own.
//
// A flat chain of operators of one precedence (1 + 2 - 3 + ...) is built in one pass over its operands,
// into the same tree that splitting at one operator at a time gives: left-deep for left-associative
// operators, right-deep for "=" and "^". Its operands are one level deeper than the chain, whatever the
// chain's length; only "=" and ":" chains, whose trees are evaluated one level per operator, count a
// level per operator, as every operand did before.
class RangeParser {
  public:
    RangeParser(const List& list, Environment& environment) : env(environment) {
        entries.reserve(static_cast<size_t>(list.count));
        chain.reserve(static_cast<size_t>(list.count));
        std::vector<int> open;
        for (List::Item* it = list.head; it; it = it->next) {
            Token* t = static_cast<Token*>(it);
            // Each field written once in place (an entry built aside and copied in stalls on its
            // own partly written bytes).
            const bool op = t->kind == TOKEN_OPERATOR;
            entries.push_back(Entry{t, -1, op ? FindBinary(t->text) : nullptr, op ? FindUnary(t->text) : nullptr,
                                    op && t->text[0] == '-' && t->text[1] == '\0'});
            if (t->kind == TOKEN_LEFT_PARENTHESIS) {
                open.push_back(static_cast<int>(entries.size() - 1));
            } else if (t->kind == TOKEN_RIGHT_PARENTHESIS && !open.empty()) {
                entries[static_cast<size_t>(open.back())].match = static_cast<int>(entries.size() - 1);
                open.pop_back();
            }
        }
    }

    Evaluator* ParseRange(int lo, int hi, int depth);

  private:
    Token* At(int i) const { return entries[static_cast<size_t>(i)].token; }

    // The right parenthesis that closes the left one at i within [.., hi), or -1.
    int Match(int i, int hi) const {
        int m = entries[static_cast<size_t>(i)].match;
        return m >= 0 && m < hi ? m : -1;
    }

    Role RoleAt(int i, int lo, int hi) const {
        const Entry& e = entries[static_cast<size_t>(i)];
        if (e.token->kind != TOKEN_OPERATOR)
            return ROLE_NONE;
        if (e.minus) {
            const Token* prev = i > lo ? At(i - 1) : nullptr;
            const Token* next = i + 1 < hi ? At(i + 1) : nullptr;
            if (prev && (IsOperand(prev) || prev->kind == TOKEN_RIGHT_PARENTHESIS))
                return ROLE_BINARY;
            if (!prev || (next && (IsOperand(next) || next->kind == TOKEN_LEFT_PARENTHESIS)))
                return ROLE_PREFIX;
            return ROLE_NONE;
        }
        if (e.binary)
            return ROLE_BINARY;
        return e.unary ? e.unary->role : ROLE_NONE;
    }

    const BinaryOperatorInfo* BinaryAt(int i) const { return entries[static_cast<size_t>(i)].binary; }

    Evaluator* ParseChain(int lo, int hi, int depth, size_t first);
    Evaluator* ParseLeftChain(int lo, int hi, int depth, size_t first);
    Evaluator* ParseRightChain(int lo, int hi, int depth, size_t first);
    Evaluator* MakeBinary(Token* op, Evaluator* left, Evaluator* right);
    Evaluator* ParsePrefix(int lo, int hi, int op, int depth);
    Evaluator* ParsePostfix(int lo, int hi, int op, int depth);
    Evaluator* MakeUnary(Token* op, Evaluator* operand);
    Evaluator* ParseFunctionCall(int lo, int hi, int depth);
    Evaluator* ParseLeaf(Token* token);

    Environment& env;
    std::vector<Entry> entries;
    // The operator positions of the chains being built, innermost range last: each range pushes its
    // chain's operators and takes them off again when it is done.
    std::vector<int> chain;
};

// Takes the chain's operators off the shared stack when the range that pushed them is done.
class ChainMark {
  public:
    explicit ChainMark(std::vector<int>& c) : chain(c), base(c.size()) {}
    ChainMark(const ChainMark&) = delete;
    ChainMark& operator=(const ChainMark&) = delete;
    ~ChainMark() { chain.resize(base); }
    std::vector<int>& chain;
    size_t base;
};

Evaluator* RangeParser::ParseRange(int lo, int hi, int depth) {
    if (depth > Parser::maxDepth) {
        env.AddError("The expression is nested more than %d levels deep.", Parser::maxDepth);
        return nullptr;
    }
    // Pairs of parentheses that enclose the whole range, outermost first.
    while (hi - lo >= 2 && At(lo)->kind == TOKEN_LEFT_PARENTHESIS && Match(lo, hi) == hi - 1) {
        ++lo;
        --hi;
    }
    if (hi - lo == 1)
        return ParseLeaf(At(lo));
    if (hi - lo >= 3 && At(lo)->kind == TOKEN_IDENTIFIER && At(lo + 1)->kind == TOKEN_LEFT_PARENTHESIS &&
        Match(lo + 1, hi) == hi - 1) {
        return ParseFunctionCall(lo, hi, depth);
    }

    // The binary operators of the lowest level at the top level, in order.
    ChainMark mark(chain);
    int lowest = INT_MAX;
    for (int i = lo; i < hi;) {
        if (At(i)->kind == TOKEN_LEFT_PARENTHESIS) {
            int close = Match(i, hi);
            if (close < 0) {
                env.AddError("Unbalanced parenthesis encountered!");
                env.AddError("Could not find the evaluating token.");
                return nullptr;
            }
            i = close + 1;
            continue;
        }
        if (RoleAt(i, lo, hi) == ROLE_BINARY) {
            int level = BinaryAt(i)->level;
            if (level < lowest) {
                lowest = level;
                chain.resize(mark.base);
            }
            if (level == lowest)
                chain.push_back(i);
        }
        ++i;
    }
    if (chain.size() > mark.base)
        return ParseChain(lo, hi, depth, mark.base);

    // The last prefix and the last postfix operator at the top level.
    int prefix = -1;
    int postfix = -1;
    for (int i = lo; i < hi;) {
        if (At(i)->kind == TOKEN_LEFT_PARENTHESIS) {
            i = Match(i, hi) + 1;  // every group is matched: the binary scan said so
            continue;
        }
        Role role = RoleAt(i, lo, hi);
        if (role == ROLE_PREFIX)
            prefix = i;
        if (role == ROLE_POSTFIX)
            postfix = i;
        ++i;
    }
    if (prefix >= 0 && postfix >= 0) {
        if (entries[static_cast<size_t>(prefix)].unary->level >=
            entries[static_cast<size_t>(postfix)].unary->level)
            prefix = -1;
        else
            postfix = -1;
    }
    if (postfix >= 0)
        return ParsePostfix(lo, hi, postfix, depth);
    if (prefix >= 0)
        return ParsePrefix(lo, hi, prefix, depth);
    env.AddError("Could not find the evaluating token.");
    return nullptr;
}

Evaluator* RangeParser::ParseLeaf(Token* token) {
    switch (token->kind) {
        case TOKEN_NUMBER:
        case TOKEN_SYMBOLIC_NUMBER: {
            Utilities::ScopeDelete<Number> number(env.CreateNumber());
            if (!number.object || !number.object->AssignString(token->text, env)) {
                env.AddError("Failed to create number from \"%s\".", Utilities::QuotedText(token->text).c_str());
                return nullptr;
            }
            Evaluator* constant = new ConstantEvaluator(number.object);
            number.object = nullptr;  // the constant owns it now
            return constant;
        }
        case TOKEN_STRING:
            return new StringEvaluator(token->text);
        case TOKEN_IDENTIFIER: {
            Evaluator* constant = env.CreateConstant(token->text);
            return constant ? constant : new VariableEvaluator(token->text);
        }
        default:
            return nullptr;  // a lone operator, parenthesis or comma, without a message
    }
}

Evaluator* MakeBinaryNode(const BinaryOperatorInfo* info) {
    if (!info)
        return nullptr;
    switch (info->node) {
        case NODE_ARITHMETIC:
            return new BinaryArithmeticOperationEvaluator(info->code);
        case NODE_COMPARISON:
            return new BinaryComparisonOperationEvaluator(info->code);
        case NODE_LOGIC:
            return new BinaryLogicOperationEvaluator(info->code);
        case NODE_ASSIGNMENT:
            return new BinaryAssignmentOperationEvaluator;
        case NODE_INDEXING:
            return new BinaryIndexingOperationEvaluator;
        default:
            return nullptr;
    }
}

// The node of a binary operator over two operand trees, which it takes in every case: the
// environment's node first, else the parser's own; none (with the message) for an unknown operator.
Evaluator* RangeParser::MakeBinary(Token* op, Evaluator* leftTree, Evaluator* rightTree) {
    // The operands are owned here until a node takes them, so that a failure (or an exception)
    // on the way releases them.
    Utilities::ScopeDelete<Evaluator> left(leftTree);
    Utilities::ScopeDelete<Evaluator> right(rightTree);
    bool attachOperands = true;
    Evaluator* made = env.CreateBinaryOperator(op->text, left.object, right.object, attachOperands);
    if (made && !attachOperands) {
        left.object = right.object = nullptr;  // the node took them
        return made;
    }
    Utilities::ScopeDelete<Evaluator> node(made ? made : MakeBinaryNode(FindBinary(op->text)));
    // Asked of the node itself rather than walked through the class registry: one of these per
    // operator of every text.
    BinaryOperationEvaluator* binary = node.object ? node.object->AsBinaryOperation() : nullptr;
    if (!binary) {
        env.AddError("Cannot create binary operator \"%s\".", op->text);
        return nullptr;
    }
    binary->left = left.object;
    binary->right = right.object;
    left.object = right.object = node.object = nullptr;
    return binary;
}

// The chain of the operators chain[first..]: the operands between them are parsed in text order and
// the nodes made in the order in which splitting at one operator at a time makes them, with the same
// messages on failure.
Evaluator* RangeParser::ParseChain(int lo, int hi, int depth, size_t first) {
    if (BinaryAt(chain[first])->rightAssociative)
        return ParseRightChain(lo, hi, depth, first);
    return ParseLeftChain(lo, hi, depth, first);
}

Evaluator* RangeParser::ParseLeftChain(int lo, int hi, int depth, size_t first) {
    const int m = static_cast<int>(chain.size() - first);
    auto op = [&](int j) { return chain[first + static_cast<size_t>(j)]; };
    // A ":" chain is a tree one level deeper per operator: its operands lie as deep as splitting
    // made them, and a chain beyond the limit is refused before anything is parsed.
    const bool nested = BinaryAt(op(0))->level == 8;
    if (nested && depth + m > Parser::maxDepth) {
        env.AddError("The expression is nested more than %d levels deep.", Parser::maxDepth);
        for (int j = depth + m - Parser::maxDepth - 1; j < m; ++j)
            env.AddError("Failed to create left operand for operator \"%s\".", At(op(j))->text);
        return nullptr;
    }
    auto operandDepth = [&](int k) { return !nested ? depth + 1 : k == 0 ? depth + m : depth + m - k + 1; };

    Utilities::ScopeDelete<Evaluator> tree;
    bool failed = false;
    int start = 0;
    if (m >= 2 && op(0) == lo && op(1) == lo + 1) {
        // The tokens before the second operator are the first operator alone: a lone operator, which
        // fails without a message of its own.
        failed = true;
        start = 1;
    } else {
        tree.object = ParseRange(lo, op(0), operandDepth(0));
        failed = !tree.object;
    }
    for (int j = start; j < m; ++j) {
        Token* t = At(op(j));
        if (failed) {
            env.AddError("Failed to create left operand for operator \"%s\".", t->text);
            continue;
        }
        Evaluator* right = ParseRange(op(j) + 1, j + 1 < m ? op(j + 1) : hi, operandDepth(j + 1));
        if (!right) {
            env.AddError("Failed to create right operand for binary operator \"%s\".", t->text);
            delete tree.object;
            tree.object = nullptr;
            failed = true;
            continue;
        }
        Evaluator* left = tree.object;
        tree.object = nullptr;
        tree.object = MakeBinary(t, left, right);
        failed = !tree.object;
    }
    Evaluator* result = tree.object;
    tree.object = nullptr;
    return result;
}

// The trees a right-associative chain has parsed and not yet joined.
class TreeStack {
  public:
    TreeStack() = default;
    TreeStack(const TreeStack&) = delete;
    TreeStack& operator=(const TreeStack&) = delete;
    ~TreeStack() {
        for (Evaluator* tree : trees) delete tree;
    }
    std::vector<Evaluator*> trees;
};

Evaluator* RangeParser::ParseRightChain(int lo, int hi, int depth, size_t first) {
    const int m = static_cast<int>(chain.size() - first);
    auto op = [&](int j) { return chain[first + static_cast<size_t>(j)]; };
    // An "=" chain is a tree one level deeper per operator: its operands lie as deep as splitting
    // made them.
    const bool nested = BinaryAt(op(0))->level == 0;
    auto operandDepth = [&](int k) { return !nested ? depth + 1 : depth + (k < m ? k + 1 : m); };
    // The messages of the operators whose right operand, the rest of the chain after them, failed.
    auto failRight = [&](int upTo) {
        for (int j = upTo; j >= 0; --j)
            env.AddError("Failed to create right operand for binary operator \"%s\".", At(op(j))->text);
        return nullptr;
    };

    TreeStack operands;
    operands.trees.reserve(static_cast<size_t>(m) + 1);
    for (int k = 0; k <= m; ++k) {
        if (k == m - 1 && k > 0 && op(k) == op(k - 1) + 1 && op(k) == hi - 1) {
            // The rest after operator k - 1 is the last operator alone: a lone operator, which fails
            // without a message of its own.
            return failRight(k - 1);
        }
        int segmentLo = k == 0 ? lo : op(k - 1) + 1;
        int segmentHi = k < m ? op(k) : hi;
        Evaluator* operand = ParseRange(segmentLo, segmentHi, operandDepth(k));
        if (!operand) {
            if (k < m)
                env.AddError("Failed to create left operand for operator \"%s\".", At(op(k))->text);
            return failRight(k < m ? k - 1 : m - 1);
        }
        operands.trees.push_back(operand);
    }
    for (int j = m - 1; j >= 0; --j) {
        Evaluator* right = operands.trees.back();
        operands.trees.pop_back();
        Evaluator* left = operands.trees.back();
        operands.trees.pop_back();
        Evaluator* node = MakeBinary(At(op(j)), left, right);
        if (!node)
            return failRight(j - 1);
        operands.trees.push_back(node);
    }
    Evaluator* result = operands.trees.back();
    operands.trees.pop_back();
    return result;
}

Evaluator* RangeParser::MakeUnary(Token* op, Evaluator* operandTree) {
    Utilities::ScopeDelete<Evaluator> operand(operandTree);
    bool attachOperands = true;
    Evaluator* made = env.CreateUnaryOperator(op->text, operand.object, attachOperands);
    if (made && !attachOperands) {
        operand.object = nullptr;  // the node took it
        return made;
    }
    Utilities::ScopeDelete<Evaluator> node(made);
    if (!node.object) {
        const UnaryOperatorInfo* info = FindUnary(op->text);
        if (info && info->node == NODE_UNARY_ARITHMETIC)
            node.object = new UnaryArithmeticOperationEvaluator(info->code);
        if (info && info->node == NODE_STRING_EXECUTION)
            node.object = new UnaryStringExecutionEvaluator;
    }
    UnaryOperationEvaluator* unary = node.object ? node.object->AsUnaryOperation() : nullptr;
    if (!unary) {
        env.AddError("Cannot create unary operator \"%s\".", op->text);
        return nullptr;
    }
    unary->operand = operand.object;
    operand.object = node.object = nullptr;
    return unary;
}

Evaluator* RangeParser::ParsePrefix(int lo, int hi, int op, int depth) {
    // Only a prefix operator that begins the range takes the tokens after it; one that follows other
    // tokens (- -x, #-x) gets an empty operand and fails.
    Evaluator* operand = op == lo ? ParseRange(lo + 1, hi, depth + 1) : ParseRange(lo, lo, depth + 1);
    if (!operand) {
        env.AddError("Failed to create operand for unary operator \"%s\".", At(op)->text);
        return nullptr;
    }
    return MakeUnary(At(op), operand);
}

Evaluator* RangeParser::ParsePostfix(int lo, int hi, int op, int depth) {
    if (op + 1 < hi) {
        // Text after a postfix operator (x~ y) is reported rather than silently dropped.
        env.AddError("Unexpected token \"%s\" after postfix operator \"%s\".", At(op + 1)->text,
                     At(op)->text);
        return nullptr;
    }
    // A run of postfix operators (x~~~) applies from the innermost one outwards, each one level deeper:
    // the operand of the k-th from the end is the range before it, parsed at depth + k.
    int run = 1;
    while (op - run > lo && RoleAt(op - run, lo, op - run + 1) == ROLE_POSTFIX) ++run;
    int innerHi = op - run + 1;  // the operand of the innermost operator of the run is [lo, innerHi)
    if (depth + run > Parser::maxDepth) {
        env.AddError("The expression is nested more than %d levels deep.", Parser::maxDepth);
        for (int k = Parser::maxDepth - depth; k >= 0; --k)
            env.AddError("Failed to create operand for unary operator \"%s\".", At(op - k)->text);
        return nullptr;
    }
    Utilities::ScopeDelete<Evaluator> tree(ParseRange(lo, innerHi, depth + run));
    for (int k = run; k >= 1; --k) {
        Token* t = At(op - k + 1);
        if (!tree.object) {
            env.AddError("Failed to create operand for unary operator \"%s\".", t->text);
            continue;
        }
        Evaluator* operand = tree.object;
        tree.object = nullptr;
        tree.object = MakeUnary(t, operand);
    }
    Evaluator* result = tree.object;
    tree.object = nullptr;
    return result;
}

// A call: the function from the environment, then its arguments left to right, split at the commas
// outside every parenthesised group; a trailing comma adds nothing, an empty argument fails.
Evaluator* RangeParser::ParseFunctionCall(int lo, int hi, int depth) {
    Token* name = At(lo);
    Utilities::ScopeDelete<FunctionEvaluator> owned(env.CreateFunction(name->text));
    FunctionEvaluator* function = owned.object;
    if (!function) {
        env.AddError("Failed to create function \"%s\" from the environment.", name->text);
        return nullptr;
    }
    ++lo;
    while (hi - lo >= 2 && At(lo)->kind == TOKEN_LEFT_PARENTHESIS && Match(lo, hi) == hi - 1) {
        ++lo;
        --hi;
    }
    while (lo < hi) {
        // The first comma outside every group; none at a left parenthesis without a match, whose
        // argument then reports it.
        int comma = -1;
        for (int i = lo; i < hi;) {
            if (At(i)->kind == TOKEN_COMMA) {
                comma = i;
                break;
            }
            if (At(i)->kind == TOKEN_LEFT_PARENTHESIS) {
                int close = Match(i, hi);
                if (close < 0)
                    break;
                i = close + 1;
                continue;
            }
            ++i;
        }
        Evaluator* argument = ParseRange(lo, comma >= 0 ? comma : hi, depth + 1);
        if (!argument)
            return nullptr;
        function->AppendArgument(argument);
        lo = comma >= 0 ? comma + 1 : hi;
    }
    owned.object = nullptr;
    return function;
}

}  // namespace

Evaluator* Parser::Parse(List& tokens, Environment& env) const {
    ConsumeTokens consume(tokens);
    RangeParser parser(tokens, env);
    return parser.ParseRange(0, tokens.count, 0);
}

}  // namespace Vantor
