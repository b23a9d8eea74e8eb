#!/usr/bin/env python3
"""Maps COM5 of the Wine prefix onto a pseudo-terminal, plays an instrument on
its other end and runs a Windows program under Wine.

Usage: run_with_com_port.py [--sim TARNO_SIM] WINE PROGRAM [ARGS...]

Without --sim the instrument is scripted: "OK" to every line; "SEND n" sends
n bytes of the pattern 0..250 repeated, each followed by a line end when
n is 0; "HANGUP" closes the line. With --sim every byte goes to and from a
tarno-sim server started for the run.
"""
import os
import selectors
import socket
import subprocess
import sys
import threading
import tty


def pattern(count):
    return bytes(i % 251 for i in range(count))


def scripted(master, stop):
    pending = b""
    while not stop.is_set():
        try:
            chunk = os.read(master, 4096)
        except OSError:
            return
        if not chunk:
            return
        pending += chunk
        while b"\r\n" in pending:
            line, pending = pending.split(b"\r\n", 1)
            if line.startswith(b"SEND "):
                os.write(master, pattern(int(line[5:])))
            elif line == b"HANGUP":
                os.close(master)
                return
            else:
                os.write(master, b"OK\r\n")


def bridged(master, address, stop):
    host, port = address.rsplit(":", 1)
    try:
        connection = socket.create_connection((host, int(port)))
        selector = selectors.DefaultSelector()
        selector.register(master, selectors.EVENT_READ)
        selector.register(connection, selectors.EVENT_READ)
        while not stop.is_set():
            for key, _ in selector.select():
                if key.fileobj is connection:
                    data = connection.recv(4096)
                    if not data:
                        return
                    os.write(master, data)
                else:
                    data = os.read(master, 4096)
                    if not data:
                        return
                    connection.sendall(data)
    except OSError:
        return


def main(argv):
    sim = None
    if argv[:1] == ["--sim"]:
        sim, argv = argv[1], argv[2:]
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    master, slave = os.openpty()
    tty.setraw(slave)
    link = os.path.join(prefix, "dosdevices", "com5")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(os.ttyname(slave), link)

    stop = threading.Event()
    server = None
    if sim:
        # The server is ended here, not by the player thread: a server left
        # running would hold the caller's output open.
        server = subprocess.Popen([sim, "--port", "0"], stdout=subprocess.PIPE, text=True)
        address = server.stdout.readline().split()[-1]
        player = threading.Thread(target=bridged, args=(master, address, stop), daemon=True)
    else:
        player = threading.Thread(target=scripted, args=(master, stop), daemon=True)
    player.start()
    try:
        # The slave stays open here until the program has exited, so the
        # terminal outlives the program's closes and reopens.
        result = subprocess.run(argv)
    finally:
        stop.set()
        if server:
            server.kill()
            server.wait()
        os.remove(link)
        os.close(slave)
    return result.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
