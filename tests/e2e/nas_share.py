"""A real network file system share for a test: a folder served by an sshd of the test's own
and mounted with sshfs through a relay whose byte rate can be set and whose traffic can be held.

    reason = nas_share.unavailable()
    if reason:
        print("SKIP: " + reason)          # sshfs, sshd or /dev/fuse missing
        ...
    with nas_share.NasShare(work_dir) as share:
        shutil.copy(movie, share.served)  # written on the server's side
        path = os.path.join(share.mount, "movie.mov")  # what the program is given
        share.set_rate(28 * 1000 * 1000)  # bytes per second, each way; None for no limit
        share.hold()                      # nothing passes either way until release()
        share.release()

The sshd listens on a free loopback port with a host key and an authorized key made for the
run, its configuration in the run's folder (no system file is read or changed). The relay
listens on another free loopback port and forwards to it: held, it neither reads nor sends, so
the kernel's buffers fill and sshfs's reads wait as they wait on a link that stopped. Leaving
the `with` releases the link, unmounts (lazily when a reader still holds the mount) and stops
sshfs, the relay and the sshd, whatever happened inside.
"""

import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

import waiting

SSHD = "/usr/sbin/sshd"
# sshd started as root wants its privilege separation folder; the package's service makes it.
PRIVSEP_DIR = "/run/sshd"


class Unavailable(Exception):
    """Raised by NasShare when this machine cannot make a share; its text says why."""


def unavailable():
    """Why no share can be made here, or None when one can."""
    for tool in ("sshfs", "ssh", "ssh-keygen"):
        if shutil.which(tool) is None:
            return "%s is not installed (Debian package sshfs / openssh-client)" % tool
    if not os.access(SSHD, os.X_OK):
        return "%s is not installed (Debian package openssh-server)" % SSHD
    if _fusermount() is None:
        return "fusermount is not installed (Debian package fuse3)"
    try:
        with open("/dev/fuse", "rb+", buffering=0):
            pass
    except OSError as error:
        return "/dev/fuse cannot be opened (%s)" % error.strerror
    return None


