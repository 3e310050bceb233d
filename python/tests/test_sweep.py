"""A sweep through the module, and through the Dask example on a local cluster of two workers,
against the table lfsim sweep writes for the same sweep file: byte for byte."""
import os
import pathlib
import pickle
import subprocess
import sys

import pytest

import lfsim
from conftest import EXAMPLES, run
from test_errors import message

# A grid of a list and a logarithmic range (the example), and a list beside a joint sample of
# two values (a seeded sample of 37 points, a count that the chunks do not divide) at a grid of
# its own.
SWEEPS = {
    "sweep_vented.toml": (EXAMPLES / "sweep_vented.toml").read_text(),
    "sweep_sampled.toml": 'design = "passive_radiator.toml"\nname = "sampled"\n'
                          '[[vary]]\nvalue = "box.volume"\nfrom = 20.0\nto = 80.0\n'
                          '[[vary]]\nvalue = "pr.mass"\nfrom = 40.0\nto = 160.0\nspacing = "log"\n'
                          '[[vary]]\nvalue = "pr.area"\nvalues = [150.0, 300.0]\n'
                          '[sample]\npoints = 37\nseed = 5\n[response]\nfrom = 15.0\nto = 300.0\nper_octave = 24\n',
}


@pytest.fixture
def sweeps(folder):
    for name, text in SWEEPS.items():
        (folder / name).write_text(text)
    return folder


def command_table(folder, sweep):
    status, _, err = run("sweep", sweep)
    assert status == 0, err
    return (folder / lfsim.Sweep.load(sweep).table_name).read_bytes()


@pytest.mark.parametrize("sweep", sorted(SWEEPS))
def test_rows_are_the_commands_table(sweeps, sweep):
    table = command_table(sweeps, sweep)
    s = lfsim.Sweep.load(sweep)
    assert (s.header() + s.rows(0, len(s))).encode() == table
    assert "".join(s.row(k) for k in range(len(s))).encode() == table[len(s.header().encode()):]
    again = pickle.loads(pickle.dumps(s))
    assert again.rows(0, len(s)) == s.rows(0, len(s))


def test_a_point_is_the_design_with_its_values(sweeps):
    s = lfsim.Sweep.load("sweep_vented.toml")
    k = 17
    d = s.design(k)
    assert {n: d[n] for n in s.values} == s.point(k)
    fields = s.row(k).rstrip("\n").split(",")
    summary = d.summary(list(s.frequencies))
    head = s.header().rstrip("\n").split(",")
    assert fields[head.index("tuning_hz")] == "%.6g" % summary["tuning_hz"]


def test_shares_are_the_commands(sweeps):
    s = lfsim.Sweep.load("sweep_sampled.toml")
    for index in range(3):
        status, _, err = run("sweep", "sweep_sampled.toml", "--task-index", str(index), "--task-count", "3")
        assert status == 0, err
        share = (sweeps / f"sweep_sampled.part-{index}-of-3.csv").read_text()
        assert share == s.share_line(index, 3) + s.header() + s.rows(index, len(s), 3)


def test_a_missing_design_is_the_commands_message(sweeps):
    (sweeps / "lost.toml").write_text(SWEEPS["sweep_vented.toml"].replace('"vented.toml"', '"gone.toml"'))
    with pytest.raises(lfsim.Error) as e:
        lfsim.Sweep.load("lost.toml")
    assert "lfsim: " + str(e.value) == message("sweep", "lost.toml")


DASK_EXAMPLE = pathlib.Path(__file__).parents[2] / "examples" / "sweep_dask.py"


@pytest.mark.parametrize("sweep,options", [("sweep_vented.toml", ["--chunk", "8"]),
                                           ("sweep_sampled.toml", ["--chunk", "5", "--output", "dask.csv"])])
def test_the_dask_example_writes_the_commands_table(sweeps, sweep, options):
    """On a local cluster of two worker processes, its dashboard off, with no network beyond
    this machine."""
    table = command_table(sweeps, sweep)
    written = sweeps / lfsim.Sweep.load(sweep).table_name
    written.unlink()
    # The workers import the module this test imports.
    env = dict(os.environ, PYTHONPATH=os.path.dirname(lfsim.__file__))
    done = subprocess.run([sys.executable, str(DASK_EXAMPLE), sweep, "--workers", "2", "-q", *options],
                          capture_output=True, text=True, env=env, timeout=300)
    assert done.returncode == 0, done.stderr
    out = sweeps / "dask.csv" if "--output" in options else written
    assert out.read_bytes() == table
