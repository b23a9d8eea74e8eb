"""Builds the package's platform wheels, each holding the library it loads.

    python3 python/build_wheels.py [--linux BUILD] [--windows DIST] [--out DIR]

--linux names a CMake build folder (or its libTARNO.CommandLibrary.so) and
makes tarno-VERSION-py3-none-linux_x86_64.whl; --windows names a folder with
x64/ and x86/ (scripts/build-windows.sh leaves dist/windows) and makes the
win_amd64 and win32 wheels. Each library's architecture is checked against
the wheel's tag before it goes in."""

from __future__ import annotations

import argparse
import base64
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import tomllib
import zipfile
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Dict, List, Optional, Tuple

PYTHON_DIR = Path(__file__).resolve().parent
PACKAGE = "tarno"
# Zip entries carry this time, so that the same inputs give the same wheel.
ENTRY_TIME = (2020, 1, 1, 0, 0, 0)


class WheelError(Exception):
    pass


@dataclass(frozen=True)
class Platform:
    tag: str
    library: str  # file name inside the package
    file_format: str  # "ELF" or "PE"
    machine: int  # e_machine of ELF, Machine of the PE file header
    machine_name: str


LINUX_X86_64 = Platform("linux_x86_64", "libTARNO.CommandLibrary.so", "ELF", 62, "x86-64")
WIN_AMD64 = Platform("win_amd64", "TARNO.CommandLibrary.dll", "PE", 0x8664, "x64")
WIN32 = Platform("win32", "TARNO.CommandLibrary.dll", "PE", 0x14C, "x86")
WINDOWS_FOLDERS = [("x64", WIN_AMD64), ("x86", WIN32)]


def library_machine(data: bytes) -> Tuple[str, Optional[int]]:
    """The file format ("ELF", "PE" or "?") and machine number of a library."""
    if data[:4] == b"\x7fELF" and len(data) >= 20:
        little = data[5] == 1
        return "ELF", int(struct.unpack_from("<H" if little else ">H", data, 18)[0])
    if data[:2] == b"MZ" and len(data) >= 0x40:
        header = int(struct.unpack_from("<I", data, 0x3C)[0])
        if data[header : header + 4] == b"PE\0\0" and len(data) >= header + 6:
            return "PE", int(struct.unpack_from("<H", data, header + 4)[0])
    return "?", None


def check_library(data: bytes, platform: Platform, source: Path) -> None:
    file_format, machine = library_machine(data)
    if (file_format, machine) != (platform.file_format, platform.machine):
        found = "not a shared library" if machine is None else "%s machine 0x%x" % (file_format, machine)
        raise WheelError(
            "%s is %s, not the %s %s library the %s wheel needs"
            % (source, found, platform.machine_name, platform.file_format, platform.tag)
        )


def project() -> Dict[str, Any]:
    with open(PYTHON_DIR / "pyproject.toml", "rb") as stream:
        info: Dict[str, Any] = tomllib.load(stream)["project"]
    return info


def metadata(info: Dict[str, Any]) -> str:
    lines = ["Metadata-Version: 2.1"] + [
        "%s: %s" % (field, info[key])
        for field, key in [("Name", "name"), ("Version", "version"), ("Summary", "description"),
                           ("Requires-Python", "requires-python")]
    ]
    for extra, requirements in sorted(info.get("optional-dependencies", {}).items()):
        lines.append("Provides-Extra: " + extra)
        lines.extend('Requires-Dist: %s ; extra == "%s"' % (r, extra) for r in requirements)
    lines.append("Description-Content-Type: text/markdown")
    readme = (PYTHON_DIR / str(info["readme"])).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n\n" + readme


def package_sources() -> List[Path]:
    folder = PYTHON_DIR / PACKAGE
    return sorted(p for p in folder.iterdir() if p.is_file() and (p.suffix == ".py" or p.name == "py.typed"))


def record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (name, digest, len(data))


def write_wheel(out: Path, platform: Platform, library: bytes) -> Path:
    info = project()
    dist_info = "%s-%s.dist-info" % (info["name"], info["version"])
    entries: List[Tuple[str, bytes, int]] = []
    for source in package_sources():
        entries.append(("%s/%s" % (PACKAGE, source.name), source.read_bytes(), 0o644))
    entries.append(("%s/%s" % (PACKAGE, platform.library), library, 0o755))
    tag = "py3-none-" + platform.tag
    wheel = "Wheel-Version: 1.0\nGenerator: tarno build_wheels.py\nRoot-Is-Purelib: false\nTag: %s\n" % tag
    entries.append((dist_info + "/METADATA", metadata(info).encode(), 0o644))
    entries.append((dist_info + "/WHEEL", wheel.encode(), 0o644))
    entries.append((dist_info + "/top_level.txt", (PACKAGE + "\n").encode(), 0o644))
    record = [record_line(name, data) for name, data, _ in entries] + [dist_info + "/RECORD,,"]
    entries.append((dist_info + "/RECORD", ("\n".join(record) + "\n").encode(), 0o644))

    out.mkdir(parents=True, exist_ok=True)
    path = out / ("%s-%s-%s.whl" % (info["name"], info["version"], tag))
    partial = path.with_suffix(".whl.part")
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data, mode in entries:
            entry = zipfile.ZipInfo(name, ENTRY_TIME)
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data)
    os.replace(partial, path)
    return path


def linux_library(given: Path) -> Path:
    path = given / LINUX_X86_64.library if given.is_dir() else given
    if not path.is_file():
        raise WheelError("no %s in %s: build the library first" % (LINUX_X86_64.library, given))
    return path.resolve()


def without_debug_information(path: Path) -> bytes:
    """The library with its debug sections stripped (as is when strip is missing)."""
    strip = shutil.which("strip")
    if strip is None:
        return path.read_bytes()
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / path.name
        subprocess.run([strip, "--strip-debug", "-o", str(copy), str(path)], check=True)
        return copy.read_bytes()


def build(linux: Optional[Path], windows: Optional[Path], out: Path) -> List[Path]:
    plans: List[Tuple[Platform, Path]] = []
    if linux is not None:
        plans.append((LINUX_X86_64, linux_library(linux)))
    if windows is not None:
        for folder, platform in WINDOWS_FOLDERS:
            dll = windows / folder / platform.library
            if not dll.is_file():
                raise WheelError("no %s in %s" % (platform.library, dll.parent))
            plans.append((platform, dll))
    if not plans:
        raise WheelError("nothing to build: give --linux BUILD and/or --windows DIST")
    # Every library is checked before any wheel is written.
    for platform, source in plans:
        check_library(source.read_bytes(), platform, source)
    built = []
    for platform, source in plans:
        data = without_debug_information(source) if platform is LINUX_X86_64 else source.read_bytes()
        built.append(write_wheel(out, platform, data))
    return built


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux", type=Path, help="a CMake build folder, or the Linux library itself")
    parser.add_argument("--windows", type=Path, help="a folder with x64/ and x86/ holding the DLLs")
    parser.add_argument("--out", type=Path, required=True, help="where the wheels go")
    options = parser.parse_args(argv)
    try:
        for wheel in build(options.linux, options.windows, options.out):
            print(wheel)
    except WheelError as error:
        print("build_wheels.py: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
