#!/usr/bin/env python3
"""The player started where there is no display: with DISPLAY unset, and naming a display
no server answers (no Wayland session, no platform chosen), it says so in one line on
standard error and exits with status 1. In a Wayland session whose compositor does not
answer, and in one without Qt's Wayland plugin (hidden from the program in a mount namespace
of its own, where the system allows one), with no X server either, it says which and exits
with status 1 too. A platform chosen with QT_QPA_PLATFORM (offscreen) needs no display: the
program starts there."""

import glob
import os
import shlex
import subprocess
import sys
import tempfile
import time

NEEDS_DESKTOP = "Pelmo HAP Player needs a graphical desktop and could not reach "
NEEDS_WAYLAND_PLUGIN = ("Pelmo HAP Player needs a graphical desktop: to run in this Wayland session it needs "
                        "Qt's Wayland plugin (install the package qt6-wayland), or an X server, and none is set "
                        "(DISPLAY is empty)")
# Qt's platform plugins as Debian installs them.
QT_PLATFORMS = (glob.glob("/usr/lib/*/qt6/plugins/platforms") or [""])[0]


def without_wayland_plugin(argv, work):
    """argv run where Qt's platform plugins folder holds every plugin but Wayland's (a copy
    mounted over it in a namespace of the program's own); None where the system does not
    allow that namespace."""
    if not os.path.isdir(QT_PLATFORMS) or subprocess.run(["unshare", "-rm", "true"],
                                                         capture_output=True).returncode != 0:
        return None
    copy = os.path.join(work, "platforms")
    os.makedirs(copy, exist_ok=True)
    for plugin in glob.glob(os.path.join(QT_PLATFORMS, "*.so")):
        if "wayland" not in os.path.basename(plugin):
            subprocess.run(["cp", plugin, copy], check=True)
    script = "mount --bind %s %s && exec %s" % (shlex.quote(copy), QT_PLATFORMS, shlex.join(argv))
    return ["unshare", "-rm", "sh", "-c", script]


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
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700)
        wayland = environment(home, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="wayland-77", XDG_SESSION_TYPE="wayland")
        cases = [  # name, command, environment, the one line expected
            ("DISPLAY unset", [player], environment(home), NEEDS_DESKTOP + "a display: none is set (DISPLAY is empty)"),
            ("DISPLAY=" + display, [player], environment(home, DISPLAY=display),
             NEEDS_DESKTOP + 'the display "%s"' % display),
            ("Wayland session without its compositor, no X server", [player], wayland,
             NEEDS_DESKTOP + 'the Wayland display "wayland-77" nor an X server (DISPLAY is empty)'),
        ]
        hidden = without_wayland_plugin([player], home)
        if hidden:
            cases.append(("Wayland session without Qt's Wayland plugin, no X server", hidden, wayland,
                          NEEDS_WAYLAND_PLUGIN))
        else:
            print("Wayland session without Qt's Wayland plugin: not run, this system allows no mount "
                  "namespace (unshare -rm) to hide the plugin in")
        for name, argv, env, expected in cases:
            r = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=60)
            lines = r.stderr.splitlines()
            print("%s: status %d, standard error %r" % (name, r.returncode, r.stderr))
            if r.returncode != 1:
                failures.append("%s: status %d, expected 1" % (name, r.returncode))
            if lines != [expected]:
                failures.append("%s: standard error %r, expected the one line %r" % (name, lines, expected))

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
