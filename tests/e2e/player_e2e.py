#!/usr/bin/env python3
"""The player as its users meet it, end to end.

Installs the build into a temporary prefix, checks the desktop entry, and starts the
installed pelmo-hap-player on a virtual X server of its own (Xvfb) under a real window
manager (openbox), with a fresh home folder and a PulseAudio server with a null sink. The
movies and sounds are written by ffmpeg at run time. The program is driven only with real
input events (xdotool key presses, clicks and drags at screen positions found from the
window's geometry, files given on the command line or dropped from a drag source window)
and checked by screenshots of the screen, the preferences file and the files it writes.

Each step's screenshot is written as a PNG under --out (and under $PELMO_SCREENSHOT_DIR
when set). Steps that show a fault still open in the program are marked pending: they run,
and their failures are reported but do not fail the test. PELMO_E2E_STRICT=all
(or a comma-separated list of step names) makes them count.
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import xml.etree.ElementTree as ET

from displayfd import read_display
import waiting
from waiting import PROGRAM_SECONDS

SCREEN_W, SCREEN_H = 1920, 1080
# The main window's title begins so; with a movie open it names the movie.
WINDOW_TITLE_START = "Pelmo HAP Player"
PREFS_RELATIVE = ".config/PelmoHapEncoder/pelmo_hap_player_prefs.xml"

# Window layout (points = pixels at a device pixel ratio of 1): the controls take 78 at the
# bottom of the window; the transport bar is 55 high, 5 from the bottom and the sides.
CONTROLS_HEIGHT = 78
WINDOW_BACKGROUND = (6, 11, 14)
TRANSPORT_BACKGROUND = (23, 43, 55)

# The test movie: 3840 x 2160 HAP Q at 25 fps, 50 frames. The top 80 % of the picture is four
# quadrants of known colours, the bottom 20 % a grey strip whose level is 5 x the frame number.
MOVIE_W, MOVIE_H, MOVIE_FRAMES = 3840, 2160, 50
QUADRANTS = {  # name: (centre as fractions of the picture, colour)
    "red": ((0.25, 0.2), (230, 40, 40)),
    "green": ((0.75, 0.2), (40, 200, 60)),
    "blue": ((0.25, 0.6), (40, 60, 220)),
    "yellow": ((0.75, 0.6), (230, 210, 40)),
}
STRIP_CENTRE = (0.5, 0.9)

# Steps that show a fault still open in the program: they run, and their failures are
# reported without failing the test (PELMO_E2E_STRICT=all makes them count).
PENDING = {
}


# How the sanitizers begin their reports in a program's log.
SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                     "runtime error:")


def log(*parts):
    print("[e2e %7.2f]" % (time.monotonic() - T0), *parts, flush=True)


T0 = time.monotonic()


class StepFailure(Exception):
    pass


# ---------------------------------------------------------------- screenshots

class Shot:
    """A screenshot of the whole screen as 8-bit RGB, read from an XWD file; with an area
    (x, y, width, height), the part of the screen a window covers, in its own coordinates.
    The file may hold a part of the screen only (its window origin fields say where it
    lies): the rest reads as black."""

    def __init__(self, path, area=None):
        with open(path, "rb") as f:
            data = f.read()
        (header_size, _version, _format, _depth, width, height, _xoffset, byte_order, _unit,
         _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
         blue_mask, _bits_rgb, _cmap_entries, ncolors, _window_width, _window_height,
         origin_x, origin_y, _border) = struct.unpack(">25I", data[:100])
        if bits_per_pixel not in (24, 32):
            raise StepFailure("the screenshot has %d bits per pixel; expected 24 or 32" % bits_per_pixel)
        self.bpp = bits_per_pixel // 8
        self.width, self.height = width, height
        self.stride = bytes_per_line
        offset = header_size + ncolors * 12
        self.pixels = memoryview(data)[offset:offset + bytes_per_line * height]
        # Pixels with the masks 0xff0000, 0xff00, 0xff: the byte order decides where each
        # component sits in the pixel's bytes.
        if (red_mask, green_mask, blue_mask) != (0xff0000, 0xff00, 0xff):
            raise StepFailure("unexpected colour masks in the screenshot")
        little = byte_order == 0
        self.index = [s // 8 if little else self.bpp - 1 - s // 8 for s in (16, 8, 0)]
        self.path = path
        # Where the image lies on the screen: [gx, screen_width) x [gy, screen_height).
        self.gx, self.gy = origin_x, origin_y
        self.screen_width, self.screen_height = origin_x + width, origin_y + height
        self.width, self.height = self.screen_width, self.screen_height
        self.ox = self.oy = 0
        if area:
            self.ox, self.oy, self.width, self.height = area

    def pixel(self, x, y):
        x, y = int(round(x)), int(round(y))
        if not (0 <= x < self.width and 0 <= y < self.height):
            return (0, 0, 0)
        x, y = x + self.ox, y + self.oy
        if not (self.gx <= x < self.screen_width and self.gy <= y < self.screen_height):
            return (0, 0, 0)
        base = (y - self.gy) * self.stride + (x - self.gx) * self.bpp
        return tuple(self.pixels[base + i] for i in self.index)

    def rows(self, x, y, w, h, xstep=1, ystep=1):
        """The pixels of the rectangle (x, y, w, h) in its own coordinates, every `xstep` and
        `ystep` pixels, row by row as iterables of (r, g, b); the part outside the screen is
        left out. Read by slicing the rows' bytes: far quicker than pixel() in a loop."""
        for start, end in self.row_spans(x, y, w, h, xstep, ystep):
            yield zip(*(self.pixels[start + i:end:self.bpp * xstep] for i in self.index))

    def row_spans(self, x, y, w, h, xstep=1, ystep=1):
        """The (start, end) offsets in the pixel bytes of each sampled row of the rectangle."""
        def span(start, size, step, limit, offset, screen_start, screen_limit):
            # The sampled positions on the screen, on the rectangle's own grid of `step`.
            low, high = max(0, screen_start - offset), min(limit, screen_limit - offset, start + size)
            if start < low:
                start += -(-(low - start) // step) * step
            return start + offset, high + offset
        x0, x1 = span(int(x), int(w), xstep, self.width, self.ox, self.gx, self.screen_width)
        y0, y1 = span(int(y), int(h), ystep, self.height, self.oy, self.gy, self.screen_height)
        if x1 <= x0:
            return
        for py in range(y0, y1, ystep):
            line = (py - self.gy) * self.stride
            start = line + (x0 - self.gx) * self.bpp
            end = line + (x1 - self.gx) * self.bpp
            yield start, end

    def count_near(self, region, colour, tolerance, xstep=1, ystep=1):
        """How many sampled pixels of the region (x, y, w, h) lie within `tolerance` of
        `colour` in each component."""
        r0, g0, b0 = colour
        return sum(1 for row in self.rows(*region, xstep, ystep) for r, g, b in row
                   if abs(r - r0) <= tolerance and abs(g - g0) <= tolerance and abs(b - b0) <= tolerance)

    def count_differing(self, other, region, tolerance, step=1):
        """How many sampled pixels of the region differ from the other shot's by more than
        `tolerance` in some component."""
        return sum(1 for mine, theirs in zip(self.rows(*region, step, step), other.rows(*region, step, step))
                   for (r, g, b), (r2, g2, b2) in zip(mine, theirs)
                   if abs(r - r2) > tolerance or abs(g - g2) > tolerance or abs(b - b2) > tolerance)

    def same_as(self, other, region):
        """Whether the region (x, y, w, h) shows exactly the same bytes in both shots."""
        return all(a == b for a, b in zip(self.row_bytes(*region), other.row_bytes(*region)))

    def row_bytes(self, x, y, w, h):
        """The rows' bytes of the rectangle, the part outside the image left out."""
        for start, end in self.row_spans(x, y, w, h):
            yield self.pixels[start:end]

    def mean(self, x0, y0, x1, y1, step=2):
        """Mean colour of the rectangle [x0, x1) x [y0, y1), sampled every `step` pixels."""
        # Pixels outside the screen count as black.
        x0, y0, x1, y1 = int(x0), int(y0), int(x1), int(y1)
        n = len(range(x0, x1, step)) * len(range(y0, y1, step))
        total = [0, 0, 0]
        for row in self.rows(x0, y0, x1 - x0, y1 - y0, step, step):
            for i, values in enumerate(zip(*row)):
                total[i] += sum(values)
        return tuple(round(t / max(n, 1)) for t in total)

    def mean_around(self, x, y, radius=6):
        return self.mean(x - radius, y - radius, x + radius + 1, y + radius + 1, 1)


def near(colour, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


# ---------------------------------------------------------------- processes

LIBC = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def die_with_this_script():
    """A preexec_fn that has the kernel kill the child (SIGKILL) when this script ends,
    however it ends, so that no X server, window manager or sound server outlives a crashed
    run. The signal follows the thread that started the child: this script has only one."""
    parent = os.getpid()

    def preexec():
        LIBC.prctl(PR_SET_PDEATHSIG, int(signal.SIGKILL))
        if os.getppid() != parent:  # the script ended before the signal was set
            os._exit(1)

    return preexec


class Processes:
    """Every process the test starts, stopped in reverse order at the end."""

    def __init__(self):
        self.started = []

    def start(self, argv, env, log_path, **kw):
        out = open(log_path, "wb")
        p = subprocess.Popen(argv, env=env, stdout=out, stderr=subprocess.STDOUT,
                             start_new_session=True, preexec_fn=die_with_this_script(), **kw)
        p.log_path = log_path
        self.started.append(p)
        return p

    def stop(self, p, timeout=5):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(timeout)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def stop_all(self):
        for p in reversed(self.started):
            self.stop(p)


class Session:
    """The virtual screen, the window manager, the sound server and the helpers around
    the program under test."""

    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="pelmo-e2e-")
        self.out = args.out
        os.makedirs(self.out, exist_ok=True)
        for name in os.listdir(self.out):
            if name.endswith((".png", ".xwd", ".log", ".xml", ".rtf", ".jpg")):
                os.remove(os.path.join(self.out, name))
        self.extra_out = os.environ.get("PELMO_SCREENSHOT_DIR")
        self.procs = Processes()
        self.shot_count = 0
        self.conversions = []
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.runtime = os.path.join(self.work, "run")
        os.makedirs(self.runtime, mode=0o700)
        self.display = None
        self.monitors = []  # one screen; see divide_into_monitors
        self.player = None
        self.window = None
        self.launch_time = None
        self.grabber = None  # the screenshot helper: None before the first shot, False if none

    # -- environment

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "WAYLAND", "XDG_", "PULSE_", "DBUS_SESSION"))}
        env.update(HOME=self.home, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime,
                   QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        env.pop("XAUTHORITY", None)
        env.update(extra)
        return env

    def run(self, argv, check=True, timeout=120, **kw):
        r = subprocess.run(argv, env=kw.pop("env", self.env()), capture_output=True, text=True,
                           timeout=timeout, **kw)
        if check and r.returncode != 0:
            raise StepFailure("%s failed (%d): %s%s" % (" ".join(argv), r.returncode, r.stdout, r.stderr))
        return r

    def start_display(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_fd], stdout=open(os.path.join(self.out, "xvfb.log"), "wb"),
            stderr=subprocess.STDOUT, start_new_session=True, preexec_fn=die_with_this_script())
        self.procs.started.append(xvfb)
        os.close(write_fd)
        self.display = read_display(read_fd)
        if not self.display:
            raise StepFailure("Xvfb did not start")
        log("virtual screen", self.display)
        self.divide_into_monitors()
        self.procs.start(["openbox", "--sm-disable"], self.env(),
                         os.path.join(self.out, "openbox.log"))
        self.wait_for(lambda: self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                       check=False).stdout.find("window id") >= 0,
                      waiting.HELPER_SECONDS, "the window manager to start")
        pulse = os.path.join(self.runtime, "pulse")
        self.procs.start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                          "--disallow-exit", "--use-pid-file=no", "--log-target=stderr",
                          "--load=module-null-sink sink_name=pelmo_null rate=48000 channels=2",
                          "--load=module-native-protocol-unix auth-anonymous=1"],
                         self.env(PULSE_RUNTIME_PATH=pulse), os.path.join(self.out, "pulseaudio.log"))
        self.wait_for(lambda: self.run(["pactl", "info"], check=False).returncode == 0,
                      waiting.HELPER_SECONDS, "the sound server to start")
        self.run(["pactl", "set-default-sink", "pelmo_null"])

    def divide_into_monitors(self):
        """Divides the screen into the monitors of self.monitors ((width, height, x, y) each,
        the first the primary), as a desktop with several screens side by side shows itself;
        the server keeps them as it does not reset (-noreset)."""
        for i, (w, h, x, y) in enumerate(self.monitors):
            # The first one replaces the monitor of the server's output; 96 dots per inch.
            output = "screen" if i == 0 else "none"
            self.run(["xrandr", "--setmonitor", "monitor%d" % i,
                      "%d/%dx%d/%d+%d+%d" % (w, w * 254 // 960, h, h * 254 // 960, x, y), output])
        if self.monitors:
            log(self.run(["xrandr", "--listmonitors"]).stdout.strip())

    def close(self):
        self.finish_screenshots()
        self.procs.stop_all()
        shutil.rmtree(self.work, ignore_errors=True)

    @staticmethod
    def wait_for(predicate, timeout, what, interval=0.1, seen=None):
        return waiting.wait_for(predicate, timeout, what, seen=seen, interval=interval, error=StepFailure)

    # -- the program

    def launch(self, executable, *files):
        self.launch_time = time.monotonic()
        self.player = self.procs.start([executable, *files], self.env(),
                                       os.path.join(self.out, "player-%d.log" % len(self.procs.started)))
        # The same window twice in a row: a window shown for a moment at start-up is not it.
        previous = [None]

        def settled():
            found = self.find_window()
            same = found if found and found == previous[0] else None
            previous[0] = found
            return same
        self.window = self.wait_for(settled, PROGRAM_SECONDS, "the player's window", interval=0.3,
                                    seen=lambda: "its windows: %s" % (previous[0] or "none"))
        log("window %s mapped %.2f s after launch" % (self.window, time.monotonic() - self.launch_time))
        return self.window

    def find_window(self):
        if self.player.poll() is not None:
            raise StepFailure("the player exited with %d" % self.player.returncode)
        r = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.player.pid),
                      "--name", "^" + re.escape(WINDOW_TITLE_START)], check=False)
        # The panels may carry the program's name too: the main window is the largest.
        sizes = {}
        for w in r.stdout.split():
            g = self.run(["xwininfo", "-id", w], check=False).stdout
            m = re.search(r"Width:\s*(\d+)\s+Height:\s*(\d+)", g)
            if m:
                sizes[w] = int(m.group(1)) * int(m.group(2))
        return max(sizes, key=sizes.get) if sizes else None

    def geometry(self, window=None, check=True):
        """The client area of a window on the screen: (x, y, width, height); None for a
        window that has gone when check is False."""
        # xwininfo's absolute position (xdotool's adds the decoration's offset once more
        # under a reparenting window manager).
        r = self.run(["xwininfo", "-id", window or self.window], check=check)
        if r.returncode != 0:
            return None
        values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+)",
                                 r.stdout, re.M))
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def frame_extents(self, window=None):
        """The window manager's decoration: (left, right, top, bottom)."""
        r = self.run(["xprop", "-id", window or self.window, "_NET_FRAME_EXTENTS"], check=False)
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", r.stdout)
        return tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)

    def placed_geometry(self, placed, timeout=PROGRAM_SECONDS):
        """The main window's client area once placed(geometry) holds: the window manager
        frames a new window after it is mapped, and only then does the program set the
        window's place with the decoration counted. On time out, the last geometry read."""
        last = [None]

        def check():
            last[0] = self.geometry()
            return placed(last[0])
        try:
            self.wait_for(check, timeout, "the window's place", interval=0.2)
        except StepFailure:
            log("  the window did not reach its place: at %s" % (last[0],))
        return last[0]

    def window_title(self, window=None):
        return self.run(["xdotool", "getwindowname", window or self.window]).stdout.strip()

    def player_log(self):
        with open(self.player.log_path, "r", errors="replace") as f:
            return f.read()

    def wait_exit(self, timeout=PROGRAM_SECONDS):
        try:
            return self.player.wait(timeout)
        except subprocess.TimeoutExpired:
            raise StepFailure("the player did not quit within %d s" % timeout)

    # -- real input

    def xdo(self, *argv):
        self.run(["xdotool", *argv])

    def move_pointer(self, x, y):
        # Without --sync: xdotool waits for a motion that never comes when the pointer is
        # already there.
        self.xdo("mousemove", str(int(x)), str(int(y)))
        time.sleep(0.03)

    def key(self, *keys, delay_ms=200):
        # Keys typed as a user types them, 0.2 s apart (presses 60 ms apart lose steps).
        self.xdo("key", "--delay", str(delay_ms), *keys)

    def click(self, x, y, button=1):
        self.move_pointer(x, y)
        self.xdo("click", str(button))

    def drag(self, x0, y0, x1, y1, button=1, steps=12, hold_key=None):
        if hold_key:
            self.xdo("keydown", hold_key)
        self.move_pointer(x0, y0)
        self.xdo("mousedown", str(button))
        time.sleep(0.1)
        for i in range(1, steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            self.move_pointer(x, y)
            time.sleep(0.02)
        time.sleep(0.1)
        self.xdo("mouseup", str(button))
        if hold_key:
            self.xdo("keyup", hold_key)

    def drop_files(self, paths, x, y):
        """Drags files from a drag source window and drops them at (x, y)."""
        src = self.procs.start([self.args.drag_source, *paths], self.env(),
                               os.path.join(self.out, "drag-source.log"))
        win = self.wait_for(lambda: self.run(["xdotool", "search", "--onlyvisible", "--pid",
                                              str(src.pid)], check=False).stdout.split(), PROGRAM_SECONDS,
                            "the drag source window")[0]
        # In the screen's bottom-right corner, clear of the player's window, and on top.
        self.xdo("windowmove", win, str(SCREEN_W - 300), str(SCREEN_H - 180))
        self.xdo("windowactivate", win)
        time.sleep(0.4)
        sx, sy, sw, sh = self.geometry(win)
        self.drag(sx + sw // 2, sy + sh // 2, x, y, steps=20)
        try:
            src.wait(10)
        except subprocess.TimeoutExpired:
            self.procs.stop(src)
        with open(src.log_path) as f:
            return "drop accepted" in f.read()

    # -- screenshots

    def shoot(self, name, window=None):
        """Writes the screen (or one window) as <n>-<name>.png and answers its pixels."""
        self.shot_count += 1
        base = os.path.join(self.out, "%02d-%s" % (self.shot_count, name))
        xwd = base + ".xwd"
        shot = self.screen_shot(xwd, window)
        # The PNG is written in the background: the next step need not wait for it.
        self.conversions.append((subprocess.Popen(
            ["ffmpeg", "-v", "error", "-y", "-i", xwd, base + ".png"], stdin=subprocess.DEVNULL),
            xwd, base + ".png"))
        return shot

    def finish_screenshots(self):
        for process, xwd, png in self.conversions:
            process.wait()
            os.remove(xwd)
            if self.extra_out and os.path.exists(png):
                os.makedirs(self.extra_out, exist_ok=True)
                shutil.copy(png, self.extra_out)
        self.conversions = []

    def quick_shot(self, window=None, region=None):
        """The pixels of the screen (or of one window, in its own coordinates), without
        keeping a picture: for polling. With a region (x, y, width, height) of the screen,
        the helper may read that part only, the rest reading as black."""
        return self.screen_shot(os.path.join(self.work, "poll.xwd"), window, region)

    def settled_shot(self, region, changed_from=None, least=1, seconds=10):
        """A screenshot once the region shows what the last input did: when `changed_from`
        is given, first until at least `least` of its pixels differ from that shot (on time
        out, what the screen shows then, for the step to judge); then until two shots in a
        row show the region alike, the program having finished drawing. The shot may hold
        the region only."""
        region = tuple(int(v) for v in region)
        if changed_from is not None:
            try:
                self.wait_for(lambda: self.quick_shot(region=region).count_differing(changed_from, region, 24, 2)
                              >= least,
                              seconds, "the screen to change")
            except StepFailure:
                pass
        last = [self.quick_shot(region=region)]

        def alike():
            shot = self.quick_shot(region=region)
            same = shot.same_as(last[0], region)
            last[0] = shot
            return same
        try:
            self.wait_for(alike, seconds, "the screen to settle", interval=0.05)
        except StepFailure:
            pass
        return last[0]

    def screen_grabber(self):
        """The test's own screenshot helper, connected to this session's screen: started at
        the first screenshot; None when the build has none (ffmpeg grabs then)."""
        if self.grabber is None:
            build = getattr(self.args, "build", None)
            path = os.path.join(build, "tests", "pelmo_e2e_screen_grab") if build else ""
            if not os.access(path, os.X_OK):
                self.grabber = False
                return None
            self.grabber = subprocess.Popen(
                [path], env=self.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=open(os.path.join(self.out, "screen-grab.log"), "wb"), text=True,
                start_new_session=True, preexec_fn=die_with_this_script())
            self.procs.started.append(self.grabber)
        return self.grabber or None

    def grab_with_helper(self, xwd, region=None):
        grabber = self.screen_grabber()
        if grabber is None or grabber.poll() is not None:
            return False
        request = xwd + ("" if region is None else " %d %d %d %d" % tuple(int(v) for v in region))
        try:
            grabber.stdin.write(request + "\n")
            grabber.stdin.flush()
            answer = grabber.stdout.readline().strip()
        except OSError:
            return False
        if answer != "ok":
            log("  screen grab helper: %s" % (answer or "no answer"))
            return False
        return True

    def screen_shot(self, xwd, window=None, region=None):
        """The screen, or the part a window covers, cut from the screen. Read as the screen
        shows it (the root window's pixels, by the test's helper or ffmpeg's X11 grab,
        written as XWD): xwd itself rebuilds the screen window by window when their visuals
        differ, and paints the player's GL window over any menu open above it. Read again a
        moment later if the grab fails."""
        if self.grab_with_helper(xwd, region):
            return Shot(xwd, self.geometry(window) if window else None)
        for attempt in range(5):
            r = self.run(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-draw_mouse", "0",
                          "-video_size", "%dx%d" % (SCREEN_W, SCREEN_H), "-i", self.display,
                          "-frames:v", "1", "-c:v", "xwd", "-f", "image2", xwd], check=attempt == 4)
            if r.returncode == 0:
                break
            time.sleep(0.1)
        return Shot(xwd, self.geometry(window) if window else None)


# ---------------------------------------------------------------- the player's window

class Layout:
    """Screen positions of the player window's parts, from the window's client area."""

    def __init__(self, geometry, controls=True, menu_bar=0):
        self.x, self.y, self.w, self.h = geometry
        self.menu_bar = menu_bar
        self.video_y = self.y + menu_bar
        self.video_h = self.h - menu_bar - (CONTROLS_HEIGHT if controls else 0)

    def video_rect(self):
        return (self.x, self.video_y, self.w, self.video_h)

    def moved(self, geometry):
        return Layout(geometry, menu_bar=self.menu_bar)

    def picture_rect(self, movie_w=MOVIE_W, movie_h=MOVIE_H):
        """Where a movie fitted into the video view is drawn."""
        scale = min(self.w / movie_w, self.video_h / movie_h)
        pw, ph = movie_w * scale, movie_h * scale
        return (self.x + (self.w - pw) / 2, self.video_y + (self.video_h - ph) / 2, pw, ph)

    def picture_point(self, fx, fy, rect=None):
        px, py, pw, ph = rect or self.picture_rect()
        return (px + fx * pw, py + fy * ph)

    def transport_rect(self):
        """The transport bar: 5 from the window's sides and bottom, 55 high."""
        return (self.x + 5, self.y + self.h - 5 - 55, self.w - 10, 55)

    def video_centre(self):
        return (self.x + self.w / 2, self.video_y + self.video_h / 2)

    def menu_title(self, index):
        """A point on the menu bar's title `index` (File, View, Tools, Window, Help): the
        first one, from which the arrow keys reach the others."""
        return (self.x + 18, self.y + self.menu_bar / 2)


def frame_number_on_screen(shot, layout, rect=None):
    """The frame on screen, read from the grey strip (5 levels per frame)."""
    x, y = layout.picture_point(*STRIP_CENTRE, rect=rect)
    colour = shot.mean_around(x, y, 8)
    grey = sum(colour) / 3
    return round(grey / 5), colour


def quadrant_report(shot, layout, rect=None, tolerance=30):
    """Which quadrants show their colour: {name: (seen colour, ok)}."""
    report = {}
    for name, ((fx, fy), colour) in QUADRANTS.items():
        seen = shot.mean_around(*layout.picture_point(fx, fy, rect), radius=10)
        report[name] = (seen, near(seen, colour, tolerance))
    return report


# ---------------------------------------------------------------- test files

def make_media(session):
    work = session.work
    media = {}
    movie = os.path.join(work, "media", "movie 4k.mov")  # a space, as users' names have
    os.makedirs(os.path.dirname(movie))
    # Drawn small with exact edges, then scaled to 4K without filtering; the strip's grey
    # level counts the frames.
    small_w, small_h = 384, 216
    split_y, mid_y, mid_x = int(small_h * 0.8), int(small_h * 0.4), small_w // 2

    def channel(index):
        tl, tr, bl, br = (QUADRANTS[n][1][index] for n in ("red", "green", "blue", "yellow"))
        return ("if(lt(Y\\,{sy})\\,if(lt(Y\\,{my})\\,if(lt(X\\,{mx})\\,{tl}\\,{tr})\\,"
                "if(lt(X\\,{mx})\\,{bl}\\,{br}))\\,N*5)").format(
                    sy=split_y, my=mid_y, mx=mid_x, tl=tl, tr=tr, bl=bl, br=br)

    # Silent: the sound comes from the WAV file mapped later, so the picture steps do not
    # depend on the sound output.
    session.run(["ffmpeg", "-v", "error", "-y",
                 "-f", "lavfi", "-i", "color=c=black:s=%dx%d:r=25:d=%g" % (small_w, small_h, MOVIE_FRAMES / 25),
                 "-vf", "geq=r='%s':g='%s':b='%s',scale=%d:%d:flags=neighbor" % (
                     channel(0), channel(1), channel(2), MOVIE_W, MOVIE_H),
                 "-c:v", "hap", "-format", "hap_q", movie], timeout=180)
    media["movie"] = movie
    # A movie with transparency for the background and alpha modes: the left half opaque
    # orange, the right half fully transparent, a band across the middle half transparent.
    alpha = os.path.join(work, "media", "alpha.mov")
    session.run(["ffmpeg", "-v", "error", "-y",
                 "-f", "lavfi", "-i", "color=c=black:s=640x360:r=25:d=0.4",
                 "-vf", "format=rgba,geq=r='230':g='120':b='20':"
                        "a='if(between(Y\\,150\\,210)\\,128\\,if(lt(X\\,320)\\,255\\,0))'",
                 "-c:v", "hap", "-format", "hap_alpha", alpha], timeout=60)
    media["alpha"] = alpha
    media["zero_rate"] = write_zero_rate_copy(alpha, os.path.join(work, "media", "zero rate.mov"))
    wav = os.path.join(work, "media", "narration.wav")
    session.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                 "sine=frequency=1000:sample_rate=48000:duration=2", "-ac", "2",
                 "-c:a", "pcm_s24le", wav])
    media["wav"] = wav
    return media


