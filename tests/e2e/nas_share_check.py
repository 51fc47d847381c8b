#!/usr/bin/env python3
"""Checks the network share the player's tests use: bytes written on the server's side read
back whole through the mount, a set rate slows reads down, a held link stops them until it is
released, and leaving the share with a read still stuck in it unmounts and frees that read.
Exits 77 (skipped) with a line saying why where sshfs or FUSE is missing."""

import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nas_share  # noqa: E402

SKIPPED = 77


def read_in_background(path, results):
    def read():
        try:
            with open(path, "rb") as stream:
                results.append(stream.read())
        except OSError as error:
            results.append(error)
    thread = threading.Thread(target=read, daemon=True)
    thread.start()
    return thread


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def main():
    reason = nas_share.unavailable()
    if reason:
        print("SKIP: no network share can be made here: " + reason, flush=True)
        return SKIPPED

    stuck = []
    with nas_share.NasShare() as share:
        payload = os.urandom(3 * 1000 * 1000)
        for name in ("whole", "paced", "held", "stuck"):
            with open(os.path.join(share.served, name), "wb") as out:
                out.write(payload)

        with open(os.path.join(share.mount, "whole"), "rb") as stream:
            if stream.read() != payload:
                fail("the bytes read through the mount differ from those served")

        # 3 MB at 1 MB/s cannot take less than ~3 s; only the lower bound is judged, so a
        # busy machine cannot fail it.
        share.set_rate(1000 * 1000)
        start = time.monotonic()
        with open(os.path.join(share.mount, "paced"), "rb") as stream:
            stream.read()
        took = time.monotonic() - start
        if took < 2.5:
            fail("3 MB at 1 MB/s read in %.2f s" % took)
        print("3 MB at 1 MB/s: %.2f s" % took, flush=True)
        share.set_rate(None)

        share.hold()
        held = []
        reader = read_in_background(os.path.join(share.mount, "held"), held)
        reader.join(2)
        if held:
            fail("a read went through a held link")
        share.release()
        reader.join(nas_share.waiting.HELPER_SECONDS)
        if not held or held[0] != payload:
            fail("the read held did not end whole once released: %r" % held[:1])

        share.hold()
        stuck_reader = read_in_background(os.path.join(share.mount, "stuck"), stuck)
        stuck_reader.join(1)
        mount = share.mount
    stuck_reader.join(nas_share.waiting.HELPER_SECONDS)
    if stuck_reader.is_alive():
        fail("a read stuck at the share's end was not freed")
    if os.path.ismount(mount):
        fail("the share is still mounted at " + mount)
    print("1 passed, 0 failed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
