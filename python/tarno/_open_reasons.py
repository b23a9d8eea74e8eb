"""Why an instrument could not be opened, in words a user can act on. The
library's open functions say only that they failed; as the tarno tool does,
the reason is found with one more attempt of the package's own."""

from __future__ import annotations

import os
import socket
from typing import Callable, Sequence

# How long the extra connection attempt may take.
CONNECT_WAIT = 3.0


def socket_reason(host: str, port: int) -> str:
    """Why host:port cannot be reached: the name does not resolve, the
    connection is refused, no answer within the connect time, or the
    system's words."""
    try:
        socket.getaddrinfo(host, port, type=socket.SOCK_STREAM)
    except socket.gaierror as error:
        return "name not found (%s)" % error.strerror
    except (OSError, UnicodeError) as error:
        return "name not found (%s)" % error
    try:
        with socket.create_connection((host, port), timeout=CONNECT_WAIT):
            pass
    except ConnectionRefusedError:
        return "connection refused"
    except socket.timeout:
        return "no answer within %g s" % CONNECT_WAIT
    except OSError as error:
        return error.strerror or str(error)
    return "the connection failed"


def serial_reason(serial_or_port: str, attached: Callable[[], Sequence[str]]) -> str:
    """Why the instrument with this serial number or port name could not be
    opened; attached() gives the ids that the device list shows."""
    try:
        ids = list(attached())
    except Exception:  # noqa: BLE001 - the list only refines the reason
        ids = []
    if serial_or_port in ids or os.path.exists(serial_or_port):
        return "the port is held by another program or handle, or refused"
    if os.sep in serial_or_port or serial_or_port.upper().startswith("COM"):
        return "no such port"
    return "no instrument with this serial number is attached"
