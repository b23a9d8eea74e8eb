"""Attributing the library's failure texts to the calls that left them.

The library keeps one queue of failure texts for all handles and threads.
When calls fail on several threads at once, the oldest text need not be the
caller's own; so every failed call drains the whole queue into one pool and
takes from it the oldest text of its own kind: for a refused reply the text
that starts with the call's prefix, for a failed exchange one of the
exchange texts. Exchange failures of several threads at the same moment may
still swap their texts: the library's texts do not say which handle they
came from.
"""

from __future__ import annotations

import ctypes
import re
import threading
from typing import Callable, List

from . import _cdefs

# A failure text holds the reply as received: up to 1 MiB, and its prefix,
# which for the network Set functions holds their text argument too.
CAPACITY = (1 << 20) + 4096
POOL_LIMIT = 1000

_EXCHANGE_TEXT = re.compile(
    r"|-\d+|Communication error\. Error code: -?\d+|Command not sent: the handle was closed"
    r"|\S+ refused: the text contains a line break \(CR or LF\)"
)

_lock = threading.Lock()
_pool: List[str] = []
_capacity = CAPACITY


def reserve(text_length: int) -> None:
    """Makes room for the failure texts of a command that carries a text
    argument of this many bytes: a text that does not fit is lost."""
    global _capacity
    with _lock:
        _capacity = max(_capacity, CAPACITY + text_length)


def _drain(library: ctypes.CDLL, handle: int) -> None:
    buffer = ctypes.create_string_buffer(_capacity)
    while True:
        got = library.TARNO_GetError(handle, buffer, _capacity)
        if got == -1:
            return
        text = buffer.value.decode("utf-8", errors="replace") if got == 0 else "(failure text too long)"
        _pool.append(text)


def _matcher(code: int, prefix: str) -> Callable[[str], bool]:
    if code == _cdefs.RESULT_REJECTED:
        return lambda text: text.startswith(prefix + " ") and " command execute failed. " in text
    return lambda text: _EXCHANGE_TEXT.fullmatch(text) is not None


def claim(library: ctypes.CDLL, handle: int, code: int, prefix: str) -> str:
    """The failure text of a call that returned ``code``; ``prefix`` is the
    text that starts its refusals."""
    matches = _matcher(code, prefix)
    with _lock:
        _drain(library, handle)
        for n, text in enumerate(_pool):
            if matches(text):
                del _pool[n]
                return text
        if len(_pool) > POOL_LIMIT:
            del _pool[: len(_pool) - POOL_LIMIT]
    return "(no failure text)"
