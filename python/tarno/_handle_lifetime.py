"""One C handle and the calls running on it."""

from __future__ import annotations

import atexit
import ctypes
import threading
import weakref
from typing import Optional

# Waits no longer than this at interpreter exit for cancelled calls to return.
EXIT_WAIT = 2.0


class HandleLifetime:
    """Hands the handle to each call and closes it once, after the calls in
    flight have returned; no call gets it afterwards. Holds no reference to
    its Instrument, so that the Instrument's finalizer can close through it
    (also at interpreter exit, while daemon threads may still be calling)."""

    def __init__(self, library: ctypes.CDLL, handle: int) -> None:
        self._close_handle = library.TARNO_close_handle
        self._cancel = library.TARNO_Cancel
        self.handle: Optional[int] = handle
        self.calls = 0
        self.idle = threading.Condition()
        self._left_to_last_call: Optional[int] = None

    def enter(self) -> Optional[int]:
        """The handle for a call that starts now, or None once closing."""
        with self.idle:
            if self.handle is None:
                return None
            self.calls += 1
            self.idle.notify_all()
            return self.handle

    def leave(self) -> None:
        with self.idle:
            self.calls -= 1
            if self.calls:
                return
            self.idle.notify_all()
            handle, self._left_to_last_call = self._left_to_last_call, None
        if handle is not None:
            self._close_handle(handle)

    def close(self) -> None:
        """Refuses new calls, waits for those in flight, then closes the
        handle; closing again does nothing. Interrupted while it waits
        (Ctrl-C), it leaves the closing to the last of those calls."""
        with self.idle:
            handle, self.handle = self.handle, None
            if handle is None:
                return
            self.idle.notify_all()
            try:
                self.idle.wait_for(lambda: self.calls == 0)
            except BaseException:
                if self.calls:
                    self._left_to_last_call = handle
                else:
                    self._close_handle(handle)
                raise
        self._close_handle(handle)

    def close_at_exit(self) -> None:
        """As close(), but cancels the calls in flight first (daemon threads'
        calls would otherwise keep the process for up to their time-out)."""
        with self.idle:
            handle, self.handle = self.handle, None
            if handle is None:
                return
            self.idle.notify_all()
            if self.calls:
                self._cancel(handle)
                self.idle.wait_for(lambda: self.calls == 0, EXIT_WAIT)
        self._close_handle(handle)


_live: "weakref.WeakSet[HandleLifetime]" = weakref.WeakSet()
_exit_hook_registered = False


def close_at_exit(lifetime: HandleLifetime) -> None:
    """Has lifetime closed, its calls cancelled, when the interpreter exits.
    Called after the Instrument's finalizer exists: exit functions run last
    registered first, so this runs before the finalizers do."""
    global _exit_hook_registered
    _live.add(lifetime)
    if not _exit_hook_registered:
        _exit_hook_registered = True
        atexit.register(_close_all)


def _close_all() -> None:
    for lifetime in list(_live):
        lifetime.close_at_exit()
