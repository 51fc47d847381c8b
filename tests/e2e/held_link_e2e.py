#!/usr/bin/env python3
"""The player with its movie on a network share whose link stops answering.

The installed player runs as in player_e2e.py (Xvfb, openbox, a PulseAudio server with a null
sink, a fresh home folder) and plays a 1920x1080 movie with sound from an sshfs mount of a
folder served by an sshd of the test's own, through a relay that holds all traffic on demand
(nas_share.py). With the link held while a read of the movie hangs:
- Ctrl+Q, and the main window's close (Alt+F4 through the window manager), end the program
  with status 0 while the link is still held, and the preferences file is written;
- the Close button of the File test, Loudness and Benchmark sheets, pressed while their task
  waits for the share, closes the sheet at once, and the player then quits while held.
Nothing here waits for the link to come back: a player that waits for it would wait for ever.
Skipped (status 77, with a line saying why) where sshfs or FUSE is missing.
"""

import os
import sys
import time

import nas_share
import player_e2e as pe
from player_e2e import PROGRAM_SECONDS, PREFS_RELATIVE, StepFailure, log

SKIPPED = 77
# A quit or a Close that does not wait for the link is answered in a moment; the bound only
# has to tell that from waiting for a link held until the test ends, on a machine busy with
# a build. The times measured are logged.
ANSWER_SECONDS = 15
# The link is held this long after play started before the gesture: every reader is then
# in a read of the share.
HOLD_BEFORE_GESTURE = 2.0


