"""Shared by the suite's pytest files: the framesig command, and real servers
the tests start themselves on 127.0.0.1 in a temporary folder and stop by
their process id: an OpenSSH server as the board, a PostgreSQL cluster as a
lab's history database."""

from __future__ import annotations

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
from pathlib import Path
from typing import List

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
SAMPLES = SOURCE_DIR / "samples"
FAKE_DECODER = Path(__file__).resolve().parent / "suite_fake_decoder.py"
PYTHON = "/usr/bin/python3"
SSHD = "/usr/sbin/sshd"
# How long a server may take to come up, or a killed process to be gone:
# a bound on waiting, not a measurement.
WAIT_SECONDS = 20


@pytest.fixture(scope="session")
def framesig() -> str:
    path = os.environ.get("FRAMESIG_CLI", "")
    if not path or not os.path.exists(path):
        pytest.skip("the framesig command is not built (FRAMESIG_CLI)")
    return path


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, what: str) -> None:
    deadline = time.monotonic() + WAIT_SECONDS
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.05)


def listening(port: int) -> bool:
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


def children(pid: int) -> List[int]:
    """Every process below pid."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = Path(f"/proc/{entry}/stat").read_text()
            except OSError:
                continue
            parents[int(entry)] = int(stat.rsplit(")", 1)[1].split()[1])
    below, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        for child, its_parent in parents.items():
            if its_parent == parent:
                below.append(child)
                frontier.append(child)
    return below


def running_with(marker: str) -> List[str]:
    """Command lines of the live processes that hold marker."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) != os.getpid():
            try:
                cmdline = Path(f"/proc/{entry}/cmdline").read_bytes()
            except OSError:
                continue
            if marker.encode() in cmdline:
                found.append(cmdline.replace(b"\0", b" ").decode(errors="replace"))
    return found


class Board:
    """A real sshd on 127.0.0.1, reached as host "board" through an ssh
    config of its own (--ssh-config), with a host key and a client key made
    for it. Its sessions see TMPDIR=self.tmp, so what the suite leaves on
    the board is what that folder holds."""

    def __init__(self, root: Path) -> None:
        self.root = root
        root.mkdir()
        self.tmp = root / "board-tmp"
        self.tmp.mkdir()
        self.port = free_port()
        for key in ("host_key", "client_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(root / key)],
                           check=True)
        shutil.copy(root / "client_key.pub", root / "authorized_keys")
        (root / "sshd_config").write_text(
            f"ListenAddress 127.0.0.1:{self.port}\n"
            f"HostKey {root / 'host_key'}\n"
            f"AuthorizedKeysFile {root / 'authorized_keys'}\n"
            "UsePAM no\nStrictModes no\nPidFile none\nPasswordAuthentication no\n"
            "KbdInteractiveAuthentication no\nAcceptEnv TMPDIR\n"
            "Subsystem sftp /usr/lib/openssh/sftp-server\n")
        self.config = root / "ssh_config"
        self.write_config(self.port)
        self.log = open(root / "sshd.log", "w")
        self.server = subprocess.Popen([SSHD, "-f", str(root / "sshd_config"), "-D", "-e"],
                                       stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: listening(self.port) or self.server.poll() is not None, "sshd")
        if self.server.poll() is not None:
            raise AssertionError("sshd did not start: " + (root / "sshd.log").read_text())

    def write_config(self, port: int, path: Path = None) -> Path:
        path = path or self.config
        path.write_text(
            "Host board\n  HostName 127.0.0.1\n"
            f"  Port {port}\n  User {_user()}\n"
            f"  IdentityFile {self.root / 'client_key'}\n  IdentitiesOnly yes\n"
            f"  UserKnownHostsFile {self.root / 'known_hosts'}\n"
            "  StrictHostKeyChecking accept-new\n  LogLevel ERROR\n"
            f"  SetEnv TMPDIR={self.tmp}\n")
        return path

    def sessions(self) -> List[int]:
        """The sshd processes serving connections now."""
        found = []
        for pid in children(self.server.pid):
            try:
                if Path(f"/proc/{pid}/comm").read_text().strip() == "sshd":
                    found.append(pid)
            except OSError:
                pass
        return found

    def cut(self) -> None:
        """Cuts every connection: its sshd processes are killed."""
        for pid in self.sessions():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def stop(self) -> None:
        self.server.kill()
        self.server.wait()
        self.log.close()


def _user() -> str:
    import pwd
    return pwd.getpwuid(os.geteuid()).pw_name


@pytest.fixture
def board(tmp_path: Path):
    if not os.path.exists(SSHD) or shutil.which("ssh") is None:
        pytest.skip("OpenSSH's server or client is not installed (openssh-server)")
    if os.geteuid() == 0 and not os.path.isdir("/run/sshd"):
        # sshd run by root wants the folder its package makes at boot.
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
    server = Board(tmp_path / "board")
    yield server
    server.stop()


PG_BIN = Path("/usr/lib/postgresql/15/bin")


class Cluster:
    """A throwaway PostgreSQL cluster on 127.0.0.1 and a port of its own,
    its socket and data in a temporary folder. initdb refuses root, so as
    root the cluster is made and run by nobody."""

    def __init__(self) -> None:
        # Not under pytest's folder, which only its owner may enter.
        self.root = Path(tempfile.mkdtemp(prefix="framesig-pg-"))
        self.root.chmod(0o777)
        self.data = self.root / "data"
        self.port = free_port()
        self.as_user = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
        done = subprocess.run([*self.as_user, str(PG_BIN / "initdb"), "-D", str(self.data),
                               "-U", "postgres", "--auth=trust", "-E", "UTF8"],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError("initdb failed: " + done.stderr)
        log = self.root / "postgres.log"
        self.server = subprocess.Popen(
            [*self.as_user, str(PG_BIN / "postgres"), "-D", str(self.data), "-p", str(self.port),
             "-c", "listen_addresses=127.0.0.1", "-k", str(self.root)],
            stdout=subprocess.DEVNULL, stderr=open(log, "w"))
        wait_for(lambda: self.ready() or self.server.poll() is not None, "PostgreSQL")
        if self.server.poll() is not None:
            raise AssertionError("PostgreSQL did not start: " + log.read_text())

    def url(self, database: str = "postgres") -> str:
        return f"postgresql://postgres@127.0.0.1:{self.port}/{database}"

    def ready(self) -> bool:
        return subprocess.run([str(PG_BIN / "pg_isready"), "-q", "-h", "127.0.0.1", "-p",
                               str(self.port)]).returncode == 0

    def psql(self, sql: str, database: str = "postgres") -> List[List[str]]:
        """Rows of the query, by PostgreSQL's own client."""
        done = subprocess.run(["psql", "-X", "-At", "-F", "\t", "-v", "ON_ERROR_STOP=1",
                               self.url(database), "-c", sql],
                              capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return [line.split("\t") for line in done.stdout.splitlines()]

    def stop(self) -> None:
        # runuser's child is the postmaster; a fast shutdown by its pid.
        pid = int((self.data / "postmaster.pid").read_text().split()[0])
        os.kill(pid, signal.SIGINT)
        self.server.wait(timeout=WAIT_SECONDS)
        shutil.rmtree(self.root, ignore_errors=True)


@pytest.fixture(scope="session")
def postgres():
    if not (PG_BIN / "initdb").exists() or shutil.which("psql") is None:
        pytest.skip("PostgreSQL 15 (the postgresql package) is not installed")
    if os.geteuid() == 0 and shutil.which("runuser") is None:
        pytest.skip("running as root without runuser: initdb refuses root")
    cluster = Cluster()
    yield cluster
    cluster.stop()
