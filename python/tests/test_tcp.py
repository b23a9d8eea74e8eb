"""Real TCP handles: a scripted instrument for exact command texts, replies,
refusals and buffer limits; tarno-sim for whole exchanges, and with
scenarios for error replies, time-outs and closed connections."""

from __future__ import annotations

import ctypes
import gc
import socket
import subprocess
import threading
import time
from typing import Any, Callable, Dict, Iterator, List, Tuple

import pytest

import tarno
from bounds import within
from parallel import run_in_parallel
from method_calls import ERROR_REFUSALS, METHOD_CALLS
from scripted_peer import ScriptedPeer, answer_ok

pytestmark = pytest.mark.tcp

Rules = List[Dict[str, Any]]  # a tarno-sim scenario's rules


@pytest.fixture(scope="module")
def peer_and_instrument(real_library: None) -> Iterator[Tuple[ScriptedPeer, tarno.Instrument]]:
    peer = ScriptedPeer()
    instrument = tarno.open_socket("127.0.0.1", peer.port)
    yield peer, instrument
    instrument.close()
    peer.close()


@pytest.fixture
def peer(peer_and_instrument: Tuple[ScriptedPeer, tarno.Instrument]) -> Iterator[ScriptedPeer]:
    peer = peer_and_instrument[0]
    peer.clear()
    yield peer
    peer.reply = answer_ok
    peer.hold.set()


@pytest.fixture
def instrument(peer_and_instrument: Tuple[ScriptedPeer, tarno.Instrument], peer: ScriptedPeer) -> tarno.Instrument:
    return peer_and_instrument[1]


def queued_failure_texts(instrument: tarno.Instrument) -> List[str]:
    """Failure texts left in the library's queue."""
    texts: List[str] = []
    buffer = ctypes.create_string_buffer(1 << 21)
    while instrument._lib.TARNO_GetError(instrument._handle, buffer, len(buffer)) == 0:
        texts.append(buffer.value.decode())
    return texts


@pytest.mark.parametrize(
    "call, text",
    [
        (lambda i: i.set_pressure(12.3456), "SENSor:SETPressure 12.346"),
        (lambda i: i.set_pressure(-0.0004), "SENSor:SETPressure -0.000"),
        (lambda i: i.set_flow(20), "SENSor:SETFlow 20.000000"),
        (lambda i: i.start_laser(1.5), "SENSor:STARtlaser 1.500"),
        (lambda i: i.set_pump_speed(100), "SENSor:PUMPspeed 100"),
        (lambda i: i.set_pump_speed(4294967295), "SENSor:PUMPspeed 4294967295"),
        (lambda i: i.start_purge(1000, 700, -5), "SENSor:PURGe 1000,700,-5"),
        (lambda i: i.switch_peak(0), "MEASure:SWITchpeak 0"),
        (lambda i: i.auto_range(-2147483648), "SYSTem:AUTOrange -2147483648"),
        (lambda i: i.token(7), "SYSTem:TOKEn 7"),
        (lambda i: i.heat_enable(1), "SENSor:HEATenable 1"),
        (lambda i: i.set_dhcp_status(1), "SYSTem:NEWDhcp 1"),
        (lambda i: i.set_ip_address(""), "SYSTem:NEWIp "),
        (lambda i: i.set_ip_gateway("10,0,0,1"), "SYSTem:NEWGw 10,0,0,1"),
        (lambda i: i.set_ip_dns("8.8.8.8"), "SYSTem:NEWDns 8.8.8.8"),
        (lambda i: i.system_open(), "SYSTEM:Open 2"),
        (lambda i: i.system_close(), "SYSTEM:Close"),
        (lambda i: i.idle(), "MEASure:IDLE"),
        (lambda i: i.stop(), "MEASure:STOP"),
        (lambda i: i.tcp_open(), "MEASure:TCP:OPEN"),
        (lambda i: i.tcp_close(), "MEASure:TCP:CLOSE"),
        (lambda i: i.stop_purge(), "SENSor:DONTpurge"),
        (lambda i: i.stop_laser(), "SENSor:STOPlaser"),
        (lambda i: i.skip_warmup(), "SENSor:SKIPwarmup"),
        (
            lambda i: i.qtf_scan(tarno.QtfScanParams(0.0005, -0.0004, 1, 2.5, 3, 4, 5, 12500.25, -11)),
            "MEASure:QTFScan 0.001,-0.000,1.000,2.500,3.000,4.000,5.000,12500.250,-11",
        ),
        (
            lambda i: i.on_peak(tarno.OnPeakParams(1, 2.5, 3, 4, 5.25, 6, 7, 8, 9, 10.5)),
            "MEASure:ONPEak 1,2.500,3.000,4,5.250,6,7,8,9,10.500",
        ),
        (
            lambda i: i.peak_sweep(tarno.PeakSweepParams(1.5, 2, 3, 4, 5, 6, 7, 8, 9.75, 10)),
            "MEASure:PEAKsweep 1.500,2.000,3,4,5,6.000,7.000,8.000,9.750,10",
        ),
        (
            lambda i: i.sweep_laser(tarno.SweepLaserParams(20, 1.5, 3, 4, 5, 6, 7, 8, 9, 10, 11)),
            "MEASure:SWEEPlaser 20.000000,1.500000,3,4.000000,5,6.000000,7,8.000000,9.000000,10.000000,11",
        ),
    ],
)
def test_command_texts(instrument: tarno.Instrument, peer: ScriptedPeer, call: Callable[[Any], None], text: str) -> None:
    assert call(instrument) is None
    assert peer.received() == [text]


