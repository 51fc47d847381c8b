#!/usr/bin/env python3
"""The player as a screen reader meets it: its accessible tree read through AT-SPI.

The installed player runs as in player_e2e.py (Xvfb, openbox, a PulseAudio server with a null
sink, a fresh home folder) with a movie that has sound, on a private D-Bus session of the
test's own (the accessibility bus and its registry start from there, as on a desktop) and Qt's
accessibility on. Read with pyatspi, as Orca reads it: the main window is a frame named by its
title; the transport bar's buttons are push or toggle buttons named by their tooltips
("Play", "Go to start", "Mute/Unmute sound output", ...), the volume a slider at 100 and the
time display an editable text that reads the time. Play is pressed through its AT-SPI action
and the movie plays (the Play toggle reads pressed and the time display's time moves on); the
volume is set through the slider's value and its label says so; a time typed into the time
display through AT-SPI moves the movie there. The focus events that Tab sends name the control
it rings, and Escape's the picture. The file test sheet and the audio mapping panel, opened by
keys, are dialogs named by their titles, and their controls are named: the sheet's buttons,
the panel's layout combo box and its channel boxes (toggled through AT-SPI, a box routes its
channel); the panel opened from its menu takes the keys. A run of the file test is followed:
its progress bar reaches 100 and at the end the report, named Results, takes the focus with
its caret on the global results. Buttons that hold a state read as check boxes, Play named
"Pause" while playing. Before any message the banner's placeholder texts are not read; a
snapshot's message is a notification (spoken by a screen reader as it shows) that comes to show with its title and text, and reads hidden
once gone. With a transport button focused, the shortcuts list's keys (Home, Right, I, End,
Shift+I, O, Shift+O, Alt+I, Alt+O, L, K) act on the movie and leave the focus where it was;
the focused volume slider takes End, Page Up/Down and Home (0 mutes) without moving the movie.
Preferences has no unnamed control, its colour swatches read their colour, and the hidden
information panel is not read. Ctrl+I shows it with the focus on its file link, named by the
file's name; Escape gives the keys back to the picture, and Ctrl+I hides it again with them.
"""

import os
import subprocess
import sys
import time

import player_e2e as pe

PLAY_SECONDS = 2


# The programs a session under a private desktop and bus needs.
TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "ffmpeg", "pulseaudio", "pactl", "dbus-daemon", "cmake")


