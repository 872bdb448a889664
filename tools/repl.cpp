// The loop of mivex-calc: gathers the lines of one expression (open parentheses, a trailing operator),
// runs the ":" commands and hands expressions to the session. It neither evaluates nor edits lines.
#include "repl.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calc_session.h"
#include "containers/quoted_text.h"
#include "line_editor.h"

namespace MivexCalc {

namespace {

// Both prompts are seven characters wide, so the continuation lines of an expression start in the
// same column as its first line.
const char* const kPrompt = "mivex> ";
const char* const kMorePrompt = "   ... ";

// The ":help" texts: the commands and the topics, then one text per topic.
const char* const kHelpOverview =
    "Type an expression and press Enter; its value is printed. Variables keep their values for the\n"
    "whole session. An expression continues on the next line while a parenthesis is open or the line\n"
    "ends with an operator; an empty line ends it early.\n"
    "\n"
    "Commands:\n"
    "  :help [TOPIC]   this text, or one topic: language, names, functions\n"
    "  :vars           the variables and their values\n"
    "  :latex on|off   print results as LaTeX or as plain text (:latex alone says which)\n"
    "  :quit           end the session (so does Ctrl-D on an empty line)\n"
    "\n"
    "At a terminal: Up and Down recall earlier lines (kept in ~/.mivex_calc_history), Ctrl-A and\n"
    "Ctrl-E go to the start and the end of the line, Ctrl-C drops the line being typed or stops the\n"
    "running expression; Ctrl-C twice at an empty prompt ends the session.\n";

const char* const kHelpLanguage =
    "Numbers: 2, 0.5, 1e3, 2.5e-3 (decimal only). Symbolic scalars: $name (a coefficient that stays a\n"
    "variable).\n"
    "Strings: \"text\" (executed by the prefix operator #). Comments: /* ... */.\n"
    "\n"
    "Operators, loosest first (all left-associative except = and ^):\n"
    "  =               assignment to a variable: x = e1 + e2\n"
    "  |               or (1 when either side is not zero)\n"
    "  &               and\n"
    "  < <= > >= ==    comparisons of scalars (1 or 0)\n"
    "  + -             sum, difference\n"
    "  .               inner product\n"
    "  ^               outer product\n"
    "  * /             geometric product, product with the right inverse\n"
    "  :               composes a variable name: v:\"x\" is vx; v:n appends the printed value of n\n"
    "  prefix - #      negation; # executes a string as an expression\n"
    "  postfix ~       reverse: (e1^e2)~ is -e1^e2\n"
    "Parentheses group; f(a, b) calls a function. Mind that * binds tighter than . and ^:\n"
    "2*p.q is (2*p).q.\n";

const char* const kHelpNames =
    "Basis vectors: e0 e1 e2 e3 (orthonormal), the null pair no and ni (no.ni is -1), and their\n"
    "bars e0b e1b e2b e3b nob nib.\n"
    "Named values: i (e1^e2^e3), I (e1^e2^e3^ni^no), E1 E2 E3 (e2^e0, e3^e1, e1^e2),\n"
    "Omega (e1^e1b + e2^e2b + e3^e3b), Alpha (ni^nib), and composite vectors such as e1_e2b, each\n"
    "standing for the 2-blade of its two halves.\n"
    "These names cannot be assigned to; any other name is a variable.\n";

const char* const kHelpFunctions =
    "  reverse(x)          the reverse, as x~\n"
    "  bar(x)              every basis vector replaced by its bar partner\n"
    "  inverse(x)          the right inverse\n"
    "  grade_part(k, x)    the grade-k part of x (k an integer)\n"
    "  scalar_part(x, B)   the coefficient of the blade B in x\n"
    "  cos sin acos asin (scalars), abs (a scalar, or the magnitude of x)\n"
    "  exp(x) log(x) sqrt(x)   of scalars; exp of any multivector, log and sqrt of rotors and motors\n"
    "  involute(x) conjugate(x) even(x) odd(x)   grade involution, Clifford conjugate, parts\n"
    "  lc(a, b) rc(a, b) sp(a, b)   left and right contraction, scalar product\n"
    "  comm(a, b) acomm(a, b)      (ab - ba)/2, (ab + ba)/2\n"
    "  norm(x) normalize(x)        sqrt|<x x~>|, and x over it\n"
    "  sandwich(v, x) reflect(x, n) project(a, b) reject(a, b)   v x v^-1, -n x n^-1, ...\n"
    "  dual(x) undual(x)           over the pseudoscalar I = e1^e2^e3^ni^no\n"
    "  meet(a, b) join(a, b)       regressive product; join of two blades\n"
    "  do(a, b, ...)       evaluates each argument in order; the value of the last\n"
    "  if(c, a, b)         a when c is not zero, else b\n"
    "  while(c, body)      repeats body while c is not zero (at most 10000 times)\n"
    "  until(c, body)      repeats body while c is zero\n"
    "  deriv(x, \"a\")       the derivative of x by the symbolic scalar $a\n"
    "  antideriv(x, \"a\")   the antiderivative by $a (computed only for 0)\n"
    "  env_info()          describes the environment\n"
    "  dump_vars()         lists the variables; del_vars() deletes them all\n";

// An empty text counts as blank too, since the search finds nothing in it either.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Cuts blanks from both ends and keeps those inside: for " a b " first is 1 and last is 3, so
// three characters from position 1 remain, "a b". Once first is found, last exists too.
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// Only the first character that is not blank decides, so the ":" operator inside an expression, as
// in v:n, does not make it a command.
bool IsCommand(const std::string& text) {
    std::string trimmed = Trimmed(text);
    return !trimmed.empty() && trimmed[0] == ':';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Compares plain ranges instead of calling isalnum, whose answer depends on the locale that main
// sets for the editor and which is undefined for negative char values. The "$" is included because
// symbolic scalars are written $name.
bool IsNameCharacter(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

}  // namespace

// Scans tokens the way the tokenizer does: names and numbers ("." belongs to a number that starts with a
// digit), strings, comments. A string without its closing quote ends the scan: that text fails as it is.
bool NeedsMoreInput(const std::string& text) {
    // Goes below zero for a surplus ")". The text then does not wait for more on account of its
    // parentheses: "a)" ends at -1 and is evaluated at once.
    int depth = 0;
    bool trailingOperator = false;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        char c = text[i];
        // Blanks leave trailingOperator as it is, so "a +" followed by spaces still waits for its
        // operand.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\a') {
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 1);
            if (end == std::string::npos)
                return true;  // an open comment
            i = end + 2;
        } else if (c == '"') {
            // The string is skipped as a whole, so a parenthesis or an operator inside it does not
            // count: f("(") is complete.
            size_t close = text.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            i = close + 1;
            trailingOperator = false;
        } else if (IsNameCharacter(c)) {
            // The first character decides what a dot after it means. "2." is a finished number,
            // while in "x." the dot is the inner product and asks for another line. An exponent's
            // sign ends the token, but the digits after it clear trailingOperator again, so
            // "2.5e-3" is complete.
            bool number = IsDigit(c);
            ++i;
            while (i < n && (IsNameCharacter(text[i]) || (number && text[i] == '.')))
                ++i;
            trailingOperator = false;
        } else {
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            // Every operator but the postfix reverse wants an operand after it; so does a comma.
            trailingOperator = std::strchr("+-*/^.#=<>&|:,", c) != nullptr;
            ++i;
        }
    }
    // "f(a)" ends with depth 0 and no trailing operator, so it is complete; "f(a" has depth 1, and
    // "f(a) ^" ends with an operator.
    return depth > 0 || trailingOperator;
}

