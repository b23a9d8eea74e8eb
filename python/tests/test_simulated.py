"""The in-process simulated instrument: whole exchanges, plain return values,
time-outs, threads and closed handles."""

from __future__ import annotations

import ctypes
import dataclasses
import logging
import re
import subprocess
import threading
from typing import Any, Iterator, List

import pytest

import tarno
from bounds import within
from parallel import run_in_parallel
from method_calls import METHOD_CALLS, TEXT_ARGUMENT_METHODS


@pytest.fixture(scope="module")
def instrument(simulated: None) -> Iterator[tarno.Instrument]:
    with tarno.open_serial("TS0001") as instrument:
        yield instrument


def test_simulation_mode_is_reported(simulated: None) -> None:
    assert tarno.simulation_mode()


def test_list_instruments(simulated: None) -> None:
    entries = tarno.list_instruments()
    assert [e.serial for e in entries] == ["TS0001", "TS0002", "TS0003"]
    assert entries[1] == ("TS0002", "0x57&0x3c&Tarno&Mervalin&Com2&COM")


def test_info(instrument: tarno.Instrument) -> None:
    assert instrument.info() == tarno.InfoRecord(
        "TS0001", "redpitaya_LockIN", "20210916-abc", "Merv_rp_20220406", "Hardware001", "04/06/2022", "Ethnet", "NO"
    )


@pytest.mark.parametrize(
    "key, value", [("laserlimit", "200"), ("speed", "50"), ("ModulationCoeff", "0.2"), ("IP", "10.10.13.197")]
)
def test_get_config(instrument: tarno.Instrument, key: str, value: str) -> None:
    assert instrument.get_config(key) == value


@pytest.mark.parametrize(
    "method, args, expected",
    [
        ("qfit", (), tarno.QfitRecord(12500.0, 0.0, 2100.0)),
        ("tec_laser", (), tarno.TecReading(20.0, 0.0)),
        ("track_peak", (3,), tarno.TrackPeakRecord(110.0, 10.0)),
        ("is_completed", (), True),
    ],
)
def test_fixed_replies(instrument: tarno.Instrument, method: str, args: tuple, expected: Any) -> None:
    assert getattr(instrument, method)(*args) == expected


@pytest.mark.parametrize(
    "setter, value, getter, expected",
    [
        ("set_ip_address", "10,0,0,5,24", "get_ip_address", "10.0.0.5/24"),
        ("set_ip_gateway", "10,0,0,1", "get_ip_gateway", "10.0.0.1"),
        ("set_ip_dns", "9,9,9,9", "get_ip_dns", "9.9.9.9"),
        ("set_dhcp_status", 1, "get_dhcp_status", 1),
        ("set_dhcp_status", 0, "get_dhcp_status", 0),
    ],
)
def test_network_settings_round_trip(instrument: tarno.Instrument, setter: str, value: Any, getter: str, expected: Any) -> None:
    getattr(instrument, setter)(value)
    assert getattr(instrument, getter)() == expected


def test_fetch_data_returns_plain_values(simulated: None) -> None:
    with tarno.open_socket("sim") as instrument:
        first, second = instrument.fetch_data(), instrument.fetch_data()
    assert (first.counter, first.timestamp, second.counter) == (1, 0, 2)
    assert second.timestamp >= 900  # the simulator answers a second later
    for record in (first, second):
        assert type(record.values) is tuple and len(record.values) == 20
        assert all(type(v) is float for v in record.values)
        assert type(record.state) is str and record.state == "0"
        # The record holds 32-bit floats: the simulator's bounds, within their precision.
        assert within(record.values[11], 1.79, 2.0) and within(record.values[12], 399.9, 400.1)
        assert within(record.values[18], 19980, 20020) and record.aux_status == 1
        with pytest.raises(dataclasses.FrozenInstanceError):
            record.counter = 5  # type: ignore[misc]


