"""The ctypes declarations against the C header: every function, every
signature, every record's size and field offsets."""

from __future__ import annotations

import ctypes
import re
import shutil
import subprocess
from typing import Dict, List, Tuple

import pytest

import tarno
from conftest import HEADER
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
    assert len(FUNCTIONS) == 57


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


@pytest.fixture(scope="module")
def c_layout(tmp_path_factory: pytest.TempPathFactory) -> Dict[str, int]:
    """Sizes and offsets as the C compiler lays the records out: "Record" and
    "Record.field" give the size, "Record.field@" the offset."""
    compiler = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if compiler is None:
        pytest.skip("no C compiler")
    lines = ['#include <stddef.h>', '#include <stdio.h>', '#include "tarno.h"', "int main(void) {"]
    for record in _cdefs.RECORDS:
        r = record.__name__
        lines.append('printf("%s %%zu\\n", sizeof(%s));' % (r, r))
        for field, _ in record._fields_:
            lines.append('printf("%s.%s %%zu\\n", sizeof(((%s*)0)->%s));' % (r, field, r, field))
            lines.append('printf("%s.%s@ %%zu\\n", offsetof(%s, %s));' % (r, field, r, field))
    lines += ["return 0;", "}"]
    folder = tmp_path_factory.mktemp("layout")
    source, program = folder / "layout.c", folder / "layout"
    source.write_text("\n".join(lines))
    subprocess.run([compiler, "-I", str(HEADER.parent), str(source), "-o", str(program)], check=True)
    output = subprocess.run([str(program)], check=True, capture_output=True, text=True).stdout
    return {key: int(value) for key, value in (line.split() for line in output.splitlines())}


@pytest.mark.parametrize("record", _cdefs.RECORDS, ids=lambda r: r.__name__)
def test_record_layout_matches_header(record: type, c_layout: Dict[str, int]) -> None:
    name = record.__name__
    assert ctypes.sizeof(record) == c_layout[name]
    for field, _ in record._fields_:
        descriptor = getattr(record, field)
        assert (descriptor.offset, descriptor.size) == (c_layout[name + "." + field + "@"], c_layout[name + "." + field])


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
