"""Python binding of the TARNO.CommandLibrary, the host-side command library
of the TARNO laser photoacoustic gas analyser.

    import tarno
    tarno.init(simulate=True)
    with tarno.open_socket("192.168.0.2") as instrument:
        print(instrument.info().serial_number)
        record = instrument.fetch_data()

Failures raise TarnoError (ExchangeError, RejectedError, ClosedError).
"""

from ._cdefs import TEXT_CAPACITY
from ._loader import ENVIRONMENT_VARIABLE, LibraryNotFoundError
from .errors import TIMEOUT_TEXT, ClosedError, ExchangeError, OpenError, RejectedError, ReplyTimeoutError, TarnoError
from .instrument import Instrument
from .library import (
    init,
    list_instruments,
    load_library,
    open_serial,
    open_socket,
    parse_instrument_list,
    release,
    simulation_mode,
)
from .records import (
    FetchDataRecord,
    InfoRecord,
    InstrumentEntry,
    OnPeakParams,
    PeakSweepParams,
    PeripheryRecord,
    QfitRecord,
    QtfScanParams,
    SweepLaserParams,
    TecReading,
    TrackPeakRecord,
)
from .socket_client import RawSocket, SocketError

__version__ = "0.1.0"

__all__ = [
    "ENVIRONMENT_VARIABLE",
    "TEXT_CAPACITY",
    "TIMEOUT_TEXT",
    "ClosedError",
    "ExchangeError",
    "ReplyTimeoutError",
    "FetchDataRecord",
    "InfoRecord",
    "Instrument",
    "InstrumentEntry",
    "LibraryNotFoundError",
    "OnPeakParams",
    "OpenError",
    "PeakSweepParams",
    "PeripheryRecord",
    "QfitRecord",
    "QtfScanParams",
    "RawSocket",
    "RejectedError",
    "SocketError",
    "SweepLaserParams",
    "TarnoError",
    "TecReading",
    "TrackPeakRecord",
    "init",
    "list_instruments",
    "load_library",
    "open_serial",
    "open_socket",
    "parse_instrument_list",
    "release",
    "simulation_mode",
]