def test_periphery(instrument: tarno.Instrument) -> None:
    reading = instrument.periphery()
    # 32-bit floats, as in the data record: the bounds within their precision.
    assert within(reading.p_pr_ctl, 719.8, 720.2)
    assert within(reading.ah_adm, 19980, 20020)
    assert (reading.state, reading.t_adm) == ("0", 0.0)


def test_warm_up_and_skip(simulated: None) -> None:
    with tarno.open_socket("sim") as instrument:
        assert 0 <= instrument.warm_up() <= 15
        instrument.skip_warmup()
        assert instrument.warm_up() <= 1


def test_set_tcp_timeout_refuses_a_simulated_handle(instrument: tarno.Instrument) -> None:
    with pytest.raises(tarno.TarnoError) as caught:
        instrument.set_tcp_timeout(100)
    assert caught.value.code == -1 and caught.value.function == "TARNO_SetTCPTimeout"


@pytest.mark.parametrize("method", TEXT_ARGUMENT_METHODS)
@pytest.mark.parametrize("text", ["x\r\nMEASure:STOP", "x\n", "\r"])
def test_line_breaks_are_refused_before_the_library_sees_them(instrument: tarno.Instrument, method: str, text: str) -> None:
    with pytest.raises(ValueError, match="CR|LF"):
        getattr(instrument, method)(text)
    buffer = ctypes.create_string_buffer(4096)
    assert instrument._lib.TARNO_GetError(instrument._handle, buffer, 4096) == -1  # no failure text either


def test_unanswered_commands_time_out(simulated: None) -> None:
    """The simulator answers none of these: each ends with the reply time-out
    (about 20 s), all at once on handles of their own."""
    unanswered = ["is_data", "tcp_open", "tcp_close", "tec_adm", "tec_tube", "sweep_laser", "status"]
    instruments = [tarno.open_serial("TS0001") for _ in unanswered]
    errors = run_in_parallel(
        [lambda i=i, m=m: getattr(i, m)(*METHOD_CALLS[m]) for i, m in zip(instruments, unanswered)]
    )
    for method, error in zip(unanswered, errors):
        assert isinstance(error, tarno.ExchangeError), method
        assert error.code == -1 and error.texts == (tarno.TIMEOUT_TEXT,)
        assert "no reply within 20 s" in str(error)
        assert isinstance(error, tarno.ReplyTimeoutError) and isinstance(error, TimeoutError)
    for instrument in instruments:
        instrument.close()


def test_many_threads_on_one_handle_get_their_own_replies(instrument: tarno.Instrument) -> None:
    keys = {"laserlimit": "200", "tubingtemp": "20", "speed": "50", "diff_ADMtemp": "5",
            "limit_ADMtemp": "60", "purge_flow": "1000", "f_check_min": "12000", "amplitude_QTF": "3"}  # fmt: skip

    def ask(key: str) -> List[str]:
        return [instrument.get_config(key) for _ in range(25)]

    outcomes = run_in_parallel([lambda k=k: ask(k) for k in keys])
    assert outcomes == [[value] * 25 for value in keys.values()]


def test_threads_on_separate_handles(simulated: None) -> None:
    instruments = [tarno.open_serial("TS000%d" % n) for n in range(1, 5)]
    outcomes = run_in_parallel([lambda i=i: [i.info().serial_number, i.qfit().q, i.warm_up() <= 15] for i in instruments])
    assert outcomes == [["TS0001", 2100.0, True]] * 4
    for instrument in instruments:
        instrument.close()


def test_methods_table_covers_every_method() -> None:
    public = {name for name, value in vars(tarno.Instrument).items() if callable(value) and not name.startswith("_")}
    assert public - {"close"} == set(METHOD_CALLS)


@pytest.mark.parametrize("method", sorted(METHOD_CALLS))
def test_every_method_raises_closed_error_after_close(simulated: None, method: str) -> None:
    instrument = tarno.open_serial("TS0001")
    instrument.close()
    with pytest.raises(tarno.ClosedError) as caught:
        getattr(instrument, method)(*METHOD_CALLS[method])
    assert caught.value.code == -3 and caught.value.function.startswith("TARNO_")


