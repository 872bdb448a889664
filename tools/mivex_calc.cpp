// mivex-calc: the options and the order of the sources (-e texts, files, standard input). Evaluation is
// the session's, reading and commands the REPL's, line editing the line editor's.
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "calc_session.h"
#include "line_editor.h"
#include "repl.h"

namespace {

// The whole text is one literal that main writes with fputs, so a percent sign in it needs no
// escaping. It restates rules that code decides elsewhere: the exit statuses come from main, the
// continuation rule from NeedsMoreInput and the commands from Repl::RunCommand. A change in one of
// those has to be repeated here.
const char* const kUsage =
    "Usage: mivex-calc [--latex] [--max-steps N] [-e EXPRESSION]... [FILE]...\n"
    "       mivex-calc --version\n"
    "\n"
    "Evaluates geometric-algebra expressions in one environment whose variables persist from one\n"
    "expression to the next, and prints each result on its own line.\n"
    "\n"
    "Expressions come from the -e arguments and the files, in the order given, one expression per\n"
    "line of a file (blank lines are skipped); an expression continues on the next line while a\n"
    "parenthesis is open or the line ends with an operator. Without either, they are read from\n"
    "standard input; a FILE of \"-\" also reads standard input. At a terminal, lines are edited with\n"
    "a history kept in ~/.mivex_calc_history. Lines starting with \":\" are commands: :help, :vars,\n"
    ":latex on|off, :quit.\n"
    "\n"
    "  -e EXPRESSION   evaluate EXPRESSION\n"
    "  --latex         print results as LaTeX instead of plain text\n"
    "  --max-steps N   stop an expression after N evaluation steps (operations, function arguments,\n"
    "                  loop runs, terms of products) with an \"Error:\" line\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Built-in names: e0 e1 e2 e3, no ni (the null pair), their bars e0b ... nib, i, I, E1 E2 E3, Omega,\n"
    "Alpha and composite vectors such as e1_e2b. Operators: + - * (geometric product) / ^ (outer)\n"
    ". (inner), postfix ~ (reverse), = (assignment), comparisons and & |. Functions: reverse bar\n"
    "scalar_part grade_part inverse exp log sqrt cos sin abs acos asin, do if while until deriv\n"
    "antideriv, env_info dump_vars del_vars; the toolbox: involute conjugate even odd lc rc sp comm\n"
    "acomm norm normalize sandwich project reject reflect dual undual (over e1 e2 e3 ni no) meet\n"
    "join. Symbolic scalars are written $name.\n"
    "\n"
    "On a failure the messages of that expression are printed to standard error as \"Error: ...\" lines\n"
    "and the next expression follows. Exit status: 0 when every expression succeeded, 1 when one\n"
    "failed (failures typed at a terminal do not count), 2 for a usage error or a file that cannot be\n"
    "read, 130 when Ctrl-C stopped an expression of a file, of piped input or of -e. At a terminal,\n"
    "Ctrl-C stops the running expression and the prompt returns; Ctrl-C at an empty prompt after that\n"
    "ends the session.\n";

// The N of --max-steps: a whole number from 1 up, in decimal digits only.
bool ParseStepLimit(const char* text, std::uint64_t& limit) {
    // The null test has to come before the loop, which reads through the pointer at once.
    if (!text || !*text)
        return false;
    std::uint64_t value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        unsigned digit = static_cast<unsigned>(*c - '0');
        // Tests for overflow before multiplying, since the unsigned product would wrap round
        // unnoticed. With value 1844674407370955161, the digit 5 passes and gives exactly
        // UINT64_MAX, while the digit 6 lowers the bound to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Zero is refused because Session takes a limit of 0 to mean no limit at all. Leading zeros
    // are accepted, so "007" gives 7.
    if (value == 0)
        return false;
    // The output is written only on success; a refused text leaves the caller's value as it was.
    limit = value;
    return true;
}

// Texts and files share one list, so that they run in the order in which they stood on the command
// line.
struct Source {
    bool isExpression;  // else a file name ("-" for standard input)
    std::string text;
};

}  // namespace

