#!/usr/bin/env python3
"""The installed player as a Wayland client under weston, Qt's Wayland plugin drawing it.

1. Under weston's headless backend (no screen, no input): the player started with a movie
   runs, and SIGTERM (a desktop's logout) ends it with status 0, the preferences written.
2. Under weston's X11 backend on a virtual X server (Xvfb), which takes its pointer and keys
   from that server: real input events (xdotool) reach the compositor as a user's do, and the
   compositor hands them to the player, which has no X display of its own. A double click on
   the picture puts the window in full screen, and Ctrl+Q then still reaches it: the player
   quits with status 0 and saves full screen in the preferences; started again full screen,
   a double click leaves it (saved so at the next Ctrl+Q). Screenshots go to --out.

weston's X11 backend moves its pointer by the difference between two X pointer positions and
sets it only when the X pointer enters its window; a window filling the X screen is never
entered, and the compositor's pointer may stand elsewhere than the X pointer (on its panel's
terminal launcher, which then takes the keyboard). So the compositor runs in a window smaller
than the X screen, and each double click comes with the pointer entering that window from
outside, as a user's hand brings it.
"""

import os
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

import player_e2e as pe

pe.SCREEN_W, pe.SCREEN_H = 1280, 800
OUTPUT_W, OUTPUT_H = 1024, 600  # the compositor's screen, a window on the X screen
SOCKET = "pelmo-wayland"
EXIT_SECONDS = 20


