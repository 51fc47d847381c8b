#!/usr/bin/env python3
"""bench/share_start_vs_mpv.py PREFIX: how long a movie with sound takes to start from a network
share, the player beside mpv on the same mount.

A 1920x1080 HAP movie at 25 fps with 24-bit stereo sound (26 MB/s) is served by an sshd of the
run's own and mounted with sshfs through a relay whose rate is set (tests/e2e/nas_share.py).
Under Xvfb with openbox and a PulseAudio server with a null sink (tests/e2e/player_e2e.py), for
each link rate (--rates: "none" or a multiple of the movie's rate) and each number of busy
loops beside (--busy), and each try under a name the mount has never read:
- the installed player (PREFIX/bin/pelmo-hap-player) opens the movie; Space is typed with
  xdotool; printed: seconds from the key to the first sound at the sink's monitor (parec), and
  to the first change of the picture (an x11grab of the video area, less the grab's own delay,
  measured at the start by changing the root window's colour);
- mpv --ao=pulse plays it (and with --vo=null): seconds from its start to its first sound.
Needs sshfs, sshd, FUSE, mpv, Xvfb, openbox, xdotool, xsetroot, pulseaudio, parec, ffmpeg.
"""
import argparse, os, shutil, struct, subprocess, sys, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import player_e2e as pe  # noqa: E402
import nas_share  # noqa: E402

EXE = None


class Recorder:
    """Records the null sink's monitor from now on; `first` becomes the monotonic time of the
    first sample that is not silence."""

    def __init__(self, s):
        self.first = None
        self.p = subprocess.Popen(["parec", "--device=pelmo_null.monitor", "--format=s16le", "--rate=48000",
                                   "--channels=2", "--latency-msec=5", "--raw"], env=s.env(), stdout=subprocess.PIPE)
        self.got = threading.Event()
        self.t = threading.Thread(target=self.run, daemon=True)
        self.t.start()
        self.got.wait(10)

    def run(self):
        fd = self.p.stdout.fileno()
        while True:
            b = os.read(fd, 4096)
            now = time.monotonic()
            if not b:
                return
            self.got.set()
            if self.first is None:
                n = len(b) // 2
                vals = struct.unpack("<%dh" % n, b[:n * 2])
                for k, v in enumerate(vals):
                    if abs(v) > 200:
                        # the chunk's end arrived now; sample k came (n-k)/2 frames earlier
                        self.first = now - (n - k) / 2 / 48000.0
                        break

    def stop(self):
        self.p.kill()
        self.p.wait()


class Grabber:
    """Grabs a screen rectangle 50 times a second, each grab kept small and grey with the time
    it arrived."""

    W, H = 64, 36

    def __init__(self, s, rect):
        x, y, w, h = [int(v) for v in rect]
        w -= w % 2
        h -= h % 2
        self.frames = []
        self.p = subprocess.Popen(["ffmpeg", "-v", "error", "-f", "x11grab", "-draw_mouse", "0", "-framerate", "50",
                                   "-video_size", "%dx%d" % (w, h), "-i", "%s+%d,%d" % (s.display, x, y),
                                   "-vf", "scale=%d:%d" % (self.W, self.H), "-pix_fmt", "gray", "-flush_packets", "1", "-f", "rawvideo", "-"],
                                  env=s.env(), stdout=subprocess.PIPE)
        self.t = threading.Thread(target=self.run, daemon=True)
        self.t.start()

    def run(self):
        size = self.W * self.H
        f = self.p.stdout
        while True:
            b = f.read(size)
            if len(b) < size:
                return
            self.frames.append((time.monotonic(), b))

    def first_change_after(self, t0):
        base = None
        for t, b in self.frames:
            if t < t0:
                base = b
                continue
            if base is None:
                base = b
                continue
            if max(abs(a - c) for a, c in zip(b, base)) > 24:
                return t
        return None

    def stop(self):
        self.p.kill()
        self.p.wait()


def write_movie(path, seconds):
    # Uncompressed HAP: the frames' bytes do not depend on the picture.
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25",
                    "-f", "lavfi", "-i", "sine=f=440:r=48000", "-ac", "2", "-t", str(seconds), "-c:v", "hap", "-compressor", "none",
                    "-c:a", "pcm_s24le", "-f", "mov", path], check=True, timeout=300)


