"""An open instrument: one method per instrument function of the library."""

from __future__ import annotations

import ctypes
import logging
import math
import numbers
import time
import weakref
from typing import Any, Callable, Optional, Tuple, Type, TypeVar, Union

from . import _cdefs, _failure_texts, _interrupts
from ._handle_lifetime import HandleLifetime, close_at_exit
from .errors import ClosedError, ReplyTimeoutError, TarnoError, for_result, timeout_text
from .records import (
    INT32_MAX,
    INT32_MIN,
    FetchDataRecord,
    InfoRecord,
    OnPeakParams,
    PeakSweepParams,
    PeripheryRecord,
    QfitRecord,
    QtfScanParams,
    SweepLaserParams,
    TecReading,
    TrackPeakRecord,
    decode,
)

_log = logging.getLogger("tarno")

DEFAULT_TIMEOUT = 20.0
"""Seconds each call waits for its reply unless ``Instrument.timeout`` says otherwise."""

R = TypeVar("R")


def text_argument(
    value: Union[str, bytes], name: str, encode: Callable[[str], bytes] = lambda text: text.encode("utf-8")
) -> bytes:
    """A text argument as bytes (a str through ``encode``, UTF-8 unless
    told); CR, LF or a zero byte raise ValueError (the first two would put a
    second command line on the wire, a zero would cut the text short)."""
    raw = encode(value) if isinstance(value, str) else value
    if not isinstance(raw, bytes):
        raise TypeError("%s must be str or bytes" % name)
    for byte, label in ((b"\r", "CR"), (b"\n", "LF"), (b"\0", "a zero byte")):
        if byte in raw:
            raise ValueError("%s contains %s" % (name, label))
    return raw


def _command_text(value: Union[str, bytes], name: str) -> bytes:
    """A text argument that goes into the command text, and so into the
    text of its refusal."""
    return text_argument(value, name)