RECORD_LINE = ",".join(
    ["state=RUN", "counter=12", "timestamp=1234567890123"]
    + ["v%d=%s" % (n, n + 0.5) for n in range(20)]
    + ["status=3", "ignored=9", "aux=4"]
)


@pytest.mark.parametrize(
    "call, reply, sent, expected",
    [
        (
            lambda i: i.fetch_data(),
            RECORD_LINE,
            "MEASure:FETChdata?",
            tarno.FetchDataRecord("RUN", 12, 1234567890123, tuple(n + 0.5 for n in range(20)), 3, 4),
        ),
        (lambda i: i.track_peak(-12), "dc_setpoint_peak=1.5,signal_peak=-2", "MEASure:TRACkpeak? -12", tarno.TrackPeakRecord(1.5, -2.0)),
        (lambda i: i.qfit(), "f_center=12500.5,FWH=3.25,Q=2100", "MEASURE:QFIT?", tarno.QfitRecord(12500.5, 3.25, 2100.0)),
        (lambda i: i.tec_laser(), "a=20,a=0.5", "MEASure:TECLaser?", tarno.TecReading(20.0, 0.5)),
        (lambda i: i.tec_adm(), "a=-1.25,b=2", "MEASure:TECAdm?", tarno.TecReading(-1.25, 2.0)),
        (lambda i: i.tec_tube(), "x=3,y=4", "MEASure:TECTube?", tarno.TecReading(3.0, 4.0)),
        (lambda i: i.warm_up(), "-1", "SYSTem:WARMup?", -1),
        (lambda i: i.is_data(), "1", "MEASure:ISDAta?", 1),
        (lambda i: i.is_completed(), "1", "MEASure:COMPlete?", True),
        (lambda i: i.is_completed(), "0", "MEASure:COMPlete?", False),
        (lambda i: i.is_completed(), "2", "MEASure:COMPlete?", False),
        (lambda i: i.get_dhcp_status(), "1", "SYSTem:DHCP?", 1),
        (lambda i: i.get_ip_address(), "192.168.0.2/22", "SYSTem:IP?", "192.168.0.2/22"),
        (lambda i: i.get_ip_gateway(), "", "SYSTem:GW?", ""),
        (lambda i: i.get_ip_dns(), "1.1.1.1", "SYSTem:DNS?", "1.1.1.1"),
        (lambda i: i.get_config("laserlimit"), "200", "SYSTem:CONFig? laserlimit", "200"),
        (lambda i: i.get_config(""), "x", "SYSTem:CONFig? ", "x"),
        (lambda i: i.status(), "ERROR busy", "SYSTem:STATus?", "ERROR busy"),
        (lambda i: i.status(), "S" * 1024, "SYSTem:STATus?", "S" * 1024),
        (lambda i: i.get_ip_address(), "A" * 1023, "SYSTem:IP?", "A" * 1023),
        (
            lambda i: i.periphery(),
            "State=2,counter_sweep=3,timestamp=4,setpoint_f=5,P_Pr_CTL=6,S_Flow_CTL=7,T_Flow_CTL=8,"
            "T_Laser_TEC=9,I_laser_TEC=10,T_Tube_TEC=11,AH_ADM=12,T_ADM=13",
            "MEASure:PERIphery?",
            tarno.PeripheryRecord(
                state="2", counter_sweep=3, timestamp=4, setpoint_f=5.0, p_pr_ctl=6.0, s_flow_ctl=7.0, ah_adm=12.0,
                t_flow_ctl=8.0, t_laser_tec=9.0, i_laser_tec=10.0, t_tube_tec=11.0, t_adm=13.0,
            ),
        ),
        (
            lambda i: i.info(),
            "serial_number=TS9,production_string=p,manufacture_string=m,firmware_revision=f,"
            "hardware_revision=h,calibration_date=d,connection_status=c,warm_up_status=YES",
            "SYSTEM:Info?",
            tarno.InfoRecord("TS9", "p", "m", "f", "h", "d", "c", "YES"),
        ),
    ],
)
def test_replies(instrument: tarno.Instrument, peer: ScriptedPeer, call: Callable[[Any], Any], reply: str, sent: str, expected: Any) -> None:
    peer.reply = lambda line: reply
    assert call(instrument) == expected
    assert peer.received() == [sent]