def try_player(s, share, src, name, out, delay):
    shutil.copy(src, os.path.join(share.served, name))
    path = os.path.join(share.mount, name)
    rec = Recorder(s)
    s.launch(EXE, path)
    s.wait_for(lambda: name in s.window_title(), 60, "title")
    time.sleep(1.5)
    layout = pe.Layout(s.geometry())
    grab = Grabber(s, layout.video_rect())
    time.sleep(0.8)
    s.xdo("windowactivate", "--sync", s.window)
    time.sleep(0.3)
    t0 = time.monotonic()
    s.run(["xdotool", "key", "space"])
    end = t0 + 15
    while time.monotonic() < end and rec.first is None:
        time.sleep(0.05)
    time.sleep(1.0)
    pic = grab.first_change_after(t0)
    grab.stop()
    rec.stop()
    s.xdo("key", "ctrl+q")
    try:
        s.player.wait(10)
    except subprocess.TimeoutExpired:
        s.player.kill()
        s.player.wait()
    logtxt = s.player_log()
    with open(os.path.join(out, "player-%s.log" % name), "w") as f:
        f.write(logtxt)
    snd = None if rec.first is None else rec.first - t0
    pc = None if pic is None else pic - t0 - delay
    return snd, pc


def try_mpv(s, share, src, name, extra=()):
    shutil.copy(src, os.path.join(share.served, name))
    path = os.path.join(share.mount, name)
    rec = Recorder(s)
    t0 = time.monotonic()
    p = subprocess.Popen(["mpv", "--no-config", "--ao=pulse", "--audio-device=pulse/pelmo_null", "--really-quiet",
                          "--hwdec=no", *extra, path], env=s.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = t0 + 15
    while time.monotonic() < end and rec.first is None:
        time.sleep(0.05)
    p.kill()
    p.wait()
    rec.stop()
    return None if rec.first is None else rec.first - t0


def grab_delay(s):
    """Seconds from a change on screen to the grab seeing it (the median of five)."""
    s.run(["xsetroot", "-solid", "black"])
    grab = Grabber(s, (0, 0, 320, 180))
    time.sleep(1.0)
    delays = []
    for i in range(5):
        s.run(["xsetroot", "-solid", "white" if i % 2 == 0 else "black"])
        changed = time.monotonic()
        time.sleep(0.5)
        seen = grab.first_change_after(changed)
        if seen is not None:
            delays.append(seen - changed)
    grab.stop()
    return sorted(delays)[len(delays) // 2] if delays else 0.0


def fmt(v):
    return "none" if v is None else "%.3f" % v


def main():
    global EXE
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("prefix", help="where the player is installed (cmake --install build --prefix PREFIX)")
    ap.add_argument("--out", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "share-start-out"))
    ap.add_argument("--tries", type=int, default=3)
    ap.add_argument("--rates", default="none,1.3")
    ap.add_argument("--busy", default="0,6")
    ap.add_argument("--seconds", type=int, default=10)
    ap.add_argument("--which", default="player,mpv,mpvnull")
    args = ap.parse_args()
    EXE = os.path.join(args.prefix, "bin", "pelmo-hap-player")
    reason = nas_share.unavailable()
    if reason or shutil.which("mpv") is None:
        print("no run: " + (reason or "mpv is not installed"))
        return 1
    s = pe.Session(args)
    s.start_display()
    src = os.path.join(s.work, "src.mov")
    write_movie(src, args.seconds)
    rate = os.path.getsize(src) / args.seconds
    print("movie %.2f MB/s" % (rate / 1e6), flush=True)
    delay = grab_delay(s)
    print("the grab sees a change %.3f s late (taken off the picture's times)" % delay, flush=True)
    n = 0
    try:
        with nas_share.NasShare() as share:
            for r in args.rates.split(","):
                link = None if r == "none" else float(r) * rate
                share.set_rate(link)
                for busy in [int(b) for b in args.busy.split(",")]:
                    loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(busy)]
                    try:
                        for t in range(args.tries):
                            for which in args.which.split(","):
                                n += 1
                                name = "m%03d.mov" % n
                                load = os.getloadavg()[0]
                                if which == "player":
                                    snd, pic = try_player(s, share, src, name, args.out, delay)
                                    print("link=%s busy=%d player try%d load=%.1f sound=%s picture=%s" %
                                          (r, busy, t, load, fmt(snd), fmt(pic)), flush=True)
                                else:
                                    snd = try_mpv(s, share, src, name, ["--vo=null"] if which == "mpvnull" else [])
                                    print("link=%s busy=%d %-7s try%d load=%.1f sound=%s" %
                                          (r, busy, which, t, load, fmt(snd)), flush=True)
                                os.remove(os.path.join(share.served, name))
                    finally:
                        for l in loops:
                            l.kill()
                            l.wait()
    finally:
        s.close()


if __name__ == "__main__":
    sys.exit(main())
