"""The failure text of a call, as the calling thread's own.

The library keeps one queue of failure texts for all handles and threads,
so the oldest text need not be the caller's when calls fail on several
threads at once. TARNO_GetLastFailure gives each thread the text of its own
most recent instrument call instead; the queue is emptied as well, so that
it does not fill with texts no one reads.
"""

from __future__ import annotations

import ctypes

_FIRST_SIZE = 4096
# A failure text holds the reply as received (up to 1 MiB) and its prefix,
# which for the network Set functions holds their text argument too.
_LARGEST_SIZE = 1 << 31


def own(library: ctypes.CDLL, handle: int) -> str:
    """The failure text of the calling thread's most recent instrument call
    (empty when it left none)."""
    size = _FIRST_SIZE
    text = ""
    while True:
        buffer = ctypes.create_string_buffer(size)
        got = library.TARNO_GetLastFailure(buffer, size)
        if got == 0:
            text = buffer.value.decode("utf-8", errors="replace")
            break
        if got != -2 or size >= _LARGEST_SIZE // 4:
            break
        size *= 4  # the text stays for the retry
    _drain(library, handle)
    return text


def _drain(library: ctypes.CDLL, handle: int) -> None:
    # A buffer too small takes each text out without copying it.
    room = ctypes.create_string_buffer(1)
    while library.TARNO_GetError(handle, room, 1) != -1:
        pass
