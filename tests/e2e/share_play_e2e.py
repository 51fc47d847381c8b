#!/usr/bin/env python3
"""The whole player playing a movie with sound from a real network share (sshfs to an sshd of
the test's own, nas_share.py), the link unlimited, then beside two busy loops: its sound and
picture start together and play on (pelmo_app_playback_run_tests' PlayerOnARealShare, given
the movie's path on the mount). Then the link a little faster than the movie: where the
benchmark's read says the movie can be read in time, playback reads it in time too
(pelmo_app_controller_tests' WhatTheBenchmarkReadsInTimePlaysFromARealShare). Exits 77
(skipped) with a line saying why where sshfs or FUSE is missing.

    share_play_e2e.py PLAYBACK_RUN_TESTS_BINARY CONTROLLER_TESTS_BINARY"""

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


# The movie's bytes per second (frames and sound), and the link's rate for the benchmark's check.
MOVIE_RATE = 26.2e6
LINK_RATE = 1.3 * MOVIE_RATE


def run_test(argv, movie, label, **extra_env):
    env = dict(os.environ, PELMO_SHARE_MOVIE=movie, **extra_env)
    done = subprocess.run(argv, env=env, timeout=120)
    print("%s: %s" % (label, "passed" if done.returncode == 0 else "FAILED"), flush=True)
    return done.returncode == 0


def main():
    binary, controller_binary = sys.argv[1], sys.argv[2]
    reason = nas_share.unavailable()
    if reason:
        print("SKIP: no network share can be made here: " + reason, flush=True)
        return SKIPPED
    results = []
    with nas_share.NasShare() as share:
        for run, busy in enumerate((0, 2)):
            # A name of its own each run: nothing of an earlier run is in the client's cache.
            name = "movie%d.mov" % run
            write_movie(os.path.join(share.served, name))
            loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(busy)]
            try:
                results.append(run_test(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", binary,
                                         "--gtest_filter=PlayerOnARealShare.*"],
                                        os.path.join(share.mount, name), "plays with %d busy loops" % busy))
            finally:
                for loop in loops:
                    loop.kill()
                    loop.wait()
        name = "paced.mov"
        write_movie(os.path.join(share.served, name))
        share.set_rate(LINK_RATE)
        results.append(run_test([controller_binary, "--gtest_filter=*WhatTheBenchmarkReadsInTimePlaysFromARealShare"],
                                os.path.join(share.mount, name), "the link at %.1f MB/s" % (LINK_RATE / 1e6),
                                QT_QPA_PLATFORM="offscreen"))
    failed = results.count(False)
    print("%d passed, %d failed" % (len(results) - failed, failed), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
