# shellcheck shell=bash
# What the keyboard sessions (tools/try-under-xvfb, tools/try-windows-under-xvfb) share: a
# virtual X display, the journal they convert, and waiting for windows and giving them keys.
# Sourced; the caller sets `build` to the build folder before, and `app` to the program's process
# and `window` to its main window after, and may define cleanup_more for what else it must stop.

# The window's title, as the build has it from CMakeLists.txt.
# shellcheck source=cmake/app_info.sh.in disable=SC2154 # the caller's build
source "$build/app_info.sh"
# shellcheck source=tools/xvfb-display.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-display.sh"
work=$(mktemp -d)
cleanup() {
  kill "${app:-}" 2>/dev/null || true
  if declare -F cleanup_more >/dev/null; then cleanup_more; fi
  kill "${xvfb:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb

printf '<FONT COLOR="9F0000">Day 1</FONT><BR>\r\nMet the @guard# at the gate.<P>\r\n' \
  >"$work/journal.txt"

fail() { echo "$*" >&2; exit 1; }
# The visible windows that match, one a line, none when there is none. A window that goes while
# xdotool looks at it makes the search die with an X error (BadWindow), which says nothing of the
# windows sought: the search is made again.
windows_matching() {
  local found
  for _ in $(seq 20); do
    if found=$(xdotool search --onlyvisible "$@" 2>"$work/search-error"); then
      printf '%s\n' "$found"
      return 0
    fi
    # Nothing found fails silently; only an error is worth another search.
    [ -s "$work/search-error" ] || return 0
    sleep 0.1
  done
  fail "xdotool could not search the windows: $(cat "$work/search-error")"
}
# The last window that matches, once there is one: a bounded poll of the display's state, never
# xdotool's --sync, whose own search dies when a window goes.
wait_for() {
  local id
  for _ in $(seq 300); do
    id=$(windows_matching "$@" | tail -1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
main_window() { wait_for --name "^$kjp_display_name\$"; }
file_dialog() { wait_for --name '^Browse to Journal$'; }
# The final notice: the program's one visible window besides the main one, of `notice_class`.
# Both are the caller's.
# shellcheck disable=SC2154
notice() {
  windows_matching --class "$notice_class" | grep -vx "$window" | tail -1
}
# With no window manager, the keyboard goes to whichever window is given the focus. A window
# that has just appeared may still be replaced, so it is looked up again until the focus and
# the keys take; a busy machine then needs a moment before the window takes keys.
press_in() {
  local find=$1 id
  shift
  for _ in $(seq 20); do
    if id=$($find) && [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null; then
      sleep 1
      if xdotool "$@" 2>/dev/null; then return; fi
    fi
    sleep 0.5
  done
  fail "could not give the keys to the $find"
}

# Waits for the dialog to close and for the notice that stays after it: popups of the closing
# dialog may linger for a moment.
wait_for_notice() {
  local now="" seen=""
  local gone=false
  for _ in $(seq 200); do
    if [ -z "$(windows_matching --name '^Browse to Journal$')" ]; then
      gone=true
      break
    fi
    sleep 0.1
  done
  $gone || fail "the file dialog stayed open after the journal was chosen"
  for _ in $(seq 100); do
    now=$(notice) || now=""
    [ -n "$now" ] && [ "$now" = "$seen" ] && return
    seen=$now
    sleep 0.3
  done
  fail "no notice after the journal was chosen"
}

# Passes when the program has ended and TabDelimJournal.txt holds the converted journal.
check_converted() {
  ! kill -0 "$app" 2>/dev/null || fail "the program did not end after the notice"
  local expected actual
  expected=$(printf 'Day 1\t\rMet the guard at the gate.\r\r' | od -An -c)
  actual=$(od -An -c "$work/TabDelimJournal.txt" 2>/dev/null) || fail "no TabDelimJournal.txt"
  [ "$actual" = "$expected" ] || fail "unexpected output: $actual"
  echo "TabDelimJournal.txt landed beside the journal, converted; the program ended"
}
