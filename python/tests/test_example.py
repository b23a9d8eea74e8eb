"""The measurement example, run as a user runs it, on the simulated instrument
in its own process and on tarno-sim over TCP."""

from __future__ import annotations

import csv
import struct
import subprocess
from pathlib import Path
from typing import List, Tuple

import pytest

from bounds import within

EXAMPLE = Path(__file__).resolve().parents[1] / "examples" / "measure_and_plot.py"
RECORDS = 3


def check_csv(path: Path) -> None:
    with open(path, newline="") as file:
        rows = list(csv.reader(file))
    assert rows[0][:5] == ["counter", "timestamp_ms", "state", "status", "aux_status"]
    assert len(rows[0]) == 25 and all(len(row) == 25 for row in rows)
    body = rows[1:]
    assert [int(row[0]) for row in body] == list(range(1, RECORDS + 1))
    times = [int(row[1]) for row in body]
    assert times[0] == 0 and times == sorted(times) and times[-1] >= 1000 * (RECORDS - 1) - 100
    assert all(within(float(row[5 + 12]), 399.9, 400.1) for row in body)


def check_png(path: Path) -> None:
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
    assert struct.unpack(">II", data[16:24]) == (800, 450)
    import matplotlib.image

    assert matplotlib.image.imread(str(path)).shape[:2] == (450, 800)


def test_example_writes_csv_and_png(tmp_path: Path, python: str, tarno_sim: Tuple[str, int]) -> None:
    host, port = tarno_sim
    runs = {"simulated": ["--simulate"], "tcp": ["--host", host, "--port", str(port)]}
    processes: List[Tuple[str, subprocess.Popen]] = []
    for name, where in runs.items():
        command = [python, str(EXAMPLE), *where, "-n", str(RECORDS), "--skip-warmup",
                   "--csv", str(tmp_path / (name + ".csv")), "--png", str(tmp_path / (name + ".png"))]  # fmt: skip
        processes.append((name, subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)))
    for name, process in processes:
        out, err = process.communicate(timeout=180)
        assert process.returncode == 0, (name, out, err)
        assert "resonance: f_center 12500" in err
        check_csv(tmp_path / (name + ".csv"))
        check_png(tmp_path / (name + ".png"))


@pytest.mark.parametrize("arguments", [[], ["--simulate", "-n", "0"], ["--simulate", "--host", "h"]])
def test_example_refuses_bad_command_lines(python: str, arguments: List[str]) -> None:
    result = subprocess.run([python, str(EXAMPLE), *arguments], capture_output=True, text=True, timeout=60)
    assert result.returncode == 2 and "usage:" in result.stderr


def test_example_reports_an_instrument_it_cannot_open(python: str) -> None:
    result = subprocess.run([python, str(EXAMPLE), "--serial", "NO-SUCH"], capture_output=True, text=True, timeout=60)
    assert result.returncode == 1 and "cannot open NO-SUCH" in result.stderr
