// One calculator session of mivex-calc: a geometric-algebra environment whose variables persist, the
// evaluation of one expression text with its printed result or messages. Reading lines is not here.
#pragma once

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
    explicit Session(bool latexResults);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // Evaluates one expression text and prints its result to standard output, or its messages to
    // standard error as "Error: ..." lines; false on failure. Running out of memory (or an exponent
    // out of range) ends only this expression: what it made is released as the exception unwinds, an
    // "Error:" line says why, and the variables stay as they were.
    bool Evaluate(const std::string& text);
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
    // Evaluate without the catch of its exceptions.
    bool EvaluateUnguarded(const std::string& text);
    // The text of a number in the session's current form (plain or LaTeX); false when it cannot print.
    bool PrintNumber(const Vantor::Number& number, std::string& text);
    // Writes what the environment printed during the expression and empties the buffer.
    void FlushOutput();

    bool latex;
    std::string errorPlace;
    Vantor::GeometricAlgebraEnvironment env;
    Vantor::Calculator calculator;
    Utilities::GrowingText output;
};

}  // namespace MivexCalc
