// An expression session over one geometric-algebra environment for unit tests: compile, evaluate,
// print, and the messages each expression added. Test code only.
#pragma once

#include <string>
#include <vector>

#include "gacalc/geometric_algebra_environment.h"

namespace TestSupport {

struct GaOutcome {
    bool ok = false;
    std::string text;                 // the printed result when ok
    std::vector<std::string> errors;  // the messages this expression added, oldest first
};

class GaSession {
  public:
    // Compiles and evaluates one text by the result protocol and prints the result (LaTeX on request).
    GaOutcome Run(const std::string& text, bool latex = false);
    // The printed result of a text that must succeed without messages; "<failed>" otherwise.
    std::string Value(const std::string& text);

    Vantor::GeometricAlgebraEnvironment env;
};

}  // namespace TestSupport