PREFIX = " command execute failed. Received message is: "


@pytest.mark.parametrize(
    "call, reply, text",
    [
        (lambda i: i.stop(), "ok", "MEASure:STOP" + PREFIX + "ok"),
        (lambda i: i.idle(), "OK then", "MEASure:IDLE" + PREFIX + "OK then"),
        (lambda i: i.is_completed(), "ERROR", "Complete" + PREFIX + "ERROR"),
        (lambda i: i.fetch_data(), "a=1,a=2", "FetchData" + PREFIX + "a=1,a=2"),
        (lambda i: i.get_config("speed"), "ERROR: no key", "GetConfig" + PREFIX + "ERROR: no key"),
        (lambda i: i.sweep_laser(tarno.SweepLaserParams()), "NO", "SweepLaser" + PREFIX + "NO"),
        (lambda i: i.warm_up(), "soon", "Warmup" + PREFIX + "soon"),
        (lambda i: i.get_ip_address(), "A" * 1024, "SYSTem:IP?" + PREFIX + "A" * 1024),
        (lambda i: i.status(), "S" * 1025, "Status" + PREFIX + "S" * 1025),
        (lambda i: i.get_config("k"), "V" * 100000, "GetConfig" + PREFIX + "V" * 100000),
        # The refusals of the Set functions quote their text argument: longer texts than most.
        (lambda i: i.set_ip_address("1" * 2000000), "ERROR", "SYSTem:NEWIp " + "1" * 2000000 + PREFIX + "ERROR"),
        (lambda i: i.set_ip_dns("1" * 5000), "E" * 1048000, "SYSTem:NEWDns " + "1" * 5000 + PREFIX + "E" * 1048000),
    ],
    ids=["stop-ok", "idle-trailing", "complete-error", "fetch-short", "config-error", "sweep-laser", "warmup-nan",
         "ip-over-capacity", "status-over-capacity", "config-long", "long-address", "long-dns-long-reply"],
)
def test_refused_replies_raise_rejected_error_with_their_text(
    instrument: tarno.Instrument, peer: ScriptedPeer, call: Callable[[Any], Any], reply: str, text: str
) -> None:
    peer.reply = lambda line: reply
    with pytest.raises(tarno.RejectedError) as caught:
        call(instrument)
    assert caught.value.code == -2
    assert caught.value.texts == (text,)
    assert queued_failure_texts(instrument) == []  # exactly the call's own text was taken


def test_every_method_not_taking_error_replies_is_covered() -> None:
    assert set(ERROR_REFUSALS) == set(METHOD_CALLS) - {"status", "set_tcp_timeout", "set_reply_timeout", "cancel"}


