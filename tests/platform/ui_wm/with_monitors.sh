#!/bin/sh
# Runs a command on the current X display divided into monitors, as a desktop with several
# screens side by side shows itself to its programs (RANDR monitors, which Qt and the window
# manager take as screens): each argument before "--" is one monitor, WxH+X+Y, the first one
# the primary. The X server must keep them: start it with -noreset.
#   with_monitors.sh 1920x1080+0+0 1366x768+1920+0 -- program args...
set -u
n=0
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
  w=${1%%x*}
  rest=${1#*x}
  h=${rest%%+*}
  place=${rest#*+}
  # Millimetres for 96 dots per inch, so that the monitors' physical size scales nothing.
  geometry="$w/$((w * 254 / 960))x$h/$((h * 254 / 960))+$place"
  # The first monitor takes the server's output (it replaces the monitor that covered it all).
  if [ "$n" -eq 0 ]; then output=$(xrandr --listmonitors | awk 'NR == 2 { print $NF }'); else output=none; fi
  if ! xrandr --setmonitor "monitor$n" "$geometry" "$output" >/dev/null; then
    echo "could not set the monitor $1" >&2
    exit 1
  fi
  n=$((n + 1))
  shift
done
[ "$#" -gt 0 ] && shift
xrandr --listmonitors >&2
exec "$@"