def write_zero_rate_copy(movie, path):
    """A copy of `movie` whose video track's media header says a timescale of 0: a frame
    rate of 0, a movie that can never move."""
    with open(movie, "rb") as f:
        data = bytearray(f.read())

    def atoms(start, end):
        while start + 8 <= end:
            size, kind = struct.unpack(">I4s", data[start:start + 8])
            header = 8
            if size == 1:
                size, header = struct.unpack(">Q", data[start + 8:start + 16])[0], 16
            elif size == 0:
                size = end - start
            if size < header:
                break
            yield kind, start + header, start + size
            start += size

    def child(kind, start, end):
        return next(((b, e) for k, b, e in atoms(start, end) if k == kind), None)

    patched = False
    moov = child(b"moov", 0, len(data)) or (0, 0)
    for kind, begin, end in atoms(*moov):
        mdia = child(b"mdia", begin, end) if kind == b"trak" else None
        hdlr = mdia and child(b"hdlr", *mdia)
        if hdlr and data[hdlr[0] + 8:hdlr[0] + 12] == b"vide":
            mdhd = child(b"mdhd", *mdia)
            at = mdhd[0] + (20 if data[mdhd[0]] == 1 else 12)  # version 1 has 64-bit times
            data[at:at + 4] = b"\0\0\0\0"
            patched = True
    if not patched:
        raise StepFailure("no video track in " + movie)
    with open(path, "wb") as f:
        f.write(data)
    return path