@pytest.fixture(scope="module")
def refusing(real_library: None, tarno_sim_playing: Callable[[Rules], Tuple[str, int]]) -> Iterator[tarno.Instrument]:
    """An instrument that answers every command with "ERROR"."""
    with tarno.open_socket(*tarno_sim_playing([{"prefix": "", "refuse": "ERROR"}])) as instrument:
        yield instrument


@pytest.mark.parametrize("method", sorted(ERROR_REFUSALS))
def test_an_error_reply_is_refused_with_the_methods_own_text(refusing: tarno.Instrument, method: str) -> None:
    instrument = refusing
    with pytest.raises(tarno.RejectedError) as caught:
        getattr(instrument, method)(*METHOD_CALLS[method])
    assert caught.value.texts == (ERROR_REFUSALS[method] + PREFIX + "ERROR",)
    assert queued_failure_texts(instrument) == []


@pytest.mark.parametrize("method", ["set_ip_address", "set_ip_gateway", "set_ip_dns", "get_config"])
@pytest.mark.parametrize("text", ["10.0.0.1\r\nMEASure:STOP", "a\nb", "a\r", "a\0b"])
def test_line_breaks_in_text_arguments_are_refused_before_sending(
    instrument: tarno.Instrument, peer: ScriptedPeer, method: str, text: str
) -> None:
    with pytest.raises(ValueError):
        getattr(instrument, method)(text)
    instrument.idle()
    assert peer.received() == ["MEASure:IDLE"]
    assert queued_failure_texts(instrument) == []


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda i: i.switch_peak(2**31), ValueError),
        (lambda i: i.set_pump_speed(-1), ValueError),
        (lambda i: i.token(1.0), TypeError),
        (lambda i: i.set_flow("20"), TypeError),
        (lambda i: i.qtf_scan(tarno.PeakSweepParams()), TypeError),
        (lambda i: i.set_tcp_timeout(-1), ValueError),
    ],
)
def test_bad_arguments_are_refused_before_sending(instrument: tarno.Instrument, peer: ScriptedPeer, call: Callable[[Any], Any], error: type) -> None:
    with pytest.raises(error):
        call(instrument)
    assert peer.received() == []


def test_calls_release_the_interpreter_lock_while_they_wait(instrument: tarno.Instrument, peer: ScriptedPeer) -> None:
    # The peer is a Python thread: it can take the command and answer only if
    # the calling thread does not hold the interpreter lock inside the call.
    peer.hold.clear()
    outcome: List[Any] = []
    caller = threading.Thread(target=lambda: outcome.append(instrument.warm_up()))
    peer.reply = lambda line: "5"
    caller.start()
    assert peer.wait_received(1)
    assert outcome == []
    peer.hold.set()
    caller.join(30)
    assert outcome == [5]


def test_close_waits_for_the_calls_in_flight(real_library: None) -> None:
    peer = ScriptedPeer()
    try:
        instrument = tarno.open_socket("127.0.0.1", peer.port)
        peer.hold.clear()
        outcomes: List[Any] = []

        def call(method: str) -> None:
            try:
                outcomes.append(getattr(instrument, method)())
            except tarno.TarnoError as error:
                outcomes.append(error)

        callers = [threading.Thread(target=call, args=(m,)) for m in ("idle", "stop")]
        for caller in callers:
            caller.start()
        assert peer.wait_received(1)  # one in progress, the other queued or about to be
        closer = threading.Thread(target=instrument.close)
        closer.start()
        peer.hold.set()
        closer.join(60)
        for caller in callers:
            caller.join(60)
        assert outcomes == [None, None]
        assert sorted(peer.received()) == ["MEASure:IDLE", "MEASure:STOP"]
        assert instrument.closed
        with pytest.raises(tarno.ClosedError):
            instrument.idle()
    finally:
        peer.close()