class WaylandRun(pe.Run):
    def make_media(self):
        movie = os.path.join(self.s.work, "clip.mov")
        self.s.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=640x360:r=25:d=4",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4",
                    "-c:v", "hap", "-c:a", "pcm_s16le", "-ac", "2", movie], timeout=120)
        return movie

    def start_weston(self, backend, extra=()):
        """weston with its own socket in the session's runtime folder; answers the process."""
        socket = os.path.join(self.s.runtime, SOCKET)
        if os.path.exists(socket):
            os.remove(socket)
        env = self.s.env()
        if backend != "x11-backend.so":
            env.pop("DISPLAY", None)
        weston = self.s.procs.start(["weston", "--backend=" + backend, "--socket=" + SOCKET, "--idle-time=0",
                                     *extra], env, os.path.join(self.s.out, "weston-%s.log" % backend[:-3]))
        self.s.wait_for(lambda: os.path.exists(socket) or weston.poll() is not None, 20, "weston's socket")
        if weston.poll() is not None:
            raise pe.StepFailure("weston ended with %d (see weston-%s.log)" % (weston.returncode, backend[:-3]))
        time.sleep(1.0)  # its shell client starts after the socket
        if backend == "x11-backend.so":
            self.output_origin = self.s.wait_for(self.compositor_window_origin, 20, "weston's window")
        return weston

    def compositor_window_origin(self):
        """Where the compositor's window (its screen) stands on the X screen; None before it
        is shown."""
        found = self.s.run(["xdotool", "search", "--onlyvisible", "--classname", "^weston-1$"], check=False)
        for window in found.stdout.split():
            geometry = self.s.run(["xdotool", "getwindowgeometry", "--shell", window], check=False).stdout
            values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            if values.get("WIDTH") == str(OUTPUT_W) and values.get("HEIGHT") == str(OUTPUT_H):
                return int(values["X"]), int(values["Y"])
        return None

    def launch_client(self, *files):
        """The installed player as a Wayland client: no X display, Qt's Wayland platform."""
        env = self.s.env(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")
        env.pop("DISPLAY", None)
        exe = os.path.join(self.state["prefix"], "bin", "pelmo-hap-player")
        self.s.player = self.s.procs.start([exe, *files], env, os.path.join(
            self.s.out, "player-%d.log" % len(self.s.procs.started)))
        return self.s.player

    def saved_full_screen(self):
        path = os.path.join(self.s.home, pe.PREFS_RELATIVE)
        if not os.path.exists(path):
            return None
        for panel in ET.parse(path).getroot().iter("panel"):
            if panel.get("name") == "main_win":
                return panel.get("is_full_screen")
        return None

    def headless(self):
        weston = self.start_weston("headless-backend.so")
        problems = []
        start = time.time() - 1
        player = self.launch_client(self.media)
        time.sleep(5)
        if player.poll() is not None:
            self.s.procs.stop(weston)
            return ["the player ended with %d under weston's headless backend (see %s)" % (
                player.returncode, os.path.basename(player.log_path))]
        player.send_signal(signal.SIGTERM)
        try:
            code = player.wait(EXIT_SECONDS)
            if code != 0:
                problems.append("SIGTERM ended the player with %d" % code)
        except subprocess.TimeoutExpired:
            problems.append("the player did not end within %d s of SIGTERM" % EXIT_SECONDS)
        path = os.path.join(self.s.home, pe.PREFS_RELATIVE)
        if not os.path.exists(path) or os.path.getmtime(path) < start:
            problems.append("the preferences were not written at the end")
        self.s.procs.stop(weston)
        return problems

    def transport_bar(self, shot):
        """The transport bar's rows on the screen, (left, right, top, bottom), from its colour;
        None when it is not shown."""
        xs, ys = [], []
        r0, g0, b0 = pe.TRANSPORT_BACKGROUND
        for row, y in zip(shot.rows(0, 0, shot.width, shot.height, 8, 4), range(0, shot.height, 4)):
            for (r, g, b), x in zip(row, range(0, shot.width, 8)):
                if abs(r - r0) <= 3 and abs(g - g0) <= 3 and abs(b - b0) <= 3:
                    xs.append(x)
                    ys.append(y)
        if len(xs) < 200:
            return None
        return min(xs), max(xs), min(ys), max(ys)

    def window_on_screen(self, name):
        """Waits for the player's window (its transport bar) and answers the point in the middle
        of its picture."""
        bar = self.s.wait_for(lambda: self.s.player.poll() is None and self.transport_bar(self.s.quick_shot()),
                              30, "the player's window under weston", interval=0.5)
        self.s.settled_shot(self.output_rect())
        self.s.shoot(name)
        left, right, top, _ = bar
        return (left + right) // 2, max(10, top - 200)

    def output_rect(self):
        """The compositor's window on the X screen: (x, y, width, height)."""
        return (*self.output_origin, OUTPUT_W, OUTPUT_H)

    def panel_differences(self, reference):
        ox, oy = self.output_origin
        return self.s.quick_shot().count_differing(reference, (ox, oy, OUTPUT_W - 250, 30), 24, 2)

    def after_panel_changes(self, reference, seconds):
        """The compositor's screen once its panel (the bar along its top, clock left out)
        looks other than in `reference`, as when a window covers it in full screen or leaves
        it uncovered, and the screen has settled; on time out, what it shows then."""
        try:
            self.s.wait_for(lambda: self.panel_differences(reference) >= 500,
                            seconds, "the compositor's panel to change")
        except pe.StepFailure:
            pass
        return self.s.settled_shot(self.output_rect())

    def double_click(self, x, y):
        """A double click at (x, y) on the X screen, the pointer brought there from outside the
        compositor's window: entering it places the compositor's pointer."""
        ox, oy = self.output_origin
        self.s.move_pointer(ox + OUTPUT_W + 20 if ox + OUTPUT_W + 20 < pe.SCREEN_W else ox - 20,
                            oy + OUTPUT_H + 20 if oy + OUTPUT_H + 20 < pe.SCREEN_H else oy - 20)
        time.sleep(0.3)
        self.s.move_pointer(x, y)
        time.sleep(0.3)
        self.s.xdo("click", "--repeat", "2", "--delay", "80", "1")

    def quit_and_read_full_screen(self, name):
        problems = []
        self.s.key("ctrl+q")
        try:
            code = self.s.wait_exit(EXIT_SECONDS)
            if code != 0:
                problems.append("%s: the player exited with %d" % (name, code))
        except pe.StepFailure:
            self.s.shoot(name + "-still-running")
            self.s.procs.stop(self.s.player)
            problems.append("%s: Ctrl+Q did not end the player: the window lost the keyboard" % name)
        return problems, self.saved_full_screen()

    def double_click_full_screen(self):
        self.start_weston("x11-backend.so", ["--width=%d" % OUTPUT_W, "--height=%d" % OUTPUT_H])
        problems = []
        desktop = self.s.settled_shot(self.output_rect())
        self.launch_client(self.media)
        x, y = self.window_on_screen("window")
        windowed = self.s.quick_shot()
        self.double_click(x, y)
        self.after_panel_changes(windowed, 20)
        self.s.shoot("after-double-click")
        found, full = self.quit_and_read_full_screen("double click")
        problems += found
        if full != "YES":
            problems.append("a double click on the picture did not put the window in full screen "
                            "(saved is_full_screen %r)" % full)
            return problems
        # Started again in full screen: a double click leaves it.
        self.s.wait_for(lambda: self.panel_differences(desktop) < 500, 20, "the full-screen window to go")
        self.launch_client(self.media)
        self.after_panel_changes(desktop, pe.PROGRAM_SECONDS)
        full_screen = self.s.shoot("started-full-screen")
        ox, oy = self.output_origin
        self.double_click(ox + OUTPUT_W // 2, oy + OUTPUT_H // 3)
        self.after_panel_changes(full_screen, 20)
        self.s.shoot("after-second-double-click")
        found, full = self.quit_and_read_full_screen("second double click")
        problems += found
        if full != "NO":
            problems.append("a double click in full screen did not leave it (saved is_full_screen %r)" % full)
        return problems

    def main(self):
        return self.run_installed(self.make_media, [("headless", self.headless),
                                                   ("double-click-full-screen", self.double_click_full_screen)])


def main():
    return pe.script_main(__doc__, WaylandRun, ("Xvfb", "openbox", "xdotool", "weston", "ffmpeg", "pulseaudio",
                                                "pactl", "cmake", "desktop-file-validate"))


if __name__ == "__main__":
    sys.exit(main())
