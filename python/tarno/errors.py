"""Exceptions raised for the library's result codes."""

from __future__ import annotations

from typing import Any, Dict, Sequence, Tuple, Type

from . import _cdefs

def timeout_text(seconds: float) -> str:
    """Stands for the empty failure text that a reply time-out leaves."""
    return "no reply within %g s" % seconds


TIMEOUT_TEXT = timeout_text(20.0)
"""The text of a reply time-out with the default time-out."""


class TarnoError(Exception):
    """A call of the library failed.

    ``code`` is the library's result code, ``function`` the C function that
    returned it and ``texts`` the failure texts that the call left (taken
    from ``TARNO_GetError``).
    """

    def __init__(self, code: int, function: str, texts: Sequence[str] = ()) -> None:
        self.code = code
        self.function = function
        self.texts: Tuple[str, ...] = tuple(texts)
        detail = "; ".join(self.texts) if self.texts else self.default_text
        super().__init__("%s failed (%d): %s" % (function, code, detail))

    def __reduce__(self) -> Tuple[Any, ...]:
        # Rebuilt from its own arguments (pickle, copy, other processes).
        return (type(self), (self.code, self.function, self.texts), self.__dict__)

    default_text = "failed"


class ExchangeError(TarnoError):
    """The exchange failed (-1): the command could not be written, or no
    reply came within about 20 s."""

    default_text = "the exchange failed"


class ReplyTimeoutError(ExchangeError, TimeoutError):
    """No reply came within the instrument's ``timeout`` (-1)."""

    default_text = "no reply in time"


class RejectedError(TarnoError):
    """A reply arrived and was refused (-2)."""

    default_text = "the reply was refused"


class ClosedError(TarnoError):
    """The handle is closing or closed (-3); nothing was sent."""

    default_text = "the handle is closed"


class OpenError(TarnoError):
    """The instrument could not be opened."""

    default_text = "the instrument could not be opened"


_BY_CODE: Dict[int, Type[TarnoError]] = {
    _cdefs.RESULT_FAILED: ExchangeError,
    _cdefs.RESULT_REJECTED: RejectedError,
    _cdefs.RESULT_NOT_QUEUED: ClosedError,
}


def for_result(code: int, function: str, texts: Sequence[str]) -> TarnoError:
    """The exception for an instrument function's result code."""
    return _BY_CODE.get(code, TarnoError)(code, function, texts)