# close() waits for a call in flight and is interrupted (Ctrl-C); the
# instrument then answers: the handle is closed once that call has returned,
# so the instrument sees its connection end.
CLOSE_INTERRUPTED = """
import signal, socket, threading, tarno
# A runner that started this suite detached may have left SIGINT ignored.
signal.signal(signal.SIGINT, signal.default_int_handler)
tarno.init(simulate=False)
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
opened = []
opener = threading.Thread(target=lambda: opened.append(tarno.open_socket("127.0.0.1", server.getsockname()[1])))
opener.start()
connection, _ = server.accept()
connection.settimeout(20)
opener.join()
instrument = opened[0]
outcome = []
caller = threading.Thread(target=lambda: outcome.append(instrument.warm_up()))
caller.start()
assert connection.recv(100) == b"SYSTem:WARMup?\\r\\n"
main = threading.get_ident()

def interrupt_the_close():
    with instrument._idle:
        assert instrument._idle.wait_for(lambda: instrument.closed, 20)
    signal.pthread_kill(main, signal.SIGINT)

threading.Thread(target=interrupt_the_close).start()
try:
    instrument.close()
    raise SystemExit("close() was not interrupted")
except KeyboardInterrupt:
    pass
connection.sendall(b"5\\r\\n")
caller.join(20)
assert outcome == [5], outcome
assert connection.recv(100) == b"", "the handle was not closed"
"""


def test_an_interrupted_close_leaves_the_closing_to_the_last_call(python: str) -> None:
    done = subprocess.run([python, "-c", CLOSE_INTERRUPTED], capture_output=True, text=True, timeout=120)
    assert (done.returncode, done.stderr) == (0, "")


@pytest.fixture(scope="module")
def sim_instrument(real_library: None, tarno_sim: Tuple[str, int]) -> Iterator[tarno.Instrument]:
    with tarno.open_socket(*tarno_sim) as instrument:
        yield instrument


def test_tarno_sim_session(sim_instrument: tarno.Instrument) -> None:
    assert sim_instrument.info().serial_number == "TS0001"
    assert sim_instrument.get_config("laserlimit") == "200"
    assert sim_instrument.qfit() == tarno.QfitRecord(12500.0, 0.0, 2100.0)
    sim_instrument.set_ip_gateway("10,1,2,3")
    assert sim_instrument.get_ip_gateway() == "10.1.2.3"
    first, second = sim_instrument.fetch_data(), sim_instrument.fetch_data()
    assert (first.counter, second.counter) == (1, 2)
    assert within(first.values[12], 399.9, 400.1)


def test_an_open_to_a_name_that_does_not_resolve_says_so(real_library: None) -> None:
    with pytest.raises(tarno.OpenError) as caught:
        tarno.open_socket("no-such-host.invalid", 5025)
    assert caught.value.texts[0].startswith("cannot open no-such-host.invalid:5025: name not found ("), caught.value.texts


def test_open_serial_says_whether_the_instrument_is_attached(real_library: None) -> None:
    with pytest.raises(tarno.OpenError) as caught:
        tarno.open_serial("NO-SUCH-SERIAL")
    assert caught.value.texts == ("cannot open NO-SUCH-SERIAL: no instrument with this serial number is attached",)
    with pytest.raises(tarno.OpenError) as caught:
        tarno.open_serial("/dev/tarno-no-such-port")
    assert caught.value.texts == ("cannot open /dev/tarno-no-such-port: no such port",)


def test_set_tcp_timeout_on_a_tcp_handle(sim_instrument: tarno.Instrument) -> None:
    sim_instrument.set_tcp_timeout(0)
    assert sim_instrument.warm_up() <= 15


@pytest.mark.parametrize("host", ["127.0.0.1", b"127.0.0.1"], ids=["str", "bytes"])
@pytest.mark.parametrize(
    "connect, error, text",
    [(tarno.open_socket, tarno.OpenError, "cannot open %s: connection refused"),
     (tarno.RawSocket, tarno.SocketError, "cannot connect to %s")],  # fmt: skip
    ids=["open_socket", "RawSocket"],
)
def test_connecting_to_a_closed_port_names_host_and_port(
    real_library: None, host: Any, connect: Callable[..., Any], error: type, text: str
) -> None:
    peer = ScriptedPeer()
    port = peer.port
    peer.close()
    with pytest.raises(error) as caught:
        connect(host, port)
    assert caught.value.code == -1
    assert caught.value.texts == (text % ("127.0.0.1:%d" % port),)