class HeldLinkRun(pe.Run):
    def __init__(self, args, share):
        super().__init__(args)
        self.share = share

    def make_media(self):
        movie = os.path.join(self.s.work, "share movie.mov")
        self.s.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=8",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=8",
                    "-c:v", "hap", "-c:a", "pcm_s24le", "-ac", "2", movie], timeout=300)
        self.launches = 0
        return {"source": movie}

    def launch(self):
        self.share.release()
        self.share.set_rate(None)
        # A new file each time, which the mount has never read: every read goes over the link.
        self.launches += 1
        name = "share movie %d.mov" % self.launches
        pe.shutil.copy(self.media["source"], os.path.join(self.share.served, name))
        self.media["movie"] = os.path.join(self.share.mount, name)
        exe = os.path.join(self.state["prefix"], "bin", "pelmo-hap-player")
        self.s.launch(exe, self.media["movie"])
        self.s.wait_for(lambda: os.path.basename(self.media["movie"]) in self.s.window_title(), PROGRAM_SECONDS,
                        "the movie's title", seen=lambda: "the title %r" % self.s.window_title())
        time.sleep(1.0)  # framed by the window manager
        self.layout = pe.Layout(self.s.geometry())
        prefs = os.path.join(self.s.home, PREFS_RELATIVE)
        if os.path.exists(prefs):
            os.remove(prefs)  # read at the start; only the quit writes it again
        return self.layout

    def hold_then_play(self):
        """Holds the link, then steps a frame and starts play: the pause frame's reader, the
        frame cache's and the sound's readers all wait in reads of the share. Answers the
        problems: none when some thread of the player waits in a read of the share."""
        self.focus_video()
        self.share.hold()
        self.s.key("Right", "l")
        # The readers are in their reads once the kernel shows them waiting on the share.
        try:
            self.s.wait_for(lambda: self.threads_in_share_reads(), PROGRAM_SECONDS,
                            "a read of the share to wait for the held link", interval=0.2)
        except StepFailure as e:
            self.save_threads("held")
            return [str(e)]
        time.sleep(HOLD_BEFORE_GESTURE)
        self.save_threads("held")
        return []

    def threads(self):
        """(thread id, name, what the kernel says it waits in) of each of the player's threads."""
        found = []
        task_dir = "/proc/%d/task" % self.s.player.pid
        try:
            tids = sorted(os.listdir(task_dir), key=int)
        except OSError:
            return found
        for tid in tids:
            def read(name):
                try:
                    with open(os.path.join(task_dir, tid, name)) as f:
                        return f.read().strip()
                except OSError:
                    return "?"
            found.append((tid, read("comm"), read("wchan")))
        return found

    def threads_in_share_reads(self):
        # A read of a FUSE file system waits for the answer of the file system's daemon, or
        # for the pages another read asked it for.
        return [t for t in self.threads() if any(w in t[2] for w in ("fuse", "request_wait_answer", "folio_wait",
                                                                     "wait_on_page"))]

    def save_threads(self, what):
        """What each of the player's threads waits in, beside the screenshots."""
        path = os.path.join(self.s.out, "threads-%02d-%s.txt" % (self.s.shot_count, what))
        with open(path, "w") as out:
            out.write("".join("%s %s %s\n" % t for t in self.threads()))
        log("  the player's threads (%s): %s" % (what, path))

    def sound_streams(self):
        out = self.s.run(["pactl", "list", "sink-inputs"], check=False).stdout
        return ["corked" if "Corked: yes" in block else "running"
                for block in out.split("Sink Input #")[1:]
                if 'application.process.id = "%d"' % self.s.player.pid in block]

    def ends_while_held(self, gesture, keys):
        """After `keys`, the player ends with status 0 before the link comes back, with the
        preferences written."""
        self.s.xdo("windowactivate", "--sync", self.s.window)
        geometry = self.s.geometry()
        start = time.monotonic()
        self.s.key(*keys)
        try:
            code = self.s.player.wait(ANSWER_SECONDS)
        except pe.subprocess.TimeoutExpired:
            self.save_threads(gesture)
            self.share.release()
            code = self.s.wait_exit()
            return ["%s did not end the player within %d s with the link held: it ended %.1f s after the "
                    "key, once the link came back (status %d)" % (gesture, ANSWER_SECONDS,
                                                                  time.monotonic() - start, code)]
        took = time.monotonic() - start
        held = self.share.relay.held
        log("  %s ended the player %.2f s after the key, the link %s" % (gesture, took,
                                                                        "still held" if held else "released"))
        problems = ["the player exited with %d" % code] if code != 0 else []
        return problems + self.check_prefs_file(geometry)

    def quit_key_while_held(self):
        self.launch()
        problems = self.hold_then_play()
        self.s.shoot("quit-key-held")
        return problems + self.ends_while_held("Ctrl+Q", ["ctrl+q"])

    def close_button_while_held(self):
        self.launch()
        problems = self.hold_then_play()
        return problems + self.ends_while_held("the main window's close", ["alt+F4"])

    def sheet_close_while_held(self, name):
        """The sheet's task reads the movie from a slow link that is then held; Close closes
        the sheet at once, and Ctrl+Q then ends the player, the link still held."""
        self.launch()
        item, run_at, _, _ = self.ANALYSES[name]
        # Slow enough that the task is still reading when the link stops.
        self.share.set_rate(2 * 1000 * 1000)
        before = set(self.panel_windows())
        self.menu_bar_choose(2, item)
        dialog = self.s.wait_for(lambda: [w for w in self.panel_windows() if w not in before], PROGRAM_SECONDS,
                                 "the %s dialog" % name)[0]
        x, y, w, h = self.s.geometry(dialog)
        self.s.click(x + run_at[0], y + run_at[1])
        time.sleep(1.0)
        self.share.hold()
        problems = []
        try:
            self.s.wait_for(lambda: self.threads_in_share_reads(), PROGRAM_SECONDS,
                            "the %s task's read to wait for the held link" % name, interval=0.2)
        except StepFailure as e:
            problems.append(str(e))
        time.sleep(HOLD_BEFORE_GESTURE)
        self.save_threads(name + "-held")
        self.s.shoot(name + "-held")
        start = time.monotonic()
        self.s.click(x + w - 61, y + h - 23)  # Close
        try:
            self.s.wait_for(lambda: dialog not in self.panel_windows(), ANSWER_SECONDS,
                            "the %s sheet to close with the link held" % name, interval=0.02)
            log("  the %s sheet closed %.2f s after its Close was clicked" % (name, time.monotonic() - start))
        except StepFailure as e:
            self.save_threads(name)
            problems.append(str(e))
        self.s.shoot(name + "-closed-held")
        return problems + self.ends_while_held("Ctrl+Q after the %s sheet" % name, ["ctrl+q"])

    def main(self):
        steps = [("quit-key-held", self.quit_key_while_held),
                 ("close-button-held", self.close_button_while_held)]
        for name in ("benchmark", "file-test", "loudness"):
            steps.append((name + "-close-held", lambda name=name: self.sheet_close_while_held(name)))
        if self.args.only:
            steps = [(name, fn) for name, fn in steps if name in self.args.only.split(",")]
        try:
            return self.run_installed(self.make_media, steps)
        finally:
            self.share.release()


def main():
    reason = nas_share.unavailable()
    if reason:
        print("SKIP: no network share can be made here: " + reason, flush=True)
        return SKIPPED

    class Run(HeldLinkRun):
        def __init__(self, args):
            self.share_cm = nas_share.NasShare()
            super().__init__(args, self.share_cm.__enter__())

        def main(self):
            try:
                return super().main()
            finally:
                self.share_cm.__exit__(None, None, None)

    def add_arguments(parser):
        parser.add_argument("--only", default="", help="comma-separated names of the steps to run")
    return pe.script_main(__doc__, Run, ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "ffmpeg",
                                         "pulseaudio", "pactl", "cmake"), add_arguments)


if __name__ == "__main__":
    sys.exit(main())
