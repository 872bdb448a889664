#!/bin/bash
# Uses mivex-calc at a terminal as a person would, in a private tmux server: typing and editing with the
# keys, continuation prompts, commands, typos, Ctrl-C at the prompt and during an expression, history
# recalled in a later session, and the exit status.
set -u
program=$1
work=$(mktemp -d)
serial=0
socket=$work/tmux.$serial.socket
home=$work/home
mkdir -p "$home"
failed=0

tmux_() { tmux -S "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    echo "--- screen:"
    tmux_ capture-pane -p -t calc 2>/dev/null
    echo "---"
    failed=1
}

# A new session running the program at a 100x40 terminal; its exit status lands in $work/status and the
# pane stays open so that the screen can still be read. $1, when given, is a file for standard output.
start() {
    local output=${1:+">'$1'"}
    rm -f "$work/status"
    # Each session gets a server and socket of its own: a server whose last session is killed exits
    # a moment later, and a new session started on its socket meanwhile could meet the dying server
    # ("server exited unexpectedly", or "no server running" halfway through the session).
    tmux_ kill-server 2>/dev/null
    serial=$((serial + 1))
    socket=$work/tmux.$serial.socket
    for _ in 1 2 3; do
        tmux_ new-session -d -s calc -x 100 -y 40 \
            "env HOME='$home' ASAN_OPTIONS='${ASAN_OPTIONS:-}' UBSAN_OPTIONS='${UBSAN_OPTIONS:-}' '$program' $output; \
             echo \$? >'$work/status'; exec sleep 600" && tmux_ has-session -t calc 2>/dev/null && return 0
        sleep 1
    done
    return 1
}

screen() { tmux_ capture-pane -p -t calc; }

# Waits (up to 20 s: the sanitizer build is slow to start) until grep with the options $1 finds $2 on
# the screen; $3 names what was looked for in the failure.
wait_screen() {
    for _ in $(seq 200); do
        screen | grep -q "$1" -- "$2" && return 0
        sleep 0.1
    done
    fail "no $3 '$2' on the screen"
    return 1
}

# Waits until the screen has a line equal to $1.
wait_line() { wait_screen -xF "$1" line; }

# Waits until the screen shows the text $1 anywhere: the program has read and echoed what was typed.
# A Ctrl-C sent before that may reach the program as a signal ahead of the typed bytes.
wait_text() { wait_screen -F "$1" text; }

# The number of screen lines equal to $1.
count_lines() { screen | grep -cxF -- "$1"; }

wait_status() {
    for _ in $(seq 200); do
        [ -s "$work/status" ] && { cat "$work/status"; return 0; }
        sleep 0.1
    done
    echo "none"
}

type_line() { tmux_ send-keys -t calc -l -- "$1"; tmux_ send-keys -t calc Enter; }

# Waits until the program has taken a typed line that ends in $1 and is evaluating it: the whole text
# is on the screen and the cursor stands at the start of the next line, with no prompt yet. A Ctrl-C
# sent sooner would only drop the line being typed, however busy the machine is.
wait_evaluating() {
    for _ in $(seq 200); do
        if screen | grep -qF -- "$1" && [ "$(tmux_ display-message -p -t calc '#{cursor_x}')" = 0 ]; then
            return 0
        fi
        sleep 0.1
    done
    fail "the line ending in '$1' is not being evaluated"
    return 1
}

# First session: no history yet.
start
wait_line "mivex>" || exit 1
type_line "p = no + e1 + 2*e2 + 2.5*ni"
wait_line "e1 + 2.00*e2 + 2.50*ni + no"

# Editing: the sign goes in at the start of the line (Ctrl-A), a wrong character is deleted in the middle.
tmux_ send-keys -t calc -l -- "2*e2^^e1"
tmux_ send-keys -t calc Left Left BSpace C-a
tmux_ send-keys -t calc -l -- "-"
tmux_ send-keys -t calc Enter
wait_line "2.00*e1^e2"

# A parenthesis left open: the next line continues the expression after its own prompt.
type_line "(e1 +"
wait_line "   ..."   # the continuation prompt (the screen drops trailing blanks)
type_line "e3)"
wait_line "e1 + e3"

# A typo shows its messages and the session goes on.
type_line "e1 +* e2"
wait_line "Error: Could not find the evaluating token."

# The typo comes back with the Up key, is mended in place and evaluated.
tmux_ send-keys -t calc Up Left Left Left BSpace Enter
wait_line "e1 + e2"