class AccessibilityRun(pe.Run):
    def make_media(self):
        media = os.path.join(self.s.work, "media")
        os.makedirs(media)
        movie = os.path.join(media, "clip.mov")
        self.s.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=6",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6",
                    "-c:v", "hap", "-c:a", "pcm_s16le", "-ac", "2", movie], timeout=120)
        return {"movie": movie}

    # -- the private session bus and the accessibility tree

    def start_bus(self):
        """A session bus of the test's own; the player and pyatspi both use it, and the
        accessibility bus (at-spi-bus-launcher) and its registry start on it when asked."""
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=self.s.env(), stdout=subprocess.PIPE, text=True,
                               start_new_session=True, preexec_fn=pe.die_with_this_script())
        self.s.procs.started.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise pe.StepFailure("the session bus did not start")
        base_env = self.s.env
        self.s.env = lambda **extra: base_env(DBUS_SESSION_BUS_ADDRESS=address,
                                              QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra)
        os.environ.update(DBUS_SESSION_BUS_ADDRESS=address, DISPLAY=self.s.display,
                          XDG_RUNTIME_DIR=self.s.runtime)
        pe.log("session bus", address)

    def app(self):
        import pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            try:
                if a is not None and a.get_process_id() == self.s.player.pid:
                    return a
            except Exception:
                continue
        return None

    @staticmethod
    def walk(node, found=None, depth=0):
        found = [] if found is None else found
        if node is None or depth > 40:
            return found
        found.append(node)
        for i in range(node.childCount):
            AccessibilityRun.walk(node.getChildAtIndex(i), found, depth + 1)
        return found

    @staticmethod
    def showing(node):
        import pyatspi
        return node.getState().contains(pyatspi.STATE_SHOWING)

    def find(self, root, name, roles=None, what=None, timeout=10):
        """The first showing node named `name` (with one of `roles`) under root, waited for."""
        seen = []

        def look():
            seen[:] = [(n.getRoleName(), n.name) for n in self.walk(root) if self.showing(n)]
            for n in self.walk(root):
                if n.name == name and (roles is None or n.getRoleName() in roles) and self.showing(n):
                    return n
            return None
        return self.s.wait_for(look, timeout, what or "an accessible named %r" % name,
                               seen=lambda: "the tree shows %s" % seen, interval=0.5)

    @staticmethod
    def pump():
        """Hands the events AT-SPI has sent to their listeners; answers nothing."""
        from gi.repository import GLib
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    @staticmethod
    def text_of(node):
        t = node.queryText()
        return t.getText(0, t.characterCount)

    @staticmethod
    def do(node, action):
        a = node.queryAction()
        names = [a.getName(i) for i in range(a.nActions)]
        if action not in names:
            raise pe.StepFailure("%s %r has no %s action (it has %s)" % (node.getRoleName(), node.name, action, names))
        a.doAction(names.index(action))

    def dialog_named(self, title):
        def look():
            app = self.app()
            for i in range(app.childCount if app else 0):
                w = app.getChildAtIndex(i)
                if w.name == title and w.getRoleName() == "dialog" and self.showing(w):
                    return w
            return None
        return self.s.wait_for(look, 10, "a dialog named %r" % title)

    # -- the steps

    def transport_bar(self):
        """Names, roles and values of the transport bar; Play pressed by its action plays."""
        import pyatspi
        problems = []
        exe = os.path.join(self.state["prefix"], "bin", "pelmo-hap-player")
        self.s.launch(exe, self.media["movie"])
        app = self.s.wait_for(self.app, 20, "the player in the accessibility registry")
        frames = [app.getChildAtIndex(i) for i in range(app.childCount)]
        main = [w for w in frames if w.getRoleName() == "frame" and self.showing(w)]
        if not main or "clip.mov" not in main[0].name:
            problems.append("no frame named after the movie: %s" % [(w.getRoleName(), w.name) for w in frames])
        window = main[0] if main else app
        # A button that holds a state is read as a check box, whose state a screen reader speaks.
        expected = {name: ("push button",) for name in (
            "Go to start", "Go to end", "Prev frame", "Next frame", "Snapshot",
            "Show information", "Set in Point", "Set out Point")}
        expected.update({name: ("check box",) for name in (
            "Play", "Play reverse", "Play mode", "Toggle fullscreen", "Mute/Unmute sound output")})
        nodes = {}
        self.find(window, "Play")
        tree = [n for n in self.walk(window) if self.showing(n)]
        for name, roles in expected.items():
            found = [n for n in tree if n.name == name]
            if not found:
                problems.append("no control named %r in the window" % name)
            elif found[0].getRoleName() not in roles:
                problems.append("%r is a %s" % (name, found[0].getRoleName()))
            else:
                nodes[name] = found[0]
        # Qt's own widgets inside our views (the picture's GL surface) may stay fillers; our
        # views and windows may not: a handful at most, never one for each control.
        fillers = [n for n in tree if n.getRoleName() == "filler"]
        if len(fillers) > 2:
            problems.append("%d unnamed fillers in the window" % len(fillers))
        if "Prev frame" in nodes and "Shift" not in nodes["Prev frame"].description:
            problems.append("the frame step's description does not tell its modifier clicks: %r"
                            % nodes["Prev frame"].description)
        volume = self.find(window, "Volume", ("slider",))
        if volume.queryValue().currentValue != 100:
            problems.append("the volume reads %s, not 100" % volume.queryValue().currentValue)
        time_display = self.find(window, "Time elapsed", ("text",))
        start_text = self.text_of(time_display)
        pe.log("  time display reads", repr(start_text))
        if start_text != "00:00:00:00 / 00:00:06:00":
            problems.append("the time display reads %r" % start_text)
        if "Play" in nodes:
            play = nodes["Play"]
            if play.getState().contains(pyatspi.STATE_CHECKED):
                problems.append("Play reads pressed before play")
            self.do(play, "Toggle")
            try:
                self.s.wait_for(lambda: play.getState().contains(pyatspi.STATE_CHECKED), 5,
                                "the Play toggle to read pressed")
                if play.name != "Pause":
                    problems.append("the play button playing is named %r, not Pause" % play.name)
                self.s.wait_for(lambda: self.text_of(time_display) >= "00:00:01:00", 5 + PLAY_SECONDS,
                                "the time display to pass one second",
                                seen=lambda: self.text_of(time_display))
            except pe.StepFailure as e:
                problems.append(str(e))
            self.do(play, "Press")
            self.s.wait_for(lambda: not play.getState().contains(pyatspi.STATE_CHECKED), 5,
                            "the Play toggle to read released after pause")
            self.s.shoot("played")
        # The volume set through the slider's value: its label says it.
        volume.queryValue().currentValue = 50
        try:
            self.find(window, "50%", ("label",), "the volume label to read 50%", timeout=5)
        except pe.StepFailure as e:
            problems.append(str(e))
        # A time typed through the editable text moves the movie there.
        time_display.queryEditableText().setTextContents("00:00:04:00")
        try:
            self.s.wait_for(lambda: self.text_of(time_display).startswith("00:00:04:00"), 5,
                            "the typed time to be shown", seen=lambda: self.text_of(time_display))
        except pe.StepFailure as e:
            problems.append(str(e))
        # Tab moves the focus to a named control, and the screen reader hears it.
        heard = []

        def on_focus(event):
            if event.detail1 == 1:
                heard.append((event.source.getRoleName(), event.source.name))
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        self.s.xdo("windowactivate", "--sync", self.s.window)
        self.s.key("Tab")
        try:
            self.s.wait_for(lambda: self.pump() or [h for h in heard if h[0] != "frame"], 5,
                            "a focus event after Tab", seen=lambda: "heard %s" % heard)
            self.s.key("Tab")
            self.s.wait_for(lambda: self.pump() or len([h for h in heard if h[0] != "frame"]) >= 2, 5,
                            "a focus event after the second Tab", seen=lambda: "heard %s" % heard)
            pe.log("  focus events heard:", heard)
            named = [h for h in heard if h[0] != "frame"]
            if [h for h in named if not h[1]]:
                problems.append("a focus event on an unnamed control: %s" % heard)
            focused = [n for n in self.walk(window) if n.getState().contains(pyatspi.STATE_FOCUSED)]
            if not focused or (focused[0].getRoleName(), focused[0].name) != named[-1]:
                problems.append("the last focus event %s is not the focused control %s"
                                % (named[-1], [(n.getRoleName(), n.name) for n in focused]))
            # Escape gives the keys back to the picture, and says so.
            self.s.key("Escape")
            self.s.wait_for(lambda: self.pump() or ("image", "Picture") in heard, 5,
                            "a focus event on the picture after Escape", seen=lambda: "heard %s" % heard)
        except pe.StepFailure as e:
            problems.append(str(e))
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
        return problems

    def sheet_and_panel(self):
        """The file test sheet and the audio mapping panel as dialogs named by their titles."""
        import pyatspi
        problems = []
        self.s.xdo("windowactivate", "--sync", self.s.window)
        self.s.key("Escape", "alt+t")
        time.sleep(0.4)
        self.s.key("Return")
        sheet = self.dialog_named("File test")
        for name, roles in (("Close", ("push button",)), ("Start/Pause processing", ("check box",))):
            try:
                self.find(sheet, name, roles, timeout=3)
            except pe.StepFailure as e:
                problems.append("in the sheet: " + str(e))
        # A run: its progress a progress bar that ends at 100; at the end the report, named
        # Results, takes the focus on its last line, the verdict.
        try:
            bar = self.find(sheet, "", ("progress bar",), "the sheet's progress bar", timeout=3)
            self.do(self.find(sheet, "Start/Pause processing", ("check box",), timeout=3), "Toggle")
            self.s.wait_for(lambda: bar.queryValue().currentValue == 100, 60, "the progress bar at 100",
                            seen=lambda: bar.queryValue().currentValue)
            results = self.find(sheet, "Results", ("text",), timeout=3)
            self.s.wait_for(lambda: results.getState().contains(pyatspi.STATE_FOCUSED), 10,
                            "the results to take the focus at the end")
            t = results.queryText()
            line = t.getTextAtOffset(t.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)[0]
            pe.log("  results read from:", repr(line))
            if not line.startswith("Global results"):
                problems.append("the results are read from %r, not the global results" % line)
            verdict = t.getText(t.caretOffset, t.characterCount)
            if "Invalid frames : 0" not in verdict:
                problems.append("the global results read %r" % verdict)
            # The verdict is the report's description, which a screen reader speaks as it
            # takes the focus.
            if "Invalid frames : 0" not in results.description:
                problems.append("the report's description does not give the verdict: %r" % results.description)
        except pe.StepFailure as e:
            problems.append("in the sheet: " + str(e))
        self.s.shoot("sheet")
        self.s.key("Escape")
        self.s.wait_for(lambda: not self.showing(sheet), 5, "the sheet to close")
        self.s.xdo("windowactivate", "--sync", self.s.window)
        self.s.key("alt+w")
        time.sleep(0.4)
        self.s.key("Down", "Return")
        panel = self.dialog_named("Audio Mapping")
        try:
            self.s.wait_for(lambda: panel.getState().contains(pyatspi.STATE_ACTIVE), 5,
                            "the Audio Mapping panel opened by the user to take the keys")
        except pe.StepFailure as e:
            problems.append(str(e))
        combo = self.s.wait_for(lambda: next((n for n in self.walk(panel) if n.getRoleName() == "combo box"
                                               and self.showing(n)), None), 10, "the layout combo box")
        if not combo.name:
            problems.append("the layout combo box has no name")
        box = self.find(panel, "Ch 01 to R", ("check box",), "the first channel's box for R")
        if box.getState().contains(pyatspi.STATE_CHECKED):
            problems.append("the first channel reads routed to R before any change")
        self.do(box, "Toggle")
        try:
            self.s.wait_for(lambda: box.getState().contains(pyatspi.STATE_CHECKED), 5,
                            "the box pressed through AT-SPI to route the channel")
        except pe.StepFailure as e:
            problems.append(str(e))
        self.s.shoot("panel")
        pe.log("  mapping panel:", combo.getRoleName(), repr(combo.name), box.getRoleName(), repr(box.name))
        return problems

    def focus_control(self, window, roles, limit=20):
        """Tabs from the picture until a control of one of `roles` has the focus; answers it."""
        import pyatspi
        self.s.xdo("windowactivate", "--sync", self.s.window)
        self.s.key("Escape")
        for _ in range(limit):
            self.s.key("Tab")
            time.sleep(0.2)
            focused = [n for n in self.walk(window) if n.getState().contains(pyatspi.STATE_FOCUSED)
                       and n.getRoleName() in roles]
            if focused:
                return focused[0]
        raise pe.StepFailure("Tab never reached a %s" % " or ".join(roles))

    def banner(self):
        """The banner is a notification announced as each message shows, not read while hidden."""
        import pyatspi
        problems = []
        app = self.app()
        window = [app.getChildAtIndex(i) for i in range(app.childCount)
                  if app.getChildAtIndex(i).getRoleName() == "frame"][0]
        stale = [(n.getRoleName(), n.name) for n in self.walk(window) if self.showing(n)
                 and (n.getRoleName() == "notification" or n.name in ("Info", "Content\nrecontent"))]
        if stale:
            problems.append("before any message the window reads %s" % stale)
        heard = []

        def on_event(event):
            try:
                role, name = event.source.getRoleName(), event.source.name
            except Exception:
                return
            if role == "notification":
                heard.append((event.type, name, event.detail1))
        kinds = ("object:state-changed:showing", "object:property-change:accessible-name",
                 "object:property-change:accessible-description", "object:children-changed", "window")
        for kind in kinds:
            pyatspi.Registry.registerEventListener(on_event, kind)
        try:
            self.do(self.find(window, "Snapshot", ("push button",)), "Press")
            self.s.wait_for(lambda: self.pump() or [h for h in heard if h[0] == "object:state-changed:showing"
                                                     and h[2] == 1 and h[1] == "Snapshot creation"], 10,
                            "the banner's notification announced as it shows", seen=lambda: "heard %s" % heard)
            alert = self.find(window, "Snapshot creation", ("notification",), timeout=3)
            if "Snapshot created at" not in alert.description:
                problems.append("the alert's text reads %r" % alert.description)
            self.s.shoot("banner")
            # An information goes after 5 seconds: then nothing of it is read as showing.
            self.s.wait_for(lambda: not self.showing(alert), 10, "the banner to read hidden once gone")
            left = [(n.getRoleName(), n.name) for n in self.walk(window) if self.showing(n)
                    and n.name and "Snapshot created" in n.name]
            if left:
                problems.append("the faded banner still reads %s" % left)
        except pe.StepFailure as e:
            problems.append(str(e))
        finally:
            for kind in kinds:
                pyatspi.Registry.deregisterEventListener(on_event, kind)
        pe.log("  banner events heard:", heard)
        return problems

    def keys_with_a_control_focused(self):
        """The shortcuts list's keys work with a transport button focused; the volume slider
        takes its own keys."""
        problems = []
        app = self.app()
        window = [app.getChildAtIndex(i) for i in range(app.childCount)
                  if app.getChildAtIndex(i).getRoleName() == "frame"][0]
        time_display = self.find(window, "Time elapsed", ("text",))

        def expect_time(keys, shown):
            self.s.key(*keys)
            try:
                self.s.wait_for(lambda: self.text_of(time_display).startswith(shown), 5,
                                "the time %s after %s" % (shown, " ".join(keys)),
                                seen=lambda: self.text_of(time_display))
            except pe.StepFailure as e:
                problems.append(str(e))
        button = self.focus_control(window, ("push button", "check box"))
        pe.log("  focused:", button.getRoleName(), repr(button.name))
        expect_time(["Home"], "00:00:00:00")
        expect_time(["Right"], "00:00:00:01")
        expect_time(["i", "End"], "00:00:05:24")
        expect_time(["shift+i"], "00:00:00:01")
        expect_time(["Right", "Right", "o", "Home"], "00:00:00:00")
        expect_time(["shift+o"], "00:00:00:03")
        self.s.key("alt+i", "alt+o")  # the whole movie plays again
        self.s.key("l")
        try:
            self.s.wait_for(lambda: self.text_of(time_display) >= "00:00:01:00", 10,
                            "L to play", seen=lambda: self.text_of(time_display))
        except pe.StepFailure as e:
            problems.append(str(e))
        self.s.key("k")
        import pyatspi
        if not button.getState().contains(pyatspi.STATE_FOCUSED):
            problems.append("the keys took the focus from %r" % button.name)
        volume = self.focus_control(window, ("slider",))
        before = self.text_of(time_display)
        for key, value in (("End", 150), ("Page_Down", 130), ("Page_Down", 110), ("Page_Up", 130)):
            self.s.key(key)
            try:
                self.s.wait_for(lambda: volume.queryValue().currentValue == value, 5,
                                "the volume at %d after %s" % (value, key),
                                seen=lambda: volume.queryValue().currentValue)
            except pe.StepFailure as e:
                problems.append(str(e))
        self.s.key("Home")  # down to 0: muted
        try:
            self.find(window, "Mute", ("label",), "the volume muted after Home", timeout=5)
            # Muted, the slider reads 0 (what mutes), not the volume it keeps in sight.
            if volume.queryValue().currentValue != 0:
                problems.append("the muted volume slider reads %s" % volume.queryValue().currentValue)
        except pe.StepFailure as e:
            problems.append(str(e))
        self.s.key("End")
        if self.text_of(time_display) != before:
            problems.append("the slider's keys moved the movie: %r, then %r" % (before, self.text_of(time_display)))
        self.s.key("Escape")
        return problems

    def preferences(self):
        """Every control of Preferences is named, the swatches by their colour too; hidden
        panels (the information panel before Ctrl+I) are not read."""
        import pyatspi
        problems = []
        app = self.app()
        window = [app.getChildAtIndex(i) for i in range(app.childCount)
                  if app.getChildAtIndex(i).getRoleName() == "frame"][0]
        shown = [n.name for n in self.walk(window) if self.showing(n) and n.name and n.name.startswith("Filesize")]
        if shown:
            problems.append("the hidden information panel is read: %s" % shown)
        self.s.xdo("windowactivate", "--sync", self.s.window)
        self.s.key("Escape", "alt+f")
        time.sleep(0.4)
        self.s.key("Down", "Return")

        def prefs():
            a = self.app()
            for i in range(a.childCount if a else 0):
                w = a.getChildAtIndex(i)
                if w.getRoleName() == "dialog" and self.showing(w):
                    return w
            return None
        dialog = self.s.wait_for(prefs, 10, "the preferences dialog")
        controls = ("push button", "check box", "combo box", "text", "slider", "spin button", "toggle button")
        nodes = [n for n in self.walk(dialog) if self.showing(n) and n.getRoleName() in controls]
        def where(n):
            p = n.parent
            around = [p.getChildAtIndex(i).name for i in range(p.childCount)] if p else []
            return (n.getRoleName(), self.text_of(n) if n.getRoleName() == "text" else "", around)
        unnamed = [where(n) for n in nodes if not n.name]
        pe.log("  preferences: %d controls, unnamed: %s" % (len(nodes), unnamed))
        if unnamed:
            problems.append("unnamed controls in Preferences: %s" % unnamed)
        swatches = [n.name for n in nodes if n.name.startswith("Color used")]
        if swatches and not all(", red " in name for name in swatches):
            problems.append("colour swatches without their colour: %s" % swatches)
        self.s.shoot("preferences")
        self.s.key("Escape")
        self.s.wait_for(lambda: not self.showing(dialog), 5, "Preferences to close")
        return problems

    def information_panel(self):
        """Ctrl+I shows the information panel with the keys on its first line, the file link
        named by the file's name, and its lines read as showing; Escape gives the keys back
        to the picture; Ctrl+I again hides it, and no line of it is read."""
        import pyatspi
        problems = []
        app = self.app()
        window = [app.getChildAtIndex(i) for i in range(app.childCount)
                  if app.getChildAtIndex(i).getRoleName() == "frame"][0]
        heard = []

        def on_focus(event):
            if event.detail1 == 1:
                heard.append((event.source.getRoleName(), event.source.name))
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")

        def focused():
            return [(n.getRoleName(), n.name) for n in self.walk(window) if n.getState().contains(pyatspi.STATE_FOCUSED)]

        def filesize_shown():
            return [n.name for n in self.walk(window) if self.showing(n) and n.name.startswith("Filesize")]
        try:
            self.s.xdo("windowactivate", "--sync", self.s.window)
            self.s.key("Escape", "ctrl+i")
            self.s.wait_for(lambda: self.pump() or ("link", "clip.mov") in heard, 5,
                            "a focus event on the file link after Ctrl+I", seen=lambda: "heard %s" % heard)
            if focused() != [("link", "clip.mov")]:
                problems.append("after Ctrl+I the focus is on %s" % focused())
            if not filesize_shown():
                problems.append("the shown information panel has no Filesize line showing")
            self.s.shoot("information")
            self.s.key("Escape")
            self.s.wait_for(lambda: self.pump() or ("image", "Picture") in heard[-1:], 5,
                            "a focus event on the picture after Escape", seen=lambda: "heard %s" % heard)
            # Still shown: Ctrl+I hides it, and again shows it with the keys, then hides it with them.
            self.s.key("ctrl+i")
            self.s.wait_for(lambda: not filesize_shown(), 5, "the panel hidden by Ctrl+I", seen=lambda: filesize_shown())
            self.s.key("ctrl+i")
            self.s.wait_for(lambda: self.pump() or ("link", "clip.mov") in heard[-1:], 5,
                            "the file link focused after Ctrl+I again", seen=lambda: "heard %s" % heard)
            self.s.key("ctrl+i")
            self.s.wait_for(lambda: self.pump() or ("image", "Picture") in heard[-1:], 5,
                            "the picture focused after Ctrl+I hid the panel", seen=lambda: "heard %s" % heard)
            self.s.wait_for(lambda: not filesize_shown(), 5, "the hidden panel's lines not showing",
                            seen=lambda: filesize_shown())
            # Hidden, its link is no Tab stop: Tab from the picture goes to the transport bar.
            self.s.key("Tab")
            self.s.wait_for(lambda: self.pump() or heard[-1][0] != "image", 5, "a focus event after Tab",
                            seen=lambda: "heard %s" % heard)
            if heard[-1][0] == "link":
                problems.append("Tab reached the hidden panel's file link")
            self.s.key("Escape")
        except pe.StepFailure as e:
            problems.append(str(e))
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
        return problems

    def main(self):
        try:
            self.s.start_display()
            self.start_bus()
            self.media = self.make_media()
            self.step("install", self.install)
            if "prefix" in self.state:
                self.step("transport-bar", self.transport_bar)
                if self.s.player and self.s.player.poll() is None:
                    self.step("preferences", self.preferences)
                if self.s.player and self.s.player.poll() is None:
                    self.step("information-panel", self.information_panel)
                if self.s.player and self.s.player.poll() is None:
                    self.step("banner", self.banner)
                if self.s.player and self.s.player.poll() is None:
                    self.step("keys-with-a-control-focused", self.keys_with_a_control_focused)
                if self.s.player and self.s.player.poll() is None:
                    self.step("sheet-and-panel", self.sheet_and_panel)
        finally:
            self.close_session()
        return self.finish()

    def close_session(self):
        if self.s.player and self.s.player.poll() is None:
            self.s.procs.stop(self.s.player)
        self.s.close()


def main():
    import importlib.util
    # Not imported yet: pyatspi reads the session bus's address when imported.
    if importlib.util.find_spec("pyatspi") is None:
        print("pyatspi is not installed (scripts/setup installs python3-pyatspi)")
        return 1
    return pe.script_main(__doc__, AccessibilityRun, TOOLS)


if __name__ == "__main__":
    sys.exit(main())
