#!/usr/bin/env python3
"""Runs the whole measurement on one instrument and writes its records.

Warm-up, QTF scan and resonance fit, peak sweep, measurement on the peak for
N records, stop, idle. The records go to a CSV file; a PNG shows the record
values over time, with the resonance fit in the title.

    measure_and_plot.py --simulate -n 5 --csv records.csv --png records.png
    measure_and_plot.py --host 192.168.0.2 --port 5025 -n 60
    measure_and_plot.py --serial TS0001 -n 60
"""

from __future__ import annotations

import argparse
import csv
import sys
import time
from typing import List, Sequence

import tarno

POLL_SECONDS = 0.5
FIGURE_INCHES = (8.0, 4.5)
FIGURE_DPI = 100  # 800 x 450 pixels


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


def measure(instrument: tarno.Instrument, count: int, skip_warmup: bool) -> "tuple[tarno.QfitRecord, List[tarno.FetchDataRecord]]":
    if skip_warmup:
        instrument.skip_warmup()
    wait_for_warm_up(instrument)
    instrument.qtf_scan(tarno.QtfScanParams())
    wait_for_completion(instrument, "QTF scan")
    fit = instrument.qfit()
    print("resonance: f_center %g  FWH %g  Q %g" % (fit.f_center, fit.fwh, fit.q), file=sys.stderr)
    instrument.peak_sweep(tarno.PeakSweepParams())
    wait_for_completion(instrument, "peak sweep")
    records: List[tarno.FetchDataRecord] = []
    instrument.on_peak(tarno.OnPeakParams())
    try:
        for _ in range(count):
            records.append(instrument.fetch_data())
    finally:
        instrument.stop()
        instrument.idle()
    return fit, records


def write_csv(path: str, records: Sequence[tarno.FetchDataRecord]) -> None:
    with open(path, "w", newline="") as file:
        writer = csv.writer(file)
        writer.writerow(["counter", "timestamp_ms", "state", "status", "aux_status"] + ["v%d" % n for n in range(20)])
        for r in records:
            writer.writerow([r.counter, r.timestamp, r.state, r.status, r.aux_status] + ["%.7g" % v for v in r.values])


def write_png(path: str, fit: tarno.QfitRecord, records: Sequence[tarno.FetchDataRecord]) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    seconds = [r.timestamp / 1000.0 for r in records]
    figure, axes = plt.subplots(figsize=FIGURE_INCHES, dpi=FIGURE_DPI)
    for n in range(20):
        values = [r.values[n] for r in records]
        if any(values):  # channels that stay zero would only crowd the legend
            axes.plot(seconds, values, marker="o", label="v%d" % n)
    axes.set_yscale("symlog")
    axes.set_xlabel("time (s)")
    axes.set_ylabel("value")
    axes.set_title("resonance fit: f_center %g Hz, FWH %g, Q %g" % (fit.f_center, fit.fwh, fit.q))
    if axes.lines:
        axes.legend(loc="best", fontsize="small")
    figure.tight_layout()
    figure.savefig(path, dpi=FIGURE_DPI)
    plt.close(figure)


def main(argv: Sequence[str]) -> int:
    arguments = parse_arguments(argv)
    try:
        with open_instrument(arguments) as instrument:
            fit, records = measure(instrument, arguments.n, arguments.skip_warmup)
    except tarno.TarnoError as error:
        print("measure_and_plot: %s" % error, file=sys.stderr)
        return 1
    write_csv(arguments.csv, records)
    write_png(arguments.png, fit, records)
    print("%d records written to %s and %s" % (len(records), arguments.csv, arguments.png))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
