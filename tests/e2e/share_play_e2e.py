#!/usr/bin/env python3
"""The whole player playing a movie with sound from a real network share (sshfs to an sshd of
the test's own, nas_share.py), the link unlimited, then beside two busy loops: its sound and
picture start together and play on (pelmo_app_playback_run_tests' PlayerOnARealShare, given
the movie's path on the mount). Exits 77 (skipped) with a line saying why where sshfs or FUSE
is missing.

    share_play_e2e.py PLAYBACK_RUN_TESTS_BINARY"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nas_share  # noqa: E402

SKIPPED = 77


def write_movie(path):
    # 1080p HAP at 25 fps, uncompressed (26 MB/s), with 24-bit stereo sound: 6 s.
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25",
                    "-f", "lavfi", "-i", "sine=f=440:r=48000", "-ac", "2", "-t", "6", "-c:v", "hap",
                    "-format", "hap", "-compressor", "none", "-c:a", "pcm_s24le", "-f", "mov", path],
                   check=True, timeout=120)


def main():
    binary = sys.argv[1]
    reason = nas_share.unavailable()
    if reason:
        print("SKIP: no network share can be made here: " + reason, flush=True)
        return SKIPPED
    failed = 0
    with nas_share.NasShare() as share:
        for run, busy in enumerate((0, 2)):
            # A name of its own each run: nothing of an earlier run is in the client's cache.
            name = "movie%d.mov" % run
            write_movie(os.path.join(share.served, name))
            loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(busy)]
            try:
                env = dict(os.environ, PELMO_SHARE_MOVIE=os.path.join(share.mount, name))
                done = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", binary,
                                       "--gtest_filter=PlayerOnARealShare.*"], env=env, timeout=120)
            finally:
                for loop in loops:
                    loop.kill()
                    loop.wait()
            print("%d busy loops: %s" % (busy, "passed" if done.returncode == 0 else "FAILED"), flush=True)
            failed += done.returncode != 0
    print("%d passed, %d failed" % (2 - failed, failed), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
