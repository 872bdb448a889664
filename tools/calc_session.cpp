// The calculator session of mivex-calc: compiles and evaluates one text at a time in its environment and
// prints the result or the messages that this text added. Commands and line reading live in the REPL.
#include "calc_session.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "calculator/environment.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "containers/growing_text.h"
#include "containers/work_budget.h"
#include "scalar/exponent_range.h"

namespace MivexCalc {

namespace {

// Ctrl-C while an expression runs: the evaluation stops at its next step.
void StopEvaluation(int) {
    Utilities::WorkBudget::RequestStop();
}

// SIGINT stops the evaluation while this object lives, and has its previous handler again afterwards.
class InterruptScope {
  public:
    InterruptScope() {
        struct sigaction stop = {};
        stop.sa_handler = StopEvaluation;
        sigemptyset(&stop.sa_mask);
        stop.sa_flags = SA_RESTART;
        installed = sigaction(SIGINT, &stop, &previous) == 0;
    }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
    ~InterruptScope() {
        if (installed)
            sigaction(SIGINT, &previous, nullptr);
    }

  private:
    struct sigaction previous = {};
    bool installed = false;
};

}  // namespace

Session::Session(bool latexResults, std::uint64_t maxSteps)
    : latex(latexResults),
      stepLimit(maxSteps ? maxSteps : Utilities::WorkBudget::kUnlimited),
      calculator(&env, false) {
    // What env_info and dump_vars write during one expression, of any length.
    env.outputText = &output;
}

Session::~Session() {
    // The text goes with the session: the environment must not keep pointing at it.
    env.outputText = nullptr;
}

bool Session::Evaluate(const std::string& text) {
    bool ok = false;
    {
        InterruptScope scope;
        // A Ctrl-C pressed before the expression started belongs to the prompt, not to this expression.
        Utilities::WorkBudget::ClearStopRequest();
        Utilities::WorkBudget::Begin(stepLimit, Utilities::WorkBudget::kUnlimited);
        ok = EvaluateGuarded(text);
    }
    interrupted = Utilities::WorkBudget::Stopped() == Utilities::WorkBudget::INTERRUPTED;
    Utilities::WorkBudget::ClearStopRequest();
    // Nothing outside an expression is counted against its limit.
    Utilities::WorkBudget::Begin(Utilities::WorkBudget::kUnlimited, Utilities::WorkBudget::kUnlimited);
    return ok;
}

bool Session::EvaluateGuarded(const std::string& text) {
    const char* failure = nullptr;
    bool ok = false;
    try {
        ok = EvaluateUnguarded(text);
    } catch (const std::bad_alloc&) {
        failure = "not enough memory";
    } catch (const ScalarAlgebra::ExponentOutOfRange&) {
        failure = ScalarAlgebra::kExponentOutOfRangeMessage;
    }
    if (failure) {
        FlushOutput();
        ReportError("%s", failure);
    }
    // Each expression reports only its own messages: older ones are forgotten, so that a long session
    // of failing expressions does not grow.
    env.KeepNewestErrors(Vantor::Environment::keptErrorCount);
    return ok;
}

bool Session::EvaluateUnguarded(const std::string& text) {
    const Utilities::List::Item* lastBefore = env.errors.tail;
    Utilities::ScopeDelete<Vantor::Evaluator> tree(calculator.Compile(text.c_str()));
    bool ok = false;
    std::string printed;
    if (tree.object) {
        Utilities::ScopeDelete<Vantor::Number> result(Vantor::CreateResultNumberFor(tree.object, env));
        // A stopped evaluation never passes for a result, even where a stopped product's failure was
        // not passed on.
        ok = result.object && tree.object->EvaluateResult(*result.object, env) &&
             Utilities::WorkBudget::Stopped() == Utilities::WorkBudget::NOT_STOPPED &&
             PrintNumber(*result.object, printed);
    }
    FlushOutput();
    if (ok) {
        std::fputs(printed.c_str(), stdout);
        std::fputc('\n', stdout);
        return true;
    }
    std::fflush(stdout);
    // At a terminal the ^C the terminal echoed stands on the line; the messages start below it.
    if (Utilities::WorkBudget::Stopped() == Utilities::WorkBudget::INTERRUPTED && isatty(STDERR_FILENO))
        std::fputc('\n', stderr);
    env.ReportStop();
    const Utilities::List::Item* first = lastBefore ? lastBefore->next : env.errors.head;
    if (!first)
        ReportError("The expression failed without a message.");
    for (const Utilities::List::Item* it = first; it; it = it->next)
        ReportError("%s", static_cast<const Vantor::Environment::Error*>(it)->message);
    return false;
}

void Session::ReportError(const char* format, ...) {
    std::fflush(stdout);
    std::fputs(errorPlace.c_str(), stderr);
    std::fputs("Error: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

bool Session::PrintVariables() {
    std::vector<std::pair<std::string, const Vantor::Number*>> entries;
    for (Utilities::Map<Vantor::Number*>::Iterator it(env.variables); it.entry; it.Next())
        entries.emplace_back(it.entry->key, it.entry->value);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (entries.empty()) {
        std::fputs("No variables.\n", stdout);
        return true;
    }
    bool ok = true;
    for (const auto& entry : entries) {
        std::string text;
        if (entry.second && PrintNumber(*entry.second, text)) {
            std::printf("%s = %s\n", entry.first.c_str(), text.c_str());
        } else {
            ReportError("Failed to print variable \"%s\".", entry.first.c_str());
            ok = false;
        }
    }
    return ok;
}

bool Session::PrintNumber(const Vantor::Number& number, std::string& text) {
    Utilities::GrowingText printed;
    if (!number.PrintWhole(printed, latex, env))
        return false;
    text.assign(printed.c_str(), printed.size());
    return true;
}

void Session::FlushOutput() {
    std::fwrite(output.c_str(), 1, output.size(), stdout);
    output.Truncate(0);
}

}  // namespace MivexCalc
