"""Finding the library: the order of the places looked at, and clear failures."""

from __future__ import annotations

import ctypes
import os
import pickle
import sys
from pathlib import Path
from typing import Optional

import pytest

import tarno
from tarno import _cdefs, _loader

SO = "libTARNO.CommandLibrary.so"


def make_build(repository: Path, name: str, mtime: float, sanitize: str = "") -> Path:
    folder = repository / "build" / name
    folder.mkdir(parents=True)
    (folder / "CMakeCache.txt").write_text("CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\nTARNO_SANITIZE:STRING=%s\n" % sanitize)
    library = folder / SO
    library.write_bytes(b"")
    os.utime(library, (mtime, mtime))
    return library


def no_system_library(name: str) -> Optional[str]:
    return None


def test_explicit_path_then_environment_are_the_only_candidates(tmp_path: Path) -> None:
    make_build(tmp_path, "plain", 1000)
    assert _loader.candidates("/x/lib.so", "/y/lib.so", tmp_path, tmp_path, "linux") == ["/x/lib.so"]
    assert _loader.candidates(None, "/y/lib.so", tmp_path, tmp_path, "linux") == ["/y/lib.so"]


def test_build_tree_newest_first_then_system_then_beside_the_package(tmp_path: Path) -> None:
    old = make_build(tmp_path, "dev", 1000)
    new = make_build(tmp_path, "plain", 2000)
    make_build(tmp_path, "asan", 3000, sanitize="address,undefined")
    package = tmp_path / "site" / "tarno"
    found = _loader.candidates(None, None, tmp_path, package, "linux", lambda name: "libsystem.so")
    assert found == [str(new), str(old), "libsystem.so", str(package / SO)]


def test_a_copy_beside_the_package_comes_before_the_build_tree_and_the_system(tmp_path: Path) -> None:
    build = make_build(tmp_path, "plain", 2000)
    package = tmp_path / "site" / "tarno"
    package.mkdir(parents=True)
    (package / SO).write_bytes(b"")
    found = _loader.candidates(None, None, tmp_path, package, "linux", lambda name: "libsystem.so")
    assert found == [str(package / SO), str(build), "libsystem.so"]


def test_without_build_tree_or_system_library_only_the_package_copy_is_left(tmp_path: Path) -> None:
    found = _loader.candidates(None, None, tmp_path, tmp_path / "pkg", "linux", no_system_library)
    assert found == [str(tmp_path / "pkg" / SO)]


def test_multi_config_build_folders_are_searched(tmp_path: Path) -> None:
    release = tmp_path / "build" / "msvc" / "Release"
    release.mkdir(parents=True)
    (release / "TARNO.CommandLibrary.dll").write_bytes(b"")
    found = _loader.candidates(None, None, tmp_path, tmp_path / "pkg", "win32", no_system_library)
    assert found[0] == str(release / "TARNO.CommandLibrary.dll")


@pytest.mark.parametrize(
    "platform, names",
    [
        ("win32", ["TARNO.CommandLibrary.dll", "libTARNO.CommandLibrary.dll"]),
        ("linux", [SO]),
        ("darwin", ["libTARNO.CommandLibrary.dylib"]),
    ],
)
def test_file_names(platform: str, names: list) -> None:
    assert _loader.file_names(platform) == names


@pytest.mark.parametrize("content", [None, b"not a shared library"], ids=["missing", "not-a-library"])
def test_unloadable_library_names_what_was_tried(tmp_path: Path, content: Optional[bytes]) -> None:
    path = tmp_path / SO
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(_loader.LibraryNotFoundError, match="TARNO_LIBRARY") as caught:
        _loader.load(str(path))
    assert str(path) in str(caught.value)
    assert isinstance(caught.value, tarno.TarnoError) and isinstance(caught.value, OSError)
    assert caught.value.code == -1 and caught.value.function == "load_library"
    copied = pickle.loads(pickle.dumps(caught.value))
    assert type(copied) is _loader.LibraryNotFoundError and str(copied) == str(caught.value)


@pytest.mark.skipif(sys.platform.startswith("win"), reason="CDLL(None) is the process itself on POSIX only")
def test_library_without_the_functions_is_refused() -> None:
    with pytest.raises(OSError, match="does not export TARNO_Init"):
        _cdefs.declare(ctypes.CDLL(None))


def test_loads_the_built_library_with_every_signature(library_path: Path) -> None:
    library = _loader.load(str(library_path))
    assert library.TARNO_FetchData.argtypes[1] is ctypes.POINTER(_cdefs.FetchDataRecord)
    assert library.TARNO_close_handle.restype is None
