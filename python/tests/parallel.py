"""Running calls side by side on threads, for the tests that share a handle or the library."""

import threading
from typing import Any, Callable, List


def run_in_parallel(calls: List[Callable[[], Any]]) -> List[Any]:
    """Runs each call on its own thread; the result or the exception of each."""
    outcomes: List[Any] = [None] * len(calls)

    def run(n: int) -> None:
        try:
            outcomes[n] = calls[n]()
        except Exception as error:  # noqa: BLE001 - the outcome is checked
            outcomes[n] = error

    threads = [threading.Thread(target=run, args=(n,)) for n in range(len(calls))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(90)
    return outcomes
