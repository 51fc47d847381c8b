#!/usr/bin/env python3
"""A blind user's tasks done by keys with Orca reading the player; what Orca says is logged.

Not a CI test (Orca's timing is its own): a session a developer runs to hear the player as
a screen reader user does. The installed player runs as in accessibility_e2e.py (Xvfb,
openbox, a private session bus with the accessibility bus on it); Orca runs on the same bus
with its debug output in --out/orca-debug.log. Each task is done with xdotool keys, and the
lines Orca spoke for it ("SPEECH OUTPUT" in its debug output) are written under the task's
name to --out/spoken.txt and printed.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import time

import accessibility_e2e as ae
import player_e2e as pe

# A spoken text may run over several lines of the log; its voice settings follow it.
SPOKEN = re.compile(r"(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'\s*[\[{]", re.S)


def video_samples(path):
    """(offset, size) of each sample of the movie's first video track, from stsz and stco/co64."""
    with open(path, "rb") as f:
        data = f.read()

    def atoms(start, end):
        pos = start
        while pos + 8 <= end:
            size, kind = struct.unpack(">I4s", data[pos:pos + 8])
            head = 8
            if size == 1:
                size = struct.unpack(">Q", data[pos + 8:pos + 16])[0]
                head = 16
            elif size == 0:
                size = end - pos
            if size < head or pos + size > end:
                return
            yield kind, pos + head, pos + size
            pos += size

    def child(kind, start, end):
        return next(((s, e) for k, s, e in atoms(start, end) if k == kind), None)

    moov = child(b"moov", 0, len(data))
    for kind, s, e in atoms(*moov):
        if kind != b"trak":
            continue
        mdia = child(b"mdia", s, e)
        hdlr = child(b"hdlr", *mdia)
        if data[hdlr[0] + 8:hdlr[0] + 12] != b"vide":
            continue
        stbl = child(b"stbl", *child(b"minf", *mdia))
        ss, _ = child(b"stsz", *stbl)
        fixed, count = struct.unpack(">II", data[ss + 4:ss + 12])
        sizes = [fixed] * count if fixed else list(struct.unpack(">%dI" % count, data[ss + 12:ss + 12 + 4 * count]))
        co = child(b"stco", *stbl)
        if co:
            n = struct.unpack(">I", data[co[0] + 4:co[0] + 8])[0]
            chunks = struct.unpack(">%dI" % n, data[co[0] + 8:co[0] + 8 + 4 * n])
        else:
            co = child(b"co64", *stbl)
            n = struct.unpack(">I", data[co[0] + 4:co[0] + 8])[0]
            chunks = struct.unpack(">%dQ" % n, data[co[0] + 8:co[0] + 8 + 8 * n])
        stsc_s, _ = child(b"stsc", *stbl)
        m = struct.unpack(">I", data[stsc_s + 4:stsc_s + 8])[0]
        runs = [struct.unpack(">III", data[stsc_s + 8 + 12 * i:stsc_s + 20 + 12 * i]) for i in range(m)]
        out, sample = [], 0
        for ci, offset in enumerate(chunks):
            per = next(r[1] for r in reversed(runs) if r[0] <= ci + 1)
            for _ in range(per):
                if sample >= count:
                    break
                out.append((offset, sizes[sample]))
                offset += sizes[sample]
                sample += 1
        return out
    raise pe.StepFailure("no video track in %s" % path)


def damage_frames(path, first, last):
    """Overwrites the section headers of frames first..last (0-based) with a type no decoder knows."""
    samples = video_samples(path)
    with open(path, "r+b") as f:
        for offset, size in samples[first:last + 1]:
            f.seek(offset)
            f.write(b"\xff" * min(16, size))


