// The geometric-algebra test session: the result protocol over the calculator facade, with the
// messages of one expression cut from the environment's list. Test code only.
#include "support/ga_session.h"

#include <gtest/gtest.h>

#include "calculator/calculator.h"
#include "calculator/number.h"

namespace TestSupport {

GaOutcome GaSession::Run(const std::string& text, bool latex) {
    GaOutcome outcome;
    int before = env.ErrorCount();
    Vantor::Calculator calculator(&env, false);
    Vantor::Evaluator* tree = calculator.Compile(text.c_str());
    if (tree) {
        Vantor::Number* result = Vantor::CreateResultNumberFor(tree, env);
        std::vector<char> buffer(Vantor::Environment::printBufferSize, '\0');
        outcome.ok = result && tree->EvaluateResult(*result, env) &&
                     result->Print(buffer.data(), static_cast<int>(buffer.size()), latex, env);
        if (outcome.ok)
            outcome.text = buffer.data();
        delete result;
        delete tree;
    }
    for (int i = before; i < env.ErrorCount(); ++i) outcome.errors.push_back(env.ErrorMessage(i));
    return outcome;
}

std::string GaSession::Value(const std::string& text) {
    GaOutcome outcome = Run(text);
    EXPECT_TRUE(outcome.ok) << text;
    EXPECT_TRUE(outcome.errors.empty()) << text << ": " << (outcome.errors.empty() ? "" : outcome.errors[0]);
    return outcome.ok ? outcome.text : "<failed>";
}

}  // namespace TestSupport
