#!/bin/sh
# Runs a test program on the current X display under openbox, as a desktop user has it:
# windows get a title bar and borders from the window manager. Stops openbox afterwards.
set -u
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  i=$((i + 1))
  if [ "$i" -gt 100 ]; then
    echo "the window manager did not start" >&2
    kill "$wm"
    exit 1
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$wm"
wait "$wm" 2>/dev/null
exit "$status"
