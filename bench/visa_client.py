"""The VISA client the library is measured against: pyvisa with the pyvisa-py
backend, querying on the caller's own thread.

    python3 visa_client.py RESOURCE COMMAND EXPECTED

Prints "ready" once the resource is open (or "error ..." and exits), then for
each line "COUNT SECONDS" read from standard input runs COUNT queries, starting
none after SECONDS have passed (the first always is), and prints on one line
the process CPU time (user and system) over them, then the time of each, all in
nanoseconds. Ends with its input.
"""

import resource
import sys
import time


def cpu_nanoseconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return int((usage.ru_utime + usage.ru_stime) * 1e9)


def main():
    address, command, expected = sys.argv[1:4]
    try:
        import pyvisa

        manager = pyvisa.ResourceManager("@py")
        options = dict(read_termination="\r\n", write_termination="\r\n", timeout=20000)
        if address.startswith("ASRL"):
            options["baud_rate"] = 115200
        instrument = manager.open_resource(address, **options)
        for _ in range(100):
            if instrument.query(command) != expected:
                raise RuntimeError("unexpected reply")
    except Exception as failure:  # the table says why the row is missing
        print("error", type(failure).__name__, failure, flush=True)
        return
    print("ready", flush=True)
    clock = time.perf_counter_ns
    for line in sys.stdin:
        count, seconds = line.split()
        count, limit = int(count), float(seconds) * 1e9
        times = []
        cpu_before = cpu_nanoseconds()
        first = clock()
        while len(times) < count and (not times or clock() - first < limit):
            start = clock()
            reply = instrument.query(command)
            times.append(clock() - start)
            if reply != expected:
                print("error unexpected reply", repr(reply), flush=True)
                return
        cpu = cpu_nanoseconds() - cpu_before
        print(cpu, " ".join(map(str, times)), flush=True)
    instrument.close()
    manager.close()


main()
