// mivex-calc: evaluates expression texts, one after another, in one geometric-algebra environment whose
// variables persist, and prints each result. The expression language itself is the calculator's.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/environment.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "gacalc/geometric_algebra_environment.h"

namespace {

const char* const kUsage =
    "Usage: mivex-calc [--latex] [-e EXPRESSION]... [FILE]...\n"
    "\n"
    "Evaluates geometric-algebra expressions in one environment whose variables persist from one\n"
    "expression to the next, and prints each result on its own line.\n"
    "\n"
    "Expressions come from the -e arguments and the files, in the order given, one expression per\n"
    "line of a file (blank lines are skipped). Without either, they are read from standard input\n"
    "(with a prompt when it is a terminal); a FILE of \"-\" also reads standard input.\n"
    "\n"
    "  -e EXPRESSION   evaluate EXPRESSION\n"
    "  --latex         print results as LaTeX instead of plain text\n"
    "  -h, --help      show this help and exit\n"
    "\n"
    "Built-in names: e0 e1 e2 e3, no ni (the null pair), their bars e0b ... nib, i, I, E1 E2 E3, Omega,\n"
    "Alpha and composite vectors such as e1_e2b. Operators: + - * (geometric product) / ^ (outer)\n"
    ". (inner), postfix ~ (reverse), = (assignment), comparisons and & |. Functions: reverse bar\n"
    "scalar_part grade_part inverse exp sqrt cos sin abs acos asin, do if while until deriv\n"
    "antideriv, env_info dump_vars del_vars. Symbolic scalars are written $name.\n"
    "\n"
    "On a failure the messages of that expression are printed to standard error as \"Error: ...\" lines\n"
    "and the next expression follows. Exit status: 0 when every expression succeeded, 1 when one\n"
    "failed, 2 for a usage error or a file that cannot be read.\n";

// Room for what env_info and dump_vars write during one expression; more is cut (and said so).
const unsigned int kOutputBufferSize = 1u << 20;

class Session {
  public:
    explicit Session(bool latexResults)
        : latex(latexResults), calculator(&env, false), output(kOutputBufferSize, '\0') {
        env.outputBuffer = output.data();
        env.outputBufferSize = kOutputBufferSize;
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        // The buffer goes with the session: the environment must not keep pointing at it.
        env.outputBuffer = nullptr;
        env.outputBufferSize = 0;
    }

    // Evaluates one expression text and prints its result, or its messages; false on failure.
    bool Evaluate(const std::string& text) {
        const Utilities::List::Item* lastBefore = env.errors.tail;
        Vantor::Evaluator* tree = calculator.Compile(text.c_str());
        bool ok = false;
        std::string printed;
        if (tree) {
            Vantor::Number* result = Vantor::CreateResultNumberFor(tree, env);
            ok = result && tree->EvaluateResult(*result, env);
            if (ok) {
                std::vector<char> buffer(Vantor::Environment::printBufferSize, '\0');
                ok = result->Print(buffer.data(), static_cast<int>(buffer.size()), latex, env);
                if (ok)
                    printed = buffer.data();
            }
            delete result;
            delete tree;
        }
        FlushOutput();
        if (ok) {
            std::fputs(printed.c_str(), stdout);
            std::fputc('\n', stdout);
            return true;
        }
        std::fflush(stdout);
        const Utilities::List::Item* first = lastBefore ? lastBefore->next : env.errors.head;
        if (!first)
            std::fputs("Error: The expression failed without a message.\n", stderr);
        for (const Utilities::List::Item* it = first; it; it = it->next)
            std::fprintf(stderr, "Error: %s\n", static_cast<const Vantor::Environment::Error*>(it)->message);
        return false;
    }

  private:
    // Writes what the environment printed during the expression and empties the buffer.
    void FlushOutput() {
        size_t length = strnlen(output.data(), output.size());
        std::fwrite(output.data(), 1, length, stdout);
        if (length + 1 >= output.size()) {
            std::fflush(stdout);
            std::fprintf(stderr, "Warning: the printed information was cut at %zu characters.\n", length);
        }
        output[0] = '\0';
    }

    bool latex;
    Vantor::GeometricAlgebraEnvironment env;
    Vantor::Calculator calculator;
    std::vector<char> output;
};

bool IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Evaluates every non-blank line of a stream; false when any expression failed.
bool EvaluateLines(Session& session, std::istream& in, bool prompt) {
    bool allOk = true;
    std::string line;
    for (;;) {
        if (prompt) {
            std::fputs("mivex> ", stdout);
            std::fflush(stdout);
        }
        if (!std::getline(in, line))
            break;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (IsBlank(line))
            continue;
        allOk = session.Evaluate(line) && allOk;
        std::fflush(stdout);
    }
    if (prompt)
        std::fputc('\n', stdout);
    return allOk;
}

struct Source {
    bool isExpression;  // else a file name ("-" for standard input)
    std::string text;
};

}  // namespace

int main(int argc, char** argv) {
    bool latex = false;
    std::vector<Source> sources;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!optionsEnded && std::strcmp(arg, "--latex") == 0) {
            latex = true;
        } else if (!optionsEnded && std::strcmp(arg, "-e") == 0) {
            if (i + 1 >= argc) {
                std::fputs("mivex-calc: -e needs an expression\nTry 'mivex-calc --help'.\n", stderr);
                return 2;
            }
            sources.push_back({true, argv[++i]});
        } else if (!optionsEnded && std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "mivex-calc: unknown option '%s'\nTry 'mivex-calc --help'.\n", arg);
            return 2;
        } else {
            sources.push_back({false, arg});
        }
    }
    if (sources.empty())
        sources.push_back({false, "-"});

    bool allOk = true;
    bool unreadable = false;
    {
        Session session(latex);
        for (const Source& source : sources) {
            if (source.isExpression) {
                if (!IsBlank(source.text))
                    allOk = session.Evaluate(source.text) && allOk;
            } else if (source.text == "-") {
                allOk = EvaluateLines(session, std::cin, isatty(STDIN_FILENO) != 0) && allOk;
            } else {
                std::ifstream file(source.text);
                if (!file) {
                    std::fflush(stdout);
                    std::fprintf(stderr, "mivex-calc: cannot read '%s'\n", source.text.c_str());
                    unreadable = true;
                    continue;
                }
                allOk = EvaluateLines(session, file, false) && allOk;
                if (file.bad()) {  // a directory, or a read error part way
                    std::fflush(stdout);
                    std::fprintf(stderr, "mivex-calc: cannot read '%s'\n", source.text.c_str());
                    unreadable = true;
                }
            }
            std::fflush(stdout);
        }
    }
    return unreadable ? 2 : allOk ? 0 : 1;
}
