"""The display number an X server started with -displayfd writes once it is ready."""
import os
import time


def read_display(read_fd, seconds=20):
    """Reads the number from the pipe's read end (then closes it): ":N", or None when the
    server wrote nothing within `seconds`."""
    number = b""
    deadline = time.monotonic() + seconds
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    return ":" + number.decode().strip() if number.strip() else None
