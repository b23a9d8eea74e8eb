"""Fixtures: the library of the build tree, the simulated instrument in-process,
tarno-sim and a scripted instrument over TCP.

Simulation mode lasts for the library's life, so the tests marked ``tcp``
(which need real TCP handles) run first."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path
from typing import Iterator, List, Tuple

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
HEADER = REPOSITORY / "include" / "tarno.h"


def _library_path() -> Path:
    given = os.environ.get("TARNO_LIBRARY")
    if given:
        return Path(given)
    from tarno import _loader

    found = _loader.build_tree_libraries(REPOSITORY, _loader.file_names())
    if not found:
        raise pytest.UsageError("no library in %s/build: build it first or set TARNO_LIBRARY" % REPOSITORY)
    return found[0]


def pytest_configure(config: pytest.Config) -> None:
    # The package and the example's subprocesses load this library.
    os.environ["TARNO_LIBRARY"] = str(_library_path())


def pytest_collection_modifyitems(items: List[pytest.Item]) -> None:
    items.sort(key=lambda item: 0 if item.get_closest_marker("tcp") else 1)


@pytest.fixture(scope="session")
def library_path() -> Path:
    return Path(os.environ["TARNO_LIBRARY"])


@pytest.fixture(scope="session")
def real_library() -> None:
    import tarno

    if tarno.simulation_mode():
        pytest.fail("simulation mode is already on: the tcp tests must run first")
    tarno.init(simulate=False)


@pytest.fixture(scope="session")
def simulated() -> None:
    import tarno

    tarno.init(simulate=True)


@pytest.fixture(scope="session")
def tarno_sim_binary(library_path: Path) -> Path:
    given = os.environ.get("TARNO_SIM")
    binary = Path(given) if given else library_path.parent / "tools" / "tarno-sim"
    if not binary.is_file():
        pytest.fail("tarno-sim not found at %s (set TARNO_SIM)" % binary)
    return binary


@pytest.fixture(scope="session")
def tarno_sim(tarno_sim_binary: Path) -> Iterator[Tuple[str, int]]:
    """tarno-sim on a free port: (host, port)."""
    process = subprocess.Popen(
        [str(tarno_sim_binary), "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True
    )
    try:
        line = process.stdout.readline() if process.stdout else ""
        if not line.startswith("listening on "):
            process.kill()
            pytest.fail("tarno-sim did not start: %r %s" % (line, process.stderr.read() if process.stderr else ""))
        host, _, port = line[len("listening on ") :].strip().rpartition(":")
        yield host, int(port)
    finally:
        process.terminate()
        process.wait(10)


@pytest.fixture(scope="session")
def python() -> str:
    return sys.executable