type_line ":latex on"
type_line "p"
wait_line 'e_1 + 2e_2 + 2.5\infty + o'
type_line ":latex off"
type_line ":vars"
wait_line "p = e1 + 2.00*e2 + 2.50*ni + no"
type_line ":help"
wait_line "Commands:"
type_line ":quit"
status=$(wait_status)
[ "$status" = 0 ] || fail "after :quit the exit status is $status, expected 0 (a typo at the terminal does not count)"

# The history file holds what was entered, a continued expression as one line.
history_file=$home/.mivex_calc_history
if [ -f "$history_file" ]; then
    grep -qF "(e1 + e3)" "$history_file" || grep -qF '(e1\040+\040e3)' "$history_file" ||
        fail "the continued expression is not one entry of the history: $(cat "$history_file")"
else
    fail "no history file in the home directory"
fi

# Second session: the entries of the first come back with the Up key, newest first.
start
wait_line "mivex>" || exit 1
tmux_ send-keys -t calc Up
wait_line "mivex> :quit"
tmux_ send-keys -t calc Up Up Up Up Up
wait_line "mivex> :latex on"
tmux_ send-keys -t calc Up
wait_line "mivex> e1 + e2"
tmux_ send-keys -t calc Enter
wait_line "e1 + e2"
# Variables do not outlive their session; the failure does not count either. Ctrl-D ends the session.
type_line "p"
wait_line 'Error: Failed to find variable "p" in the environment.'
# Ctrl-C drops the line being typed, and an expression being continued, and the session goes on.
tmux_ send-keys -t calc -l -- "e1 + e2 + "
wait_text "mivex> e1 + e2 +"
tmux_ send-keys -t calc C-c
type_line "3*e3"
wait_line "3.00*e3"
type_line "(e1 +"
wait_line "   ..."
# The prompt is on the screen before the editor reads keys: a Ctrl-C sent in between reaches the
# program as a signal, between evaluations, and is lost. Text typed and echoed on the prompt line
# shows that the editor reads, and the Ctrl-C drops it with the expression being continued.
tmux_ send-keys -t calc -l -- "e3"
wait_text "   ... e3"
tmux_ send-keys -t calc C-c
type_line "5*e2"
wait_line "5.00*e2"
before=$(count_lines "mivex>")
tmux_ send-keys -t calc C-d
status=$(wait_status)
[ "$status" = 0 ] || fail "after Ctrl-D the exit status is $status, expected 0"
[ "$before" -ge 1 ] || fail "no prompt before Ctrl-D"

# Third session, with the results going to a file: the typing and the messages stay on the screen
# (standard error), the file gets the results alone.
start "$work/results"
wait_line "mivex>" || exit 1
type_line "e1 + e1"
type_line "e1 +* e2"
wait_line "Error: Could not find the evaluating token."
tmux_ send-keys -t calc C-d
status=$(wait_status)
[ "$status" = 0 ] || fail "with output to a file, the exit status is $status, expected 0"
[ "$(cat "$work/results")" = "2.00*e1" ] || fail "the results file holds '$(cat "$work/results")'"
screen | grep -qxF "mivex> e1 + e1" || fail "the typed line is not on the screen"

# Ctrl-C stops a running expression (three nested loops that would run for days): an Error: line, the
# variable it assigned keeps its value, the prompt returns. Ctrl-C at an empty prompt then asks for a
# second one, which ends the session.
nested='while(a < 10000, do(a = a + 1, b = 0, while(b < 10000, do(b = b + 1, c = 0, while(c < 10000, c = c + 1)))))'
start
wait_line "mivex>" || exit 1
type_line "a = 0"
type_line "$nested"
wait_evaluating "c = c + 1)))))"
tmux_ send-keys -t calc C-c
wait_line "Error: The evaluation was interrupted."
type_line "a > 0"
wait_line "1.00"
tmux_ send-keys -t calc C-c
wait_line "(To exit, press Ctrl-C again or Ctrl-D.)"
tmux_ send-keys -t calc C-c
status=$(wait_status)
[ "$status" = 0 ] || fail "after Ctrl-C twice at the prompt the exit status is $status, expected 0"

# Right after Ctrl-C stopped an expression, one Ctrl-C at the empty prompt ends the session.
start
wait_line "mivex>" || exit 1
type_line "a = 0"
type_line "$nested"
wait_evaluating "c = c + 1)))))"
tmux_ send-keys -t calc C-c
wait_line "Error: The evaluation was interrupted."
tmux_ send-keys -t calc C-c
status=$(wait_status)
[ "$status" = 0 ] || fail "after Ctrl-C at the prompt that follows a stopped expression the exit status is $status"

exit $failed
