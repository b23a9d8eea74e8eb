"""The ctypes declarations against the C header: every function, every
signature, every record's size and field offsets."""

from __future__ import annotations

import ctypes
import re
import shutil
import subprocess
from typing import Any, Dict, List, NamedTuple, Tuple

import pytest

import tarno
from conftest import HEADER, REPOSITORY
from tarno import _cdefs

HEADER_TEXT = HEADER.read_text()

FUNCTION = re.compile(r"^TARNO_API\s+([^\n;]+?)\s+TARNO_CALL\s+(\w+)\s*\(([^)]*)\)\s*;", re.M)
RECORD = re.compile(r"typedef struct (\w+) \{")


def header_functions() -> Dict[str, Tuple[str, List[str]]]:
    """name: (return type, [parameter types]) as written in the header."""
    functions = {}
    for restype, name, params in FUNCTION.findall(HEADER_TEXT):
        types = []
        for param in params.split(","):
            param = " ".join(param.split())
            if param in ("void", ""):
                continue
            types.append(re.sub(r"\s*\w+$", "", param).replace(" *", "*"))
        functions[name] = (restype.strip(), types)
    return functions


FUNCTIONS = header_functions()


def ctypes_for(c_type: str) -> object:
    """The ctypes type that the table must use for a C type of the header."""
    plain = {
        "void": None,
        "int32_t": ctypes.c_int32,
        "uint32_t": ctypes.c_uint32,
        "float": ctypes.c_float,
        "const char*": ctypes.c_char_p,
        "char*": ctypes.POINTER(ctypes.c_char),
        "int32_t*": ctypes.POINTER(ctypes.c_int32),
        "float*": ctypes.POINTER(ctypes.c_float),
        "TARNO_HANDLE": ctypes.c_void_p,
        "TARNO_SOCKET": ctypes.c_size_t,
    }
    if c_type in plain:
        return plain[c_type]
    record = re.fullmatch(r"(?:const )?(\w+)\*", c_type)
    assert record, "unknown C type %r" % c_type
    return ctypes.POINTER(getattr(_cdefs, record.group(1)))


def test_header_has_the_whole_interface() -> None:
    # Guards the parser: a header it cannot read would make the tests below vacuous.
    prototypes = len(re.findall(r"^TARNO_API\b", HEADER_TEXT, re.M))
    assert prototypes > 0 and len(FUNCTIONS) == prototypes


def test_every_function_is_declared_once() -> None:
    assert sorted(_cdefs.SIGNATURES) == sorted(FUNCTIONS)


@pytest.mark.parametrize("name", sorted(FUNCTIONS))
def test_signature_matches_header(name: str) -> None:
    restype, params = FUNCTIONS[name]
    declared_restype, declared_args = _cdefs.SIGNATURES[name]
    assert declared_restype is ctypes_for(restype)
    assert list(declared_args) == [ctypes_for(p) for p in params]


def test_every_record_is_mirrored() -> None:
    assert sorted(RECORD.findall(HEADER_TEXT)) == sorted(r.__name__ for r in _cdefs.RECORDS)


def test_text_capacity_matches_header() -> None:
    match = re.search(r"#define TARNO_TEXT_CAPACITY (\d+)", HEADER_TEXT)
    assert match and int(match.group(1)) == tarno.TEXT_CAPACITY


LAYOUT_PROGRAM = REPOSITORY / "tests" / "c_api" / "record_layout.c"


class FieldLayout(NamedTuple):
    offset: int
    size: int
    type: str


class RecordLayout(NamedTuple):
    size: int
    fields: Dict[str, FieldLayout]  # in declaration order


def parse_layout(text: str) -> Dict[str, RecordLayout]:
    """The output of record_layout.c: "Record size S align A" lines, each
    followed by its "Record.field offset O size S type T" lines."""
    records: Dict[str, RecordLayout] = {}
    for line in text.splitlines():
        record = re.fullmatch(r"(\w+) size (\d+) align \d+", line)
        field = re.fullmatch(r"(\w+)\.(\w+) offset (\d+) size (\d+) type (\w+(?:\[\d+\])?)", line)
        assert record or field, "layout line %r" % line
        if record:
            assert record.group(1) not in records, line
            records[record.group(1)] = RecordLayout(int(record.group(2)), {})
        else:
            name, member, offset, size, c_type = field.groups()
            assert name in records and member not in records[name].fields, line
            records[name].fields[member] = FieldLayout(int(offset), int(size), c_type)
    return records


