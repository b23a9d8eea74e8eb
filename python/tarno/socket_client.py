"""The bare TCP client of the library (the SC_* functions): bytes in and
out, no command protocol."""

from __future__ import annotations

import ctypes
import weakref
from typing import Optional

from . import _cdefs
from .errors import TarnoError
from .instrument import _int, port_argument, text_argument
from .library import load_library
from .records import INT32_MAX, decode

# SC_Send takes an int32 length: a longer one would wrap, and a negative
# length sends nothing and reports success.
SEND_LIMIT = INT32_MAX


def _disconnect(library: ctypes.CDLL, socket: int) -> None:
    library.SC_Disconnect(socket)
    library.SC_Release()


class SocketError(TarnoError):
    """An SC_* call failed; ``code`` is the negated Winsock error number
    (-10060 time-out, -10054 reset, -10061 refused, ...)."""

    default_text = "socket call failed"


class RawSocket:
    """A connected TCP socket through the library's SC_* functions.

    Not for sharing between threads without a lock of the caller's own
    around sends and around receives. A port outside 0 to 65535 raises
    ValueError, one that is not an int TypeError. A socket that is never
    closed is closed when it is collected."""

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
        self._finalizer = weakref.finalize(self, _disconnect, self._lib, socket)

    def _live(self, function: str) -> int:
        if self._socket is None:
            raise SocketError(-10038, function, ("the socket is closed",))
        return self._socket

    def send(self, data: bytes) -> None:
        """Sends all of ``data`` (bytes-like; anything else raises
        TypeError), in pieces that fit SC_Send's 32-bit length."""
        raw = memoryview(data).tobytes()  # bytes(5) would be five zero bytes
        socket = self._live("SC_Send")
        for start in range(0, len(raw), SEND_LIMIT):
            piece = raw[start : start + SEND_LIMIT]
            result = self._lib.SC_Send(socket, piece, len(piece))
            if result != 0:
                raise SocketError(result, "SC_Send", ())

    def receive(self, size: int = 1024) -> bytes:
        """One receive of at most ``size`` bytes (1 to 2147483647); b"" once
        the peer has closed."""
        _int(size, "size", 1, INT32_MAX)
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
            self._socket = None
            self._finalizer()

    def __enter__(self) -> "RawSocket":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()
