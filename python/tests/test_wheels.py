"""The platform wheels: each holds the package and the library of its tag, and
the Linux wheel works installed in a fresh environment with nothing else.

TARNO_WINDOWS_DIST names a folder of real DLLs (dist/windows); without it the
Windows wheels are built from stand-in DLL headers."""

from __future__ import annotations

import base64
import hashlib
import json
import os
import struct
import subprocess
import zipfile
from pathlib import Path
from typing import Dict

import pytest

PYTHON_DIR = Path(__file__).resolve().parents[1]
BUILDER = PYTHON_DIR / "build_wheels.py"
SYSTEM_PYTHON = "/usr/bin/python3"
DLL = "TARNO.CommandLibrary.dll"

SESSION = """
import json, tarno
tarno.init(simulate=True)
serials = [entry.serial for entry in tarno.list_instruments()]
with tarno.open_serial(serials[0]) as instrument:
    info = instrument.info()
    record = instrument.fetch_data()
print(json.dumps({"package": tarno.__file__, "library": tarno.load_library()._name,
                  "serials": serials, "serial": info.serial_number, "counter": record.counter}))
"""


def build(*arguments: str) -> subprocess.CompletedProcess:
    return subprocess.run([SYSTEM_PYTHON, str(BUILDER), *arguments], capture_output=True, text=True, timeout=120)


def stand_in_dll(machine: int) -> bytes:
    """The headers of a PE file: enough for the builder to read its machine."""
    header = bytearray(0x80)
    header[:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x40)
    header[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<H", header, 0x44, machine)
    return bytes(header)


def pe_machine(data: bytes) -> int:
    assert data[:2] == b"MZ"
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[offset : offset + 4] == b"PE\0\0"
    return int(struct.unpack_from("<H", data, offset + 4)[0])


def wheel_files(path: Path) -> Dict[str, bytes]:
    """The wheel's files, after checking each against its RECORD line."""
    with zipfile.ZipFile(path) as archive:
        files = {name: archive.read(name) for name in archive.namelist()}
    record_name = next(name for name in files if name.endswith(".dist-info/RECORD"))
    listed = {}
    for line in files[record_name].decode().splitlines():
        name, digest, size = line.rsplit(",", 2)
        listed[name] = (digest, size)
    assert set(listed) == set(files)
    for name, data in files.items():
        if name == record_name:
            continue
        expected = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        assert listed[name] == (expected, str(len(data))), name
    return files


def windows_dist(tmp_path: Path) -> Path:
    given = os.environ.get("TARNO_WINDOWS_DIST")
    if given:
        return Path(given)
    for folder, machine in [("x64", 0x8664), ("x86", 0x14C)]:
        (tmp_path / "dist" / folder).mkdir(parents=True)
        (tmp_path / "dist" / folder / DLL).write_bytes(stand_in_dll(machine))
    return tmp_path / "dist"


def test_windows_wheels_hold_the_dll_of_their_architecture(tmp_path: Path) -> None:
    dist = windows_dist(tmp_path)
    result = build("--windows", str(dist), "--out", str(tmp_path / "wheels"))
    assert result.returncode == 0, result.stderr
    for tag, folder, machine in [("win_amd64", "x64", 0x8664), ("win32", "x86", 0x14C)]:
        path = tmp_path / "wheels" / ("tarno-0.1.0-py3-none-%s.whl" % tag)
        files = wheel_files(path)
        assert "Tag: py3-none-%s" % tag in files["tarno-0.1.0.dist-info/WHEEL"].decode().splitlines()
        assert files["tarno/" + DLL] == (dist / folder / DLL).read_bytes()
        assert pe_machine(files["tarno/" + DLL]) == machine
        assert {"tarno/__init__.py", "tarno/_loader.py", "tarno/py.typed"} <= set(files)
        assert not any(name.endswith(".so") for name in files)


@pytest.mark.parametrize(
    "x64, x86, complaint",
    [
        (0x14C, 0x14C, "x64/TARNO.CommandLibrary.dll is PE machine 0x14c, not the x64 PE library the win_amd64 wheel needs"),
        (0x8664, 0x8664, "x86/TARNO.CommandLibrary.dll is PE machine 0x8664, not the x86 PE library the win32 wheel needs"),
        (0x8664, None, "x86/TARNO.CommandLibrary.dll is not a shared library"),
    ],
    ids=["x86-dll-in-x64", "x64-dll-in-x86", "not-a-dll"],
)
def test_a_library_of_the_wrong_architecture_makes_no_wheel(tmp_path: Path, x64: int, x86: int, complaint: str) -> None:
    for folder, machine in [("x64", x64), ("x86", x86)]:
        (tmp_path / folder).mkdir()
        (tmp_path / folder / DLL).write_bytes(stand_in_dll(machine) if machine else b"text, not a DLL")
    result = build("--windows", str(tmp_path), "--out", str(tmp_path / "wheels"))
    assert result.returncode == 1
    assert complaint in result.stderr
    assert not (tmp_path / "wheels").exists()


def test_the_linux_wheel_alone_runs_a_simulated_session(tmp_path: Path, library_path: Path) -> None:
    result = build("--linux", str(library_path), "--out", str(tmp_path / "wheels"))
    assert result.returncode == 0, result.stderr
    wheel = tmp_path / "wheels" / "tarno-0.1.0-py3-none-linux_x86_64.whl"
    files = wheel_files(wheel)
    assert files["tarno/libTARNO.CommandLibrary.so"][:4] == b"\x7fELF"
    assert not any(name.endswith(".dll") for name in files)

    venv = tmp_path / "venv"
    subprocess.run([SYSTEM_PYTHON, "-m", "venv", str(venv)], check=True, timeout=120)
    python = str(venv / "bin" / "python")
    environment = {k: v for k, v in os.environ.items() if k not in ("TARNO_LIBRARY", "PYTHONPATH", "LD_LIBRARY_PATH")}
    environment["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    installed = subprocess.run(
        [python, "-m", "pip", "install", "--no-index", "--quiet", str(wheel)],
        capture_output=True, text=True, env=environment, timeout=300,
    )
    assert installed.returncode == 0, installed.stderr
    # Run from a folder outside the source tree, with no TARNO_LIBRARY.
    session = subprocess.run(
        [python, "-c", SESSION], cwd=str(tmp_path), capture_output=True, text=True, env=environment, timeout=120
    )
    assert session.returncode == 0, session.stderr
    seen = json.loads(session.stdout)
    package = Path(seen["package"]).parent
    assert package.is_relative_to(venv), seen
    assert Path(seen["library"]) == package / "libTARNO.CommandLibrary.so"
    assert seen["serial"] == seen["serials"][0] and seen["counter"] >= 1, seen


def test_nothing_to_build_is_an_error(tmp_path: Path) -> None:
    result = build("--out", str(tmp_path))
    assert result.returncode == 1 and "nothing to build" in result.stderr
    result = build("--linux", str(tmp_path), "--out", str(tmp_path))
    assert result.returncode == 1 and "build the library first" in result.stderr

