#!/usr/bin/env python3
"""The display going away under the player, as when a desktop session crashes: the X server
is killed while the player runs. The player ends, and the preferences file holds the state
of the session as at a quit (the file is read at the start and removed meanwhile, so only
that way out can have written it again)."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

from displayfd import read_display

PREFS_RELATIVE = ".config/PelmoHapEncoder/pelmo_hap_player_prefs.xml"
# A background mode other than the default: the session's state, read at the start.
PREFS = """<?xml version="1.0" encoding="UTF-8" ?>
<root>
\t<params k="ui_remember_windows_view_settings" v="YES" />
\t<params k="view_bg_mode" v="3" />
</root>"""


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = read_display(read_fd)
    if not display:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, display


def main():
    player = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="pelmo-display-lost-") as home:
        prefs = os.path.join(home, PREFS_RELATIVE)
        os.makedirs(os.path.dirname(prefs))
        with open(prefs, "w") as f:
            f.write(PREFS)
        xvfb, display = start_xvfb()
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "WAYLAND", "XDG_", "PULSE_", "DISPLAY", "XAUTHORITY"))}
        env.update(HOME=home, DISPLAY=display, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        log_path = os.path.join(home, "player.log")
        p = subprocess.Popen([player], env=env, stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and p.poll() is None:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(p.pid)],
                                       env=env, capture_output=True, text=True).stdout.split()
                if found:
                    break
                time.sleep(0.2)
            else:
                failures.append("the player showed no window (status %s)" % p.poll())
            time.sleep(0.5)
            os.remove(prefs)
            xvfb.send_signal(signal.SIGKILL)
            xvfb.wait()
            try:
                code = p.wait(30)
                print("the X server killed: the player ended with status %d" % code)
            except subprocess.TimeoutExpired:
                failures.append("the player still runs 30 s after its display went away")
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            if xvfb.poll() is None:
                xvfb.kill()
                xvfb.wait()
        with open(log_path, errors="replace") as f:
            print("the player said:\n" + f.read())
        if not os.path.exists(prefs):
            failures.append("no preferences file written when the display went away")
        else:
            params = {e.get("k"): e.get("v") for e in ET.parse(prefs).getroot().iter("params")}
            panels = [e.get("name") for e in ET.parse(prefs).getroot().iter("panel")]
            if params.get("view_bg_mode") != "3":
                failures.append("saved view_bg_mode = %s, the session's was 3" % params.get("view_bg_mode"))
            if "main_win" not in panels:
                failures.append("the saved preferences have no main window frame")
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