def _int(value: int, name: str, low: int = INT32_MIN, high: int = INT32_MAX) -> int:
    """An integer argument, checked against its C range (ctypes would wrap it)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError("%s must be an int" % name)
    if not low <= value <= high:
        raise ValueError("%s must be from %d to %d" % (name, low, high))
    return int(value)


def _shown(argument: Any) -> str:
    """An argument as the log shows it: numbers and texts as they are,
    storage and records by their type."""
    if isinstance(argument, (int, float, str, bytes)):
        return repr(argument)
    if isinstance(argument, ctypes.Structure):
        return type(argument).__name__
    return "<storage>"


def port_argument(port: int) -> int:
    """A TCP port from 0 to 65535 (ctypes would pass a larger one cut to 32 bits)."""
    return _int(port, "port", 0, 65535)


def _float(value: float, name: str) -> float:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError("%s must be a number" % name)
    return float(value)


def _params(value: Any, kind: Type[Any]) -> ctypes.Structure:
    if not isinstance(value, kind):
        raise TypeError("params must be a tarno.%s" % kind.__name__)
    c_record: ctypes.Structure = value.to_c()
    return c_record


class Instrument:
    """An open instrument; close it with ``close()`` or a ``with`` block.

    Every method sends one command line and waits for its reply (at most
    ``timeout`` seconds, 20 by default). Failures raise ExchangeError (-1),
    ReplyTimeoutError when no reply came in time, RejectedError (-2) or
    ClosedError (-3), carrying the failure text of the call. Methods may be
    called from several threads at once: the commands are sent one at a
    time, and each caller waits only for its own reply.
    """

    def __init__(self, library: ctypes.CDLL, handle: int, description: str) -> None:
        self._lib = library
        self._lifetime = HandleLifetime(library, handle)
        self._idle = self._lifetime.idle
        self.description = description
        self._timeout = DEFAULT_TIMEOUT
        # Not closed by the application: closed when collected or at exit,
        # after the calls still running on it, as close() does.
        self._finalizer = weakref.finalize(self, self._lifetime.close)
        close_at_exit(self._lifetime)

    # Handle lifetime

    def close(self) -> None:
        """Closes the handle (``TARNO_close_handle``), after the calls still
        running on it have returned; later calls raise ClosedError. Closing
        again does nothing."""
        self._finalizer()

    @property
    def _handle(self) -> Optional[int]:
        return self._lifetime.handle

    @property
    def _calls(self) -> int:
        return self._lifetime.calls

    @property
    def closed(self) -> bool:
        return self._handle is None

    def __enter__(self) -> "Instrument":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return "<tarno.Instrument %s%s>" % (self.description, " closed" if self.closed else "")

    def set_tcp_timeout(self, milliseconds: int) -> None:
        """Sets the TCP time-out of a TCP handle: each later call (the write
        of its command and the wait for its reply) ends after at most this
        many milliseconds (0 = no bound beyond the reply time-out). Silence
        between calls is not limited. Raises TarnoError for a handle that is
        not a TCP handle or when the system refuses."""
        _int(milliseconds, "milliseconds", 0)
        self._run("TARNO_SetTCPTimeout", self._check_status, milliseconds)

    @property
    def timeout(self) -> float:
        """How long each call may wait for its reply, in seconds (20.0 by
        default), counted from the call; from 0.001 to 3600. A call that
        gets no reply in time raises ReplyTimeoutError."""
        return self._timeout

    @timeout.setter
    def timeout(self, seconds: float) -> None:
        if isinstance(seconds, bool) or not isinstance(seconds, numbers.Real):
            raise TypeError("timeout must be a number of seconds")
        milliseconds = round(float(seconds) * 1000) if math.isfinite(seconds) else 0
        if not 1 <= milliseconds <= 3600000:
            raise ValueError("timeout must be from 0.001 to 3600 seconds")
        self._run("TARNO_SetReplyTimeout", self._check_done, milliseconds)
        self._timeout = milliseconds / 1000

    def set_reply_timeout(self, milliseconds: int) -> None:
        """Sets how long each later call on this instrument may take, from
        the call to its reply, in milliseconds (1 to 3600000; 20000 by
        default). A call that gets no reply in time raises ExchangeError."""
        _int(milliseconds, "milliseconds", 1, 3600000)
        self._run("TARNO_SetReplyTimeout", self._check_done, milliseconds)
        self._timeout = milliseconds / 1000

    def cancel(self) -> None:
        """Ends the call in progress on this instrument (made on another
        thread) and the calls queued behind it: each raises ExchangeError
        with the text "Command cancelled". The instrument stays usable."""
        self._run("TARNO_Cancel", self._check_done)

    # Calling the library

    def _run(self, function: str, check: Callable[[int, str, int], None], *args: Any) -> None:
        handle = self._lifetime.enter()
        if handle is None:
            raise ClosedError(_cdefs.RESULT_NOT_QUEUED, function, ("the instrument is closed",))
        debug = _log.isEnabledFor(logging.DEBUG)
        started = time.perf_counter() if debug else 0.0
        watched = _interrupts.entering(self._lib, handle)
        try:
            result = getattr(self._lib, function)(handle, *args)
        finally:
            if watched:
                _interrupts.left(handle)
            self._lifetime.leave()
        if not debug:
            check(result, function, handle)
            return
        took = (time.perf_counter() - started) * 1000
        shown = ", ".join(_shown(arg) for arg in args)
        try:
            check(result, function, handle)
        except TarnoError as error:
            _log.debug("%s(%s) -> %d in %.3f ms: %s", function, shown, result, took, "; ".join(error.texts))
            raise
        _log.debug("%s(%s) -> %d in %.3f ms", function, shown, result, took)

    def _check_result(self, result: int, function: str, handle: int) -> None:
        if result == _cdefs.RESULT_OK:
            return
        texts: Tuple[str, ...] = ()
        if result in (_cdefs.RESULT_FAILED, _cdefs.RESULT_REJECTED):
            text = _failure_texts.own(self._lib, handle)
            if result == _cdefs.RESULT_FAILED and not text:
                # No reply in time: the library leaves an empty text.
                raise ReplyTimeoutError(result, function, (timeout_text(self._timeout),))
            texts = (text,)
        raise for_result(result, function, texts)

    @staticmethod
    def _check_status(result: int, function: str, handle: int) -> None:
        if result != 0:
            raise TarnoError(result, function, ("not a TCP handle, or the system refused",))

    @staticmethod
    def _check_done(result: int, function: str, handle: int) -> None:
        if result != 0:
            raise TarnoError(result, function, ("the library refused the call",))

    def _call(self, function: str, *args: Any) -> None:
        self._run(function, self._check_result, *args)

    def _int32(self, function: str, *args: Any) -> int:
        value = ctypes.c_int32()
        self._call(function, *args, ctypes.byref(value))
        return value.value

    def _record(self, function: str, c_type: Type[ctypes.Structure], convert: Callable[[Any], R], *args: Any) -> R:
        record = c_type()
        self._call(function, *args, ctypes.byref(record))
        return convert(record)

    def _text(self, function: str, *args: Any) -> str:
        buffer = ctypes.create_string_buffer(_cdefs.TEXT_CAPACITY + 1)  # zeros: Status writes none
        self._call(function, *args, buffer)
        return decode(buffer.value)

    def _tec(self, function: str) -> TecReading:
        first, second = ctypes.c_float(), ctypes.c_float()
        self._call(function, ctypes.byref(first), ctypes.byref(second))
        return TecReading(first.value, second.value)

    # The instrument functions, one method each, in the header's order
    # --- generated by scripts/interface/generate.py from include/tarno.h: do not edit below ---

    def idle(self) -> None:
        """Sends "MEASure:IDLE"; expects "OK"."""
        self._call("TARNO_Idle")

    def is_data(self) -> int:
        """Sends "MEASure:ISDAta?"; returns the integer reply."""
        return self._int32("TARNO_IsData")

    def fetch_data(self) -> FetchDataRecord:
        """Sends "MEASure:FETChdata?"; returns the data record of its 26 fields."""
        return self._record("TARNO_FetchData", _cdefs.FetchDataRecord, FetchDataRecord.from_c)

    def tcp_open(self) -> None:
        """Sends "MEASure:TCP:OPEN"; expects "OK"."""
        self._call("TARNO_TCP_Open")

    def tcp_close(self) -> None:
        """Sends "MEASure:TCP:CLOSE"; expects "OK"."""
        self._call("TARNO_TCP_Close")

    def periphery(self) -> PeripheryRecord:
        """Sends "MEASure:PERIphery?"; returns the gas path and TEC readings."""
        return self._record("TARNO_Periphery", _cdefs.PeripheryRecord, PeripheryRecord.from_c)

    def qtf_scan(self, params: QtfScanParams) -> None:
        """Starts the resonator scan: sends "MEASure:QTFScan" and the fields
        of ``params``; expects "OK". ``is_completed()`` tells when it is done."""
        self._call("TARNO_QTFScan", ctypes.byref(_params(params, QtfScanParams)))

    def is_completed(self) -> bool:
        """Sends "MEASure:COMPlete?"; True when the running scan or sweep has
        completed (reply 1), False while it runs."""
        return self._int32("TARNO_IsCompleted") == 1

    def qfit(self) -> QfitRecord:
        """Sends "MEASURE:QFIT?"; returns the resonance fit."""
        return self._record("TARNO_QFIT", _cdefs.QfitRecord, QfitRecord.from_c)

    def on_peak(self, params: OnPeakParams) -> None:
        """Starts measuring on the peak: sends "MEASure:ONPEak" and the fields
        of ``params``; expects "OK"."""
        self._call("TARNO_OnPeak", ctypes.byref(_params(params, OnPeakParams)))

    def switch_peak(self, peak: int) -> None:
        """Sends "MEASure:SWITchpeak N"; expects "OK"."""
        self._call("TARNO_SwitchPeak", _int(peak, "peak"))

    def auto_range(self, auto_range: int) -> None:
        """Sends "SYSTem:AUTOrange N"; expects "OK"."""
        self._call("TARNO_AutoRange", _int(auto_range, "auto_range"))

    def sweep_laser(self, params: SweepLaserParams) -> None:
        """Starts a laser sweep: sends "MEASure:SWEEPlaser" and the fields of
        ``params``; expects "OK"."""
        self._call("TARNO_SweepLaser", ctypes.byref(_params(params, SweepLaserParams)))

    def set_pressure(self, pressure: float) -> None:
        """Sends "SENSor:SETPressure %.3f"; expects "OK"."""
        self._call("TARNO_SetPressure", _float(pressure, "pressure"))

    def set_flow(self, flow: float) -> None:
        """Sends "SENSor:SETFlow %f"; expects "OK"."""
        self._call("TARNO_SetFlow", _float(flow, "flow"))

    def tec_laser(self) -> TecReading:
        """Sends "MEASure:TECLaser?"; returns the reply's first two fields."""
        return self._tec("TARNO_TEC_Laser")

    def tec_adm(self) -> TecReading:
        """Sends "MEASure:TECAdm?"; returns the reply's first two fields."""
        return self._tec("TARNO_TEC_Adm")

    def tec_tube(self) -> TecReading:
        """Sends "MEASure:TECTube?"; returns the reply's first two fields."""
        return self._tec("TARNO_TEC_Tube")

    def get_ip_address(self) -> str:
        """Sends "SYSTem:IP?"; returns the reply text."""
        return self._text("TARNO_GetIPAddress")

    def set_ip_address(self, address: str) -> None:
        """Sends "SYSTem:NEWIp ADDRESS"; expects "OK"."""
        self._call("TARNO_SetIPAddress", _command_text(address, "address"))

    def get_ip_gateway(self) -> str:
        """Sends "SYSTem:GW?"; returns the reply text."""
        return self._text("TARNO_GetIPGateway")

    def set_ip_gateway(self, gateway: str) -> None:
        """Sends "SYSTem:NEWGw GATEWAY"; expects "OK"."""
        self._call("TARNO_SetIPGateway", _command_text(gateway, "gateway"))

    def get_ip_dns(self) -> str:
        """Sends "SYSTem:DNS?"; returns the reply text."""
        return self._text("TARNO_GetIPDNS")

    def set_ip_dns(self, dns: str) -> None:
        """Sends "SYSTem:NEWDns DNS"; expects "OK"."""
        self._call("TARNO_SetIPDNS", _command_text(dns, "dns"))

    def get_dhcp_status(self) -> int:
        """Sends "SYSTem:DHCP?"; returns the integer reply."""
        return self._int32("TARNO_GetDHCPStatus")

    def set_dhcp_status(self, dhcp: int) -> None:
        """Sends "SYSTem:NEWDhcp N"; expects "OK"."""
        self._call("TARNO_SetDHCPStatus", _int(dhcp, "dhcp"))

    def start_purge(self, a: int, b: int, c: int) -> None:
        """Sends "SENSor:PURGe a,b,c"; expects "OK"."""
        self._call("TARNO_StartPurge", _int(a, "a"), _int(b, "b"), _int(c, "c"))

    def stop_purge(self) -> None:
        """Sends "SENSor:DONTpurge"; expects "OK"."""
        self._call("TARNO_StopPurge")

    def system_open(self) -> None:
        """Sends "SYSTEM:Open 2" (``TARNO_Open``); expects "OK". An instrument
        command: it opens no handle."""
        self._call("TARNO_Open")

    def token(self, token: int) -> None:
        """Sends "SYSTem:TOKEn N"; expects "OK"."""
        self._call("TARNO_Token", _int(token, "token"))

    def system_close(self) -> None:
        """Sends "SYSTEM:Close" (``TARNO_Close``); expects "OK". An instrument
        command: the handle stays open (``close()`` closes it)."""
        self._call("TARNO_Close")

    def info(self) -> InfoRecord:
        """Sends "SYSTEM:Info?"; returns the instrument's identity."""
        return self._record("TARNO_Info", _cdefs.InfoRecord, InfoRecord.from_c)

    def status(self) -> str:
        """Sends "SYSTem:STATus?"; returns the reply as it is, "ERROR" included."""
        return self._text("TARNO_Status")

    def start_laser(self, value: float) -> None:
        """Sends "SENSor:STARtlaser %.3f"; expects "OK"."""
        self._call("TARNO_StartLaser", _float(value, "value"))

    def stop_laser(self) -> None:
        """Sends "SENSor:STOPlaser"; expects "OK"."""
        self._call("TARNO_StopLaser")

    def set_pump_speed(self, speed: int) -> None:
        """Sends "SENSor:PUMPspeed N" (N from 0 to 4294967295); expects "OK"."""
        self._call("TARNO_SetPumpSpeed", _int(speed, "speed", 0, (1 << 32) - 1))

    def heat_enable(self, enable: int) -> None:
        """Sends "SENSor:HEATenable N"; expects "OK"."""
        self._call("TARNO_HeatEnable", _int(enable, "enable"))

    def warm_up(self) -> int:
        """Sends "SYSTem:WARMup?"; returns the whole seconds of warm-up left,
        -1 once it is over."""
        return self._int32("TARNO_WarmUp")

    def get_config(self, key: str) -> str:
        """Sends "SYSTem:CONFig? KEY"; returns the bare value text."""
        return self._text("TARNO_GetConfig", text_argument(key, "key"))

    def peak_sweep(self, params: PeakSweepParams) -> None:
        """Starts a peak sweep: sends "MEASure:PEAKsweep" and the fields of
        ``params``; expects "OK". ``is_completed()`` tells when it is done."""
        self._call("TARNO_PeakSweep", ctypes.byref(_params(params, PeakSweepParams)))

    def track_peak(self, value: int) -> TrackPeakRecord:
        """Sends "MEASure:TRACkpeak? N"; returns the peak tracking result."""
        return self._record("TARNO_TrackPeak", _cdefs.TrackPeakRecord, TrackPeakRecord.from_c, _int(value, "value"))

    def stop(self) -> None:
        """Sends "MEASure:STOP"; expects "OK"."""
        self._call("TARNO_Stop")

    def skip_warmup(self) -> None:
        """Sends "SENSor:SKIPwarmup"; expects "OK"."""
        self._call("TARNO_SkipWarmup")

    # --- end of the generated part ---