@pytest.fixture(scope="module")
def c_layout(tmp_path_factory: pytest.TempPathFactory) -> Dict[str, RecordLayout]:
    """The records as the C compiler lays them out."""
    compiler = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if compiler is None:
        pytest.skip("no C compiler")
    program = tmp_path_factory.mktemp("layout") / "record_layout"
    subprocess.run(
        [compiler, "-std=c11", "-I", str(HEADER.parent), str(LAYOUT_PROGRAM), "-o", str(program)], check=True
    )
    return parse_layout(subprocess.run([str(program)], check=True, capture_output=True, text=True).stdout)


C_TYPES = {ctypes.c_int32: "int32", ctypes.c_int64: "int64", ctypes.c_float: "float", ctypes.c_char: "char"}


def c_type_name(field_type: Any) -> str:
    """A ctypes field type as the layout names it: int32, char[20]."""
    if issubclass(field_type, ctypes.Array):
        return "%s[%d]" % (C_TYPES[field_type._type_], field_type._length_)
    return C_TYPES[field_type]


def header_fields() -> Dict[str, List[str]]:
    """Each record's field names, in declaration order, as the header writes them."""
    records = {}
    for name, body in re.findall(r"typedef struct (\w+) \{(.*?)\} \1;", HEADER_TEXT, re.S):
        body = re.sub(r"/\*.*?\*/", "", body, flags=re.S)
        declarators = [d for declaration in body.split(";")[:-1] for d in declaration.split(",")]
        records[name] = [re.search(r"(\w+)\s*(?:\[\d+\])?\s*$", d).group(1) for d in declarators]
    return records


def test_layout_program_lists_every_field_of_the_header(c_layout: Dict[str, RecordLayout]) -> None:
    fields = header_fields()
    assert len(fields) == 9 and fields["QtfScanParams"][-2:] == ["p8", "p9"]
    assert {name: list(record.fields) for name, record in c_layout.items()} == fields


@pytest.mark.parametrize("record", _cdefs.RECORDS, ids=lambda r: r.__name__)
def test_record_layout_matches_header(record: type, c_layout: Dict[str, RecordLayout]) -> None:
    expected = c_layout[record.__name__]
    assert ctypes.sizeof(record) == expected.size
    assert [name for name, _ in record._fields_] == list(expected.fields)
    for name, field_type in record._fields_:
        descriptor = getattr(record, name)
        assert FieldLayout(descriptor.offset, descriptor.size, c_type_name(field_type)) == expected.fields[name], name


NAME_EXCEPTIONS = {
    # Instrument commands; close() closes the handle.
    "TARNO_Open": "system_open",
    "TARNO_Close": "system_close",
    # Two abbreviations in a row.
    "TARNO_GetIPDNS": "get_ip_dns",
    "TARNO_SetIPDNS": "set_ip_dns",
}


def method_name(function: str) -> str:
    """TARNO_FetchData -> fetch_data, TARNO_QTFScan -> qtf_scan, TARNO_TEC_Laser -> tec_laser."""
    if function in NAME_EXCEPTIONS:
        return NAME_EXCEPTIONS[function]
    words = re.findall(r"[A-Z]+(?=[A-Z][a-z]|_|$)|[A-Z][a-z]+|[a-z]+|\d+", function[len("TARNO_") :])
    return "_".join(w.lower() for w in words)


@pytest.mark.parametrize(
    "function, expected",
    [
        ("TARNO_FetchData", "fetch_data"),
        ("TARNO_QTFScan", "qtf_scan"),
        ("TARNO_TEC_Laser", "tec_laser"),
        ("TARNO_GetIPAddress", "get_ip_address"),
        ("TARNO_GetDHCPStatus", "get_dhcp_status"),
        ("TARNO_TCP_Open", "tcp_open"),
        ("TARNO_IsCompleted", "is_completed"),
        ("TARNO_GetDHCPStatus", "get_dhcp_status"),
        ("TARNO_WarmUp", "warm_up"),
        ("TARNO_QFIT", "qfit"),
        ("TARNO_SetTCPTimeout", "set_tcp_timeout"),
    ],
)
def test_method_name_rule(function: str, expected: str) -> None:
    assert method_name(function) == expected


INSTRUMENT_FUNCTIONS = sorted(
    name
    for name, (_, params) in FUNCTIONS.items()
    if params[:1] == ["TARNO_HANDLE"] and name not in ("TARNO_close_handle", "TARNO_GetError")
)


@pytest.mark.parametrize("function", INSTRUMENT_FUNCTIONS)
def test_every_instrument_function_has_a_documented_method(function: str) -> None:
    method = getattr(tarno.Instrument, method_name(function), None)
    assert callable(method), function
    assert method.__doc__ and len(method.__doc__) > 20
