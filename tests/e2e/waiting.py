"""Waiting for the program under test to do what it was asked.

A wait returns as soon as what it waits for holds, so its bound costs nothing when the program
is quick: the bound is set for the slowest machine the tests run on, the player built with
the sanitizers on two cores busy with a build, which takes many times longer than a release
build to open a window, start its sound or quit. On time out the message says what was seen
last, so a failure tells a slow machine from a program that never did it."""

import time

# For the program to show a window, start or stop its sound, write a file or quit.
PROGRAM_SECONDS = 120
# For a helper program of the test's own (X server, window manager, sound server) to answer.
HELPER_SECONDS = 60


class TimedOut(Exception):
    pass


def wait_for(predicate, seconds, what, seen=None, interval=0.2, error=TimedOut):
    """Polls predicate() until it answers something true and answers that. After `seconds`,
    raises `error` naming `what` and, when `seen` is given, what seen() says of the state."""
    start = time.monotonic()
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() - start >= seconds:
            break
        time.sleep(interval)
    message = "timed out after %.0f s waiting for %s" % (seconds, what)
    if seen is not None:
        message += " (saw: %s)" % seen()
    raise error(message)
