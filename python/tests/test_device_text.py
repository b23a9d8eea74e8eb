"""The device list and the serial numbers matched against it, in the
encoding the library writes them in: stood in for by a code page on a fake
library, as the Windows build writes the ANSI code page."""

from __future__ import annotations

import ctypes
from typing import List

import pytest

import tarno
from tarno import library, records

NAME = "Serielles USB-Ger\u00e4t (COM3)"


class DeviceListLibrary:
    """TARNO_list and TARNO_open_sn of a library that lists one instrument."""

    def __init__(self, text: bytes) -> None:
        self.text = text
        self.opened: List[bytes] = []

    def TARNO_list(self, buffer: ctypes.Array, size: int) -> int:
        ctypes.memmove(buffer, self.text, len(self.text))
        return 1

    def TARNO_open_sn(self, raw: bytes) -> int:
        self.opened.append(raw)
        return 0


@pytest.mark.parametrize("encoding", ["cp1252", "utf-8"])
def test_the_device_list_and_open_serial_use_the_device_text_encoding(
    monkeypatch: pytest.MonkeyPatch, encoding: str
) -> None:
    fake = DeviceListLibrary(("A1B2," + NAME).encode(encoding))
    monkeypatch.setattr(records, "DEVICE_TEXT_ENCODING", encoding)
    monkeypatch.setattr(library, "load_library", lambda: fake)

    assert tarno.list_instruments() == [tarno.InstrumentEntry("A1B2", NAME)]
    with pytest.raises(tarno.OpenError) as caught:
        tarno.open_serial(NAME)
    assert fake.opened == [NAME.encode(encoding)]
    assert NAME in caught.value.texts[0]


def test_a_serial_number_the_encoding_cannot_hold_is_refused_before_the_library(
    monkeypatch: pytest.MonkeyPatch,
) -> None:
    fake = DeviceListLibrary(b"")
    monkeypatch.setattr(records, "DEVICE_TEXT_ENCODING", "cp1252")
    monkeypatch.setattr(library, "load_library", lambda: fake)
    with pytest.raises(ValueError):
        tarno.open_serial("\u4eea\u5668")
    assert fake.opened == []
