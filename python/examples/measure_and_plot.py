#!/usr/bin/env python3
"""Runs the whole measurement on one instrument and writes its records.

Warm-up, QTF scan and resonance fit, peak sweep, measurement on the peak for
N records, stop, idle. Each record goes to the CSV file as it arrives; a PNG
shows each value that is not always zero in a panel of its own over time,
with the resonance fit in the title. Interrupted (Ctrl-C) or failing, it
still sends STOP and IDLE, keeps the records so far and draws them, says in
one line what happened and exits with 130 (Ctrl-C) or 1.

    measure_and_plot.py --simulate -n 5 --csv records.csv --png records.png
    measure_and_plot.py --host 192.168.0.2 --port 5025 -n 60
    measure_and_plot.py --serial TS0001 -n 60
"""

from __future__ import annotations

import argparse
import csv
import decimal
import math
import struct
import sys
import time
from typing import IO, List, Optional, Sequence, Tuple

import tarno

POLL_SECONDS = 0.5
FIGURE_WIDTH_INCHES = 10.0
PANEL_INCHES = 1.8  # the height of one row of panels
PANEL_COLUMNS = 4
FIGURE_DPI = 100
CSV_HEADER = ["counter", "timestamp_ms", "state", "status", "aux_status"] + ["values[%d]" % n for n in range(20)]


