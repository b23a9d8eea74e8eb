"""The measurement example, run as a user runs it, on the simulated instrument
in its own process and on tarno-sim over TCP."""

from __future__ import annotations

import csv
import decimal
import signal
import struct
import subprocess
import time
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
    assert all(reads_back_as_float32(text) for row in body for text in row[5:]), body


def check_png(path: Path) -> None:
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
    width, height = struct.unpack(">II", data[16:24])
    assert width == 1000 and height >= 280  # a row of panels at least
    import matplotlib.image

    assert matplotlib.image.imread(str(path)).shape[:2] == (height, width)


def reads_back_as_float32(text: str) -> bool:
    """The text reads back as its 32-bit float, and no text with fewer
    significant digits does."""
    value = struct.unpack("<f", struct.pack("<f", float(text)))[0]
    digits = len(decimal.Decimal(text).normalize().as_tuple().digits)
    shorter = ["%.*g" % (d, value) for d in range(1, digits)]
    return all(struct.unpack("<f", struct.pack("<f", float(t)))[0] != value for t in shorter)


@pytest.mark.parametrize("value, text", [(399.93, "399.93"), (20000.0, "20000"), (0.0, "0"), (1.5e-3, "0.0015"),
                                         (-2.25, "-2.25"), (1e30, "1e+30")])  # fmt: skip
def test_numbers_are_the_shortest_float32_text(value: float, text: str) -> None:
    import importlib.util

    spec = importlib.util.spec_from_file_location("measure_and_plot", EXAMPLE)
    assert spec is not None and spec.loader is not None
    example = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(example)
    assert example.float32_text(value) == text
    assert reads_back_as_float32(text)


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


def test_example_interrupted_keeps_its_records_stops_and_exits_130(tmp_path: Path, python: str, tarno_sim: Tuple[str, int]) -> None:
    host, port = tarno_sim
    records, image = tmp_path / "records.csv", tmp_path / "records.png"
    records.write_text("an older file\n")
    command = [python, str(EXAMPLE), "--host", host, "--port", str(port), "-n", "1000", "--skip-warmup",
               "--csv", str(records), "--png", str(image)]  # fmt: skip
    # SIGINT as a terminal delivers it, whatever the runner left ignored.
    process = subprocess.Popen(
        command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL),
    )  # fmt: skip
    try:
        deadline = time.monotonic() + 150
        while time.monotonic() < deadline and process.poll() is None:
            if records.exists() and len(records.read_text().splitlines()) >= 3:
                break  # the header and two records, each written as it came
            time.sleep(0.2)
        interrupted = time.monotonic()
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=60)
    finally:
        process.kill()
    assert process.returncode == 130, (out, err)
    assert time.monotonic() - interrupted < 10
    lines = err.strip().splitlines()
    assert lines[-1].startswith("measure_and_plot: interrupted; ") and "records written to" in lines[-1], err
    assert "Traceback" not in err
    with open(records, newline="") as file:
        rows = list(csv.reader(file))
    assert rows[0][:5] == ["counter", "timestamp_ms", "state", "status", "aux_status"] and len(rows) >= 3
    assert all(len(row) == 25 for row in rows)
    check_png(image)


def test_example_with_the_link_cut_names_the_cause_keeps_its_records_and_exits_1(
    tmp_path: Path, python: str, tarno_sim_binary: Path
) -> None:
    server = subprocess.Popen([str(tarno_sim_binary), "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline() if server.stdout else ""
        assert line.startswith("listening on "), line
        host, _, port = line[len("listening on ") :].strip().rpartition(":")
        records, image = tmp_path / "records.csv", tmp_path / "records.png"
        command = [python, str(EXAMPLE), "--host", host, "--port", port, "-n", "1000", "--skip-warmup",
                   "--csv", str(records), "--png", str(image)]  # fmt: skip
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + 150
            while time.monotonic() < deadline and process.poll() is None:
                if records.exists() and len(records.read_text().splitlines()) >= 3:
                    break
                time.sleep(0.2)
            server.kill()  # the instrument's end of the link is gone
            cut = time.monotonic()
            out, err = process.communicate(timeout=60)
        finally:
            process.kill()
    finally:
        server.kill()
        server.wait(10)
    assert process.returncode == 1, (out, err)
    assert time.monotonic() - cut < 15
    last = err.strip().splitlines()[-1]
    # The call that met the cut, not the stop that could no longer be sent.
    assert last.startswith("measure_and_plot: failed: ") and "TARNO_FetchData" in last, err
    assert "records written to" in last and "Traceback" not in err
    with open(records, newline="") as file:
        rows = list(csv.reader(file))
    assert len(rows) >= 3 and all(len(row) == 25 for row in rows)
    check_png(image)