# ---------------------------------------------------------------- the steps

class Run:
    def __init__(self, args):
        self.args = args
        self.s = Session(args)
        self.failures = []
        self.pending_failures = []
        self.pending_passes = []
        strict = os.environ.get("PELMO_E2E_STRICT", "")
        self.strict = set(PENDING) if strict == "all" else set(filter(None, strict.split(",")))
        self.state = {}

    def pending(self, name):
        return name in PENDING and name not in self.strict

    def step(self, name, fn):
        log("step", name + (" (pending: %s)" % PENDING[name] if self.pending(name) else ""))
        try:
            problems = fn() or []
        except StepFailure as e:
            problems = [str(e)]
        except Exception:  # a fault of the test itself shows with its trace
            problems = [traceback.format_exc()]
        for p in problems:
            log("  " + ("pending, not yet: " if self.pending(name) else "FAILED: ") + p)
        if self.pending(name):
            if problems:
                self.pending_failures.append(name)
            else:
                self.pending_passes.append(name)
                log("  pending step passes: switch it on (remove it from PENDING)")
        elif problems:
            self.failures.append(name)
        return not problems

    # (a) install, start, first frame, move, quit, start again

    def install(self):
        prefix = os.path.join(self.s.work, "prefix")
        self.s.run(["cmake", "--install", self.args.build, "--prefix", prefix], timeout=300)
        self.state["prefix"] = prefix
        problems = []
        expected = ["bin/pelmo-hap-player", "lib/pelmo-hap-player/pelmo-hap-player",
                    "lib/pelmo-hap-player/resources/fonts", "lib/pelmo-hap-player/resources/pictures",
                    "lib/pelmo-hap-player/resources/shaders",
                    "share/applications/pelmo-hap-player.desktop", "share/pixmaps/pelmo-hap-player.png"]
        for rel in expected:
            if not os.path.exists(os.path.join(prefix, rel)):
                problems.append("not installed: " + rel)
        entry = os.path.join(prefix, "share/applications/pelmo-hap-player.desktop")
        r = self.s.run(["desktop-file-validate", entry], check=False)
        if r.returncode != 0 or r.stdout.strip():
            problems.append("desktop-file-validate: " + (r.stdout + r.stderr).strip())
        with open(entry) as f:
            text = f.read()
        if "Exec=pelmo-hap-player %F" not in text:
            problems.append("the desktop entry does not hand files over as %F")
        for mime in ("video/quicktime", "audio/x-wav", "audio/vnd.wave"):
            if mime not in text:
                problems.append("the desktop entry does not list " + mime)
        return problems

    def start_with_movie(self):
        exe = os.path.join(self.state["prefix"], "bin", "pelmo-hap-player")
        self.s.launch(exe, self.media["movie"])
        # A first start centres the window, decoration included (checked by window-layout).

        def centred(geometry):
            x, y, w, h = geometry
            left, right, top, bottom = self.s.frame_extents()
            return top > 0 and abs(x - left + (w + left + right) / 2 - SCREEN_W / 2) <= 2 and \
                abs(y - top + (h + top + bottom) / 2 - SCREEN_H / 2) <= 2
        self.layout = Layout(self.s.placed_geometry(centred))
        return []

    def first_frame(self):
        """The picture's colours are in the window soon after the launch (polled on the
        window alone, in its own coordinates)."""
        x, y, w, h = self.layout.x, self.layout.y, self.layout.w, self.layout.h
        in_window = Layout((0, 0, w, h))
        seen_at = None
        last = None
        deadline = self.s.launch_time + self.args.first_frame_timeout
        while time.monotonic() < deadline:
            report = quadrant_report(self.s.quick_shot(self.s.window), in_window)
            last = report
            if all(ok for _, ok in report.values()):
                seen_at = time.monotonic() - self.s.launch_time
                break
        shot = self.s.shoot("first-frame")
        # The 16:9 picture fills the view's height: its top edge is the view's top, below
        # the menu bar when the window has one.
        # Measured from where the window is now, the place the screenshot shows.
        geometry = self.s.geometry()
        column = geometry[0] + geometry[2] * 0.3
        for top in range(geometry[1], geometry[1] + 120):
            if near(shot.pixel(column, top), QUADRANTS["red"][1], 30):
                self.layout = Layout(geometry, menu_bar=top - geometry[1])
                log("  menu bar %d px high" % self.layout.menu_bar)
                break
        report = quadrant_report(shot, self.layout)
        problems = ["%s quadrant shows %s, expected %s" % (n, seen, QUADRANTS[n][1])
                    for n, (seen, ok) in report.items() if not ok]
        if seen_at is None:
            problems.append("no picture within %.0f s of the launch (last: %s)" % (
                self.args.first_frame_timeout, {n: c for n, (c, _) in (last or {}).items()}))
        else:
            log("  first frame on screen %.2f s after the launch" % seen_at)
            self.state["first_frame_s"] = seen_at
        frame, colour = frame_number_on_screen(shot, self.layout)
        if frame != 0:
            problems.append("first frame shows frame %d (strip %s)" % (frame, colour))
        return problems

    def window_layout(self):
        """A 1280 x 720 window (its whole frame, title bar and borders included) centred on
        the screen, titled with the movie, the transport bar in its colour along the bottom."""
        shot = self.s.shoot("window-layout")
        problems = []
        x, y, w, h = self.s.geometry()
        left, right, top, bottom = self.s.frame_extents()
        fx, fy, fw, fh = x - left, y - top, w + left + right, h + top + bottom
        if (fw, fh) != (1280, 720):
            problems.append("window frame %dx%d, expected 1280x720" % (fw, fh))
        if abs((fx + fw / 2) - SCREEN_W / 2) > 2 or abs((fy + fh / 2) - SCREEN_H / 2) > 2:
            problems.append("window frame at (%d, %d) is not centred" % (fx, fy))
        title = self.s.window_title()
        if not title.endswith(os.path.basename(self.media["movie"])):
            problems.append("the window title %r does not name the movie" % title)
        tx, ty, tw, th = self.layout.transport_rect()
        bar = shot.mean_around(tx + tw / 2, ty + 4, 2)
        if not near(bar, TRANSPORT_BACKGROUND, 6):
            problems.append("transport bar colour %s, expected %s" % (bar, TRANSPORT_BACKGROUND))
        # The letterbox beside the fitted picture.
        px, py, pw, ph = self.layout.picture_rect()
        side = shot.mean_around((x + px) / 2, py + ph / 2, 4)
        if not near(side, (0, 0, 0), 8):
            problems.append("letterbox beside the picture shows %s" % (side,))
        return problems

    def move_window(self):
        """Drags the window by its title bar, as a user moves it."""
        x, y, w, h = self.s.geometry()
        left, right, top, bottom = self.s.frame_extents()
        grab_x, grab_y = x + w // 3, y - max(top, 8) // 2
        self.s.drag(grab_x, grab_y, grab_x - 200, grab_y - 100)
        time.sleep(0.4)
        moved = self.s.geometry()
        self.state["moved_geometry"] = moved
        self.layout = self.layout.moved(moved)
        self.s.shoot("window-moved")
        if (moved[0], moved[1]) == (x, y):
            return ["the window did not move with its title bar (still at %d, %d)" % (x, y)]
        log("  window moved from (%d, %d) to (%d, %d)" % (x, y, moved[0], moved[1]))
        return []

    def drop_wav(self):
        """Drops a WAV file onto the picture, as from a file manager."""
        cx, cy = self.layout.picture_point(0.25, 0.2)
        if not self.s.drop_files([self.media["wav"]], cx, cy):
            return ["the player refused the dropped WAV file"]
        time.sleep(0.5)
        self.s.shoot("wav-dropped")
        return []

    def quit_with_close_key(self):
        """Alt+F4 asks the window manager to close the main window: the program quits."""
        self.state["geometry_at_quit"] = self.s.geometry()
        self.s.xdo("windowactivate", "--sync", self.s.window)
        self.s.key("alt+F4")
        code = self.s.wait_exit()
        problems = []
        if code != 0:
            problems.append("the player exited with %d" % code)
        problems += self.check_prefs_file(self.state["geometry_at_quit"])
        return problems

    def check_prefs_file(self, geometry):
        path = os.path.join(self.s.home, PREFS_RELATIVE)
        if not os.path.exists(path):
            return ["no preferences file at ~/" + PREFS_RELATIVE]
        shutil.copy(path, os.path.join(self.s.out, "prefs-%d.xml" % self.s.shot_count))
        root = ET.parse(path).getroot()
        panels = {p.get("name"): p for p in root.iter("panel")}
        main = panels.get("main_win")
        if main is None:
            return ["the preferences file has no main window frame"]
        w, h = float(main.get("w")), float(main.get("h"))
        problems = []
        # The saved frame includes what the window system counts in it; it must at least
        # hold the client area.
        if w < geometry[2] or h < geometry[3] or w > geometry[2] + 40 or h > geometry[3] + 60:
            problems.append("saved main window %gx%g for a %dx%d window" % (w, h, geometry[2], geometry[3]))
        self.state["prefs"] = {k: v.attrib for k, v in panels.items()}
        self.state["params"] = {p.get("k"): p.get("v") for p in root.iter("params")}
        log("  preferences: main window", dict(main.attrib))
        return problems

    def restart_restores_window(self):
        exe = os.path.join(self.state["prefix"], "bin", "pelmo-hap-player")
        self.s.launch(exe)
        before = self.state["geometry_at_quit"]
        geometry = self.s.placed_geometry(lambda g: g == before)
        self.layout = self.layout.moved(geometry)
        self.s.shoot("restarted")
        if geometry != before:
            return ["the window came back at %s, it was at %s" % (geometry, before)]
        return []

    # (b) transport, input, menus, panels: pending until they land

    def reading(self, name):
        shot = self.s.shoot(name)
        frame, _ = frame_number_on_screen(shot, self.layout)
        return frame, shot

    def focus_video(self):
        # A click in the letterbox beside the picture gives the window and the video view
        # the keyboard without touching anything else.
        x, y, w, h = self.layout.video_rect()
        self.s.click(x + 10, y + h / 2)
        time.sleep(0.2)

    def play(self):
        self.focus_video()
        self.s.key("Home")
        time.sleep(0.3)
        self.s.key("space")  # a short tap toggles play
        time.sleep(0.8)
        self.s.key("space")
        time.sleep(0.4)
        frame, _ = self.reading("played-0.8s")
        problems = []
        if not 5 <= frame < MOVIE_FRAMES:
            problems.append("after 0.8 s of play the picture shows frame %d" % frame)
        self.state["played_to"] = frame
        time.sleep(0.4)
        again, _ = self.reading("paused")
        if again != frame:
            problems.append("paused at frame %d, then the picture moved on to %d" % (frame, again))
        return problems

    def step_frames(self):
        self.focus_video()
        self.s.key("Home")
        time.sleep(0.2)
        problems = []
        for keys, expected, name in ((["Right", "Right", "Right"], 3, "step-right-x3"),
                                     (["Left"], 2, "step-left"),
                                     (["shift+Right"], 12, "step-shift-right")):
            self.s.key(*keys)
            time.sleep(0.4)
            frame, _ = self.reading(name)
            if frame != expected:
                problems.append("%s: frame %d, expected %d" % (" ".join(keys), frame, expected))
        return problems

    def in_out(self):
        """I at frame 12 sets the in point, O at frame 22 the out point; the in/out strip
        appears above the transport bar."""
        self.focus_video()
        before = self.s.quick_shot()
        self.s.key("i")
        self.s.key("shift+Right")
        self.s.key("o")
        time.sleep(0.4)
        frame, shot = self.reading("in-out-set")
        problems = []
        if frame != 22:
            problems.append("after setting in at 12 and moving 10 frames the picture shows %d" % frame)
        # The strip lies 53..65 above the window's bottom edge, between the timeline and
        # the transport bar.
        x, y, w, h = self.s.geometry()
        band = (x + 20, y + h - 65, x + w - 20, y + h - 53)
        if shot.mean(*band) == before.mean(*band):
            problems.append("no in/out strip appeared above the transport bar")
        self.s.key("shift+i")  # back to the in point
        time.sleep(0.4)
        frame, _ = self.reading("go-to-in")
        if frame != 12:
            problems.append("Shift+I went to frame %d, expected the in point 12" % frame)
        return problems

    def loop(self):
        """Loop mode keeps play inside the in/out range."""
        self.focus_video()
        self.click_transport_button("loop")
        self.s.key("space")
        time.sleep(1.6)  # four times the 10-frame range
        frames = []
        for i in range(3):
            frame, _ = self.reading("looping-%d" % i)
            frames.append(frame)
            time.sleep(0.13)
        self.s.key("space")
        bad = [f for f in frames if not 12 <= f <= 22]
        return ["looping play showed frames %s outside 12..22" % bad] if bad else []

    def click_transport_button(self, name):
        # Play and the loop (play mode) button sit by the bar's centre line, the snapshot
        # button by its left end (as the bar lays them out in a 1280 wide window).
        tx, ty, tw, th = self.layout.transport_rect()
        x = {"play": tx + tw / 2 + 20, "loop": tx + tw / 2 + 160, "snapshot": tx + 85}[name]
        self.s.click(x, ty + th / 2)
        time.sleep(0.3)

    def zoom_pan(self):
        """Ctrl+keypad plus zooms in around the centre; Space held with a drag pans."""
        self.focus_video()
        rect = self.layout.picture_rect()
        self.s.key("ctrl+KP_Add")
        time.sleep(0.4)
        shot = self.s.shoot("zoomed-in")
        problems = []
        # Fitted, the picture leaves a band of letterbox at the left; zoomed in, the red
        # quadrant fills it.
        vx, vy, vw, vh = self.layout.video_rect()
        edge = shot.mean_around(vx + 8, vy + vh * 0.25, 4)
        if not near(edge, QUADRANTS["red"][1], 40):
            problems.append("zoomed in, the left edge of the view shows %s, not the red quadrant" % (edge,))
        # The boundary between red and green on the picture's top row.
        before = self.boundary_x(shot, vy + vh * 0.15)
        cx, cy = self.layout.video_centre()
        self.s.drag(cx, cy, cx - 200, cy, hold_key="space")
        time.sleep(0.4)
        shot = self.s.shoot("panned-left")
        after = self.boundary_x(shot, vy + vh * 0.15)
        if before is None or after is None or abs((before - after) - 200) > 6:
            problems.append("panning 200 px moved the red/green boundary from %s to %s" % (before, after))
        self.s.key("shift+z")  # zoom to fit again
        time.sleep(0.4)
        shot = self.s.shoot("zoom-fit")
        report = quadrant_report(shot, self.layout, rect)
        problems += ["after zoom to fit, %s shows %s" % (n, c) for n, (c, ok) in report.items() if not ok]
        return problems

    def boundary_x(self, shot, y):
        x0, _, w, _ = self.layout.video_rect()
        previous = None
        for x in range(x0, x0 + w):
            red = near(shot.pixel(x, y), QUADRANTS["red"][1], 40)
            if previous and not red and near(shot.pixel(x + 2, y), QUADRANTS["green"][1], 40):
                return x
            previous = red
        return None

    def context_menu_choose(self, downs, rights_then_downs):
        """Right click on the picture, then walks the menu with the arrow keys."""
        cx, cy = self.layout.video_centre()
        self.s.click(cx, cy, button=3)
        time.sleep(0.5)
        self.s.key(*(["Down"] * downs), "Right", *(["Down"] * rights_then_downs))
        time.sleep(0.3)
        self.s.shoot("context-menu")
        self.s.key("Return")
        time.sleep(0.5)

    def drop_movie(self):
        """Drops a second movie (with transparency) onto the picture: it replaces the first."""
        if not self.s.drop_files([self.media["alpha"]], *self.layout.picture_point(0.25, 0.2)):
            return ["the player refused the dropped movie"]
        time.sleep(0.8)
        self.s.shoot("alpha-movie-dropped")
        title = self.s.window_title()
        if not title.endswith(os.path.basename(self.media["alpha"])):
            return ["after the drop the title is still %r" % title]
        return []

    def open_with_dialog(self, path):
        """File > Open..., then the file's path typed into the file dialog's name field."""
        before = set(self.panel_windows())
        self.menu_bar_choose(0, 0)
        self.s.wait_for(lambda: [w for w in self.panel_windows() if w not in before], PROGRAM_SECONDS,
                        "the file dialog")
        time.sleep(0.5)
        self.s.shoot("open-dialog")
        self.s.xdo("type", "--delay", "20", path)
        self.s.key("Return")
        time.sleep(1.0)

    def open_alpha_movie(self):
        """When the drop did not open the movie with transparency, the file dialog does."""
        if self.s.window_title().endswith(os.path.basename(self.media["alpha"])):
            return []
        self.open_with_dialog(self.media["alpha"])
        self.s.shoot("alpha-movie-opened")
        title = self.s.window_title()
        if not title.endswith(os.path.basename(self.media["alpha"])):
            return ["File > Open... did not open the movie: the title is %r" % title]
        return []

    def zero_rate_movie(self):
        """File > Open... on a movie whose video rate is 0 (its media header's timescale):
        the import is refused with "File import error" naming the zero rate, and the movie
        open before stays."""
        title = self.s.window_title()
        log_before = len(self.s.player_log())
        self.open_with_dialog(self.media["zero_rate"])
        self.s.shoot("zero-rate-refused")
        problems = []
        said = self.s.player_log()[log_before:]
        if "ERROR : File import error" not in said or "Frame rate zero" not in said:
            problems.append("no import error naming the zero rate; the player said: %r" % said[-400:])
        if self.s.window_title() != title:
            problems.append("the title became %r, the movie open before was %r" % (self.s.window_title(), title))
        return problems

    def view_modes(self):
        """The alpha and background modes from the context menu, on the movie with
        transparency: its left half is opaque orange, its right half fully transparent,
        a band across the middle half transparent. HAP Alpha holds straight colour, so in
        the default premultiplied mode the transparent half shows the colour itself."""
        rect = self.layout.picture_rect(640, 360)
        opaque_at = self.layout.picture_point(0.25, 0.2, rect)
        clear_at = self.layout.picture_point(0.75, 0.2, rect)
        band_at = self.layout.picture_point(0.25, 0.5, rect)
        orange = (230, 120, 20)
        problems = []
        shot = self.s.shoot("alpha-premultiplied-over-black")
        band_premult = shot.mean_around(*band_at)
        for where, at in (("opaque", opaque_at), ("transparent", clear_at)):
            seen = shot.mean_around(*at)
            if not near(seen, orange, 30):
                problems.append("premultiplied over black, the %s half shows %s" % (where, seen))
        # Context menu: Hide controls, Guides, (Crop Box Display Mode, disabled),
        # Background, Alpha Mode, ...: Alpha Mode > Straight.
        self.context_menu_choose(4, 1)
        shot = self.s.shoot("alpha-straight-over-black")
        if not near(shot.mean_around(*opaque_at), orange, 30):
            problems.append("straight over black, the opaque half shows %s" % (shot.mean_around(*opaque_at),))
        if not near(shot.mean_around(*clear_at), (0, 0, 0), 12):
            problems.append("straight over black, the transparent half shows %s" % (shot.mean_around(*clear_at),))
        band_straight = shot.mean_around(*band_at)
        if near(band_straight, band_premult, 10):
            problems.append("the half-transparent band looks the same in both alpha modes (%s)" % (band_straight,))
        # Background > Checkerboard (the fourth entry: Black, White, Custom Color, Checkerboard).
        self.context_menu_choose(3, 3)
        shot = self.s.shoot("background-checkerboard")
        x, y = clear_at
        levels = {round(sum(shot.pixel(x + dx, y + dy)) / 30) for dx in range(0, 80, 4) for dy in (0, 20, 40)}
        if len(levels) < 2:
            problems.append("the transparent half shows no checkerboard (levels %s)" % sorted(levels))
        return problems

    def menu_bar_choose(self, menu_index, item_index):
        """Opens the menu bar's menu `menu_index` (0 File, 1 View, 2 Tools, 3 Window, 4 Help)
        with a click on the first title and the arrow keys, and chooses its item
        `item_index` (0 the first) with the keys."""
        self.s.click(*self.layout.menu_title(0))
        time.sleep(0.4)
        if menu_index:
            self.s.key(*(["Right"] * menu_index))
            time.sleep(0.3)
        self.s.shoot("menu-%d-open" % menu_index)
        # A menu reached with the arrow keys opens with its first item active; the one
        # opened by the click has none.
        downs = item_index + (1 if menu_index == 0 else 0)
        self.s.key(*(["Down"] * downs), "Return")
        time.sleep(0.5)

    def menu_keys(self):
        """The menus from the keyboard: F10 opens the first one and the arrows walk the bar
        (Help > Keyboard Shortcuts, four menus to the right); Alt with a title's letter
        opens that menu (Alt+T, Tools > File test...)."""
        problems = []
        for keys, walk, what, name in ((["F10"], ["Right"] * 4, "Keyboard Shortcuts", "f10-help"),
                                       (["alt+t"], [], "File test", "alt-t-tools")):
            self.s.xdo("windowactivate", "--sync", self.s.window)
            before = set(self.panel_windows())
            self.s.key(*keys)
            time.sleep(0.4)
            if walk:
                self.s.key(*walk)
                time.sleep(0.3)
            self.s.shoot("menu-" + name)
            self.s.key("Return")
            try:
                window = self.s.wait_for(lambda: [w for w in self.panel_windows() if w not in before], PROGRAM_SECONDS,
                                         "a new window")[0]
            except StepFailure:
                problems.append("%s then Return opened no window (expected %s)" % (
                    " ".join(keys + walk), what))
                self.s.key("Escape", "Escape")
                continue
            time.sleep(0.4)
            self.s.shoot(name + "-window")
            title = self.s.window_title(window)
            log("  %s: %r" % (" ".join(keys + walk), title))
            x, y, w, h = self.s.geometry(window)
            if what == "File test":
                # Its Close button (a sheet ignores the window manager's close), clicked again
                # until the sheet goes: a slow build shows the sheet before it takes clicks.
                deadline = time.monotonic() + PROGRAM_SECONDS
                while window in self.panel_windows() and time.monotonic() < deadline:
                    self.s.click(x + w - 61, y + h - 23)
                    time.sleep(0.5)
            if window in self.panel_windows():
                self.s.xdo("windowactivate", window)
                self.s.key("alt+F4")
                time.sleep(0.5)
            if title != what:
                problems.append("%s then Return opened %r, expected %r" % (" ".join(keys + walk), title, what))
        return problems

    def panel_windows(self):
        """The player's visible windows other than the main window."""
        time.sleep(0.2)
        r = self.s.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.s.player.pid)], check=False)
        found = []
        for w in r.stdout.split():
            if w == self.s.window:
                continue
            # Windows that have gone meanwhile and small ones (menus' pop-ups) are not panels.
            info = self.s.run(["xwininfo", "-id", w], check=False).stdout
            m = re.search(r"Width:\s*(\d+)\s+Height:\s*(\d+)", info)
            if m and int(m.group(1)) >= 120 and int(m.group(2)) >= 200:
                found.append(w)
        return found

    def map_wav(self):
        """Window > Audio Meters and Window > Audio Mapping show the two panels; the WAV
        dropped before is one of the mapped sources; playing moves the meters."""
        problems = []
        before = set(self.panel_windows())
        self.menu_bar_choose(3, 0)
        self.menu_bar_choose(3, 1)
        time.sleep(0.5)
        panels = {w: g for w, g in ((w, self.s.geometry(w, check=False)) for w in self.panel_windows()
                                    if w not in before) if g}
        if len(panels) < 2:
            problems.append("Window > Audio Meters and Audio Mapping showed %d panels" % len(panels))
        else:
            # The mapping panel (the wider) is dragged by its title bar to the screen's
            # bottom-left corner, where the analysis dialogs' buttons stay uncovered.
            mapping = max(panels, key=lambda w: panels[w][2])
            x, y, w, h = panels[mapping]
            self.s.drag(x + w / 2, y - 8, w / 2 + 2, SCREEN_H - h - 8)
            time.sleep(0.4)
        # The mapping panel lists the WAV file opened before: its row's text and buttons
        # break the plain background of the list.
        if panels:
            x, y, w, h = max(panels.values(), key=lambda g: g[2])
            shot = self.s.quick_shot()
            row = {shot.pixel(px, py) for px in range(x + 10, x + w - 10, 3) for py in range(y + 45, y + 75, 3)}
            if len(row) < 4:
                problems.append("the mapping panel lists no row for the WAV file")
        # Looked up again: a panel moved by the window manager may be a new window.
        self.state["panels"] = {w: g for w, g in ((w, self.s.geometry(w, check=False))
                                                  for w in self.panel_windows()) if g}
        log("  panels:", sorted(self.state["panels"].values()))
        self.s.shoot("panels-open")
        return problems

    def snapshot(self):
        """The snapshot button writes the frame on screen to the Desktop folder (the
        default destination)."""
        desktop = os.path.join(self.s.home, "Desktop")
        before = set(os.listdir(desktop)) if os.path.isdir(desktop) else set()
        self.click_transport_button("snapshot")
        try:
            new = self.s.wait_for(lambda: os.path.isdir(desktop) and set(os.listdir(desktop)) - before,
                                  PROGRAM_SECONDS, "a snapshot file on the Desktop")
        finally:
            self.s.shoot("snapshot-taken")
        name = sorted(new)[0]
        log("  snapshot written:", name)
        problems = []
        if not name.lower().endswith((".png", ".jpg", ".jpeg")):
            problems.append("the snapshot %r is not a PNG or JPEG file" % name)
        if not name.startswith(os.path.splitext(os.path.basename(self.media["movie"]))[0]):
            problems.append("the snapshot %r is not named after the movie" % name)
        # ffprobe reads it back at the movie's own size (the default scale mode).
        path = os.path.join(desktop, name)
        r = self.s.run(["ffprobe", "-v", "error", "-show_entries", "stream=width,height",
                        "-of", "csv=p=0", path], check=False)
        if r.returncode != 0:
            problems.append("ffprobe cannot read the snapshot: " + r.stderr.strip())
        elif r.stdout.strip() != "%d,%d" % (MOVIE_W, MOVIE_H):
            problems.append("the snapshot is %s, expected %dx%d" % (r.stdout.strip(), MOVIE_W, MOVIE_H))
        shutil.copy(path, os.path.join(self.s.out, "snapshot-" + name))
        # The button gives the keyboard back to the picture, as every transport button
        # does: Home goes to the first frame (from the loop's 12..22) without a click.
        self.s.key("Home")
        time.sleep(0.4)
        frame, _ = self.reading("keys-after-snapshot")
        if frame != 0:
            problems.append("after the snapshot button, Home shows frame %d, expected 0" % frame)
        return problems

    # Tools menu items, the run button of each dialog (from the dialog's top-left corner)
    # and the report's name.
    ANALYSES = {
        "file-test": (0, (216, 123), "file test report.rtf", 6),
        "loudness": (1, (256, 83), "loudness report.rtf", 6),
        "benchmark": (2, (256, 128), "benchmark report.rtf", 8),
    }

    def open_wav_with_dialog(self):
        """File > Open... with the WAV file: it joins the open movie as a sound source."""
        self.open_with_dialog(self.media["wav"])
        self.s.shoot("wav-opened")
        return []

    def analysis(self, name):
        item, run_at, report_name, seconds = self.ANALYSES[name]
        report = os.path.join(self.s.home, report_name)
        before = set(self.panel_windows())
        self.menu_bar_choose(2, item)
        new = self.s.wait_for(lambda: [w for w in self.panel_windows() if w not in before], PROGRAM_SECONDS,
                              "the %s dialog" % name)
        dialog = new[0]
        x, y, w, h = self.s.geometry(dialog)
        self.s.click(x + run_at[0], y + run_at[1])
        time.sleep(seconds)
        self.s.shoot(name + "-done")
        before_save = set(self.panel_windows())
        self.s.click(x + w - 166, y + h - 23)  # Save results
        self.s.wait_for(lambda: [w for w in self.panel_windows() if w not in before_save], PROGRAM_SECONDS,
                        "the save panel")
        time.sleep(0.5)
        self.s.shoot(name + "-save-panel")
        self.s.key("ctrl+a")
        self.s.xdo("type", "--delay", "20", report)
        self.s.key("Return")
        problems = []
        try:
            self.s.wait_for(lambda: os.path.exists(report) and os.path.getsize(report) > 0, PROGRAM_SECONDS,
                            "the report " + report_name)
            with open(report, "rb") as f:
                head = f.read(200)
            if not head.startswith(b"{\\rtf"):
                problems.append("%s does not begin as an RTF file: %r" % (report_name, head[:20]))
            shutil.copy(report, self.s.out)
        except StepFailure as e:
            problems.append(str(e))
        self.s.click(x + w - 61, y + h - 23)  # Close
        time.sleep(0.5)
        if dialog in self.panel_windows():
            # Its Close button lay under a floating panel: the window manager closes it.
            self.s.xdo("windowactivate", dialog)
            self.s.key("alt+F4")
            time.sleep(0.5)
        return problems

    def mute_solo(self):
        """With the WAV's tone playing, M under the left meter mutes the left channel: its
        bar stays dark while the right one moves."""
        panels = self.state.get("panels", {})
        if len(panels) < 2:
            return ["no meters panel"]
        x, y, w, h = min(panels.values(), key=lambda g: g[2])  # the narrow meters panel
        self.s.click(x + 64, y + h - 17)  # M of the left channel
        self.focus_video()
        self.s.key("Home", "space")

        def lit(shot, column_x):
            # Meter bars light in green to yellow; the dark background and the scale do not.
            return sum(1 for dx in (-2, 0, 2) for py in range(y + 60, y + h - 60, 3)
                       for r, g, b in [shot.pixel(column_x + dx, py)] if g > 110 and b < 110)
        left = right = 0

        def right_lit():
            nonlocal left, right
            shot = self.s.quick_shot()
            left, right = max(left, lit(shot, x + 64)), max(right, lit(shot, x + 98))
            return right > 0
        # Until the play has begun (the right bar lights), then 1.5 s more for the left one.
        try:
            self.s.wait_for(right_lit, PROGRAM_SECONDS, "the right meter to move", interval=0)
        except StepFailure:
            pass
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            right_lit()
        self.s.shoot("muted-left-played")
        self.s.key("space")
        log("  lit meter pixels while playing: left %d, right %d" % (left, right))
        problems = []
        if right == 0:
            problems.append("the right meter never moved while the tone played")
        if left > 0:
            problems.append("the muted left meter moved (%d lit pixels)" % left)
        self.s.click(x + 64, y + h - 17)  # unmute
        return problems

    def restored_state(self):
        """The view modes, loop mode and panels chosen before quitting were saved, and the
        panels come back where they were."""
        problems = []
        params = self.state.get("params", {})
        expected = {"play_loop": "YES", "view_bg_mode": "2", "view_alpha_mode": "1"}
        for key, value in expected.items():
            if params.get(key) != value:
                problems.append("saved %s = %s, expected %s" % (key, params.get(key), value))
        panels = self.state.get("prefs", {})
        for name in ("audio_meters", "audio_mapping"):
            if panels.get(name, {}).get("is_visible") != "YES":
                problems.append("the %s panel was not saved as visible" % name)
        time.sleep(0.5)
        shown = {w: g for w, g in ((w, self.s.geometry(w, check=False)) for w in self.panel_windows()) if g}
        self.state["panels_restored"] = shown
        shot = self.s.shoot("restored-state")
        if len(shown) != len(self.state.get("panels", {})):
            problems.append("%d panels shown after the restart, %d before" % (
                len(shown), len(self.state.get("panels", {}))))
        # The loop button is lit (blue) again.
        tx, ty, tw, th = self.layout.transport_rect()
        lx, ly = tx + tw / 2 + 160, ty + th / 2
        lit = any(b > 180 and b > r + 60 for r, g, b in
                  (shot.pixel(lx + dx, ly + dy) for dx in range(-10, 11) for dy in range(-10, 11)))
        if not lit:
            problems.append("the loop button is not lit after the restart")
        return problems

    def panels_restored_in_place(self):
        before = sorted(self.state.get("panels", {}).values())
        after = sorted(self.state.get("panels_restored", {}).values())
        if not before:
            return ["no panels were open before quitting"]
        if before != after:
            return ["panels after the restart at %s, before at %s" % (after, before)]
        return []

    def quit_with_menu_key(self):
        """Ctrl+Q (File > Quit) quits; the preferences file is written again."""
        self.state["geometry_at_quit"] = self.s.geometry()
        self.s.xdo("windowactivate", "--sync", self.s.window)
        self.s.key("ctrl+q")
        code = self.s.wait_exit()
        problems = ["the player exited with %d" % code] if code != 0 else []
        return problems + self.check_prefs_file(self.state["geometry_at_quit"])

    def relaunch_with_movie(self):
        """Starts the player again with the test movie; answers its window's geometry."""
        exe = os.path.join(self.state["prefix"], "bin", "pelmo-hap-player")
        self.s.launch(exe, self.media["movie"])
        # It comes back where it was at the last quit.
        geometry = self.s.placed_geometry(lambda g: g == self.state["geometry_at_quit"])
        self.layout = self.layout.moved(geometry)
        return geometry

    def quit_over_sheet(self):
        """Ctrl+Q is the application's command: with Tools > Benchmark... open and its run
        started (on the short movie it may have ended already), it quits too, the
        preferences written, status 0."""
        geometry = self.relaunch_with_movie()
        prefs = os.path.join(self.s.home, PREFS_RELATIVE)
        os.remove(prefs)  # read at the start; only the quit writes it again
        before = set(self.panel_windows())
        self.menu_bar_choose(2, self.ANALYSES["benchmark"][0])
        dialog = self.s.wait_for(lambda: [w for w in self.panel_windows() if w not in before], PROGRAM_SECONDS,
                                 "the benchmark dialog")[0]
        x, y, _, _ = self.s.geometry(dialog)
        run_x, run_y = self.ANALYSES["benchmark"][1]
        self.s.click(x + run_x, y + run_y)
        self.s.shoot("benchmark-before-quit")
        self.s.key("ctrl+q")
        code = self.s.wait_exit()
        problems = ["the player exited with %d" % code] if code != 0 else []
        return problems + self.check_prefs_file(geometry)

    def terminate_while_playing(self):
        """SIGTERM, as a desktop ends its programs at logout, while the movie plays: the
        player quits as with Ctrl+Q, status 0, and the state changed just before (the
        controls hidden from the View menu) is in the preferences file."""
        geometry = self.relaunch_with_movie()
        self.menu_bar_choose(1, 1)  # View > Hide controls
        self.layout = Layout(geometry, controls=False, menu_bar=self.layout.menu_bar)
        self.focus_video()
        self.s.key("Home", "space")
        first, _ = frame_number_on_screen(self.s.quick_shot(), self.layout)
        self.s.wait_for(lambda: frame_number_on_screen(self.s.quick_shot(), self.layout)[0] != first, PROGRAM_SECONDS,
                        "the movie to play")
        self.s.shoot("playing-before-sigterm")
        self.s.player.send_signal(signal.SIGTERM)
        code = self.s.wait_exit()
        problems = ["the player ended with %d" % code] if code != 0 else []
        problems += self.check_prefs_file(geometry)
        if self.state.get("params", {}).get("view_show_controls") != "NO":
            problems.append("saved view_show_controls = %s, expected NO" % self.state.get("params", {}).get(
                "view_show_controls"))
        return problems

    def launch_with_files(self):
        """The files given at launch are one request, whatever order a file manager passes
        them in: with the WAV file first or last the movie opens with it, and no banner
        says that a movie must come first."""
        exe = os.path.join(self.state["prefix"], "bin", "pelmo-hap-player")
        problems = []
        for name, files in (("wav-first", (self.media["wav"], self.media["movie"])),
                            ("movie-first", (self.media["movie"], self.media["wav"]))):
            self.s.launch(exe, *files)
            try:
                self.s.wait_for(lambda: self.media["movie"] in self.s.window_title(), PROGRAM_SECONDS,
                                "the movie's title", seen=lambda: "the title %r" % self.s.window_title())
            except StepFailure as e:
                problems.append("%s: %s" % (name, e))
            self.s.shoot("launch-" + name)
            if "Mov HAP need to be imported before wav files" in self.s.player_log():
                problems.append("%s: the WAV file was refused as given before the movie" % name)
            self.s.procs.stop(self.s.player)
        return problems

    # -- the whole run

    def main(self):
        try:
            self.s.start_display()
            self.media = make_media(self.s)
            log("test files written")
            self.step("install", self.install)
            if "install" in self.failures and "prefix" not in self.state:
                return self.finish()
            if not self.step("start", self.start_with_movie):
                return self.finish()
            self.step("first-frame", self.first_frame)
            self.step("window-layout", self.window_layout)
            self.step("move-window", self.move_window)
            self.step("play", self.play)
            self.step("step", self.step_frames)
            self.step("in-out", self.in_out)
            self.step("loop", self.loop)
            self.step("zoom-pan", self.zoom_pan)
            self.step("snapshot", self.snapshot)
            self.step("drop-movie", self.drop_movie)
            self.step("open-dialog", self.open_alpha_movie)
            self.step("view-modes", self.view_modes)
            self.step("menu-keys", self.menu_keys)
            self.step("zero-rate", self.zero_rate_movie)
            self.step("drop-wav", self.drop_wav)
            self.step("open-wav", self.open_wav_with_dialog)
            for name in ("file-test", "benchmark", "loudness"):
                self.step(name, lambda name=name: self.analysis(name))
            self.step("map-wav", self.map_wav)
            self.step("mute-solo", self.mute_solo)
            self.step("quit", self.quit_with_close_key)
            if self.s.player.poll() is None:
                self.s.procs.stop(self.s.player)
            self.step("restart", self.restart_restores_window)
            self.step("restored-state", self.restored_state)
            self.step("panels-in-place", self.panels_restored_in_place)
            self.step("quit-key", self.quit_with_menu_key)
            if self.s.player.poll() is None:
                self.s.procs.stop(self.s.player)
            self.step("quit-over-sheet", self.quit_over_sheet)
            if self.s.player.poll() is None:
                self.s.procs.stop(self.s.player)
            self.step("sigterm", self.terminate_while_playing)
            if self.s.player.poll() is None:
                self.s.procs.stop(self.s.player)
            self.step("launch-files", self.launch_with_files)
        finally:
            self.s.close()
        return self.finish()

    def sanitizer_reports(self):
        """The logs of the program (and the drag source) that hold a sanitizer's report: a
        build with the sanitizers writes one there, and a fault a step does not see still fails
        the test."""
        found = []
        for name in sorted(os.listdir(self.s.out)):
            if not (name.startswith("player-") or name.startswith("drag-source")) or not name.endswith(".log"):
                continue
            with open(os.path.join(self.s.out, name), errors="replace") as f:
                text = f.read()
            for marker in SANITIZER_MARKERS:
                at = text.find(marker)
                if at >= 0:
                    found.append("%s: %s" % (name, text[at:].splitlines()[0]))
                    break
        return found

    def run_installed(self, make_media, steps):
        """Starts the display, makes the media, installs, then runs each (name, fn) step;
        a player a step left running is stopped before the next, the display closed at the end."""
        try:
            self.s.start_display()
            self.media = make_media()
            self.step("install", self.install)
            if "prefix" not in self.state:
                return self.finish()
            for name, fn in steps:
                self.step(name, fn)
                if self.s.player and self.s.player.poll() is None:
                    self.s.procs.stop(self.s.player)
        finally:
            self.s.close()
        return self.finish()

    def finish(self):
        log("screenshots in", self.s.out)
        for report in self.sanitizer_reports():
            log("SANITIZER:", report)
            self.failures.append("sanitizer")
        if self.pending_passes:
            log("pending steps that pass now:", ", ".join(self.pending_passes))
        if self.pending_failures:
            log("pending steps not yet passing:", ", ".join(self.pending_failures))
        if self.failures:
            log("FAILED steps:", ", ".join(self.failures))
            return 1
        log("passed")
        return 0


def script_main(doc, run_class, tools, add_arguments=None):
    """The command line every end-to-end script shares: --build and --out (and what
    add_arguments adds), every tool it drives installed, then run_class(args).main()."""
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    parser.add_argument("--build", required=True, help="the build tree to install from")
    parser.add_argument("--out", required=True, help="folder for the screenshots and logs")
    parser.set_defaults(drag_source=None)
    if add_arguments:
        add_arguments(parser)
    args = parser.parse_args()
    for tool in tools:
        if not shutil.which(tool):
            print("%s is not installed (scripts/setup installs it)" % tool)
            return 1
    return run_class(args).main()


def main():
    def add_arguments(parser):
        parser.add_argument("--drag-source", required=True, help="the drag source helper program")
        parser.add_argument("--first-frame-timeout", type=float, default=PROGRAM_SECONDS,
                            help="seconds after the launch by which the first frame must show")
    return script_main(__doc__, Run, ("Xvfb", "openbox", "xdotool", "xprop", "ffmpeg", "pulseaudio", "pactl",
                                      "desktop-file-validate", "cmake"), add_arguments)


if __name__ == "__main__":
    sys.exit(main())
