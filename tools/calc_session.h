// One calculator session of mivex-calc: a geometric-algebra environment whose variables persist, the
// evaluation of one expression text with its printed result or messages. Reading lines is not here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "containers/growing_text.h"
#include "gacalc/geometric_algebra_environment.h"

namespace Vantor {
class Number;
}

namespace MivexCalc {

class Session {
  public:
    // maxSteps limits each expression's evaluation steps (operations, function arguments, loop runs and
    // the terms products make); 0 for no limit.
    explicit Session(bool latexResults, std::uint64_t maxSteps = 0);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // Evaluates one expression text and prints its result to standard output, or its messages to
    // standard error as "Error: ..." lines; false on failure. Running out of memory (or an exponent
    // out of range) ends only this expression: what it made is released as the exception unwinds, an
    // "Error:" line says why, and the variables stay as they were. So does passing the step limit, and
    // Ctrl-C (SIGINT) while the expression runs: the variables assigned before it stopped keep their
    // values, and Interrupted() says that it was Ctrl-C.
    bool Evaluate(const std::string& text);
    // Whether Ctrl-C stopped the last expression evaluated.
    bool Interrupted() const { return interrupted; }
    // Prints every variable as "name = value", sorted by name, or a line saying there are none.
    bool PrintVariables();

    // The session's environment, to be read (tests look at its error list).
    const Vantor::GeometricAlgebraEnvironment& Environment() const { return env; }

    // Writes "Error: " and the formatted message as one line of standard error, after the place set
    // by SetErrorPlace ("FILE:LINE: " for a line of a file, or nothing).
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetErrorPlace(const std::string& place) { errorPlace = place; }

    bool Latex() const { return latex; }
    void SetLatex(bool on) { latex = on; }

  private:
    // Evaluate without the limits and the Ctrl-C handler, and EvaluateGuarded without the catch of its
    // exceptions either.
    bool EvaluateGuarded(const std::string& text);
    bool EvaluateUnguarded(const std::string& text);
    // The text of a number in the session's current form (plain or LaTeX); false when it cannot print.
    bool PrintNumber(const Vantor::Number& number, std::string& text);
    // Writes what the environment printed during the expression and empties the buffer.
    void FlushOutput();

    bool latex;
    std::string errorPlace;
    std::uint64_t stepLimit;
    bool interrupted = false;
    Vantor::GeometricAlgebraEnvironment env;
    Vantor::Calculator calculator;
    Utilities::GrowingText output;
};

}  // namespace MivexCalc
