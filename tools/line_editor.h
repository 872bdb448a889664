// Line editing and history for interactive mivex-calc sessions, on libedit: the only code that sees it.
// What a line means (expressions, commands, continuation) is decided by the REPL, not here.
#pragma once

#include <cstdio>
#include <string>

struct editline;
struct history;

namespace MivexCalc {

class LineEditor {
  public:
    enum ReadResult { LINE, END, INTERRUPTED };

    // Edits lines read from standard input, showing them on screen (standard output, or standard
    // error when the output goes to a file). The history is loaded from historyFile (when it exists)
    // and saved there after every entry; an empty name keeps none.
    LineEditor(const char* program, const std::string& historyFile, std::FILE* screen);
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;
    ~LineEditor();

    // Shows the prompt and reads one line, without its line feed. INTERRUPTED when Ctrl-C (or another
    // signal) stopped the reading: what was typed is dropped. END at the end of input (Ctrl-D on an
    // empty line). SIGINT has its own handler only while the line is read.
    ReadResult ReadLine(const char* prompt, std::string& line);
    // After INTERRUPTED: whether nothing had been typed on the line.
    bool InterruptedEmpty() const { return interruptedEmpty; }
    // Adds an entry to the history (an expression of several lines is one entry) and saves it.
    void Remember(const std::string& entry);
    // Where the prompts and the edited lines are shown.
    std::FILE* Screen() const { return screen; }

  private:
    static const char* PromptOf(editline* el);

    editline* el = nullptr;
    history* hist = nullptr;
    std::string historyFile;
    std::FILE* screen;
    const char* prompt = "";
    bool interruptedEmpty = false;
};

// The history file in the user's home directory ($HOME, else the password entry), or "" when there is
// no home directory.
std::string DefaultHistoryFile();

}  // namespace MivexCalc
