# shellcheck shell=bash
# Starts Xvfb on a display that no other server holds. Xvfb picks it itself (-displayfd) and
# writes its number once it takes connections, so the tools never drive another server's
# windows. Sourced; start_xvfb sets `xvfb` to the server's process and exports DISPLAY, and
# fails, with what Xvfb said, when the server does not start.
start_xvfb() {
  local ready number log
  log=$(mktemp)
  exec {ready}< <(exec Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp 2>"$log")
  # shellcheck disable=SC2034 # the caller's, to stop the server
  xvfb=$!
  if ! read -r -t 60 number <&"$ready" || [ -z "$number" ]; then
    exec {ready}<&-
    echo "Xvfb did not start: $(cat "$log")" >&2
    rm -f "$log"
    return 1
  fi
  exec {ready}<&-
  rm -f "$log"
  export DISPLAY=:$number
}