// Runs one whole text, such as a -e argument, without asking NeedsMoreInput: no further line can
// follow, so an unfinished expression is evaluated as it stands. A blank text succeeds without an
// evaluation.
bool Repl::RunText(const std::string& text) {
    if (IsBlank(text))
        return true;
    if (IsCommand(text))
        return RunCommand(text);
    bool ok = session.Evaluate(text);
    // RunLines tests this same flag before it reads a line, so an interrupt recorded here also
    // keeps it from starting on another input.
    interrupted = session.Interrupted();
    return ok;
}

// Wraps the stream as a line reader that ignores the prompt. The null editor tells RunLines to
// keep no history and to stop when Ctrl-C ends an expression. A last line without a line feed is
// still delivered, because getline fails only when it extracts nothing.
bool Repl::RunStream(std::istream& in, const std::string& fileName) {
    return RunLines([&in](const char*, std::string& line) { return std::getline(in, line) ? LINE : END; },
                    nullptr, fileName);
}

// Drops the result of RunLines, so that failures typed at a terminal do not reach the exit status.
// Both branches use the same loop and differ in the reader and in whether there is an editor to
// remember entries.
void Repl::RunTerminal(LineEditor* editor, std::istream& in) {
    if (editor) {
        RunLines(
            [editor](const char* prompt, std::string& line) {
                switch (editor->ReadLine(prompt, line)) {
                    case LineEditor::LINE:
                        return LINE;
                    case LineEditor::INTERRUPTED:
                        // This tells only whether the current line was empty. Lines gathered
                        // before it are known to RunLines alone, which therefore also looks at its
                        // pending text.
                        return editor->InterruptedEmpty() ? INTERRUPTED_EMPTY : INTERRUPTED;
                    default:
                        return END;
                }
            },
            editor);
    } else {
        RunLines(
            [&in](const char* prompt, std::string& line) {
                std::fputs(prompt, stdout);
                // The prompt has no line feed, so without the flush it could stay in the buffer
                // while getline waits.
                std::fflush(stdout);
                return std::getline(in, line) ? LINE : END;
            },
            nullptr);
    }
    // The input usually ends while the cursor stands behind a prompt; the line feed lets whatever
    // is printed next start on its own line.
    std::fputc('\n', editor ? editor->Screen() : stdout);
}

