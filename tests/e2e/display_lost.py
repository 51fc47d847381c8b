#!/usr/bin/env python3
"""The display going away under the player, as when a desktop session crashes: the X server
is killed while the player plays a movie with sound in loop mode, through a PulseAudio
server of the test's own. Each time the player ends by itself, without a crash or a
sanitizer report (in the sanitized build: one written while the sound threads still run
is the fault this catches: the sound server's events keep the sound library's thread busy
meanwhile), and the preferences file holds the state of the session as at
a quit (the file is read at the start and removed meanwhile, so only that way out can have
written it again).

    display_lost.py PLAYER [--runs N]

Each run kills the server at another moment of play."""

import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

from displayfd import read_display
import waiting

PREFS_RELATIVE = ".config/PelmoHapEncoder/pelmo_hap_player_prefs.xml"
# A background mode other than the default: the session's state, read at the start. Loop
# play, so that the sound never ends by itself.
PREFS = """<?xml version="1.0" encoding="UTF-8" ?>
<root>
\t<params k="ui_remember_windows_view_settings" v="YES" />
\t<params k="view_bg_mode" v="3" />
\t<params k="play_loop" v="YES" />
</root>"""
SANITIZER_LOG = "sanitizer"
# How long the player plays before its display goes: each run another moment.
PLAY_BEFORE_KILL = (0.0, 0.3, 0.7, 0.15, 1.2, 0.05, 0.5, 0.9, 0.25, 1.5)


class Failure(Exception):
    pass


def wait_for(predicate, seconds, what, seen=None, interval=0.2):
    return waiting.wait_for(predicate, seconds, what, seen=seen, interval=interval, error=Failure)


def clean_env(home, runtime):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("QT_", "WAYLAND", "XDG_", "PULSE_", "DISPLAY", "XAUTHORITY", "DBUS_SESSION"))}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8")
    return env


def tool(argv, env, timeout=60):
    return subprocess.run(argv, env=env, capture_output=True, text=True, timeout=timeout)


def start_sound_server(env, work):
    server = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
         "--log-target=stderr", "--load=module-null-sink sink_name=pelmo_null rate=48000 channels=2",
         "--load=module-native-protocol-unix auth-anonymous=1"],
        env=env, stdout=open(os.path.join(work, "pulseaudio.log"), "w"), stderr=subprocess.STDOUT)
    wait_for(lambda: server.poll() is not None or tool(["pactl", "info"], env).returncode == 0,
             waiting.HELPER_SECONDS, "the sound server to start")
    if server.poll() is not None:
        raise Failure("the sound server did not start (status %d)" % server.returncode)
    tool(["pactl", "set-default-sink", "pelmo_null"], env)
    return server


def make_movie(path, env):
    """Two seconds of HAP with a stereo tone embedded."""
    r = tool(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=2",
              "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
              "-ac", "2", "-c:v", "hap", "-c:a", "pcm_s16le", path], env, timeout=120)
    if r.returncode != 0:
        raise Failure("ffmpeg could not write the movie: " + r.stderr)


def start_xvfb(work):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=[write_fd], stdout=open(os.path.join(work, "xvfb.log"), "w"),
                            stderr=subprocess.STDOUT)
    os.close(write_fd)
    display = read_display(read_fd)
    if not display:
        xvfb.kill()
        xvfb.wait()
        raise Failure("Xvfb did not start")
    return xvfb, display


def remove_display_files(display, pid):
    """A killed X server leaves its lock file and socket behind; the next server may take
    the same number. Only the files of the server `pid` are removed."""
    number = display.lstrip(":")
    lock = "/tmp/.X%s-lock" % number
    try:
        with open(lock) as f:
            if int(f.read().strip() or 0) != pid:
                return
        for path in (lock, "/tmp/.X11-unix/X" + number):
            if os.path.exists(path):
                os.remove(path)
    except (OSError, ValueError):
        pass


def player_streams(pid, env):
    """The player's streams on the sound server: a list of "corked" or "running"."""
    out = tool(["pactl", "list", "sink-inputs"], env).stdout
    return ["corked" if "Corked: yes" in block else "running"
            for block in out.split("Sink Input #")[1:]
            if 'application.process.id = "%d"' % pid in block]


def describe_streams(pid, env):
    streams = player_streams(pid, env)
    return "the player's streams on the sound server: %s" % (", ".join(streams) if streams else "none")


