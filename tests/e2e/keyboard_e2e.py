#!/usr/bin/env python3
"""Sheets, panels and messages as a keyboard user meets them, on a laptop's screen.

The installed player runs as in player_e2e.py (Xvfb, openbox, a PulseAudio server with a null
sink, a fresh home folder), here on a 1366 x 768 screen with a small movie that has sound.
For each sheet and panel, driven by real keys (xdotool): it opens with the keys (the menus'
Alt letters and arrows; the snapshot parameters from the snapshot button's context menu),
lies inside the screen, shows the focus moving when Tab walks its controls, and goes with
Escape; opened again it goes with Return (Escape where it has no default button); opened a
third time, Ctrl+Q ends the player (status 0, within a bounded time) and the preferences file
is written. Preferences are also left by the window manager's close, and the player quits by
the main window's close while they are open; a message sheet ("No results to save") is left
with Escape. The audio mapping panel's layout and channel boxes and the main window's
transport bar are used by keys alone, with the focus ring shown, and Escape gives the keys
back to the picture; with the controls hidden, Tab leaves the keys with the picture.
Screenshots of each step go to --out.
"""

import os
import sys
import time

import player_e2e as pe

pe.SCREEN_W, pe.SCREEN_H = 1366, 768
FOCUS_RING = (106, 186, 253)
EXIT_SECONDS = 20

# name: (keys that open it, Return closes it, it has controls that Tab walks)
WINDOWS = {
    "preferences": (["alt+f", "Down", "Return"], True, True),
    "file-test": (["alt+t", "Return"], True, True),
    "audio-analyse": (["alt+t", "Down", "Return"], True, True),
    "benchmark": (["alt+t", "Down", "Down", "Return"], True, True),
    "hardware": (["alt+t", "Down", "Down", "Down", "Return"], False, True),
    "shortcuts": (["alt+h", "Return"], False, False),
    "about": (["alt+h", "Down", "Return"], False, False),
    "snapshot-parameters": (None, True, True),
}


def ring_pixels(shot, g):
    return shot.count_near(g, FOCUS_RING, 12, xstep=2)


def counter_rect(video):
    """Where the test movie's seconds counter lies in the view (x, y, width, height): the
    16:9 picture fills the view's height or width, centred."""
    x, y, w, h = video
    pw = min(w, h * 16 / 9)
    ph = pw * 9 / 16
    px, py = x + (w - pw) / 2, y + (h - ph) / 2
    return tuple(int(v) for v in (px + 0.80 * pw, py + 0.36 * ph, 0.10 * pw, 0.28 * ph))


