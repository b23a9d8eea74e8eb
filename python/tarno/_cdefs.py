"""The C interface as ctypes declarations: the records and every signature.

The structures mirror the records of ``tarno.h`` field by field (natural
alignment, the same field names); ``SIGNATURES`` declares each exported
function once as ``name: (restype, argtypes)``.
"""

from __future__ import annotations

import ctypes
from ctypes import POINTER, c_char, c_char_p, c_float, c_int32, c_int64, c_size_t, c_uint32, c_void_p
from typing import Dict, List, Optional, Tuple, Type

TEXT_CAPACITY = 1024
"""Bytes that the text buffers of the Get functions and Status must provide."""

RESULT_OK = 0
RESULT_FAILED = -1
RESULT_REJECTED = -2
RESULT_NOT_QUEUED = -3

Handle = c_void_p
Socket = c_size_t  # uintptr_t
INVALID_SOCKET = (1 << (8 * ctypes.sizeof(c_size_t))) - 1


class FetchDataRecord(ctypes.Structure):
    _fields_ = [
        ("state", c_char * 20),
        ("counter", c_int32),
        ("timestamp", c_int64),
        ("values", c_float * 20),
        ("status", c_int32),
        ("auxStatus", c_int32),
    ]


class PeripheryRecord(ctypes.Structure):
    _fields_ = [
        ("State", c_char * 20),
        ("counter_sweep", c_int32),
        ("timestamp", c_int32),
        ("setpoint_f", c_float),
        ("P_Pr_CTL", c_float),
        ("S_Flow_CTL", c_float),
        ("AH_ADM", c_float),
        ("T_Flow_CTL", c_float),
        ("T_Laser_TEC", c_float),
        ("I_laser_TEC", c_float),
        ("T_Tube_TEC", c_float),
        ("T_ADM", c_float),
    ]


class QfitRecord(ctypes.Structure):
    _fields_ = [("f_center", c_float), ("FWH", c_float), ("Q", c_float)]


class TrackPeakRecord(ctypes.Structure):
    _fields_ = [("dc_setpoint_peak", c_float), ("signal_peak", c_float)]


class InfoRecord(ctypes.Structure):
    _fields_ = [
        ("serial_number", c_char * 64),
        ("production_string", c_char * 64),
        ("manufacture_string", c_char * 64),
        ("firmware_revision", c_char * 64),
        ("hardware_revision", c_char * 64),
        ("calibration_date", c_char * 64),
        ("connection_status", c_char * 16),
        ("warm_up_status", c_char * 16),
    ]


def _params(layout: str) -> List[Tuple[str, type]]:
    """Fields p1..pN from a layout such as "ffi": f a float, i an int32."""
    kinds = {"f": c_float, "i": c_int32}
    return [("p%d" % (n + 1), kinds[k]) for n, k in enumerate(layout)]


# Field kinds of the parameter records, in field order.
PARAM_LAYOUTS: Dict[str, str] = {
    "QtfScanParams": "ffffffffi",
    "OnPeakParams": "iffifiiiif",
    "PeakSweepParams": "ffiiiffffi",
    "SweepLaserParams": "ffifififffi",
}


class QtfScanParams(ctypes.Structure):
    _fields_ = _params(PARAM_LAYOUTS["QtfScanParams"])


class OnPeakParams(ctypes.Structure):
    _fields_ = _params(PARAM_LAYOUTS["OnPeakParams"])


class PeakSweepParams(ctypes.Structure):
    _fields_ = _params(PARAM_LAYOUTS["PeakSweepParams"])


class SweepLaserParams(ctypes.Structure):
    _fields_ = _params(PARAM_LAYOUTS["SweepLaserParams"])


RECORDS: Tuple[Type[ctypes.Structure], ...] = (
    FetchDataRecord,
    PeripheryRecord,
    QfitRecord,
    TrackPeakRecord,
    InfoRecord,
    QtfScanParams,
    OnPeakParams,
    PeakSweepParams,
    SweepLaserParams,
)

_i32 = c_int32
_out_i32 = POINTER(c_int32)
_out_f = POINTER(c_float)
_text = c_char_p
_buffer = POINTER(c_char)

Signature = Tuple[Optional[type], Tuple[type, ...]]


def _instrument(*args: type) -> Signature:
    return (_i32, (Handle,) + args)