// The one reading loop behind files, piped input and terminals; readLine hides where a line comes
// from. Lines collect in pending until NeedsMoreInput is satisfied, an empty line cuts the
// expression short or the input ends, and then evaluatePending runs them. Commands, NUL bytes and
// interrupts are dealt with before a line is added. The result is false once one expression or
// command has failed, though the loop goes on after a failure.
template <typename ReadLine>
bool Repl::RunLines(ReadLine readLine, LineEditor* editor, const std::string& fileName) {
    bool allOk = true;
    // The name shown before the line numbers of a file's messages, its control bytes escaped.
    std::string shownName;
    if (!fileName.empty()) {
        // Leaves room for four characters per byte of the name and for the closing NUL: 21
        // characters for a name of 5 bytes.
        std::vector<char> escaped(4 * fileName.size() + 1);
        Utilities::EscapeControlBytes(fileName.c_str(), escaped.data(), escaped.size());
        shownName = escaped.data();
    }
    int startLine = 0;  // where the expression being gathered starts
    // Does nothing without a file name, so messages about typed or piped lines carry no place.
    auto placeAt = [&](int line) {
        if (!fileName.empty())
            session.SetErrorPlace(shownName + ":" + std::to_string(line) + ": ");
    };
    std::string pending;      // the lines of the expression being gathered, joined by line feeds
    std::string historyEntry; // the same lines joined by spaces: one line to recall and edit
    // At a terminal: Ctrl-C at an empty prompt right after Ctrl-C stopped an expression, or after one
    // at an empty prompt, ends the session.
    bool interruptedBefore = false;
    auto evaluatePending = [&]() {
        // Remembered before the evaluation, so an expression that fails or is interrupted can
        // still be recalled and corrected.
        if (editor)
            editor->Remember(historyEntry);
        placeAt(startLine);
        allOk = session.Evaluate(pending) && allOk;
        std::fflush(stdout);
        pending.clear();
        historyEntry.clear();
        // With an editor the flag stays unset, so the loop goes on and the prompt returns after an
        // interrupted expression.
        if (session.Interrupted() && !editor)
            interrupted = true;  // a file or piped input stops at Ctrl-C
        interruptedBefore = session.Interrupted();
    };
    int lineNumber = 0;
    while (!quit && !interrupted) {
        std::string line;
        ReadResult read = readLine(pending.empty() ? kPrompt : kMorePrompt, line);
        if (read == END)
            break;
        // Only an interrupt with nothing gathered counts towards leaving. On an empty continuation
        // line it falls through to the branch that drops the gathered lines.
        if (read == INTERRUPTED_EMPTY && pending.empty()) {
            std::FILE* screen = editor ? editor->Screen() : stdout;
            if (interruptedBefore)
                break;
            std::fputs("\n(To exit, press Ctrl-C again or Ctrl-D.)\n", screen);
            interruptedBefore = true;
            continue;
        }
        // Whatever else was read breaks the sequence, so the two interrupts that end the session
        // must directly follow each other. An expression evaluated further down sets the flag
        // again if Ctrl-C stopped it.
        interruptedBefore = false;
        if (read == INTERRUPTED || read == INTERRUPTED_EMPTY) {
            pending.clear();
            historyEntry.clear();
            std::fputc('\n', editor ? editor->Screen() : stdout);
            continue;
        }
        // Counts the lines that were really read, blank ones and commands included, so the number
        // matches the line of the file. Interrupted reads do not count.
        ++lineNumber;
        // getline removes only the line feed; this takes off the carriage return of a file with
        // CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find('\0') != std::string::npos) {
            // The calculator would read only the part before the NUL byte: the line, and the expression
            // it continues, are refused.
            placeAt(lineNumber);
            session.ReportError("Line %d holds a NUL byte, which no expression may contain.", lineNumber);
            allOk = false;
            pending.clear();
            historyEntry.clear();
            continue;
        }
        if (pending.empty()) {
            if (IsBlank(line))
                continue;
            // Looked for only between expressions. While one is being gathered, a line that starts
            // with ":" continues it, since ":" is also an operator: "(v" and then ":n)" form one
            // expression.
            if (IsCommand(line)) {
                if (editor)
                    editor->Remember(Trimmed(line));
                placeAt(lineNumber);
                allOk = RunCommand(line) && allOk;
                std::fflush(stdout);
                continue;
            }
            // The session gets the line as typed and the history a trimmed copy. Reading "e1 +"
            // and then "  e2" leaves "e1 +\n  e2" in pending and "e1 + e2" in historyEntry.
            pending = line;
            historyEntry = Trimmed(line);
            startLine = lineNumber;
        } else if (!IsBlank(line)) {
            pending += '\n';
            pending += line;
            historyEntry += ' ';
            historyEntry += Trimmed(line);
        }
        // An empty line ends an unfinished expression: it is evaluated (and fails) as it stands.
        if (IsBlank(line) || !NeedsMoreInput(pending))
            evaluatePending();
    }
    // Lines are left here only when the input ended inside an expression: quitting needs an empty
    // pending, and an evaluation clears it. What was gathered is evaluated as it stands rather
    // than dropped without a word.
    if (!pending.empty())
        evaluatePending();
    // The session outlives this input, so the place is cleared; otherwise the messages of a later
    // source would name a line of this file.
    session.SetErrorPlace(std::string());
    return allOk;
}