class KeyboardRun(pe.Run):
    def make_media(self):
        media = os.path.join(self.s.work, "media")
        os.makedirs(media)
        movie = os.path.join(media, "clip.mov")
        self.s.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=640x360:r=25:d=2",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
                    "-c:v", "hap", "-c:a", "pcm_s16le", "-ac", "2", movie], timeout=120)
        return {"movie": movie}

    def launch(self):
        exe = os.path.join(self.state["prefix"], "bin", "pelmo-hap-player")
        self.s.launch(exe, self.media["movie"])
        # Placed once the window manager has framed it and its place holds.
        last = [None]

        def placed():
            g = self.s.geometry()
            framed = self.s.frame_extents()[2] > 0 and g == last[0]
            last[0] = g
            return framed
        self.s.wait_for(placed, pe.PROGRAM_SECONDS, "the window to be placed", interval=0.2)
        self.s.settled_shot(self.screen_rect())
        self.layout = pe.Layout(self.s.geometry())
        return self.layout

    def visible_windows(self):
        r = self.s.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.s.player.pid)], check=False)
        return set(r.stdout.split())

    def open_menu(self, keys=None, click=None):
        """Opens a menu (by its Alt letter, or by a right click at `click`) and waits for
        its pop-up to show, so that the keys that follow reach it."""
        before = self.visible_windows()
        if click:
            self.s.click(*click, button=3)
        else:
            self.s.key(keys)
        self.s.wait_for(lambda: self.visible_windows() - before, 10, "the menu's pop-up")

    def screen_rect(self):
        return (0, 0, pe.SCREEN_W, pe.SCREEN_H)

    def windows_now(self):
        r = self.s.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.s.player.pid)], check=False)
        found = []
        for w in r.stdout.split():
            if w == self.s.window:
                continue
            g = self.s.geometry(w, check=False)
            if g and g[2] >= 100 and g[3] >= 100:  # menus' pop-ups and tooltips are not windows
                found.append(w)
        return found

    def open_window(self, name):
        """Opens the named sheet or panel with the keys; answers its X window."""
        before = set(self.windows_now())
        self.s.xdo("windowactivate", "--sync", self.s.window)
        keys = WINDOWS[name][0]
        if keys is None:
            # The snapshot button's context menu: right click, then Down and Return.
            tx, ty, tw, th = self.layout.transport_rect()
            self.open_menu(click=(tx + 85, ty + th / 2))
            self.s.key("Down", "Return")
        else:
            self.open_menu(keys[0])
            self.s.key(*keys[1:])
        window = self.s.wait_for(lambda: [w for w in self.windows_now() if w not in before], 10,
                                 "the %s window" % name)[0]
        self.s.wait_for(lambda: self.s.frame_extents(window)[2] > 0, 10, "the %s window's frame" % name)
        self.s.settled_shot(self.s.geometry(window))
        return window

    def gone(self, window, timeout=5):
        try:
            self.s.wait_for(lambda: window not in self.windows_now(), timeout, "the window to go")
            return True
        except pe.StepFailure:
            return False

    def inside_screen(self, window):
        x, y, w, h = self.s.geometry(window)
        left, right, top, bottom = self.s.frame_extents(window)
        fx, fy, fw, fh = x - left, y - top, w + left + right, h + top + bottom
        if fx < 0 or fy < 0 or fx + fw > pe.SCREEN_W or fy + fh > pe.SCREEN_H:
            return ["its frame %dx%d at (%d, %d) passes the %dx%d screen's edge" % (
                fw, fh, fx, fy, pe.SCREEN_W, pe.SCREEN_H)]
        return []

    def walk_with_tab(self, name, window):
        """Tab moves a visible focus: the focus ring's colour appears in the window."""
        g = self.s.geometry(window)
        shot = self.s.quick_shot()
        before = ring_pixels(shot, g)
        counts = []
        for i in range(3):
            self.s.key("Tab")
            shot = self.s.settled_shot(g, changed_from=shot, seconds=5)
            counts.append(ring_pixels(self.s.shoot("%s-tab-%d" % (name, i + 1)), g))
        log_counts = "focus ring pixels %d before Tab, then %s" % (before, counts)
        pe.log("  " + log_counts)
        if max(counts) < before + 40:
            return ["Tab showed no focus (%s)" % log_counts]
        return []

    def prefs_written_since(self, start):
        path = os.path.join(self.s.home, pe.PREFS_RELATIVE)
        return os.path.exists(path) and os.path.getmtime(path) >= start

    def quit_with(self, name, keys, target=None):
        start = time.time() - 1
        if target:
            self.s.xdo("windowactivate", "--sync", target)
        self.s.key(*keys)
        try:
            code = self.s.wait_exit(EXIT_SECONDS)
        except pe.StepFailure as e:
            self.s.shoot(name + "-still-running")
            return [str(e) + " (%s with the %s window open)" % ("+".join(keys), name)]
        problems = ["the player exited with %d" % code] if code != 0 else []
        if not self.prefs_written_since(start):
            problems.append("the preferences file was not written at the quit")
        return problems

    def window_by_keys(self, name):
        problems = []
        self.launch()
        window = self.open_window(name)
        self.s.shoot(name + "-open")
        problems += self.inside_screen(window)
        if WINDOWS[name][2]:
            problems += self.walk_with_tab(name, window)
        self.s.key("Escape")
        if not self.gone(window):
            problems.append("Escape left it open")
            self.s.xdo("windowactivate", window)
            self.s.key("alt+F4")
        enter_closes = WINDOWS[name][1]
        window = self.open_window(name)
        self.s.key("Return" if enter_closes else "Escape")
        if not self.gone(window):
            problems.append("%s left it open" % ("Return" if enter_closes else "Escape (again)"))
        window = self.open_window(name)
        problems += self.quit_with(name, ["ctrl+q"])
        return problems

    def preferences_by_window_manager(self):
        """The window manager's close (Alt+F4) is the preferences' Cancel; with them open,
        the main window's close quits."""
        problems = []
        self.launch()
        window = self.open_window("preferences")
        self.s.xdo("windowactivate", "--sync", window)
        self.s.key("alt+F4")
        if not self.gone(window):
            problems.append("Alt+F4 left the preferences open")
        window = self.open_window("preferences")
        problems += self.quit_with("preferences", ["alt+F4"], target=self.s.window)
        return problems

    def message_by_keys(self):
        """Save results with nothing to save shows the message "No results to save": Escape
        leaves it, and the sheet under it then goes with Escape too."""
        problems = []
        self.launch()
        window = self.open_window("file-test")
        before = set(self.windows_now())
        # Shift+Tab from the start reaches the last control: the buttons stand last, "Close"
        # rightmost, "Save results" before it.
        self.s.key("shift+Tab", "shift+Tab", "space")
        try:
            message = self.s.wait_for(lambda: [w for w in self.windows_now() if w not in before], 5,
                                      "the message sheet")[0]
            self.s.settled_shot(self.s.geometry(message))
            self.s.shoot("message-open")
            self.s.key("Escape")
            if not self.gone(message):
                problems.append("Escape left the message open")
        except pe.StepFailure as e:
            self.s.shoot("message-missing")
            problems.append(str(e))
        self.s.key("Escape")
        if not self.gone(window):
            problems.append("Escape left the file test open after the message")
        problems += self.quit_with("file-test", ["ctrl+q"])
        return problems

    def differing_pixels(self, a, b, g, step=2):
        return a.count_differing(b, g, 24, step)

    def tab_rings(self, shot_name, region, before, what):
        """Tab, then the ring's colour appears in the region: answers the shot and problems."""
        self.s.key("Tab")
        self.s.settled_shot(region, changed_from=before, seconds=5)
        shot = self.s.shoot(shot_name)
        was, now = ring_pixels(before, region), ring_pixels(shot, region)
        if now < was + 40:
            return shot, ["Tab showed no focus on %s (%d ring pixels, %d before)" % (what, now, was)]
        return shot, []

    def keys_change(self, keys, before, region, shot_name, least, what):
        """The keys change at least `least` pixels of the region: answers the shot and
        problems."""
        self.s.key(*keys)
        self.s.settled_shot(region, changed_from=before, least=least, seconds=5)
        shot = self.s.shoot(shot_name)
        changed = self.differing_pixels(before, shot, region)
        pe.log("  %d pixels changed with %s" % (changed, what))
        return shot, ["%s changed %d pixels" % (what, changed)] if changed < least else []

    def mapping_panel_by_keys(self):
        """The audio mapping panel from the keyboard: opened with Alt+W Down Return and given
        the keyboard, Tab rings its layout pop-up; Space opens the list, Down and Return
        choose "Dual Stereo" (four columns in place of two); Tab rings the first channel box
        and Space, on the next box, routes the channel there."""
        problems = []
        self.launch()
        before = set(self.windows_now())
        self.s.xdo("windowactivate", "--sync", self.s.window)
        self.open_menu("alt+w")
        self.s.key("Down", "Return")
        panel = self.s.wait_for(lambda: [w for w in self.windows_now() if w not in before], 10,
                                "the audio mapping panel")[0]
        self.s.xdo("windowactivate", "--sync", panel)
        self.s.wait_for(lambda: self.s.frame_extents(panel)[2] > 0, 10, "the panel's frame")
        g = self.s.geometry(panel)
        self.s.settled_shot(g)
        start = self.s.shoot("mapping-open")
        problems += self.inside_screen(panel)
        combo, found = self.tab_rings("mapping-tab-combo", g, start, "the layout pop-up")
        problems += found
        self.s.key("space")
        self.s.settled_shot(self.screen_rect(), changed_from=combo)
        self.s.shoot("mapping-list-open")
        _, found = self.keys_change(["Down", "Return"], combo, g, "mapping-dual-stereo", 200,
                                    "the layout chosen by keys")
        problems += found
        chosen = self.s.quick_shot()
        self.s.key("Tab", "Tab")
        self.s.settled_shot(g, changed_from=chosen, seconds=5)
        box = self.s.shoot("mapping-tab-box")
        _, found = self.keys_change(["space"], box, g, "mapping-routed", 40, "a channel routed by Space")
        problems += found
        problems += self.quit_with("mapping", ["ctrl+q"])
        return problems

    def picture_plays_after(self, key, video, first=None, least=50):
        """Whether the picture changes in at least `least` pixels from how it looked before
        the key (or in `first`), polled until it does (bounded for a slow machine)."""
        first = first or self.s.quick_shot()
        self.s.key(key)
        try:
            self.s.wait_for(lambda: self.s.quick_shot().count_differing(first, video, 24, 4) >= least,
                            10, "the picture to change")
            return True
        except pe.StepFailure:
            return False

    def picture_changes_after(self, key, video, seconds=1.6):
        """The most pixels of the picture that changed, in the `seconds` after the key was
        typed, from how it looked a moment after it: the test movie's picture changes only
        with its seconds counter, so a playing movie shows a change within 1.6 s."""
        self.s.key(key)
        time.sleep(0.3)
        first = self.s.quick_shot()
        end = time.time() + seconds
        most = 0
        while time.time() < end:
            time.sleep(0.2)
            most = max(most, self.differing_pixels(first, self.s.quick_shot(), video, step=4))
        return most

    def main_window_by_keys(self):
        """The main window from the keyboard: Tab from the picture rings the transport bar's
        first control; Tab to the time display, "+25" and Return move the picture there; on
        to the loop button, Space turns loop on; Escape takes the ring away and gives the
        keys back to the picture, where L plays and K pauses."""
        problems = []
        self.launch()
        self.s.xdo("windowactivate", "--sync", self.s.window)
        bar = tuple(int(v) for v in self.layout.transport_rect())
        video = tuple(int(v) for v in self.layout.video_rect())
        start = self.s.shoot("main-keys-start")
        first, found = self.tab_rings("main-keys-tab-1", bar, start, "the transport bar")
        problems += found
        # Snapshot, set in, set out, then the time display.
        self.s.key("Tab", "Tab", "Tab")
        self.s.settled_shot(bar, changed_from=first, seconds=5)
        typing = self.s.shoot("main-keys-time")
        self.s.key("plus", "2", "5", "Return")
        self.s.settled_shot(video, changed_from=typing, least=50, seconds=5)
        moved = self.s.shoot("main-keys-time-typed")
        if self.differing_pixels(first, moved, video, step=4) < 50:
            problems.append("the time typed in the time display did not move the picture")
        # On through start, previous, reverse, play, next and end to the loop button.
        self.s.key(*["Tab"] * 7)
        self.s.settled_shot(bar, changed_from=moved, seconds=5)
        loop = self.s.shoot("main-keys-loop")
        self.s.key("space")
        lit = self.s.settled_shot(bar, changed_from=loop, seconds=5)
        self.s.key("Escape")
        self.s.settled_shot(bar, changed_from=lit, seconds=5)
        back = self.s.shoot("main-keys-escape")
        tx, ty, tw, th = self.layout.transport_rect()
        lx, ly = tx + tw / 2 + 160, ty + th / 2
        # The lit loop button is blue as the ring is: the bar is looked at beside it.
        left = (bar[0], bar[1], int(lx) - 20 - bar[0], bar[3])
        right = (int(lx) + 20, bar[1], bar[0] + bar[2] - int(lx) - 20, bar[3])
        if (ring_pixels(back, left) + ring_pixels(back, right) >
                ring_pixels(start, left) + ring_pixels(start, right) + 10):
            problems.append("Escape left a focus ring in the transport bar")
        if not any(b > 180 and b > r + 60 for r, g, b in
                   (back.pixel(lx + dx, ly + dy) for dx in range(-10, 11) for dy in range(-10, 11))):
            problems.append("Space on the loop button did not turn loop on")
        if not self.picture_plays_after("l", video):
            problems.append("L after Escape did not play")
        if self.picture_changes_after("k", video) > 20:
            problems.append("K after Escape did not pause")
        problems += self.quit_with("main-window", ["ctrl+q"])
        return problems

    def hidden_controls_by_keys(self):
        """View > Hide controls (Alt+V Down Return), then Tab and Shift+Tab: no focus ring
        shows anywhere in the window, and the keys stay with the picture: Shift+Right three
        times (30 frames) moves the picture, Home goes back to the start, Space plays and
        Space again pauses."""
        problems = []
        self.launch()
        self.s.xdo("windowactivate", "--sync", self.s.window)
        shown = self.s.quick_shot()
        self.open_menu("alt+v")
        self.s.key("Down", "Return")
        self.s.settled_shot(tuple(self.layout.transport_rect()), changed_from=shown)
        self.layout = pe.Layout(self.s.geometry(), controls=False, menu_bar=self.layout.menu_bar)
        window = tuple(int(v) for v in (self.layout.x, self.layout.y, self.layout.w, self.layout.h))
        video = tuple(int(v) for v in self.layout.video_rect())
        start = self.s.shoot("hidden-controls")
        self.s.key("Tab")
        time.sleep(0.3)
        tabbed = self.s.shoot("hidden-controls-tab")
        if ring_pixels(tabbed, window) > ring_pixels(start, window) + 10:
            problems.append("Tab with the controls hidden showed a focus ring")
        self.s.key("shift+Right", "shift+Right", "shift+Right")
        self.s.settled_shot(video, changed_from=tabbed, least=50, seconds=5)
        if self.differing_pixels(tabbed, self.s.shoot("hidden-controls-right"), video, step=4) < 50:
            problems.append("Shift+Right after Tab did not move the picture")
        moved = self.s.quick_shot()
        self.s.key("shift+Tab", "Home")
        before = self.s.settled_shot(video, changed_from=moved, least=50, seconds=5)
        # The movie's seconds counter turns at 1 s; the pause comes as soon as it has, before
        # the movie's end at 2 s.
        self.s.key("space")
        counter = counter_rect(video)
        try:
            self.s.wait_for(lambda: self.s.quick_shot().count_differing(before, counter, 24, 2) >= 20,
                            10, "the seconds counter to turn")
        except pe.StepFailure:
            pass  # judged below from the picture
        self.s.key("space")
        paused = self.s.settled_shot(video)
        self.s.shoot("hidden-controls-paused")
        if self.differing_pixels(before, paused, video, step=4) < 50:
            problems.append("Space after Shift+Tab and Home did not play")
        time.sleep(0.8)
        if self.differing_pixels(paused, self.s.quick_shot(), video, step=4) > 20:
            problems.append("Space again did not pause")
        problems += self.quit_with("hidden-controls", ["ctrl+q"])
        return problems

    def main(self):
        steps = [(name, lambda name=name: self.window_by_keys(name)) for name in WINDOWS]
        steps += [("preferences-window-manager", self.preferences_by_window_manager),
                  ("message", self.message_by_keys),
                  ("mapping-panel", self.mapping_panel_by_keys),
                  ("main-window", self.main_window_by_keys),
                  ("hidden-controls", self.hidden_controls_by_keys)]
        return self.run_installed(self.make_media, [(name, fn) for name, fn in steps
                                                    if not self.args.only or name in self.args.only])


def main():
    def add_arguments(parser):
        parser.add_argument("--only", type=lambda v: v.split(","), default=None,
                            help="run only these steps (names separated by commas)")
    return pe.script_main(__doc__, KeyboardRun, ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "ffmpeg",
                                                 "pulseaudio", "pactl", "cmake"), add_arguments)


if __name__ == "__main__":
    sys.exit(main())
