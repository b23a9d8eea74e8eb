"""The records as frozen dataclasses: what the instrument methods return
and the parameter records they take."""

from __future__ import annotations

import ctypes
import dataclasses
import numbers
import sys
from dataclasses import dataclass
from typing import Any, ClassVar, NamedTuple, Tuple, Type, TypeVar

from . import _cdefs

INT32_MIN, INT32_MAX = -(1 << 31), (1 << 31) - 1


def decode(raw: bytes) -> str:
    """A text field or reply as str (bytes that are not UTF-8 are replaced)."""
    return raw.decode("utf-8", errors="replace")


# The device list, and the serial numbers and port names the library matches
# against it, are in the ANSI code page on Windows (the system's device names
# are localised there: "Serielles USB-Ger\u00e4t (COM3)"), in UTF-8 elsewhere.
DEVICE_TEXT_ENCODING = "mbcs" if sys.platform == "win32" else "utf-8"


def decode_device_text(raw: bytes) -> str:
    """Text of the device list as str (bytes the encoding lacks are replaced)."""
    return raw.decode(DEVICE_TEXT_ENCODING, errors="replace")


def encode_device_text(text: str) -> bytes:
    """A serial number or port name in the device list's encoding;
    UnicodeEncodeError (a ValueError) for characters it cannot hold."""
    return text.encode(DEVICE_TEXT_ENCODING)


R = TypeVar("R", bound="_Record")


def _from_c_field(c_type: Any, value: Any) -> Any:
    """A field of a C record as Python keeps it: texts as str, arrays as tuples."""
    if issubclass(c_type, ctypes.Array):
        return decode(value) if c_type._type_ is ctypes.c_char else tuple(value)
    return value


class _Record:
    """A record that the library fills: one field for each field of the C
    record, in the same order, under the C name in snake case."""

    _c_type: ClassVar[Type[ctypes.Structure]]

    @classmethod
    def from_c(cls: Type[R], c: ctypes.Structure) -> R:
        return cls(*(_from_c_field(field[1], getattr(c, field[0])) for field in cls._c_type._fields_))


@dataclass(frozen=True)
class FetchDataRecord(_Record):
    """One data record ("MEASure:FETChdata?"): reply fields 0 to 23 and 25."""

    state: str
    counter: int
    timestamp: int
    values: Tuple[float, ...]  # 20 values, reply fields 3 to 22
    status: int
    aux_status: int
    _c_type = _cdefs.FetchDataRecord


@dataclass(frozen=True)
class PeripheryRecord(_Record):
    """Gas path and temperature controller readings ("MEASure:PERIphery?")."""

    state: str
    counter_sweep: int
    timestamp: int
    setpoint_f: float
    p_pr_ctl: float
    s_flow_ctl: float
    ah_adm: float
    t_flow_ctl: float
    t_laser_tec: float
    i_laser_tec: float
    t_tube_tec: float
    t_adm: float
    _c_type = _cdefs.PeripheryRecord


@dataclass(frozen=True)
class QfitRecord(_Record):
    """Resonance fit ("MEASURE:QFIT?")."""

    f_center: float
    fwh: float
    q: float
    _c_type = _cdefs.QfitRecord


@dataclass(frozen=True)
class TrackPeakRecord(_Record):
    """Peak tracking result ("MEASure:TRACkpeak? N")."""

    dc_setpoint_peak: float
    signal_peak: float
    _c_type = _cdefs.TrackPeakRecord


@dataclass(frozen=True)
class InfoRecord(_Record):
    """Instrument identity ("SYSTEM:Info?")."""

    serial_number: str
    production_string: str
    manufacture_string: str
    firmware_revision: str
    hardware_revision: str
    calibration_date: str
    connection_status: str
    warm_up_status: str
    _c_type = _cdefs.InfoRecord


@dataclass(frozen=True)
class TecReading:
    """The two values of a TEC query: reply fields 0 and 1."""

    first: float
    second: float


class InstrumentEntry(NamedTuple):
    """One attached instrument: the id that ``open_serial`` accepts and its
    description (vid&pid&product&manufacturer&port&COM)."""

    serial: str
    description: str


class _Params:
    """A parameter record that the library reads: its fields are checked
    against the kinds of the C record's fields, in order, and converted to it."""

    _c_type: ClassVar[Type[ctypes.Structure]]

    def __post_init__(self) -> None:
        for field, c_field in zip(dataclasses.fields(self), self._c_type._fields_):
            c_type = c_field[1]
            value: Any = getattr(self, field.name)
            if c_type is ctypes.c_int32:
                if isinstance(value, bool) or not isinstance(value, numbers.Integral):
                    raise TypeError("%s.%s must be an int" % (type(self).__name__, field.name))
                if not INT32_MIN <= int(value) <= INT32_MAX:
                    raise ValueError("%s.%s is out of the int32 range" % (type(self).__name__, field.name))
            elif isinstance(value, bool) or not isinstance(value, numbers.Real):
                raise TypeError("%s.%s must be a number" % (type(self).__name__, field.name))

    def to_c(self) -> ctypes.Structure:
        return self._c_type(*(getattr(self, f.name) for f in dataclasses.fields(self)))


@dataclass(frozen=True)
class QtfScanParams(_Params):
    """Resonator scan: "MEASure:QTFScan p1..p8 with %.3f, p9 with %d"."""

    p1: float = 0.0
    p2: float = 0.0
    p3: float = 0.0
    p4: float = 0.0
    p5: float = 0.0
    p6: float = 0.0
    p7: float = 0.0
    p8: float = 0.0
    p9: int = 0
    _c_type = _cdefs.QtfScanParams


@dataclass(frozen=True)
class OnPeakParams(_Params):
    """Measurement on the peak: "MEASure:ONPEak %d,%.3f,%.3f,%d,%.3f,%d,%d,%d,%d,%.3f"."""

    p1: int = 0
    p2: float = 0.0
    p3: float = 0.0
    p4: int = 0
    p5: float = 0.0
    p6: int = 0
    p7: int = 0
    p8: int = 0
    p9: int = 0
    p10: float = 0.0
    _c_type = _cdefs.OnPeakParams


@dataclass(frozen=True)
class PeakSweepParams(_Params):
    """Peak sweep: "MEASure:PEAKsweep %.3f,%.3f,%d,%d,%d,%.3f,%.3f,%.3f,%.3f,%d"."""

    p1: float = 0.0
    p2: float = 0.0
    p3: int = 0
    p4: int = 0
    p5: int = 0
    p6: float = 0.0
    p7: float = 0.0
    p8: float = 0.0
    p9: float = 0.0
    p10: int = 0
    _c_type = _cdefs.PeakSweepParams


@dataclass(frozen=True)
class SweepLaserParams(_Params):
    """Laser sweep: "MEASure:SWEEPlaser %f,%f,%d,%f,%d,%f,%d,%f,%f,%f,%d"."""

    p1: float = 0.0
    p2: float = 0.0
    p3: int = 0
    p4: float = 0.0
    p5: int = 0
    p6: float = 0.0
    p7: int = 0
    p8: float = 0.0
    p9: float = 0.0
    p10: float = 0.0
    p11: int = 0
    _c_type = _cdefs.SweepLaserParams