bool Repl::RunCommand(const std::string& text) {
    std::string command = Trimmed(text);
    // Splits at the first blank: ":latex  on" gives the name ":latex" and, once trimmed, the
    // argument "on". Without a blank, space is npos and substr takes the whole command as the
    // name.
    size_t space = command.find_first_of(" \t");
    std::string name = command.substr(0, space);
    std::string argument = space == std::string::npos ? std::string() : Trimmed(command.substr(space));
    bool ok = true;
    if (name == ":help") {
        ok = PrintHelp(argument);
    } else if (name == ":vars" && argument.empty()) {
        ok = session.PrintVariables();
    } else if (name == ":quit" && argument.empty()) {
        // Only sets the flag. RunLines leaves its loop at the next test, and main then skips the
        // remaining sources.
        quit = true;
    } else if (name == ":latex" && argument.empty()) {
        std::printf("LaTeX output is %s.\n", session.Latex() ? "on" : "off");
    } else if (name == ":latex" && (argument == "on" || argument == "off")) {
        session.SetLatex(argument == "on");
    } else if (name == ":latex") {
        // Reached only after the branches for no argument, "on" and "off" have declined, so the
        // order of these tests matters.
        session.ReportError("The command :latex takes \"on\" or \"off\".");
        ok = false;
    } else if (name == ":vars" || name == ":quit") {
        session.ReportError("The command %s takes no argument.", name.c_str());
        ok = false;
    } else {
        // The quoted temporary lives until the whole call has ended, so the pointer taken from it
        // stays valid while the message is written.
        session.ReportError("Unknown command \"%s\"; :help lists the commands.",
                            Utilities::QuotedText(name.c_str()).c_str());
        ok = false;
    }
    return ok;
}

// The topic is everything after the command name and must match exactly: ":help names x" and
// ":help Names" are both unknown topics. That counts as a failed command, so in a file it makes
// the exit status 1 unless a higher one applies.
bool Repl::PrintHelp(const std::string& topic) {
    if (topic.empty()) {
        std::fputs(kHelpOverview, stdout);
    } else if (topic == "language") {
        std::fputs(kHelpLanguage, stdout);
    } else if (topic == "names") {
        std::fputs(kHelpNames, stdout);
    } else if (topic == "functions") {
        std::fputs(kHelpFunctions, stdout);
    } else {
        session.ReportError("There is no help on \"%s\"; the topics are language, names, functions.",
                            Utilities::QuotedText(topic.c_str()).c_str());
        return false;
    }
    return true;
}

}  // namespace MivexCalc
