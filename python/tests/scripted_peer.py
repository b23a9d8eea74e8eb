"""A scripted instrument on a loopback TCP port: records every command line
and answers from a reply function."""

from __future__ import annotations

import socket
import threading
from typing import Callable, List, Optional


def answer_ok(line: str) -> Optional[str]:
    return "OK"


class ScriptedPeer:
    """Serves one connection. ``reply(line)`` gives the reply line for a
    command line, or None for no reply. While ``hold`` is cleared, replies
    wait for it to be set."""

    def __init__(self) -> None:
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(1)
        self.port: int = self._listener.getsockname()[1]
        self.reply: Callable[[str], Optional[str]] = answer_ok
        self.hold = threading.Event()
        self.hold.set()
        self._received: List[str] = []
        self._changed = threading.Condition()
        self._connection: Optional[socket.socket] = None
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self) -> None:
        try:
            connection, _ = self._listener.accept()
        except OSError:
            return
        self._connection = connection
        pending = b""
        while True:
            try:
                data = connection.recv(65536)
            except OSError:
                return
            if not data:
                return
            pending += data
            while b"\r\n" in pending:
                raw, pending = pending.split(b"\r\n", 1)
                line = raw.decode("utf-8", errors="replace")
                with self._changed:
                    self._received.append(line)
                    self._changed.notify_all()
                answer = self.reply(line)
                self.hold.wait()
                if answer is not None:
                    try:
                        connection.sendall(answer.encode("utf-8") + b"\r\n")
                    except OSError:
                        return

    def received(self) -> List[str]:
        with self._changed:
            return list(self._received)

    def clear(self) -> None:
        with self._changed:
            self._received.clear()

    def wait_received(self, count: int, timeout: float = 10.0) -> bool:
        """Blocks until ``count`` lines have arrived since the last clear()."""
        with self._changed:
            return self._changed.wait_for(lambda: len(self._received) >= count, timeout)

    def close(self) -> None:
        self.hold.set()
        for s in (self._connection, self._listener):
            if s is not None:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()
        self._thread.join(5)