SIGNATURES: Dict[str, Signature] = {
    # Library entry, handles and failure texts
    "TARNO_Init": (_i32, (_i32,)),
    "TARNO_Release": (_i32, ()),
    "TARNO_open_sn": (Handle, (_text,)),
    "TARNO_open_socket": (Handle, (_text, _i32)),
    "TARNO_close_handle": (None, (Handle,)),
    "TARNO_SetTCPTimeout": (_i32, (Handle, _i32)),
    "TARNO_GetError": (_i32, (Handle, _buffer, _i32)),
    "TARNO_list": (_i32, (_buffer, _i32)),
    # Bare TCP client
    "SC_Init": (_i32, ()),
    "SC_Release": (_i32, ()),
    "SC_Connect": (Socket, (_text, _i32)),
    "SC_Send": (_i32, (Socket, _text, _i32)),
    "SC_Receive": (_i32, (Socket, _buffer, _i32)),
    "SC_Disconnect": (_i32, (Socket,)),
    # Instrument functions
    "TARNO_Idle": _instrument(),
    "TARNO_IsData": _instrument(_out_i32),
    "TARNO_FetchData": _instrument(POINTER(FetchDataRecord)),
    "TARNO_TCP_Open": _instrument(),
    "TARNO_TCP_Close": _instrument(),
    "TARNO_Periphery": _instrument(POINTER(PeripheryRecord)),
    "TARNO_QTFScan": _instrument(POINTER(QtfScanParams)),
    "TARNO_IsCompleted": _instrument(_out_i32),
    "TARNO_QFIT": _instrument(POINTER(QfitRecord)),
    "TARNO_OnPeak": _instrument(POINTER(OnPeakParams)),
    "TARNO_SwitchPeak": _instrument(_i32),
    "TARNO_AutoRange": _instrument(_i32),
    "TARNO_SweepLaser": _instrument(POINTER(SweepLaserParams)),
    "TARNO_SetPressure": _instrument(c_float),
    "TARNO_SetFlow": _instrument(c_float),
    "TARNO_TEC_Laser": _instrument(_out_f, _out_f),
    "TARNO_TEC_Adm": _instrument(_out_f, _out_f),
    "TARNO_TEC_Tube": _instrument(_out_f, _out_f),
    "TARNO_GetIPAddress": _instrument(_buffer),
    "TARNO_SetIPAddress": _instrument(_text),
    "TARNO_GetIPGateway": _instrument(_buffer),
    "TARNO_SetIPGateway": _instrument(_text),
    "TARNO_GetIPDNS": _instrument(_buffer),
    "TARNO_SetIPDNS": _instrument(_text),
    "TARNO_GetDHCPStatus": _instrument(_out_i32),
    "TARNO_SetDHCPStatus": _instrument(_i32),
    "TARNO_StartPurge": _instrument(_i32, _i32, _i32),
    "TARNO_StopPurge": _instrument(),
    "TARNO_Open": _instrument(),
    "TARNO_Token": _instrument(_i32),
    "TARNO_Close": _instrument(),
    "TARNO_Info": _instrument(POINTER(InfoRecord)),
    "TARNO_Status": _instrument(_buffer),
    "TARNO_StartLaser": _instrument(c_float),
    "TARNO_StopLaser": _instrument(),
    "TARNO_SetPumpSpeed": _instrument(c_uint32),
    "TARNO_HeatEnable": _instrument(_i32),
    "TARNO_WarmUp": _instrument(_out_i32),
    "TARNO_GetConfig": _instrument(_text, _buffer),
    "TARNO_PeakSweep": _instrument(POINTER(PeakSweepParams)),
    "TARNO_TrackPeak": _instrument(_i32, POINTER(TrackPeakRecord)),
    "TARNO_Stop": _instrument(),
    "TARNO_SkipWarmup": _instrument(),
    # Extensions
    "TARNO_GetLastFailure": (_i32, (_buffer, _i32)),
    "TARNO_SetReplyTimeout": (_i32, (Handle, _i32)),
    "TARNO_Cancel": (_i32, (Handle,)),
}


def declare(library: ctypes.CDLL) -> None:
    """Gives every function of the table its restype and argtypes."""
    for name, (restype, argtypes) in SIGNATURES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise OSError("%s does not export %s" % (library._name, name)) from None
        function.restype = restype
        function.argtypes = argtypes
