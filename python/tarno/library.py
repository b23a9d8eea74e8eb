"""The library-wide calls: loading, initialisation, opening, the device list."""

from __future__ import annotations

import ctypes
import threading
from typing import Callable, List, Optional

from . import _cdefs, _loader
from ._open_reasons import serial_reason, socket_reason
from .errors import OpenError, TarnoError
from .instrument import Instrument, port_argument, text_argument
from .records import InstrumentEntry, decode, decode_device_text, encode_device_text

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None
_simulating = False


def load_library(path: Optional[str] = None) -> ctypes.CDLL:
    """Loads the library once and returns it; later calls return the same one.

    Without ``path`` the library is looked for through ``TARNO_LIBRARY``, the
    build tree, the system's library path and beside the package."""
    global _library
    with _lock:
        if _library is None:
            _library = _loader.load(path)
        elif path is not None and path != _library._name:
            raise RuntimeError("the library is already loaded from %s" % _library._name)
        return _library


def init(simulate: bool = False, library: Optional[str] = None) -> None:
    """Starts the library (``TARNO_Init``).

    ``simulate=True``: every instrument opened from now on is an in-process
    simulated instrument, for the rest of the process's life."""
    global _simulating
    lib = load_library(library)
    lib.TARNO_Init(1 if simulate else 0)
    if simulate:
        _simulating = True


def release() -> None:
    """Cleans up the network stack (``TARNO_Release``); closes no instrument."""
    load_library().TARNO_Release()


def simulation_mode() -> bool:
    """True once ``init(simulate=True)`` has been called in this process."""
    return _simulating


def _open(function: str, description: str, timeout: Optional[float], reason: Callable[[], str],
          *args: object) -> Instrument:
    lib = load_library()
    handle = getattr(lib, function)(*args)
    if not handle:
        why = "" if _simulating else ": " + reason()
        raise OpenError(_cdefs.RESULT_FAILED, function, ("cannot open %s%s" % (description, why),))
    instrument = Instrument(lib, handle, description)
    if timeout is not None:
        try:
            instrument.timeout = timeout
        except BaseException:
            instrument.close()
            raise
    return instrument


def open_socket(host: str, port: int = 5025, timeout: Optional[float] = None) -> Instrument:
    """Opens the instrument at ``host`` (a name or numeric address) and TCP
    ``port``. Takes about a second: what the instrument sends is discarded
    until it has been quiet for a second (at most 3 s in all). ``timeout``
    sets the instrument's reply time-out in seconds (``Instrument.timeout``,
    20 by default). Raises OpenError when the name does not resolve or the
    connection fails (also for port 0 outside simulation mode), ValueError
    for a port outside 0 to 65535 or a time-out outside 0.001 to 3600 s and
    TypeError for a port that is not an int."""
    raw_host, port = text_argument(host, "host"), port_argument(port)
    text_host = decode(raw_host)
    return _open(
        "TARNO_open_socket", "%s:%d" % (text_host, port), timeout, lambda: socket_reason(text_host, port), raw_host, port
    )


def open_serial(serial_or_port: str, timeout: Optional[float] = None) -> Instrument:
    """Opens the instrument with this serial number, or this port name (on
    Linux its device node, for example /dev/ttyUSB0), at 115200 baud 8N1.
    ``timeout`` as for open_socket.
    Raises OpenError when no such instrument is attached or its port is held.
    On Windows a str is given to the library in the ANSI code page, as the
    device list has it (ValueError for characters it lacks)."""
    raw = text_argument(serial_or_port, "serial_or_port", encode_device_text)
    name = decode_device_text(raw)

    def reason() -> str:
        return serial_reason(name, lambda: [entry.serial for entry in list_instruments()])

    return _open("TARNO_open_sn", name, timeout, reason, raw)


_LIST_FAILURES = {
    -1: "buffer too small",
    -2: "work area not available",
    -3: "list text longer than the buffer",
    -4: "list processing failed",
}


def parse_instrument_list(text: str) -> List[InstrumentEntry]:
    """Splits "id,description,id,description..." into entries."""
    if not text:
        return []
    parts = text.split(",")
    if len(parts) % 2:
        raise ValueError("device list with an id but no description: %r" % text)
    return [InstrumentEntry(parts[i], parts[i + 1]) for i in range(0, len(parts), 2)]


def list_instruments() -> List[InstrumentEntry]:
    """The attached instruments (``TARNO_list``), rescanning the system's USB
    devices and serial ports; the three fixed ones in simulation mode."""
    lib = load_library()
    size = 4096
    while True:
        buffer = ctypes.create_string_buffer(size + 1)  # one zero beyond the text
        count = lib.TARNO_list(buffer, size)
        if count == -3 and size < (1 << 24):
            size *= 4
            continue
        if count < 0:
            raise TarnoError(count, "TARNO_list", (_LIST_FAILURES.get(count, "failed"),))
        entries = parse_instrument_list(decode_device_text(buffer.value))
        if len(entries) != count:
            raise TarnoError(count, "TARNO_list", ("%d instruments but %d in the text" % (count, len(entries)),))
        return entries
