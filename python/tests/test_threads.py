"""Designs solved on several Python threads at once (each solve without the interpreter's lock)
give the numbers of the same solves one after another, to the last bit."""
import concurrent.futures
import threading

import numpy

import lfsim
from conftest import DESIGNS


def solve(text, volume):
    d = lfsim.Design.from_toml(text, "vented.toml")
    d["box.volume"] = volume
    r = d.response()
    return r, d.summary()


def same(a, b):
    assert a.keys() == b.keys()
    for k in a:
        if isinstance(a[k], numpy.ndarray):
            assert numpy.array_equal(a[k], b[k]) and a[k].tobytes() == b[k].tobytes(), k
        else:
            assert a[k] == b[k], k


def test_threads_give_the_numbers_of_one(folder):
    text = (folder / "vented.toml").read_text()
    volumes = [10 + 1.5 * k for k in range(24)]
    alone = [solve(text, v) for v in volumes]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        together = list(pool.map(lambda v: solve(text, v), volumes))
    for (r1, s1), (r2, s2) in zip(alone, together):
        same(r1, r2)
        same(s1, s2)


def test_one_design_shared_by_threads_that_set_and_solve(folder):
    """A value set while other threads solve the same design: every solve is of one whole state,
    the old or the new, never of a mixture."""
    d = lfsim.Design.load("vented.toml")
    states = {}
    for v in (30.0, 40.0):
        d["box.volume"] = v
        states[v] = d.response()["spl_db"]
    stop = threading.Event()
    seen = []

    def solver():
        while not stop.is_set():
            seen.append(d.response()["spl_db"])

    threads = [threading.Thread(target=solver) for _ in range(3)]
    for t in threads:
        t.start()
    for k in range(40):
        d["box.volume"] = (30.0, 40.0)[k % 2]
    stop.set()
    for t in threads:
        t.join()
    assert seen
    for spl in seen:
        assert any(numpy.array_equal(spl, s) for s in states.values())


def test_every_example_on_threads(folder):
    designs = [lfsim.Design.load(n) for n in DESIGNS + ["pair.toml"]]
    alone = [d.response() for d in designs]
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        together = list(pool.map(lambda d: d.response(), designs * 2))
    for k, r in enumerate(together):
        same(alone[k % len(designs)], r)
