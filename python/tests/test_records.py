"""The Python records: conversion from and to the C records, argument checks."""

from __future__ import annotations

import copy
import ctypes
import dataclasses
import pickle
import re
from typing import Any, Dict, List, Optional, Type

import pytest

import tarno
from tarno import _cdefs
from tarno.instrument import text_argument

PARAMS = (tarno.QtfScanParams, tarno.OnPeakParams, tarno.PeakSweepParams, tarno.SweepLaserParams)


@pytest.mark.parametrize("kind", PARAMS, ids=lambda k: k.__name__)
def test_params_reach_their_c_fields_in_order(kind: Type[Any]) -> None:
    layout = _cdefs.PARAM_LAYOUTS[kind.__name__]
    # Distinct values, exact in float32, so a swapped or mistyped field shows.
    values = {"p%d" % (n + 1): (n + 1 if k == "i" else (n + 1) + 0.25) for n, k in enumerate(layout)}
    c = kind(**values).to_c()
    assert isinstance(c, getattr(_cdefs, kind.__name__))
    assert {name: getattr(c, name) for name, _ in c._fields_} == values


@pytest.mark.parametrize(
    "kind, fields, error",
    [
        (tarno.QtfScanParams, {"p9": 1.5}, TypeError),
        (tarno.QtfScanParams, {"p9": True}, TypeError),
        (tarno.QtfScanParams, {"p9": 2**31}, ValueError),
        (tarno.QtfScanParams, {"p1": "1"}, TypeError),
        (tarno.OnPeakParams, {"p1": -(2**31) - 1}, ValueError),
        (tarno.PeakSweepParams, {"p10": None}, TypeError),
        (tarno.SweepLaserParams, {"p11": 2**40}, ValueError),
    ],
)
def test_params_refuse_values_that_do_not_fit(kind: Type[Any], fields: Dict[str, Any], error: type) -> None:
    with pytest.raises(error):
        kind(**fields)


def test_params_take_int32_limits() -> None:
    c = tarno.OnPeakParams(p1=-(2**31), p4=2**31 - 1).to_c()
    assert (c.p1, c.p4) == (-(2**31), 2**31 - 1)


RECORDS = (tarno.FetchDataRecord, tarno.PeripheryRecord, tarno.QfitRecord, tarno.TrackPeakRecord, tarno.InfoRecord)


def snake_case(c_name: str) -> str:
    """auxStatus -> aux_status, P_Pr_CTL -> p_pr_ctl, FWH -> fwh."""
    return re.sub(r"(?<=[a-z])(?=[A-Z])", "_", c_name).lower()


@pytest.mark.parametrize("kind", RECORDS, ids=lambda k: k.__name__)
def test_record_fields_follow_the_c_fields_in_order(kind: Type[Any]) -> None:
    # from_c fills the fields by position: a field out of order would take another's value.
    c_type = getattr(_cdefs, kind.__name__)
    assert [f.name for f in dataclasses.fields(kind)] == [snake_case(name) for name, _ in c_type._fields_]


@pytest.mark.parametrize("kind", RECORDS + PARAMS, ids=lambda k: k.__name__)
def test_field_annotations_match_the_c_kinds(kind: Type[Any]) -> None:
    python_types = {ctypes.c_int32: "int", ctypes.c_int64: "int", ctypes.c_float: "float"}
    for field, (_, c_type) in zip(dataclasses.fields(kind), getattr(_cdefs, kind.__name__)._fields_):
        if issubclass(c_type, ctypes.Array):
            expected = "str" if c_type._type_ is ctypes.c_char else "Tuple[%s, ...]" % python_types[c_type._type_]
        else:
            expected = python_types[c_type]
        assert field.type == expected, field.name


def test_fetch_data_record_from_c() -> None:
    c = _cdefs.FetchDataRecord()
    c.state = b"S" * 20  # fills the field: no terminating zero
    c.counter, c.timestamp, c.status, c.auxStatus = 7, 2**40, 1, -3
    for n in range(20):
        c.values[n] = n + 0.5
    record = tarno.FetchDataRecord.from_c(c)
    assert record == tarno.FetchDataRecord("S" * 20, 7, 2**40, tuple(n + 0.5 for n in range(20)), 1, -3)
    assert type(record.values) is tuple


def test_periphery_record_keeps_the_c_field_meaning() -> None:
    c = _cdefs.PeripheryRecord(b"2", 1, 2, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0)
    record = tarno.PeripheryRecord.from_c(c)
    assert (record.state, record.setpoint_f, record.ah_adm, record.t_flow_ctl, record.t_adm) == ("2", 3.0, 6.0, 7.0, 11.0)


def test_info_record_decodes_every_text() -> None:
    texts = [("field%d" % n).encode() for n in range(8)]
    record = tarno.InfoRecord.from_c(_cdefs.InfoRecord(*texts))
    assert dataclasses.astuple(record) == tuple(t.decode() for t in texts)