def _fusermount():
    return shutil.which("fusermount3") or shutil.which("fusermount")


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Relay:
    """Forwards TCP connections from a loopback port to `target_port`, each way at most
    `rate` bytes per second (None: no limit), and nothing at all while held."""

    CHUNK = 16 * 1024

    def __init__(self, target_port):
        self._target_port = target_port
        self._flowing = threading.Event()
        self._flowing.set()
        self._rate = None
        self._lock = threading.Lock()
        self._closing = False
        self._sockets = []
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(8)
        self.port = self._listener.getsockname()[1]
        self._acceptor = threading.Thread(target=self._accept, name="relay-accept", daemon=True)
        self._acceptor.start()

    def set_rate(self, bytes_per_second):
        with self._lock:
            self._rate = bytes_per_second

    def hold(self):
        self._flowing.clear()

    def release(self):
        self._flowing.set()

    @property
    def held(self):
        return not self._flowing.is_set()

    def close(self):
        self._closing = True
        self._flowing.set()
        with self._lock:
            sockets, self._sockets = self._sockets, []
        for sock in [self._listener] + sockets:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()
        self._acceptor.join(5)

    def _accept(self):
        while not self._closing:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            try:
                server = socket.create_connection(("127.0.0.1", self._target_port), timeout=10)
                server.settimeout(None)
            except OSError:
                client.close()
                continue
            for sock in (client, server):
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self._lock:
                self._sockets += [client, server]
            for source, sink, name in ((client, server, "up"), (server, client, "down")):
                threading.Thread(target=self._pump, args=(source, sink), name="relay-" + name,
                                 daemon=True).start()

    def _pump(self, source, sink):
        # Paced by a clock of its own: each chunk may leave once the bytes before it have had
        # their time at the rate, so a rate set mid-run holds from the next chunk on.
        next_send = time.monotonic()
        try:
            while True:
                self._flowing.wait()
                data = source.recv(self.CHUNK)
                if not data:
                    break
                view = memoryview(data)
                while view:
                    self._flowing.wait()
                    if self._closing:
                        return
                    with self._lock:
                        rate = self._rate
                    piece = view
                    if rate:
                        # Small pieces keep slow rates smooth (no 16 KiB bursts at 100 kB/s).
                        piece = view[:max(1024, min(len(view), rate // 100))]
                        now = time.monotonic()
                        next_send = max(next_send, now - 0.05)
                        if next_send > now:
                            time.sleep(next_send - now)
                        next_send += len(piece) / rate
                    sink.sendall(piece)
                    view = view[len(piece):]
        except OSError:
            pass
        finally:
            for sock in (sink, source):
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass


class NasShare:
    """A folder `served` in `work_dir`, mounted through the relay at `mount`."""

    def __init__(self, work_dir=None, sshfs_options=()):
        self._own_dir = work_dir is None
        self.dir = tempfile.mkdtemp(prefix="nas-share-") if work_dir is None else work_dir
        self.served = os.path.join(self.dir, "served")
        self.mount = os.path.join(self.dir, "mount")
        self._sshfs_options = list(sshfs_options)
        self._sshd = None
        self._sshfs = None
        self.relay = None
        self._mounted = False

    # ------------------------------------------------------------ the link
    def set_rate(self, bytes_per_second):
        self.relay.set_rate(bytes_per_second)

    def hold(self):
        self.relay.hold()

    def release(self):
        self.relay.release()

    # ------------------------------------------------------------ start and stop
    def __enter__(self):
        reason = unavailable()
        if reason:
            raise Unavailable(reason)
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        keys = os.path.join(self.dir, "ssh")
        for folder in (self.served, self.mount, keys):
            os.makedirs(folder, exist_ok=True)
        os.chmod(keys, 0o700)
        host_key = os.path.join(keys, "host_ed25519")
        client_key = os.path.join(keys, "client_ed25519")
        for key in (host_key, client_key):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key],
                           check=True, stdin=subprocess.DEVNULL)
        authorized = os.path.join(keys, "authorized_keys")
        shutil.copy(client_key + ".pub", authorized)
        os.chmod(authorized, 0o600)
        if os.geteuid() == 0 and not os.path.isdir(PRIVSEP_DIR):
            os.makedirs(PRIVSEP_DIR, mode=0o755, exist_ok=True)

        self._sshd_log = os.path.join(self.dir, "sshd.log")
        for attempt in range(5):
            port = _free_port()
            config = os.path.join(keys, "sshd_config")
            with open(config, "w") as out:
                out.write("\n".join([
                    "ListenAddress 127.0.0.1",
                    "Port %d" % port,
                    "HostKey " + host_key,
                    "AuthorizedKeysFile " + authorized,
                    "PidFile none",
                    "StrictModes no",
                    "UsePAM no",
                    "PasswordAuthentication no",
                    "KbdInteractiveAuthentication no",
                    "PubkeyAuthentication yes",
                    "PermitRootLogin prohibit-password",
                    "AllowUsers " + _user(),
                    "Subsystem sftp internal-sftp",
                    "LogLevel ERROR",
                    ""]))
            with open(self._sshd_log, "ab") as log:
                self._sshd = subprocess.Popen([SSHD, "-D", "-e", "-f", config],
                                              stdin=subprocess.DEVNULL, stdout=log,
                                              stderr=subprocess.STDOUT)
            if self._wait_for_banner(port):
                break
            self._stop(self._sshd)
            self._sshd = None
        else:
            raise RuntimeError("sshd did not start: " + _tail(self._sshd_log))

        self.relay = Relay(port)
        self._sshfs_log = os.path.join(self.dir, "sshfs.log")
        command = ["sshfs", "-f", "%s@127.0.0.1:%s" % (_user(), self.served), self.mount,
                   "-p", str(self.relay.port),
                   "-o", "IdentityFile=" + client_key,
                   "-o", "IdentitiesOnly=yes",
                   "-o", "BatchMode=yes",
                   "-o", "StrictHostKeyChecking=no",
                   "-o", "UserKnownHostsFile=/dev/null",
                   "-o", "LogLevel=ERROR"]
        for option in self._sshfs_options:
            command += ["-o", option]
        with open(self._sshfs_log, "ab") as log:
            self._sshfs = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=subprocess.STDOUT)
        self._mounted = True
        waiting.wait_for(lambda: self._sshfs.poll() is not None or os.path.ismount(self.mount),
                         waiting.HELPER_SECONDS, "the sshfs mount of " + self.mount)
        if not os.path.ismount(self.mount):
            raise RuntimeError("sshfs did not mount: " + _tail(self._sshfs_log))

    def _wait_for_banner(self, port):
        deadline = time.monotonic() + waiting.HELPER_SECONDS
        while time.monotonic() < deadline:
            if self._sshd.poll() is not None:
                return False
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=2) as probe:
                    if probe.recv(4).startswith(b"SSH-"):
                        return True
            except OSError:
                pass
            time.sleep(0.1)
        return False

    def close(self):
        """Releases the link, unmounts and stops everything this share started."""
        if self.relay is not None:
            self.relay.release()
        if self._mounted:
            fusermount = _fusermount()
            if fusermount and os.path.ismount(self.mount):
                done = subprocess.run([fusermount, "-u", self.mount], capture_output=True)
                if done.returncode != 0:
                    # A program still reading keeps the mount busy: detach it from the tree
                    # now; the kernel drops it once the last reader has gone.
                    subprocess.run([fusermount, "-u", "-z", self.mount], capture_output=True)
            self._mounted = False
        self._stop(self._sshfs)
        self._sshfs = None
        if self.relay is not None:
            self.relay.close()
            self.relay = None
        self._stop(self._sshd)
        self._sshd = None
        if self._own_dir and not os.path.ismount(self.mount):
            shutil.rmtree(self.dir, ignore_errors=True)

    @staticmethod
    def _stop(process):
        if process is None or process.poll() is not None:
            return
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(10)


def _user():
    import pwd
    return pwd.getpwuid(os.geteuid()).pw_name


def _tail(path, lines=10):
    try:
        with open(path, errors="replace") as log:
            return " | ".join(log.read().splitlines()[-lines:]) or "(nothing logged)"
    except OSError:
        return "(no log)"
