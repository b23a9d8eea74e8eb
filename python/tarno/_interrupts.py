"""Ctrl-C during a blocking call.

Python runs its SIGINT handler only once the main thread returns from the
library, and a call may wait up to its time-out for a reply. So, when SIGINT
raises KeyboardInterrupt (the default handler) and no one else uses the
signal wake-up descriptor (asyncio does), a helper thread is told of each
signal through that descriptor, at the moment it arrives, and cancels the
main thread's calls in progress (``TARNO_Cancel``): the call returns at once,
KeyboardInterrupt follows, and the instrument stays usable.
"""

from __future__ import annotations

import ctypes
import signal
import socket
import threading
from typing import Dict, Optional, Tuple

_lock = threading.Lock()
_calls: Dict[int, int] = {}  # handle -> the main thread's calls in progress on it
_tried = False
_cancel: Optional[ctypes._CFuncPtr] = None  # type: ignore[name-defined]
# The wake-up descriptor's two ends, kept for the life of the process.
_sockets: Tuple[socket.socket, ...] = ()


def _watch(reader: socket.socket) -> None:
    while True:
        try:
            received = reader.recv(64)
        except OSError:
            return
        if not received:
            return
        if signal.SIGINT not in received or signal.getsignal(signal.SIGINT) is not signal.default_int_handler:
            continue
        with _lock:
            handles = list(_calls)
        for handle in handles:
            if _cancel is not None:
                _cancel(handle)


def _start(library: ctypes.CDLL) -> None:
    """Takes the wake-up descriptor when it is free; on the main thread."""
    global _tried, _cancel, _sockets
    _tried = True
    reader, writer = socket.socketpair()
    writer.setblocking(False)
    try:
        previous = signal.set_wakeup_fd(writer.fileno(), warn_on_full_buffer=False)
    except (ValueError, OSError):
        reader.close()
        writer.close()
        return
    if previous != -1:
        signal.set_wakeup_fd(previous)  # someone else's: leave it to them
        reader.close()
        writer.close()
        return
    _cancel = library.TARNO_Cancel
    _sockets = (reader, writer)
    threading.Thread(target=_watch, args=(reader,), name="tarno-interrupts", daemon=True).start()


def entering(library: ctypes.CDLL, handle: int) -> bool:
    """Before a call; true when it runs on the main thread and is watched."""
    if threading.current_thread() is not threading.main_thread():
        return False
    if not _tried:
        _start(library)
    if _cancel is None:
        return False
    with _lock:
        _calls[handle] = _calls.get(handle, 0) + 1
    return True


def left(handle: int) -> None:
    """After a call that entering() watched."""
    with _lock:
        count = _calls[handle] - 1
        if count:
            _calls[handle] = count
        else:
            del _calls[handle]