def test_list_instruments_scans_the_system(real_library: None) -> None:
    entries = tarno.list_instruments()
    assert isinstance(entries, list)
    assert all(isinstance(e, tarno.InstrumentEntry) and e.serial and e.description for e in entries)


def test_open_serial_of_an_unknown_instrument_raises_open_error(real_library: None) -> None:
    with pytest.raises(tarno.OpenError):
        tarno.open_serial("NO-SUCH-INSTRUMENT")


def test_port_out_of_range_is_refused(real_library: None) -> None:
    with pytest.raises(ValueError):
        tarno.open_socket("127.0.0.1", 70000)


@pytest.mark.parametrize("connect", [tarno.open_socket, tarno.RawSocket], ids=["open_socket", "RawSocket"])
@pytest.mark.parametrize(
    "offset, error", [(1 << 32, ValueError), (-(1 << 32), ValueError), (0.0, TypeError), (True, TypeError)]
)
def test_ports_that_would_wrap_or_are_no_integers_are_refused(
    real_library: None, connect: Callable[..., Any], offset: Any, error: type
) -> None:
    # A listening peer on the port that a 32-bit cut of the argument reaches.
    peer = ScriptedPeer()
    try:
        with pytest.raises(error):
            connect("127.0.0.1", offset if isinstance(offset, bool) else peer.port + offset)
    finally:
        peer.close()


def test_exchange_failures_name_their_cause(
    real_library: None, tarno_sim: Tuple[str, int], tarno_sim_playing: Callable[[Rules], Tuple[str, int]]
) -> None:
    """Time-outs (tarno-sim leaves unknown keys and some commands unanswered)
    and a peer that closes the connection, each on its own handle, in
    parallel."""
    closing = tarno_sim_playing([{"prefix": "", "close": "instead"}])
    handles = run_in_parallel(
        [lambda: tarno.open_socket(*tarno_sim), lambda: tarno.open_socket(*tarno_sim),
         lambda: tarno.open_socket(*closing)]
    )  # fmt: skip
    errors = run_in_parallel(
        [lambda: handles[0].get_config("no_such_key"), lambda: handles[1].is_data(), lambda: handles[2].idle()]
    )
    assert all(isinstance(e, tarno.ExchangeError) and e.code == -1 for e in errors), errors
    # Each call has its own text, even when they fail at the same moment.
    assert [e.texts for e in errors] == [(tarno.TIMEOUT_TEXT,), (tarno.TIMEOUT_TEXT,), ("Communication error. Error code: -1",)]
    assert [isinstance(e, tarno.ReplyTimeoutError) for e in errors] == [True, True, False]
    assert queued_failure_texts(handles[0]) == []
    for handle in handles:
        handle.close()


def test_simultaneous_refusals_keep_their_own_texts(
    real_library: None, tarno_sim_playing: Callable[[Rules], Tuple[str, int]]
) -> None:
    """Six instruments that each refuse a second after the command, so that
    the refusals come at about the same moment."""
    calls = [
        ("stop", "MEASure:STOP", "MEASure:STOP"),
        ("idle", "MEASure:IDLE", "MEASure:IDLE"),
        ("fetch_data", "MEASure:FETChdata?", "FetchData"),
        ("warm_up", "SYSTem:WARMup?", "Warmup"),
        ("qfit", "MEASURE:QFIT?", "QFit"),
        ("info", "SYSTEM:Info?", "Info"),
    ]
    address = tarno_sim_playing(
        [{"command": command, "refuse": "ERROR %d" % n, "delay": 1} for n, (_, command, _) in enumerate(calls)]
    )
    instruments = run_in_parallel([lambda: tarno.open_socket(*address) for _ in calls])
    try:
        results = run_in_parallel(
            [lambda i=instrument, m=method: getattr(i, m)() for instrument, (method, _, _) in zip(instruments, calls)]
        )
        for n, ((_, _, prefix), error) in enumerate(zip(calls, results)):
            assert isinstance(error, tarno.RejectedError)
            assert error.texts == ("%s%sERROR %d" % (prefix, PREFIX, n),)
        assert queued_failure_texts(instruments[0]) == []
    finally:
        for instrument in instruments:
            instrument.close()