def parse_arguments(argv: Sequence[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--simulate", action="store_true", help="use the in-process simulated instrument")
    where.add_argument("--host", help="instrument host name or address (TCP)")
    where.add_argument("--serial", help="instrument serial number or port name (USB serial)")
    parser.add_argument("--port", type=int, default=5025, help="TCP port (default 5025)")
    parser.add_argument("-n", type=int, default=10, help="number of records (default 10)")
    parser.add_argument("--csv", default="records.csv", help="CSV output (default records.csv)")
    parser.add_argument("--png", default="records.png", help="PNG output (default records.png)")
    parser.add_argument("--skip-warmup", action="store_true", help="end the warm-up early")
    arguments = parser.parse_args(argv)
    if arguments.n < 1:
        parser.error("-n must be at least 1")
    return arguments


def open_instrument(arguments: argparse.Namespace) -> tarno.Instrument:
    tarno.init(simulate=arguments.simulate)
    if arguments.serial:
        return tarno.open_serial(arguments.serial)
    return tarno.open_socket(arguments.host or "simulated", arguments.port)


def wait_for_warm_up(instrument: tarno.Instrument) -> None:
    while True:
        remaining = instrument.warm_up()
        if remaining < 0:
            return
        print("warming up: %d s left" % remaining, file=sys.stderr)
        time.sleep(1.0)


def wait_for_completion(instrument: tarno.Instrument, what: str) -> None:
    started = time.monotonic()
    while not instrument.is_completed():
        time.sleep(POLL_SECONDS)
    print("%s done after %.0f s" % (what, time.monotonic() - started), file=sys.stderr)


def float32_text(value: float) -> str:
    """The shortest text that reads back as the same 32-bit float."""
    if not math.isfinite(value):
        return repr(value)
    exact = struct.unpack("<f", struct.pack("<f", value))[0]
    for digits in range(1, 10):
        text = "%.*g" % (digits, exact)
        if struct.unpack("<f", struct.pack("<f", float(text)))[0] == exact:
            break
    if "e" in text and 1e-4 <= abs(exact) < 1e16:
        text = format(decimal.Decimal(text), "f")  # 20000, not 2e+04
    return text


def csv_row(record: tarno.FetchDataRecord) -> List[str]:
    return [str(record.counter), str(record.timestamp), record.state, str(record.status), str(record.aux_status)] + [
        float32_text(v) for v in record.values
    ]


class Measurement:
    """What has been measured so far, with each record in the CSV at once."""

    def __init__(self, csv_file: IO[str]) -> None:
        self.fit: Optional[tarno.QfitRecord] = None
        self.records: List[tarno.FetchDataRecord] = []
        self._file = csv_file
        self._writer = csv.writer(csv_file)
        self._writer.writerow(CSV_HEADER)
        csv_file.flush()

    def add(self, record: tarno.FetchDataRecord) -> None:
        self.records.append(record)
        self._writer.writerow(csv_row(record))
        self._file.flush()


def measure(instrument: tarno.Instrument, count: int, skip_warmup: bool, measurement: Measurement) -> None:
    if skip_warmup:
        instrument.skip_warmup()
    wait_for_warm_up(instrument)
    instrument.qtf_scan(tarno.QtfScanParams())
    wait_for_completion(instrument, "QTF scan")
    fit = measurement.fit = instrument.qfit()
    print("resonance: f_center %g  FWH %g  Q %g" % (fit.f_center, fit.fwh, fit.q), file=sys.stderr)
    instrument.peak_sweep(tarno.PeakSweepParams())
    wait_for_completion(instrument, "peak sweep")
    instrument.on_peak(tarno.OnPeakParams())
    for _ in range(count):
        measurement.add(instrument.fetch_data())


def stop(instrument: tarno.Instrument) -> Optional[str]:
    """Sends STOP and IDLE; what failed, if anything (the cause comes first)."""
    for call in (instrument.stop, instrument.idle):
        try:
            call()
        except tarno.TarnoError as error:
            return str(error)
    return None


def panels_of(records: Sequence[tarno.FetchDataRecord]) -> List[Tuple[int, List[float]]]:
    """Each value that is not always zero: its index and its values."""
    columns = [(n, [r.values[n] for r in records]) for n in range(20)]
    return [(n, values) for n, values in columns if any(values)]


def write_png(path: str, fit: Optional[tarno.QfitRecord], records: Sequence[tarno.FetchDataRecord]) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    seconds = [r.timestamp / 1000.0 for r in records]
    panels = panels_of(records)
    columns = max(1, min(PANEL_COLUMNS, len(panels)))
    rows = max(1, math.ceil(len(panels) / columns))
    figure, axes = plt.subplots(
        rows, columns, sharex=True, squeeze=False, figsize=(FIGURE_WIDTH_INCHES, 1.0 + PANEL_INCHES * rows)
    )
    for slot, panel in enumerate(axes.flat):
        if slot >= len(panels):
            panel.set_visible(False)
            continue
        n, values = panels[slot]
        panel.plot(seconds, values, marker="o", markersize=3)
        panel.set_title("values[%d]" % n, fontsize="small")
        panel.tick_params(labelsize="x-small", labelbottom=True)
        panel.ticklabel_format(axis="y", useOffset=False, style="plain")
    # The time axis under the lowest panel of each column.
    for column in range(columns):
        lowest = [axes[row][column] for row in range(rows) if row * columns + column < len(panels)]
        if lowest:
            lowest[-1].set_xlabel("time (s)", fontsize="small")
    title = "resonance fit: f_center %g Hz, FWH %g, Q %g" % (fit.f_center, fit.fwh, fit.q) if fit else "no fit"
    figure.suptitle("%s; %d records" % (title, len(records)))
    figure.tight_layout()
    figure.savefig(path, dpi=FIGURE_DPI)
    plt.close(figure)


def main(argv: Sequence[str]) -> int:
    arguments = parse_arguments(argv)
    try:
        instrument = open_instrument(arguments)
    except tarno.TarnoError as error:
        print("measure_and_plot: %s" % error, file=sys.stderr)
        return 1
    ended: Optional[str] = None
    status = 0
    with instrument, open(arguments.csv, "w", newline="") as csv_file:
        measurement = Measurement(csv_file)
        try:
            measure(instrument, arguments.n, arguments.skip_warmup, measurement)
        except KeyboardInterrupt:
            ended, status = "interrupted", 130
        except tarno.TarnoError as error:
            ended, status = "failed: %s" % error, 1
        stopped = stop(instrument)
        if stopped is not None and ended is None:
            ended, status = "stopping failed: %s" % stopped, 1
    write_png(arguments.png, measurement.fit, measurement.records)
    done = "%d records written to %s and %s" % (len(measurement.records), arguments.csv, arguments.png)
    if ended is None:
        print(done)
    else:
        print("measure_and_plot: %s; %s" % (ended, done), file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
