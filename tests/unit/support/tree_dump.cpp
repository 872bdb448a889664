// The prefix rendering of evaluator trees used by the calculator tests.
// Test code only.
#include "support/tree_dump.h"

#include "calculator/number.h"
#include "calculator/operation_evaluator.h"
#include "support/test_number.h"

namespace TestSupport {

using namespace Vantor;

// Walks the tree recursively, left operand before right, and returns the text by value, so a call
// keeps no state between nodes. The kind is found by asking IsTypeOf for class names, and each
// static_cast relies on the answer just given. The environment is only handed down for printing
// numbers. A sum (code 1) of constant 2 and a product (code 3) of x and constant 3 gives "(+ 2 (*
// x 3))".
std::string Dump(const Evaluator* node, Environment& env) {
    if (!node)
        return "_";
    if (node->IsTypeOf("ConstantEvaluator")) {
        const Number* value = static_cast<const ConstantEvaluator*>(node)->value;
        char text[512] = "";
        // A constant without a number, or one whose Print fails, gives "?", which keeps it
        // distinct from the "_" of a missing node.
        if (!value || !value->Print(text, sizeof text, false, env))
            return "?";
        return text;
    }
    if (node->IsTypeOf("VariableEvaluator"))
        return static_cast<const VariableEvaluator*>(node)->name;
    if (node->IsTypeOf("StringEvaluator")) {
        return "\"" + std::string(static_cast<const StringEvaluator*>(node)->text) + "\"";
    }
    if (node->IsTypeOf("FunctionArgumentEvaluator")) {
        // The argument wrapper leaves no trace in the text; a wrapper with a null argument still
        // shows as "_".
        return Dump(static_cast<const FunctionArgumentEvaluator*>(node)->argument, env);
    }
    if (node->IsTypeOf("FunctionEvaluator")) {
        const FunctionEvaluator* f = static_cast<const FunctionEvaluator*>(node);
        // The cast to TestFunction holds only if every floating-point function node in the dumped
        // tree is a TestFunction; other functions print their class name.
        std::string out = node->IsTypeOf("FloatingPointMathFunctionEvaluator")
                              ? static_cast<const TestFunction*>(f)->name
                              : std::string(node->ClassName());
        out += "(";
        // The first null argument ends the list, so a function without arguments prints as
        // "name()".
        for (int i = 0; f->GetArgument(i); ++i) out += (i ? ", " : "") + Dump(f->GetArgument(i), env);
        return out + ")";
    }
    if (node->IsTypeOf("UnaryOperationEvaluator")) {
        const UnaryOperationEvaluator* u = static_cast<const UnaryOperationEvaluator*>(node);
        std::string op = "?";
        if (node->IsTypeOf("UnaryStringExecutionEvaluator")) {
            op = "#";
        } else if (node->IsTypeOf("UnaryArithmeticOperationEvaluator")) {
            int code = static_cast<const UnaryArithmeticOperationEvaluator*>(node)->operation;
            op = code == 1 ? "neg" : code == 2 ? "inv" : "?";
        }
        return "(" + op + " " + Dump(u->operand, env) + ")";
    }
    if (node->IsTypeOf("BinaryOperationEvaluator")) {
        const BinaryOperationEvaluator* b = static_cast<const BinaryOperationEvaluator*>(node);
        std::string op = "?";
        if (node->IsTypeOf("BinaryArithmeticOperationEvaluator")) {
            static const char* names[] = {"?", "+", "-", "*", "/", ".", "^"};
            int code = static_cast<const BinaryArithmeticOperationEvaluator*>(node)->operation;
            // The code indexes the table directly, so the range check must match its length; slot
            // 0 is a filler because codes start at 1.
            op = code >= 1 && code <= 6 ? names[code] : "?";
        } else if (node->IsTypeOf("BinaryComparisonOperationEvaluator")) {
            static const char* names[] = {"?", "<", ">", "<=", ">=", "=="};
            int code = static_cast<const BinaryComparisonOperationEvaluator*>(node)->operation;
            op = code >= 1 && code <= 5 ? names[code] : "?";
        } else if (node->IsTypeOf("BinaryLogicOperationEvaluator")) {
            static const char* names[] = {"?", "&", "|", "xor"};
            int code = static_cast<const BinaryLogicOperationEvaluator*>(node)->operation;
            op = code >= 1 && code <= 3 ? names[code] : "?";
        } else if (node->IsTypeOf("BinaryAssignmentOperationEvaluator")) {
            op = "=";
        } else if (node->IsTypeOf("BinaryIndexingOperationEvaluator")) {
            op = ":";
        }
        return "(" + op + " " + Dump(b->left, env) + " " + Dump(b->right, env) + ")";
    }
    // A node of any other kind shows its class name, and its children are not visited.
    return std::string("<") + node->ClassName() + ">";
}

}  // namespace TestSupport
