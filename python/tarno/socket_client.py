"""The bare TCP client of the library (the SC_* functions): bytes in and
out, no command protocol."""

from __future__ import annotations

import ctypes
from typing import Optional

from . import _cdefs
from .errors import TarnoError
from .instrument import port_argument, text_argument
from .library import load_library
from .records import decode


class SocketError(TarnoError):
    """An SC_* call failed; ``code`` is the negated Winsock error number
    (-10060 time-out, -10054 reset, -10061 refused, ...)."""

    default_text = "socket call failed"


class RawSocket:
    """A connected TCP socket through the library's SC_* functions.

    Not for sharing between threads without a lock of the caller's own
    around sends and around receives. A port outside 0 to 65535 raises
    ValueError, one that is not an int TypeError."""

    def __init__(self, host: str, port: int) -> None:
        self._lib = load_library()
        self._socket: Optional[int] = None
        raw_host, port = text_argument(host, "host"), port_argument(port)
        self._lib.SC_Init()
        socket = self._lib.SC_Connect(raw_host, port)
        if socket == _cdefs.INVALID_SOCKET:
            self._lib.SC_Release()
            raise SocketError(-1, "SC_Connect", ("cannot connect to %s:%d" % (decode(raw_host), port),))
        self._socket = socket

    def _live(self, function: str) -> int:
        if self._socket is None:
            raise SocketError(-10038, function, ("the socket is closed",))
        return self._socket

    def send(self, data: bytes) -> None:
        """Sends all of ``data``."""
        result = self._lib.SC_Send(self._live("SC_Send"), bytes(data), len(data))
        if result != 0:
            raise SocketError(result, "SC_Send", ())

    def receive(self, size: int = 1024) -> bytes:
        """One receive of at most ``size`` bytes; b"" once the peer has closed."""
        if size < 1:
            raise ValueError("size must be at least 1")
        buffer = ctypes.create_string_buffer(size)
        count = self._lib.SC_Receive(self._live("SC_Receive"), buffer, size)
        if count == -1:
            return b""
        if count < 0:
            raise SocketError(count, "SC_Receive", ())
        return buffer.raw[:count]

    def close(self) -> None:
        """Shuts the sending direction down and closes the socket."""
        if self._socket is not None:
            self._lib.SC_Disconnect(self._socket)
            self._socket = None
            self._lib.SC_Release()

    def __enter__(self) -> "RawSocket":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()