class ScreenReaderSession(ae.AccessibilityRun):
    def make_media(self):
        media = os.path.join(self.s.work, "media")
        os.makedirs(media)
        movies = {}
        for name, seconds in (("clip", 6), ("second", 4), ("damaged", 4)):
            movie = os.path.join(media, name + ".mov")
            self.s.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=%d" % seconds,
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=%d" % seconds,
                        "-c:v", "hap", "-c:a", "pcm_s16le", "-ac", "2", movie], timeout=120)
            movies[name] = movie
        damage_frames(movies["damaged"], 50, 55)
        movies["movie"] = movies["clip"]
        return movies

    def start_orca(self):
        self.orca_log = os.path.join(self.s.out, "orca-debug.log")
        prefs = os.path.join(self.s.work, "orca-prefs")
        os.makedirs(prefs)
        self.orca = self.s.procs.start(["orca", "--replace", "-u", prefs, "--debug-file", self.orca_log],
                                       self.s.env(GSETTINGS_BACKEND="memory"),
                                       os.path.join(self.s.out, "orca.log"))
        self.s.wait_for(lambda: os.path.exists(self.orca_log) and "SPEECH OUTPUT" in open(self.orca_log, errors="replace").read(),
                        30, "Orca to speak its welcome")
        self.done = []

    @staticmethod
    def now():
        # As Orca stamps its log lines.
        return time.strftime("%H:%M:%S.") + "%06d" % (time.time() % 1 * 1e6)

    def task(self, name, fn, settle=2.0):
        start = self.now()
        note = ""
        try:
            note = fn() or ""
        except pe.StepFailure as e:
            note = "FAILED: %s" % e
        time.sleep(settle)
        self.done.append((name, note, start, self.now()))
        print("== %s %s" % (name, note), flush=True)

    def write_transcript(self):
        self.s.procs.stop(self.orca)
        with open(self.orca_log, errors="replace") as f:
            spoken = [(m.group(1), " ".join(m.group(2).split())) for m in SPOKEN.finditer(f.read())]
        with open(os.path.join(self.s.out, "spoken.txt"), "w") as out:
            for name, note, start, end in self.done:
                lines = [text for stamp, text in spoken if start <= stamp < end]
                block = "== %s%s\n%s\n" % (name, (" (" + note + ")") if note else "",
                                            "\n".join("  Orca: %s" % l for l in lines) or "  Orca: (nothing)")
                print(block, flush=True)
                out.write(block + "\n")

    def window(self):
        app = self.app()
        return [app.getChildAtIndex(i) for i in range(app.childCount)
                if app.getChildAtIndex(i).getRoleName() == "frame"][0]

    def focus_named(self, name, limit=30, within=None):
        import pyatspi
        if within is None:
            self.s.xdo("windowactivate", "--sync", self.s.window)
            self.s.key("Escape")
        window = within or self.window()
        for _ in range(limit):
            self.s.key("Tab")
            time.sleep(0.3)
            if [n for n in self.walk(window) if n.getState().contains(pyatspi.STATE_FOCUSED) and n.name == name]:
                return
        raise pe.StepFailure("Tab never reached %r" % name)

    def time_text(self):
        return self.text_of(self.find(self.window(), "Time elapsed", ("text",)))

    def launch_movie(self, movie):
        if self.s.player and self.s.player.poll() is None:
            self.s.procs.stop(self.s.player)
        exe = os.path.join(self.state["prefix"], "bin", "pelmo-hap-player")
        self.s.launch(exe, movie)
        self.s.wait_for(self.app, 20, "the player in the accessibility registry")
        self.s.xdo("windowactivate", "--sync", self.s.window)
        time.sleep(2)

    def tasks(self):
        t = self.task
        # Orca's review keys are the keypad's with Num Lock off; Xvfb starts with it on.
        self.s.key("Num_Lock")
        t("start", lambda: self.launch_movie(self.media["clip"]), settle=3)
        t("flat review of the window before any message (KP_Subtract, KP_7, KP_9 x12)",
          lambda: self.s.key("KP_Subtract", "KP_7", *["KP_9"] * 12, "KP_Subtract"))

        def snapshot():
            self.focus_named("Snapshot")
            self.s.key("space")
        t("snapshot by Tab and Space", snapshot, settle=3)
        time.sleep(4)
        t("flat review after the banner went", lambda: self.s.key("KP_Subtract", "KP_7", *["KP_9"] * 12, "KP_Subtract"))


        def keys_on(name, keys):
            def go():
                self.focus_named(name)
                self.s.key("Home")
                results = []
                for k in keys:
                    self.s.key(k)
                    time.sleep(0.6)
                    results.append("%s -> %s" % (k, self.time_text()))
                self.s.key("k", "alt+i", "alt+o", "Home")
                return "; ".join(results)
            return go
        t("keys with Next frame focused", keys_on("Next frame", ["Right", "End", "l", "shift+i"]))
        t("keys with Play focused", keys_on("Play", ["Right", "End", "l", "shift+i"]))

        def volume():
            self.focus_named("Volume")
            vol = self.find(self.window(), "Volume", ("slider",))
            results = []
            for k in ("Home", "End", "Page_Down", "Page_Up"):
                self.s.key(k)
                time.sleep(0.6)
                results.append("%s -> %s" % (k, vol.queryValue().currentValue))
            return "; ".join(results)
        t("volume slider Home End Page_Down Page_Up", volume)

        def toggle(name, presses=2):
            def go():
                self.focus_named(name)
                for _ in range(presses):
                    self.s.key("space")
                    time.sleep(1.5)
            return go
        t("Play/Pause by Space on Play", toggle("Play"))
        t("loop (Play mode) by Space", toggle("Play mode"))
        t("mute by Space", toggle("Mute/Unmute sound output"))

        def rewrite():
            # Another movie written over it: the next frame read finds the change.
            self.s.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=3",
                        "-c:v", "hap", self.media["clip"]], timeout=120)
            self.s.xdo("windowactivate", "--sync", self.s.window)
            self.s.key("Escape", "End", "Home")
        t("movie rewritten on disk", rewrite, settle=6)

        for name in ("clip", "second", "damaged"):
            def file_test(movie=self.media[name]):
                self.launch_movie(movie)
                self.s.key("Escape", "alt+t")
                time.sleep(0.5)
                self.s.key("Return")
                sheet = self.dialog_named("File test")
                time.sleep(1)
                self.focus_named("Start/Pause processing", within=sheet)
                self.s.key("space")
                time.sleep(10)
            t("file test of %s: open and run" % name, file_test, settle=2)

            def read_report():
                sheet = self.dialog_named("File test")
                self.focus_named("Results", within=sheet)
                self.s.key("ctrl+Home", *["Down"] * 12)
            t("file test of %s: Tab to the report and read it by Down x12" % name, read_report)
            t("file test of %s: close" % name, lambda: self.s.key("Escape"))

        def preferences():
            self.s.xdo("windowactivate", "--sync", self.s.window)
            self.s.key("Escape", "alt+f")
            time.sleep(0.5)
            self.s.key("Down", "Return")
            time.sleep(1.5)
            self.s.key(*["Tab"] * 40, delay_ms=900)
        t("preferences walked by Tab x40", preferences)
        self.s.key("Escape")

        def info_hidden():
            self.s.xdo("windowactivate", "--sync", self.s.window)
            self.s.key("KP_Subtract", "KP_7", *["KP_9"] * 15, "KP_Subtract")
        t("flat review with the information panel hidden", info_hidden)

        def info_shown():
            self.s.key("ctrl+i")
            time.sleep(1)
            self.s.shoot("information")
            self.s.key("KP_Subtract", "KP_7", *["KP_9"] * 15, "KP_Subtract")
            shown = [n.name for n in self.walk(self.window()) if self.showing(n) and n.name.startswith("Filesize")]
            return "the tree shows %s" % (shown or "no Filesize line")
        t("flat review after Ctrl+I", info_shown)
        t("Escape from the information panel", lambda: self.s.key("Escape"))
        t("Ctrl+I hides the panel, Ctrl+I shows it again", lambda: self.s.key("ctrl+i", "ctrl+i"))
        t("Ctrl+I hides the panel it focused", lambda: self.s.key("ctrl+i"))

    def main(self):
        try:
            self.s.start_display()
            self.start_bus()
            self.media = self.make_media()
            self.step("install", self.install)
            if "prefix" in self.state:
                self.start_orca()
                self.step("tasks", self.tasks)
                self.write_transcript()
        finally:
            self.close_session()
        return self.finish()


def main():
    if not shutil.which("orca"):
        print("orca is not installed (apt-get install orca speech-dispatcher)")
        return 1
    return pe.script_main(__doc__, ScreenReaderSession, ae.TOOLS)


if __name__ == "__main__":
    sys.exit(main())
