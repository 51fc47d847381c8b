#!/usr/bin/env python3
"""Panels on the user's monitor and on small screens, as a keyboard user meets them.

The installed player runs as in player_e2e.py (Xvfb, openbox, a PulseAudio server with a null
sink, a fresh home folder) with a small movie that has sound, on:
- two monitors side by side (A 1920 x 1080, the primary, and B 1366 x 768 at its right, top
  edges level): with the main window moved to B and the pointer resting on A, Preferences,
  Hardware Informations, Keyboard Shortcuts, About, the Benchmark sheet and the Open dialog,
  each opened by its keys (the menus' Alt letters and arrows), lie inside B; with the window moved back to A, Preferences opens on A again;
  the audio mapping panel, opened on B, is open at the quit;
- an 800 x 600, a 1024 x 600 and a portrait 1080 x 1920 screen: each panel opened by its keys
  lies inside the screen, its title bar included, and moves when its title bar is dragged; on
  1024 x 600, started with the preferences the two monitors left, the audio mapping panel saved
  on B comes back on the screen the same way.
Screenshots of each panel go to --out.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import keyboard_e2e as ke
import player_e2e as pe

MONITOR_A = (0, 0, 1920, 1080)  # x, y, width, height on the screen
MONITOR_B = (1920, 0, 1366, 768)
PANELS = ["preferences", "hardware", "shortcuts", "about"]
# File > Open... by keys: Qt's file dialog, which belongs to no window.
ke.WINDOWS["open-dialog"] = (["alt+f", "Return"], False, False)
# name: (screen width, screen height, monitors as (width, height, x, y), the first the primary)
DESKTOPS = {
    "two-monitors": (3286, 1080, [(1920, 1080, 0, 0), (1366, 768, 1920, 0)]),
    "800x600": (800, 600, []),
    "1024x600": (1024, 600, []),
    "portrait-1080x1920": (1080, 1920, []),
}


def frame_text(f):
    return "%dx%d at (%d, %d)" % (f[2], f[3], f[0], f[1])


class ScreensRun(ke.KeyboardRun):
    def __init__(self, args):
        super().__init__(args)
        self.s.close()  # each desktop has a session (an X server) of its own
        self.prefix = None

    def new_desktop(self, name):
        w, h, monitors = DESKTOPS[name]
        pe.SCREEN_W, pe.SCREEN_H = w, h
        self.args.out = os.path.join(self.out_root, name)
        self.s = pe.Session(self.args)
        self.s.monitors = monitors
        self.s.start_display()
        self.media = self.make_media()
        self.state["prefix"] = self.prefix

    def frame(self, window):
        """The window's whole frame, decoration included: (x, y, width, height)."""
        x, y, w, h = self.s.geometry(window)
        left, right, top, bottom = self.s.frame_extents(window)
        return x - left, y - top, w + left + right, h + top + bottom

    def placed_frame(self, window):
        """The window's frame once the window manager has placed it: the same twice in a row."""
        last = [None]

        def same():
            f = self.frame(window)
            held = f if f == last[0] else None
            last[0] = f
            return held
        frame = self.s.wait_for(same, 10, "the window's place", interval=0.1)
        self.s.settled_shot(frame)
        return frame

    def dragged_frame(self, window, before):
        """The window's frame once a drag of its title bar has moved it (or, after a while,
        where it stays)."""
        def moved():
            f = self.frame(window)
            return f if abs(f[1] - before[1]) >= 30 or abs(f[0] - before[0]) >= 30 else None
        try:
            self.s.wait_for(moved, 5, "the window to move")
        except pe.StepFailure:
            pass
        return self.placed_frame(window)

    @staticmethod
    def outside(frame, area):
        fx, fy, fw, fh = frame
        ax, ay, aw, ah = area
        return fx < ax or fy < ay or fx + fw > ax + aw or fy + fh > ay + ah

    def move_main_window_to(self, monitor):
        """Moves the main window (by the window manager, as a user's drag does) into the
        monitor and gives it the keyboard."""
        mx, my, mw, mh = monitor
        fx, fy, fw, fh = self.frame(self.s.window)
        self.s.xdo("windowmove", self.s.window, str(mx + max(0, (mw - fw) // 2)), str(my + max(0, (mh - fh) // 2)))
        self.s.wait_for(lambda: not self.outside(self.frame(self.s.window), monitor), 10,
                        "the main window to reach the monitor at %d, %d" % (mx, my))
        self.s.xdo("windowactivate", "--sync", self.s.window)
        self.placed_frame(self.s.window)

    def opens_on(self, name, monitor, shot_name):
        window = self.open_window(name)
        f = self.placed_frame(window)
        self.s.shoot(shot_name)
        pe.log("  %s: %s" % (name, frame_text(f)))
        problems = []
        if self.outside(f, monitor):
            problems.append("%s opened at %s, outside the monitor %s where the main window is" % (
                name, frame_text(f), frame_text(monitor)))
        self.s.key("Escape")
        if not self.gone(window):
            problems.append("Escape left %s open" % name)
            self.s.xdo("windowactivate", window)
            self.s.key("alt+F4")
        return problems

    def two_monitors(self):
        problems = []
        self.launch()
        self.move_main_window_to(MONITOR_B)
        self.s.shoot("main-window-on-b")
        # The pointer rests on the other monitor: what opens by keys does not follow it.
        self.s.move_pointer(300, 300)
        for name in PANELS + ["benchmark", "open-dialog"]:
            problems += self.opens_on(name, MONITOR_B, name + "-on-b")
        # Shown again after the window went back to the first monitor: it follows.
        self.move_main_window_to(MONITOR_A)
        problems += self.opens_on("preferences", MONITOR_A, "preferences-again-on-a")
        # The audio mapping panel left open on B at the quit: its place there is saved, for
        # the start on one screen that follows.
        self.move_main_window_to(MONITOR_B)
        before = set(self.windows_now())
        self.open_menu("alt+w")
        self.s.key("Down", "Return")
        panel = self.s.wait_for(lambda: [w for w in self.windows_now() if w not in before], 10,
                                "the audio mapping panel")[0]
        self.placed_frame(panel)
        self.s.shoot("mapping-on-b")
        if self.outside(self.frame(panel), MONITOR_B):
            problems.append("the audio mapping panel opened at %s, outside the monitor B" % frame_text(
                self.frame(panel)))
        problems += self.quit_with("two-monitors", ["ctrl+q"])
        shutil.copy(os.path.join(self.s.home, pe.PREFS_RELATIVE), self.saved_prefs)
        return problems

    def restored_mapping_panel(self):
        """The audio mapping panel saved on the second monitor comes back, at a start with one
        screen, wholly on that screen, its title bar included: dragging it moves the panel."""
        screen = (0, 0, pe.SCREEN_W, pe.SCREEN_H)
        found = [w for w in self.s.run(["xdotool", "search", "--onlyvisible", "--name", "Audio Mapping"],
                                       check=False).stdout.split()]
        if not found:
            return ["the audio mapping panel saved visible was not shown at the start"]
        panel = found[0]
        self.s.shoot("mapping-restored")
        before = self.frame(panel)
        pe.log("  audio mapping, saved on B: %s" % frame_text(before))
        problems = []
        if self.outside(before, screen):
            problems.append("the audio mapping panel saved on B came back at %s, passing the %dx%d "
                            "screen's edge" % (frame_text(before), pe.SCREEN_W, pe.SCREEN_H))
        top = self.s.frame_extents(panel)[2]
        grab = (before[0] + before[2] // 2, max(1, before[1] + top // 2))
        self.s.drag(grab[0], grab[1], grab[0] - 60, grab[1] + 80)
        after = self.dragged_frame(panel, before)
        if abs(after[1] - before[1]) < 30 and abs(after[0] - before[0]) < 30:
            problems.append("the restored audio mapping panel did not move when its title bar was dragged")
        self.s.xdo("windowactivate", "--sync", panel)
        self.s.key("alt+F4")
        self.gone(panel)
        return problems

    def small_screen(self, desktop):
        screen = (0, 0, pe.SCREEN_W, pe.SCREEN_H)
        restore = desktop == "1024x600" and os.path.exists(self.saved_prefs)
        if restore:
            prefs = os.path.join(self.s.home, pe.PREFS_RELATIVE)
            os.makedirs(os.path.dirname(prefs), exist_ok=True)
            shutil.copy(self.saved_prefs, prefs)
        self.launch()
        problems = self.restored_mapping_panel() if restore else []
        for name in PANELS:
            window = self.open_window(name)
            before = self.placed_frame(window)
            self.s.shoot(name)
            pe.log("  %s: %s" % (name, frame_text(before)))
            if self.outside(before, screen):
                problems.append("%s: its frame %s passes the %dx%d screen's edge" % (
                    name, frame_text(before), pe.SCREEN_W, pe.SCREEN_H))
            # The title bar is on the screen: dragging it moves the panel.
            top = self.s.frame_extents(window)[2]
            grab = (before[0] + before[2] // 2, max(1, before[1] + top // 2))
            self.s.drag(grab[0], grab[1], grab[0] - 60, grab[1] + 80)
            after = self.dragged_frame(window, before)
            self.s.shoot(name + "-moved")
            if abs(after[1] - before[1]) < 30 and abs(after[0] - before[0]) < 30:
                problems.append("%s did not move when its title bar was dragged (%s, then %s)" % (
                    name, frame_text(before), frame_text(after)))
            self.s.xdo("windowactivate", "--sync", window)
            self.s.key("Escape")
            if not self.gone(window):
                problems.append("Escape left %s open" % name)
                self.s.key("alt+F4")
        problems += self.quit_with(desktop, ["ctrl+q"])
        return problems

    def main(self):
        self.out_root = self.args.out
        install_dir = tempfile.mkdtemp(prefix="pelmo-screens-")
        try:
            self.prefix = os.path.join(install_dir, "prefix")
            self.saved_prefs = os.path.join(install_dir, "prefs-from-two-monitors.xml")
            r = subprocess.run(["cmake", "--install", self.args.build, "--prefix", self.prefix],
                               capture_output=True, text=True, timeout=300)
            if r.returncode != 0:
                pe.log("install failed:", r.stdout, r.stderr)
                return 1
            for desktop in DESKTOPS:
                try:
                    self.new_desktop(desktop)
                    if desktop == "two-monitors":
                        self.step(desktop, self.two_monitors)
                    else:
                        self.step(desktop, lambda d=desktop: self.small_screen(d))
                finally:
                    if self.s.player and self.s.player.poll() is None:
                        self.s.procs.stop(self.s.player)
                    self.s.close()
        finally:
            shutil.rmtree(install_dir, ignore_errors=True)
        return self.finish()


def main():
    return pe.script_main(__doc__, ScreensRun, ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xrandr",
                                                "ffmpeg", "pulseaudio", "pactl", "cmake"))


if __name__ == "__main__":
    sys.exit(main())