// Works in two phases. The argument loop only collects settings and sources, so a usage error,
// --help or --version returns before anything is evaluated, and --latex applies even to a -e that
// stands before it. Then one session and one Repl run the sources in order, which is how a
// variable set by -e is visible in a file named after it.
int main(int argc, char** argv) {
    bool latex = false;
    std::uint64_t maxSteps = 0;
    std::vector<Source> sources;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!optionsEnded && std::strcmp(arg, "--version") == 0) {
            std::fputs("mivex-calc " MIVEX_VERSION "\n", stdout);
            return 0;
        } else if (!optionsEnded && std::strcmp(arg, "--latex") == 0) {
            latex = true;
        } else if (!optionsEnded && std::strcmp(arg, "--max-steps") == 0) {
            if (i + 1 >= argc || !ParseStepLimit(argv[i + 1], maxSteps)) {
                std::fputs("mivex-calc: --max-steps needs a whole number of at least 1\nTry 'mivex-calc --help'.\n",
                           stderr);
                return 2;
            }
            ++i;
        } else if (!optionsEnded && std::strcmp(arg, "-e") == 0) {
            if (i + 1 >= argc) {
                std::fputs("mivex-calc: -e needs an expression\nTry 'mivex-calc --help'.\n", stderr);
                return 2;
            }
            // Takes the next argument whatever it looks like, so an expression may begin with a
            // minus sign, as in -e "-e1".
            sources.push_back({true, argv[++i]});
        } else if (!optionsEnded && std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            // A lone "-" does not come here, because its second character is the terminating NUL;
            // it is added below as a source that means standard input.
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
    bool interrupted = false;
    {
        MivexCalc::Session session(latex, maxSteps);
        MivexCalc::Repl repl(session);
        for (const Source& source : sources) {
            // Tested before each source, so that :quit in one file also keeps the later sources
            // from running.
            if (repl.QuitRequested())
                break;
            if (source.isExpression) {
                // The call stands left of && so that it runs even after an earlier failure; with
                // the operands swapped, one failed source would skip the later ones.
                allOk = repl.RunText(source.text) && allOk;
            } else if (source.text == "-") {
                // Line editing needs a terminal to type at and one to show the line on.
                // RunTerminal returns nothing, so failures typed there leave allOk alone.
                if (isatty(STDIN_FILENO) && (isatty(STDOUT_FILENO) || isatty(STDERR_FILENO))) {
                    // With the results going to a file, the typing is shown on standard error.
                    std::FILE* screen = isatty(STDOUT_FILENO) ? stdout : stderr;
                    std::setlocale(LC_CTYPE, "");  // so that the editor shows the terminal's characters
                    MivexCalc::LineEditor editor(argv[0], MivexCalc::DefaultHistoryFile(), screen);
                    repl.RunTerminal(&editor, std::cin);
                } else if (isatty(STDIN_FILENO)) {
                    // Input is typed but both output streams are redirected: there is no screen to
                    // edit on, so the prompts go to standard output and no history is kept.
                    repl.RunTerminal(nullptr, std::cin);
                } else {
                    allOk = repl.RunStream(std::cin) && allOk;
                }
            } else {
                std::ifstream file(source.text);
                if (!file) {
                    // Results still in the buffer of standard output go out first, so that the
                    // message follows them when both streams end in the same place.
                    std::fflush(stdout);
                    std::fprintf(stderr, "mivex-calc: cannot read '%s'\n", source.text.c_str());
                    unreadable = true;
                    continue;
                }
                allOk = repl.RunStream(file, source.text) && allOk;
                // The reading loop takes a read error for the end of the input, so the stream is
                // asked here. The expressions read before the error have already been evaluated
                // and printed.
                if (file.bad()) {  // a directory, or a read error part way
                    std::fflush(stdout);
                    std::fprintf(stderr, "mivex-calc: cannot read '%s'\n", source.text.c_str());
                    unreadable = true;
                }
            }
            std::fflush(stdout);
        }
        // Copied out here because repl ends with this block, while the exit status is chosen after
        // it.
        interrupted = repl.Interrupted();
    }
    if (interrupted)
        return 130;
    // An interrupt outranks an unreadable file, and that outranks a failed expression: a run with
    // one failed expression and one missing file returns 2, not 1.
    return unreadable ? 2 : allOk ? 0 : 1;
}
