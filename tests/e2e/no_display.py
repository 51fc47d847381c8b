#!/usr/bin/env python3
"""The player started where there is no display: with DISPLAY unset, and naming a display
no server answers (no Wayland session, no platform chosen), it says so in one line on
standard error and exits with status 1. A platform chosen with QT_QPA_PLATFORM (offscreen)
needs no display: the program starts there."""

import os
import subprocess
import sys
import tempfile
import time

NEEDS_DESKTOP = "Pelmo HAP Player needs a graphical desktop and could not reach "


def unused_display():
    """A display number without a server: no socket and no lock file."""
    for n in range(150, 1000):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise RuntimeError("no unused display number")


def environment(home, **extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("QT_", "WAYLAND", "XDG_", "DISPLAY", "XAUTHORITY"))}
    env.update(HOME=home, LC_ALL="C.UTF-8")
    env.update(extra)
    return env


def main():
    player = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="pelmo-no-display-") as home:
        display = unused_display()
        cases = [
            ("DISPLAY unset", environment(home), "a display: none is set (DISPLAY is empty)"),
            ("DISPLAY=" + display, environment(home, DISPLAY=display), 'the display "%s"' % display),
        ]
        for name, env, ending in cases:
            r = subprocess.run([player], env=env, capture_output=True, text=True, timeout=60)
            lines = r.stderr.splitlines()
            print("%s: status %d, standard error %r" % (name, r.returncode, r.stderr))
            if r.returncode != 1:
                failures.append("%s: status %d, expected 1" % (name, r.returncode))
            if lines != [NEEDS_DESKTOP + ending]:
                failures.append("%s: standard error %r, expected the one line %r" % (
                    name, lines, NEEDS_DESKTOP + ending))

        # The offscreen platform needs no display: the program runs until it is stopped.
        p = subprocess.Popen([player], env=environment(home, QT_QPA_PLATFORM="offscreen"),
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        time.sleep(3)
        alive = p.poll() is None
        p.kill()
        _, err = p.communicate(timeout=30)
        print("QT_QPA_PLATFORM=offscreen: %s after 3 s" % ("running" if alive else "ended %d" % p.returncode))
        if not alive:
            failures.append("QT_QPA_PLATFORM=offscreen: the program ended with %d: %r" % (p.returncode, err))
        if NEEDS_DESKTOP in err:
            failures.append("QT_QPA_PLATFORM=offscreen: the program asked for a desktop")
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