def test_closed_handle(real_library: None, tarno_sim: Tuple[str, int]) -> None:
    with tarno.open_socket(*tarno_sim) as instrument:
        instrument.idle()
    assert instrument.closed
    for name, args in METHOD_CALLS.items():
        with pytest.raises(tarno.ClosedError) as caught:
            getattr(instrument, name)(*args)
        assert caught.value.code == -3
    instrument.close()  # again: nothing happens


def test_raw_socket_round_trip(real_library: None, tarno_sim: Tuple[str, int]) -> None:
    with tarno.RawSocket(*tarno_sim) as raw:
        raw.send(b"SYSTem:CONFig? speed\r\n")
        reply = b""
        while not reply.endswith(b"\r\n"):
            chunk = raw.receive(64)
            assert chunk, "connection closed before the reply"
            reply += chunk
    assert reply == b"50\r\n"
    with pytest.raises(tarno.SocketError):
        raw.send(b"x")



@pytest.fixture
def listener(real_library: None) -> Iterator[socket.socket]:
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(10)
    yield server
    server.close()


def connect_raw(listener: socket.socket) -> Tuple[tarno.RawSocket, socket.socket]:
    raw = tarno.RawSocket("127.0.0.1", listener.getsockname()[1])
    connection, _ = listener.accept()
    connection.settimeout(10)
    return raw, connection


def received_until_end(connection: socket.socket) -> bytes:
    data = b""
    while True:
        chunk = connection.recv(65536)
        if not chunk:
            return data
        data += chunk


@pytest.mark.parametrize(
    "size, error",
    [(0, ValueError), (-1, ValueError), (1 << 31, ValueError), ((1 << 32) + 64, ValueError), (1.5, TypeError),
     (True, TypeError), (None, TypeError)],
)
def test_raw_socket_receive_refuses_sizes_outside_int32(listener: socket.socket, size: Any, error: type) -> None:
    raw, connection = connect_raw(listener)
    with raw, connection:
        connection.sendall(b"ab")
        with pytest.raises(error):
            raw.receive(size)
        assert raw.receive(2) == b"ab"  # nothing was taken