@pytest.mark.parametrize(
    "open_instrument, description",
    [
        (lambda: tarno.open_serial("TS0001"), "TS0001"),
        (lambda: tarno.open_serial(b"TS0001"), "TS0001"),
        (lambda: tarno.open_socket(b"h\xc3\xb6st", 7), "h\u00f6st:7"),
    ],
    ids=["str", "bytes", "bytes-utf8"],
)
def test_description_is_text_for_str_and_bytes_arguments(simulated: None, open_instrument: Any, description: str) -> None:
    with open_instrument() as instrument:
        assert instrument.description == description
        assert repr(instrument) == "<tarno.Instrument %s>" % description


def test_context_manager_closes_even_on_error(simulated: None) -> None:
    with pytest.raises(RuntimeError):
        with tarno.open_serial("TS0001") as instrument:
            assert not instrument.closed
            raise RuntimeError("inside")
    assert instrument.closed
    assert "closed" in repr(instrument)


# Daemon threads keep calling while the interpreter exits; the handle is
# closed by its finalizer at exit, under them.
CALLS_AT_EXIT = """
import threading, tarno
tarno.init(simulate=True)
instrument = tarno.open_serial("TS0001")
calling = threading.Barrier(5)
def call():
    calling.wait()
    while True:
        try:
            instrument.idle()
        except tarno.ClosedError:
            return
for _ in range(4):
    threading.Thread(target=call, daemon=True).start()
calling.wait()
"""


def test_an_instrument_left_open_at_exit_is_closed_after_the_calls_in_flight(python: str) -> None:
    for _ in range(3):
        done = subprocess.run([python, "-c", CALLS_AT_EXIT], capture_output=True, text=True, timeout=60)
        assert (done.returncode, done.stderr) == (0, "")


def test_close_waits_for_a_call_in_flight(simulated: None) -> None:
    instrument = tarno.open_serial("TS0001")
    instrument.fetch_data()  # the simulator now pauses a second before its next answer
    started = threading.Event()
    outcome: List[Any] = []

    def call() -> None:
        started.set()
        outcome.append(instrument.fetch_data())

    caller = threading.Thread(target=call)
    with instrument._idle:  # hold off close() until the call is under way
        caller.start()
        started.wait(10)
        instrument._idle.wait_for(lambda: instrument._calls == 1, 10)
    instrument.close()
    caller.join(30)
    assert len(outcome) == 1 and outcome[0].counter == 2


def test_each_call_is_logged_at_debug_and_nothing_without_it(instrument: tarno.Instrument, caplog: Any) -> None:
    with caplog.at_level(logging.DEBUG, logger="tarno"):
        instrument.set_pump_speed(30)
        instrument.get_config("speed")
        try:
            with pytest.raises(tarno.ReplyTimeoutError):
                instrument.set_reply_timeout(100)
                instrument.tcp_open()  # unanswered
        finally:
            instrument.timeout = 20
    messages = [record.getMessage() for record in caplog.records if record.name == "tarno"]
    assert len(messages) == 5, messages  # the last sets the time-out back
    assert re.fullmatch(r"TARNO_SetPumpSpeed\(30\) -> 0 in \d+\.\d{3} ms", messages[0])
    assert re.fullmatch(r"TARNO_GetConfig\(b'speed', <storage>\) -> 0 in \d+\.\d{3} ms", messages[1])
    assert re.fullmatch(r"TARNO_TCP_Open\(\) -> -1 in \d+\.\d{3} ms: no reply within 0\.1 s", messages[3])
    caplog.clear()
    with caplog.at_level(logging.INFO, logger="tarno"):
        instrument.idle()
    assert [record for record in caplog.records if record.name == "tarno"] == []
