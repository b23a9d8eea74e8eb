"""Fixtures: the library of the build tree, the simulated instrument in-process,
tarno-sim and a scripted instrument over TCP.

Simulation mode lasts for the library's life, so the tests marked ``tcp``
(which need real TCP handles) run first."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path
from typing import Any, Callable, Dict, Iterator, List, Tuple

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


def _start_tarno_sim(binary: Path, arguments: List[str]) -> Tuple[subprocess.Popen[str], Tuple[str, int]]:
    process = subprocess.Popen(
        [str(binary), "--port", "0"] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True
    )
    line = process.stdout.readline() if process.stdout else ""
    if not line.startswith("listening on "):
        process.kill()
        pytest.fail("tarno-sim did not start: %r %s" % (line, process.stderr.read() if process.stderr else ""))
    host, _, port = line[len("listening on ") :].strip().rpartition(":")
    return process, (host, int(port))


def _stop(process: subprocess.Popen[str]) -> None:
    process.terminate()
    process.wait(10)


@pytest.fixture(scope="session")
def tarno_sim(tarno_sim_binary: Path) -> Iterator[Tuple[str, int]]:
    """tarno-sim on a free port: (host, port)."""
    process, address = _start_tarno_sim(tarno_sim_binary, [])
    try:
        yield address
    finally:
        _stop(process)


Rules = List[Dict[str, Any]]


@pytest.fixture(scope="module")
def tarno_sim_playing(
    tarno_sim_binary: Path, tmp_path_factory: pytest.TempPathFactory
) -> Iterator[Callable[[Rules], Tuple[str, int]]]:
    """Starts tarno-sim with a scenario of the given rules (see README.md,
    "Scenarios") and gives its (host, port); each is stopped after the
    test module."""
    processes: List[subprocess.Popen[str]] = []
    directory = tmp_path_factory.mktemp("scenarios")

    def start(rules: Rules) -> Tuple[str, int]:
        scenario = directory / ("scenario-%d.json" % len(processes))
        scenario.write_text(json.dumps({"rules": rules}))
        process, address = _start_tarno_sim(tarno_sim_binary, ["--scenario", str(scenario)])
        processes.append(process)
        return address

    try:
        yield start
    finally:
        for process in processes:
            _stop(process)


@pytest.fixture(scope="session")
def python() -> str:
    return sys.executable
