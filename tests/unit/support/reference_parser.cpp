// The splitting parser the calculator had before flat chains were parsed in one pass: every operator
// splits its list in two and each half is parsed again. Test code only: tests compare the two parsers.
#include "support/reference_parser.h"

#include <climits>
#include <cstring>
#include <vector>

#include "calculator/environment.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "calculator/operation_evaluator.h"
#include "calculator/tokenizer.h"

namespace TestSupport {

namespace {

using namespace Vantor;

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

// A token list that deletes whatever tokens it still holds.
class TokenList : public List {
  public:
    ~TokenList() { RemoveAll(true); }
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

Token* AsToken(List::Item* item) {
    return static_cast<Token*>(item);
}

const BinaryOperatorInfo* FindBinary(const char* text) {
    for (const BinaryOperatorInfo& info : binaryOperators) {
        if (std::strcmp(info.text, text) == 0)
            return &info;
    }
    return nullptr;
}

const UnaryOperatorInfo* FindUnary(const char* text) {
    for (const UnaryOperatorInfo& info : unaryOperators) {
        if (std::strcmp(info.text, text) == 0)
            return &info;
    }
    return nullptr;
}

// A symbolic number stands where a number can: "$x - 1" is a difference and "2*-$x" a product.
bool IsOperand(const Token* t) {
    return t && (t->kind == TOKEN_NUMBER || t->kind == TOKEN_SYMBOLIC_NUMBER || t->kind == TOKEN_IDENTIFIER);
}

Role RoleOf(const Token* t) {
    if (t->kind != TOKEN_OPERATOR)
        return ROLE_NONE;
    const Token* prev = AsToken(t->prev);
    const Token* next = AsToken(t->next);
    if (std::strcmp(t->text, "-") == 0) {
        if (IsOperand(prev) || (prev && prev->kind == TOKEN_RIGHT_PARENTHESIS))
            return ROLE_BINARY;
        if (!prev || IsOperand(next) || (next && next->kind == TOKEN_LEFT_PARENTHESIS))
            return ROLE_PREFIX;
        return ROLE_NONE;
    }
    if (FindBinary(t->text))
        return ROLE_BINARY;
    if (const UnaryOperatorInfo* info = FindUnary(t->text))
        return info->role;
    return ROLE_NONE;
}

// The right parenthesis that closes a left one, or none when the list ends first.
Token* Match(Token* left) {
    int depth = 0;
    for (List::Item* it = left; it; it = it->next) {
        Token* t = AsToken(it);
        if (t->kind == TOKEN_LEFT_PARENTHESIS)
            ++depth;
        if (t->kind == TOKEN_RIGHT_PARENTHESIS && --depth == 0)
            return t;
    }
    return nullptr;
}

// Deletes pairs of parentheses that enclose the whole list, outermost first, in one pass over the
// list so that thousands of nested pairs cost no more than reading them.
void StripEnclosingParentheses(List& list) {
    if (list.count < 2 || AsToken(list.head)->kind != TOKEN_LEFT_PARENTHESIS ||
        AsToken(list.tail)->kind != TOKEN_RIGHT_PARENTHESIS) {
        return;
    }
    std::vector<Token*> tokens;
    tokens.reserve(list.count);
    for (List::Item* it = list.head; it; it = it->next) tokens.push_back(AsToken(it));
    const int n = static_cast<int>(tokens.size());
    std::vector<int> match(n, -1);
    std::vector<int> open;
    for (int i = 0; i < n; ++i) {
        if (tokens[i]->kind == TOKEN_LEFT_PARENTHESIS) {
            open.push_back(i);
        } else if (tokens[i]->kind == TOKEN_RIGHT_PARENTHESIS && !open.empty()) {
            match[open.back()] = i;
            open.pop_back();
        }
    }
    int pairs = 0;
    while (pairs < n - 1 - pairs && match[pairs] == n - 1 - pairs) ++pairs;
    for (int i = 0; i < pairs; ++i) {
        list.Remove(tokens[i], true);
        list.Remove(tokens[n - 1 - i], true);
    }
}

// Walks the top-level tokens; false (after the message) at a left parenthesis without a match.
template <typename Visit>
bool WalkTopLevel(List& list, Environment& env, Visit visit) {
    for (List::Item* it = list.head; it;) {
        Token* t = AsToken(it);
        if (t->kind == TOKEN_LEFT_PARENTHESIS) {
            Token* close = Match(t);
            if (!close) {
                env.AddError("Unbalanced parenthesis encountered!");
                return false;
            }
            it = close->next;
            continue;
        }
        visit(t);
        it = it->next;
    }
    return true;
}

Token* FindEvaluatingToken(List& list, Environment& env, Case& found) {
    found = CASE_NONE;
    if (list.count == 1) {
        found = CASE_SINGLE;
        return AsToken(list.head);
    }
    Token* head = AsToken(list.head);
    if (list.count >= 3 && head->kind == TOKEN_IDENTIFIER &&
        AsToken(head->next)->kind == TOKEN_LEFT_PARENTHESIS && Match(AsToken(head->next)) == list.tail) {
        found = CASE_CALL;
        return head;
    }

    int lowest = INT_MAX;
    Token* first = nullptr;
    Token* last = nullptr;
    bool balanced = WalkTopLevel(list, env, [&](Token* t) {
        if (RoleOf(t) != ROLE_BINARY)
            return;
        int level = FindBinary(t->text)->level;
        if (level < lowest) {
            lowest = level;
            first = last = t;
        } else if (level == lowest) {
            last = t;
        }
    });
    if (!balanced)
        return nullptr;
    if (first) {
        found = CASE_BINARY;
        return FindBinary(first->text)->rightAssociative ? first : last;
    }

    Token* prefix = nullptr;
    Token* postfix = nullptr;
    WalkTopLevel(list, env, [&](Token* t) {
        Role role = RoleOf(t);
        if (role == ROLE_PREFIX)
            prefix = t;
        if (role == ROLE_POSTFIX)
            postfix = t;
    });
    if (prefix && postfix) {
        bool postfixFirst = FindUnary(prefix->text)->level >= FindUnary(postfix->text)->level;
        found = postfixFirst ? CASE_POSTFIX : CASE_PREFIX;
        return postfixFirst ? postfix : prefix;
    }
    if (prefix || postfix) {
        found = prefix ? CASE_PREFIX : CASE_POSTFIX;
        return prefix ? prefix : postfix;
    }
    return nullptr;
}

Evaluator* ParseList(List& list, Environment& env, int depth);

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

Evaluator* ParseBinaryOperator(List& list, Token* op, Environment& env, int depth) {
    TokenList leftTokens, rightTokens;
    list.Split(op, &leftTokens, &rightTokens);
    // The operands are owned here until a node takes them, so that a failure (or an exception)
    // on the way releases them.
    Utilities::ScopeDelete<Evaluator> left(ParseList(leftTokens, env, depth + 1));
    if (!left.object) {
        env.AddError("Failed to create left operand for operator \"%s\".", op->text);
        return nullptr;
    }
    Utilities::ScopeDelete<Evaluator> right(ParseList(rightTokens, env, depth + 1));
    if (!right.object) {
        env.AddError("Failed to create right operand for binary operator \"%s\".", op->text);
        return nullptr;
    }
    bool attachOperands = true;
    Evaluator* made = env.CreateBinaryOperator(op->text, left.object, right.object, attachOperands);
    if (made && !attachOperands) {
        left.object = right.object = nullptr;  // the node took them
        return made;
    }
    Utilities::ScopeDelete<Evaluator> node(made ? made : MakeBinaryNode(FindBinary(op->text)));
    if (!node.object || !node.object->IsTypeOf("BinaryOperationEvaluator")) {
        env.AddError("Cannot create binary operator \"%s\".", op->text);
        return nullptr;
    }
    BinaryOperationEvaluator* binary = static_cast<BinaryOperationEvaluator*>(node.object);
    binary->left = left.object;
    binary->right = right.object;
    left.object = right.object = node.object = nullptr;
    return binary;
}

Evaluator* ParseUnaryOperator(List& list, Token* op, Case found, Environment& env, int depth) {
    TokenList operandTokens, trailingTokens;
    if (found == CASE_PREFIX) {
        // Only a prefix operator that begins the list takes the tokens after it; one that follows other
        // tokens (- -x, #-x) gets an empty operand and fails.
        if (list.head == op)
            list.Split(op, nullptr, &operandTokens);
    } else {
        list.Split(op, &operandTokens, &trailingTokens);
        if (trailingTokens.count > 0) {
            // Text after a postfix operator (x~ y) is reported rather than silently dropped.
            env.AddError("Unexpected token \"%s\" after postfix operator \"%s\".",
                         AsToken(trailingTokens.head)->text, op->text);
            return nullptr;
        }
    }
    Utilities::ScopeDelete<Evaluator> operand(ParseList(operandTokens, env, depth + 1));
    if (!operand.object) {
        env.AddError("Failed to create operand for unary operator \"%s\".", op->text);
        return nullptr;
    }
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
    if (!node.object || !node.object->IsTypeOf("UnaryOperationEvaluator")) {
        env.AddError("Cannot create unary operator \"%s\".", op->text);
        return nullptr;
    }
    auto* unary = static_cast<UnaryOperationEvaluator*>(node.object);
    unary->operand = operand.object;
    operand.object = node.object = nullptr;
    return unary;
}

// The first comma outside every parenthesised group, or none (also at a left parenthesis without a
// match, whose argument then reports it).
Token* FirstTopLevelComma(List& list) {
    for (List::Item* it = list.head; it;) {
        Token* t = AsToken(it);
        if (t->kind == TOKEN_COMMA)
            return t;
        if (t->kind == TOKEN_LEFT_PARENTHESIS) {
            Token* close = Match(t);
            if (!close)
                return nullptr;
            it = close->next;
            continue;
        }
        it = it->next;
    }
    return nullptr;
}

Evaluator* ParseFunctionCall(List& list, Environment& env, int depth) {
    Token* name = AsToken(list.head);
    Utilities::ScopeDelete<FunctionEvaluator> owned(env.CreateFunction(name->text));
    FunctionEvaluator* function = owned.object;
    if (!function) {
        env.AddError("Failed to create function \"%s\" from the environment.", name->text);
        return nullptr;
    }
    list.Remove(name, true);
    StripEnclosingParentheses(list);
    // Arguments are parsed left to right; a trailing comma adds nothing, an empty argument fails.
    while (list.count > 0) {
        Token* comma = FirstTopLevelComma(list);
        Evaluator* argument = nullptr;
        if (comma) {
            TokenList argumentTokens;
            while (list.head != comma) {
                List::Item* item = list.head;
                list.Remove(item, false);
                argumentTokens.InsertAfter(item, argumentTokens.tail);
            }
            list.Remove(comma, true);
            argument = ParseList(argumentTokens, env, depth + 1);
        } else {
            argument = ParseList(list, env, depth + 1);
        }
        if (!argument)
            return nullptr;
        function->AppendArgument(argument);
    }
    owned.object = nullptr;
    return function;
}

Evaluator* ParseList(List& list, Environment& env, int depth) {
    ConsumeTokens consume(list);
    if (depth > kReferenceMaxDepth) {
        env.AddError("The expression is nested more than %d levels deep.", kReferenceMaxDepth);
        return nullptr;
    }
    StripEnclosingParentheses(list);
    Case found = CASE_NONE;
    Token* token = FindEvaluatingToken(list, env, found);
    if (!token) {
        env.AddError("Could not find the evaluating token.");
        return nullptr;
    }
    switch (token->kind) {
        case TOKEN_NUMBER:
        case TOKEN_SYMBOLIC_NUMBER: {
            if (found != CASE_SINGLE)
                return nullptr;
            Utilities::ScopeDelete<Number> number(env.CreateNumber());
            if (!number.object || !number.object->AssignString(token->text, env)) {
                env.AddError("Failed to create number from \"%s\".", token->text);
                return nullptr;
            }
            Evaluator* constant = new ConstantEvaluator(number.object);
            number.object = nullptr;  // the constant owns it now
            return constant;
        }
        case TOKEN_STRING:
            return found == CASE_SINGLE ? new StringEvaluator(token->text) : nullptr;
        case TOKEN_IDENTIFIER: {
            if (found == CASE_CALL)
                return ParseFunctionCall(list, env, depth);
            if (found != CASE_SINGLE)
                return nullptr;
            Evaluator* constant = env.CreateConstant(token->text);
            return constant ? constant : new VariableEvaluator(token->text);
        }
        case TOKEN_OPERATOR:
            if (found == CASE_BINARY)
                return ParseBinaryOperator(list, token, env, depth);
            if (found == CASE_PREFIX || found == CASE_POSTFIX)
                return ParseUnaryOperator(list, token, found, env, depth);
            return nullptr;  // a lone operator
        default:
            return nullptr;  // a lone parenthesis or comma
    }
}

}  // namespace

Evaluator* ReferenceParse(List& tokens, Environment& env) {
    return ParseList(tokens, env, 0);
}

}  // namespace TestSupport
