"""What the package adds to one call: Instrument.idle() beside a plain ctypes
call of TARNO_Idle on the same handle, against tarno-sim (or any instrument
that answers at once), from the main thread (where Ctrl-C is watched) and
from another thread. Prints the medians and their ratios.

    python python/benchmarks/call_overhead.py HOST PORT [CALLS]
"""

from __future__ import annotations

import statistics
import sys
import threading
import time
from typing import Callable, List

import tarno


def median_of_rounds(call: Callable[[], object], calls: int, rounds: int = 7) -> float:
    """The median over rounds of the mean time per call, in microseconds."""
    means: List[float] = []
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(calls):
            call()
        means.append((time.perf_counter() - start) / calls * 1e6)
    return statistics.median(means)


def main() -> None:
    host, port = sys.argv[1], int(sys.argv[2])
    calls = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    tarno.init(simulate=False)
    with tarno.open_socket(host, port) as instrument:
        library, handle = instrument._lib, instrument._handle

        def plain() -> object:
            return library.TARNO_Idle(handle)

        results = {}
        for name, call in [("ctypes, main thread", plain), ("Instrument, main thread", instrument.idle)]:
            results[name] = median_of_rounds(call, calls)
        holder: List[float] = []
        worker = threading.Thread(target=lambda: holder.append(median_of_rounds(instrument.idle, calls)))
        worker.start()
        worker.join()
        results["Instrument, other thread"] = holder[0]
    base = results["ctypes, main thread"]
    for name, value in results.items():
        print("%-26s %8.1f µs  %.2f×" % (name, value, value / base))


if __name__ == "__main__":
    main()
