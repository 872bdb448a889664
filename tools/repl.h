// The read-evaluate-print loop of mivex-calc: expressions that continue over several lines, the ":"
// commands, and which failures count for the exit status. Evaluation is the session's, editing libedit's.
#pragma once

#include <istream>
#include <string>

namespace MivexCalc {

class LineEditor;
class Session;

// True when the lines of one expression read so far wait for more: a parenthesis is still open, a
// comment is not closed, or the text ends with an operator that needs an operand after it.
bool NeedsMoreInput(const std::string& text);

class Repl {
  public:
    explicit Repl(Session& calcSession) : session(calcSession) {}

    // One whole text (an -e argument): a command when it starts with ":", else an expression.
    // False when it failed.
    bool RunText(const std::string& text);
    // Every line of a file or of piped input, with continuation lines. False when anything failed.
    // With a file name, the messages of a failing expression or command follow "FILE:LINE: ", the
    // line where it starts.
    bool RunStream(std::istream& in, const std::string& fileName = std::string());
    // A person at the terminal: prompts, continuation, history. Failures are shown and do not count.
    // Without an editor the prompt is written to standard output and lines are read from in.
    void RunTerminal(LineEditor* editor, std::istream& in);

    // Whether :quit was given, or Ctrl-C stopped an expression of a file, of piped input or of -e: the
    // caller evaluates nothing more.
    bool QuitRequested() const { return quit || interrupted; }
    // Whether Ctrl-C stopped an expression outside a terminal session (the exit status says so).
    bool Interrupted() const { return interrupted; }

  private:
    // INTERRUPTED_EMPTY: Ctrl-C with nothing typed on the line.
    enum ReadResult { LINE, END, INTERRUPTED, INTERRUPTED_EMPTY };
    template <typename ReadLine>
    bool RunLines(ReadLine readLine, LineEditor* editor, const std::string& fileName = std::string());
    bool RunCommand(const std::string& text);
    bool PrintHelp(const std::string& topic);

    Session& session;
    bool quit = false;
    bool interrupted = false;
};

}  // namespace MivexCalc