def test_raw_socket_sends_long_data_in_pieces_in_order(listener: socket.socket, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setattr(tarno.socket_client, "SEND_LIMIT", 3)
    raw, connection = connect_raw(listener)
    with connection:
        raw.send(b"0123456789")
        raw.send(b"")
        raw.close()
        assert received_until_end(connection) == b"0123456789"


def test_raw_socket_sends_bytes_like_data_and_refuses_anything_else(listener: socket.socket) -> None:
    raw, connection = connect_raw(listener)
    with connection:
        for wrong in (5, "text", None, [1, 2]):
            with pytest.raises(TypeError):
                raw.send(wrong)  # type: ignore[arg-type]
        raw.send(bytearray(b"ab"))
        raw.send(memoryview(b"xcdx")[1:3])
        raw.close()
        assert received_until_end(connection) == b"abcd"


def test_raw_socket_left_open_is_disconnected_when_collected(listener: socket.socket) -> None:
    raw, connection = connect_raw(listener)
    with connection:
        raw.send(b"last")
        del raw
        gc.collect()
        assert received_until_end(connection) == b"last"


def test_eight_threads_on_eight_instruments_each_get_their_own_refusal_texts(real_library: None) -> None:
    """1200 refusals at once, each naming its instrument: none carries
    another call's text."""
    peers = [ScriptedPeer() for _ in range(8)]
    try:
        for n, peer in enumerate(peers):
            peer.reply = lambda line, n=n: "ERROR %d %s" % (n, line)
        instruments = run_in_parallel([lambda p=p: tarno.open_socket("127.0.0.1", p.port) for p in peers])

        def refusals(n: int) -> int:
            wrong = 0
            for call in range(150):
                key = "k%d" % call
                try:
                    instruments[n].get_config(key)
                    wrong += 1
                except tarno.RejectedError as error:
                    wrong += error.texts != ("GetConfig%sERROR %d SYSTem:CONFig? %s" % (PREFIX, n, key),)
            return wrong

        assert run_in_parallel([lambda n=n: refusals(n) for n in range(8)]) == [0] * 8
        assert queued_failure_texts(instruments[0]) == []
        for instrument in instruments:
            instrument.close()
    finally:
        for peer in peers:
            peer.close()


def test_the_timeout_ends_a_call_without_reply_and_can_be_set(
    real_library: None, tarno_sim_playing: Callable[[Rules], Tuple[str, int]]
) -> None:
    address = tarno_sim_playing([{"command": "MEASure:IDLE", "no_reply": True}])
    with tarno.open_socket(*address, timeout=0.3) as instrument:
        assert instrument.timeout == 0.3
        start = time.monotonic()
        with pytest.raises(tarno.ReplyTimeoutError) as caught:
            instrument.idle()
        assert 0.25 <= time.monotonic() - start < 3
        assert isinstance(caught.value, tarno.ExchangeError) and isinstance(caught.value, TimeoutError)
        assert caught.value.code == -1 and caught.value.texts == ("no reply within 0.3 s",)
        instrument.timeout = 2
        assert instrument.timeout == 2.0
        instrument.set_reply_timeout(500)
        assert instrument.timeout == 0.5
        for bad, error in [(0, ValueError), (0.0001, ValueError), (3601, ValueError), (float("nan"), ValueError),
                           ("1", TypeError), (True, TypeError)]:  # fmt: skip
            with pytest.raises(error):
                instrument.timeout = bad  # type: ignore[assignment]
        assert instrument.timeout == 0.5


INTERRUPTED_CALL = """
import signal, socket, threading, time, tarno
# A runner that started this suite detached may have left SIGINT ignored.
signal.signal(signal.SIGINT, signal.default_int_handler)
tarno.init(simulate=False)
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)

def serve():
    connection, _ = server.accept()
    lines = 0
    buffered = b""
    while True:
        data = connection.recv(100)
        if not data:
            return
        buffered += data
        while b"\\r\\n" in buffered:
            _, buffered = buffered.split(b"\\r\\n", 1)
            lines += 1
            if lines > 1:  # the first is never answered
                connection.sendall(b"OK\\r\\n")

threading.Thread(target=serve, daemon=True).start()
instrument = tarno.open_socket("127.0.0.1", server.getsockname()[1])
main = threading.get_ident()
sent = []
def interrupt():
    time.sleep(1)
    sent.append(time.monotonic())
    signal.pthread_kill(main, signal.SIGINT)
threading.Thread(target=interrupt).start()
try:
    instrument.idle()
    raise SystemExit("the call was not interrupted")
except KeyboardInterrupt:
    took = time.monotonic() - sent[0]
assert took < 0.5, took
instrument.idle()  # usable, with its own reply
instrument.close()
"""


def test_ctrl_c_during_a_call_interrupts_it_at_once_and_the_instrument_stays_usable(python: str) -> None:
    done = subprocess.run([python, "-c", INTERRUPTED_CALL], capture_output=True, text=True, timeout=120)
    assert (done.returncode, done.stderr) == (0, "")


EXIT_DURING_A_CALL = """
import socket, threading, time, tarno
tarno.init(simulate=False)
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
accepted = []
threading.Thread(target=lambda: accepted.append(server.accept()), daemon=True).start()
instrument = tarno.open_socket("127.0.0.1", server.getsockname()[1])
def call():
    try:
        instrument.idle()  # never answered
    except tarno.ExchangeError:
        pass  # cancelled at exit
threading.Thread(target=call, daemon=True).start()
time.sleep(0.5)
print(time.monotonic(), flush=True)
"""


def test_exit_while_a_daemon_thread_is_in_a_call_ends_the_process_at_once(python: str) -> None:
    done = subprocess.run([python, "-c", EXIT_DURING_A_CALL], capture_output=True, text=True, timeout=120)
    ended = time.monotonic()
    assert (done.returncode, done.stderr) == (0, "")
    # The same clock in both processes (CLOCK_MONOTONIC): from the end of the
    # script to the end of the process.
    assert ended - float(done.stdout) < 1.5
