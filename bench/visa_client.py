"""The VISA client the library is measured against: pyvisa with the pyvisa-py
backend, querying on the caller's own thread.

    python3 visa_client.py RESOURCE COMMAND EXPECTED

Prints "ready" once the resource is open (or "error ..." and exits), then for
each count N read from standard input runs N queries and prints the time of
each, in nanoseconds, on one line. Ends with its input.
"""

import sys
import time


def main():
    resource, command, expected = sys.argv[1:4]
    try:
        import pyvisa

        manager = pyvisa.ResourceManager("@py")
        options = dict(read_termination="\r\n", write_termination="\r\n", timeout=20000)
        if resource.startswith("ASRL"):
            options["baud_rate"] = 115200
        instrument = manager.open_resource(resource, **options)
        for _ in range(100):
            if instrument.query(command) != expected:
                raise RuntimeError("unexpected reply")
    except Exception as failure:  # the table says why the row is missing
        print("error", type(failure).__name__, failure, flush=True)
        return
    print("ready", flush=True)
    clock = time.perf_counter_ns
    for line in sys.stdin:
        count = int(line)
        times = []
        for _ in range(count):
            start = clock()
            reply = instrument.query(command)
            times.append(clock() - start)
            if reply != expected:
                print("error unexpected reply", repr(reply), flush=True)
                return
        print(" ".join(map(str, times)), flush=True)
    instrument.close()
    manager.close()


main()