def test_text_fields_with_bytes_outside_utf8_decode_with_replacements() -> None:
    c = _cdefs.InfoRecord(b"\xffTS1")
    assert tarno.InfoRecord.from_c(c).serial_number == "\ufffdTS1"


@pytest.mark.parametrize("record", [tarno.QfitRecord(1.0, 2.0, 3.0), tarno.QtfScanParams(), tarno.TecReading(1.0, 2.0)])
def test_records_are_frozen(record: Any) -> None:
    with pytest.raises(dataclasses.FrozenInstanceError):
        setattr(record, dataclasses.fields(record)[0].name, 9)


@pytest.mark.parametrize("text", ["1.2.3.4\r\n", "a\rb", "a\nb", "a\0b", b"x\n"])
def test_text_argument_refuses_line_breaks_and_zero_bytes(text: Any) -> None:
    with pytest.raises(ValueError):
        text_argument(text, "address")


@pytest.mark.parametrize("text, raw", [("laserlimit", b"laserlimit"), ("", b""), ("µ", "µ".encode()), (b"k", b"k")])
def test_text_argument_encodes(text: Any, raw: bytes) -> None:
    assert text_argument(text, "key") == raw


def test_text_argument_refuses_other_types() -> None:
    with pytest.raises(TypeError):
        text_argument(5, "key")  # type: ignore[arg-type]


@pytest.mark.parametrize(
    "text, entries",
    [
        ("", []),
        ("TS1,0x1&0x2&Tarno&M&p&COM", [("TS1", "0x1&0x2&Tarno&M&p&COM")]),
        ("A,d1,B,d2", [("A", "d1"), ("B", "d2")]),
    ],
)
def test_parse_instrument_list(text: str, entries: list) -> None:
    parsed = tarno.parse_instrument_list(text)
    assert parsed == entries
    assert all(isinstance(e, tarno.InstrumentEntry) for e in parsed)


def test_parse_instrument_list_refuses_an_id_without_description() -> None:
    with pytest.raises(ValueError):
        tarno.parse_instrument_list("A,d1,B")


@pytest.mark.parametrize(
    "code, kind",
    [(-1, tarno.ExchangeError), (-2, tarno.RejectedError), (-3, tarno.ClosedError), (-7, tarno.TarnoError)],
)
def test_result_codes_map_to_exceptions(code: int, kind: type) -> None:
    from tarno.errors import for_result

    error = for_result(code, "TARNO_Idle", ["text one"])
    assert type(error) is kind
    assert (error.code, error.function, error.texts) == (code, "TARNO_Idle", ("text one",))
    assert "TARNO_Idle" in str(error) and "text one" in str(error)


@pytest.mark.parametrize(
    "kind", [tarno.TarnoError, tarno.ExchangeError, tarno.RejectedError, tarno.ClosedError, tarno.OpenError, tarno.SocketError]
)
def test_exceptions_survive_pickling_and_copying(kind: type) -> None:
    error = kind(-2, "TARNO_Idle", ["MEASure:IDLE" + REFUSED + "ERROR"])
    for again in (pickle.loads(pickle.dumps(error)), copy.copy(error)):
        assert type(again) is kind
        assert (again.code, again.function, again.texts, str(again)) == (error.code, error.function, error.texts, str(error))


class FailureLibrary:
    """Stands in for the library's own-failure call and its queue."""

    def __init__(self, own: Optional[str], queued: list) -> None:
        self.own = own
        self.texts = list(queued)
        self.sizes: List[int] = []

    def TARNO_GetLastFailure(self, buffer: Any, size: int) -> int:
        self.sizes.append(size)
        if self.own is None:
            return -1
        raw = self.own.encode()
        if len(raw) + 1 > size:
            return -2
        ctypes.memmove(buffer, raw + b"\0", len(raw) + 1)
        return 0

    def TARNO_GetError(self, handle: int, buffer: Any, size: int) -> int:
        if not self.texts:
            return -1
        raw = self.texts.pop(0).encode()
        if len(raw) + 1 > size:
            return -2
        ctypes.memmove(buffer, raw + b"\0", len(raw) + 1)
        return 0


REFUSED = " command execute failed. Received message is: "


@pytest.mark.parametrize(
    "own, expected",
    [
        ("FetchData" + REFUSED + "y", "FetchData" + REFUSED + "y"),
        ("", ""),
        (None, ""),  # the library recorded no failure
        ("Info" + REFUSED + "x" * (3 << 20), "Info" + REFUSED + "x" * (3 << 20)),  # larger than the first buffer
    ],
    ids=["refusal", "empty", "none", "long"],
)
def test_a_failed_call_takes_its_own_text_and_empties_the_queue(own: Optional[str], expected: str) -> None:
    from tarno import _failure_texts

    library = FailureLibrary(own, ["another thread's text", "a second one"])
    assert _failure_texts.own(library, 1) == expected  # type: ignore[arg-type]
    assert library.texts == []
    assert library.sizes == sorted(library.sizes)  # only grown for a retry