class SinkChurn:
    """Changes the null sink's volume over and over on a thread of its own: each change is an
    event of the sound server that the player's sound library hears on its own thread, so
    that thread is busy while the player ends."""

    def __init__(self, env):
        self.env = env
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        level = 0
        while not self.stop.is_set():
            level = (level + 1) % 2
            subprocess.run(["pactl", "set-sink-volume", "pelmo_null", "%d%%" % (60 + level)], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def end(self):
        self.stop.set()
        self.thread.join(30)


def with_sanitizer_log(env, log_base):
    """The sanitizers write their reports to files of their own, whole: the process's end
    cannot cut them off the log."""
    env = dict(env)
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
        options = env.get(name, "")
        env[name] = (options + ":" if options else "") + "log_path=" + log_base
    return env


def one_run(index, player, movie, home, runtime, work):
    """Plays, kills the X server, checks. Returns the problems found."""
    problems = []
    prefs = os.path.join(home, PREFS_RELATIVE)
    os.makedirs(os.path.dirname(prefs), exist_ok=True)
    with open(prefs, "w") as f:
        f.write(PREFS)
    run_dir = os.path.join(work, "run-%d" % index)
    os.makedirs(run_dir)
    log_base = os.path.join(run_dir, SANITIZER_LOG)
    xvfb, display = start_xvfb(run_dir)
    env = clean_env(home, runtime)
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
    log_path = os.path.join(run_dir, "player.log")
    p = subprocess.Popen([player, movie], env=with_sanitizer_log(env, log_base), stdout=open(log_path, "w"),
                         stderr=subprocess.STDOUT)
    try:
        def movie_window():
            if p.poll() is not None:
                raise Failure("the player exited with status %d before its display went away" % p.returncode)
            found = tool(["xdotool", "search", "--onlyvisible", "--pid", str(p.pid), "--name",
                          os.path.basename(movie)], env).stdout.split()
            return found[0] if found else None
        window = wait_for(movie_window, waiting.PROGRAM_SECONDS, "the player's window with the movie")
        # No window manager: the window takes the keyboard itself; L starts play forwards.
        def playing():
            if p.poll() is not None:
                raise Failure("the player exited with status %d before its display went away" % p.returncode)
            return "running" in player_streams(p.pid, env)
        # A key that came before the window took the keyboard is lost, so L is pressed once more
        # if play has not begun after a while. L, not Space: a second L taken by a slow player
        # plays at twice the speed, with its sound, where a second Space would pause it.
        for attempt, seconds in enumerate((20, waiting.PROGRAM_SECONDS)):
            tool(["xdotool", "windowfocus", "--sync", window], env)
            tool(["xdotool", "key", "--clearmodifiers", "l"], env)
            try:
                wait_for(playing, seconds, "the player's sound to play on the sound server",
                         seen=lambda: describe_streams(p.pid, env))
                break
            except Failure:
                if attempt == 1:
                    raise
        churn = SinkChurn(env)
        try:
            time.sleep(PLAY_BEFORE_KILL[index % len(PLAY_BEFORE_KILL)])
            os.remove(prefs)
            xvfb.send_signal(signal.SIGKILL)
            xvfb.wait()
            remove_display_files(display, xvfb.pid)
            try:
                code = p.wait(waiting.PROGRAM_SECONDS)
                print("run %d: the X server killed while playing: the player ended with status %d" % (index, code))
                if code < 0:
                    problems.append("the player was ended by signal %d" % -code)
            except subprocess.TimeoutExpired:
                problems.append("the player still runs %d s after its display went away" % waiting.PROGRAM_SECONDS)
        finally:
            churn.end()
    except Failure as e:
        problems.append(str(e))
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        if xvfb.poll() is None:
            xvfb.kill()
            xvfb.wait()
            remove_display_files(display, xvfb.pid)
    with open(log_path, errors="replace") as f:
        said = f.read()
    print("run %d: the player said:\n%s" % (index, said))
    reports = sorted(glob.glob(log_base + ".*"))
    for report in reports:
        with open(report, errors="replace") as f:
            print("run %d: sanitizer report %s:\n%s" % (index, report, f.read()))
    if reports or "Sanitizer" in said or "runtime error:" in said:
        problems.append("a sanitizer reported an error (above)")
    if not problems:
        if not os.path.exists(prefs):
            problems.append("no preferences file written when the display went away")
        else:
            root = ET.parse(prefs).getroot()
            params = {e.get("k"): e.get("v") for e in root.iter("params")}
            panels = [e.get("name") for e in root.iter("panel")]
            if params.get("view_bg_mode") != "3":
                problems.append("saved view_bg_mode = %s, the session's was 3" % params.get("view_bg_mode"))
            if "main_win" not in panels:
                problems.append("the saved preferences have no main window frame")
    return ["run %d: %s" % (index, s) for s in problems]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("player")
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    for name in ("Xvfb", "xdotool", "pulseaudio", "pactl", "ffmpeg"):
        if not shutil.which(name):
            print("FAILED: %s is not installed (scripts/setup installs it)" % name)
            return 1
    failures = []
    with tempfile.TemporaryDirectory(prefix="pelmo-display-lost-") as work:
        home = os.path.join(work, "home")
        runtime = os.path.join(work, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        server = None
        try:
            server = start_sound_server(clean_env(home, runtime), work)
            movie = os.path.join(work, "tone loop.mov")
            make_movie(movie, clean_env(home, runtime))
            for i in range(args.runs):
                failures += one_run(i, os.path.abspath(args.player), movie, home, runtime, work)
        except Failure as e:
            failures.append(str(e))
        finally:
            if server and server.poll() is None:
                server.terminate()
                try:
                    server.wait(10)
                except subprocess.TimeoutExpired:
                    server.kill()
                    server.wait()
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
