"""A call run on a thread of its own, for tests of what other threads can do meanwhile."""
import threading


def start(call):
    """Starts `call` on a new thread; returns the thread and a dict that gets "result" or "error" (the repr of what
    was raised)."""
    out = {}

    def work():
        try:
            out["result"] = call()
        except BaseException as e:  # reported by the test
            out["error"] = repr(e)
    worker = threading.Thread(target=work)
    worker.start()
    return worker, out
