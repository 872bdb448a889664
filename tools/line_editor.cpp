// The libedit binding of mivex-calc: an emacs-style editor with a history kept in a file in the user's
// home directory. It reads only from a terminal; piped input and files are read by the REPL directly.
#include "line_editor.h"

#include <histedit.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace MivexCalc {

namespace {

const int kHistorySize = 1000;

// While a line is read, Ctrl-C only interrupts the read (no restart), so that the typed line is
// dropped and a new prompt follows instead of the program ending.
void IgnoreInterrupt(int) {}

}  // namespace

LineEditor::LineEditor(const char* program, const std::string& file, std::FILE* screenStream)
    : historyFile(file), screen(screenStream) {
    HistEvent event;
    hist = history_init();
    if (hist) {
        history(hist, &event, H_SETSIZE, kHistorySize);
        history(hist, &event, H_SETUNIQUE, 1);
        if (!historyFile.empty())
            history(hist, &event, H_LOAD, historyFile.c_str());  // a missing file is a first session
    }
    el = el_init(program, stdin, screen, stderr);
    if (el) {
        el_set(el, EL_CLIENTDATA, this);
        el_set(el, EL_EDITOR, "emacs");
        el_set(el, EL_PROMPT, &LineEditor::PromptOf);
        if (hist)
            el_set(el, EL_HIST, history, hist);
        el_source(el, nullptr);  // the user's ~/.editrc, when there is one
    }
}

LineEditor::~LineEditor() {
    if (el)
        el_end(el);
    if (hist)
        history_end(hist);
}

const char* LineEditor::PromptOf(editline* el) {
    void* data = nullptr;
    el_get(el, EL_CLIENTDATA, &data);
    return data ? static_cast<LineEditor*>(data)->prompt : "";
}

LineEditor::ReadResult LineEditor::ReadLine(const char* promptText, std::string& line) {
    line.clear();
    if (!el)
        return END;
    prompt = promptText;
    int count = 0;
    struct sigaction interrupt = {}, previous = {};
    interrupt.sa_handler = IgnoreInterrupt;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0;
    bool handled = sigaction(SIGINT, &interrupt, &previous) == 0;
    errno = 0;
    const char* text = el_gets(el, &count);
    int readErrno = errno;
    if (handled)
        sigaction(SIGINT, &previous, nullptr);
    if (!text) {
        if (count < 0 && readErrno == EINTR) {
            const LineInfo* typed = el_line(el);
            interruptedEmpty = !typed || typed->lastchar == typed->buffer;
            el_reset(el);
            return INTERRUPTED;
        }
        return END;
    }
    line.assign(text, static_cast<size_t>(count > 0 ? count : 0));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return LINE;
}

void LineEditor::Remember(const std::string& entry) {
    if (!hist || entry.empty())
        return;
    HistEvent event;
    history(hist, &event, H_ENTER, entry.c_str());
    if (!historyFile.empty())
        history(hist, &event, H_SAVE, historyFile.c_str());
}

std::string DefaultHistoryFile() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || !*home)
        return std::string();
    std::string file = home;
    if (file.back() != '/')
        file += '/';
    return file + ".mivex_calc_history";
}

}  // namespace MivexCalc
