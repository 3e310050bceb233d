"""The module's optimisation against lfsim optimise with the same settings: the same optimised
design file, byte for byte, at any number of threads."""
import re

import pytest

import lfsim
from conftest import run
from test_errors import message

SETTINGS = """[design]
file = "bandpass4.toml"
[[vary]]
value = "rear.volume"
min = 10.0
max = 60.0
[[vary]]
value = "front.volume"
min = 5.0
max = 40.0
[[vary]]
value = "port.length"
min = 50.0
max = 400.0
[target]
kind = "flat"
from = 40.0
to = 120.0
guard_db = 3.0
[limits]
duct_speed = 20.0
[search]
evaluations = 900
seed = 3
"""
VARY = {"rear.volume": (10, 60), "front.volume": (5, 40), "port.length": (50, 400)}


def test_optimise_writes_the_commands_design(folder):
    (folder / "optimise.toml").write_text(SETTINGS)
    status, out, err = run("optimise")
    assert status == 0, err
    expected = (folder / "bandpass4_optimised.toml").read_text()
    d = lfsim.Design.load("bandpass4.toml")
    for threads in (1, 3):
        best, r = d.optimise(VARY, from_hz=40, to_hz=120, guard_db=3, duct_speed=20, evaluations=900, seed=3,
                             threads=threads)
        assert best.text == expected
        assert best.name == "bandpass4_optimised.toml"
        assert f"{r['evaluations']} of 900 evaluations" in out
        assert [best[n] for n in VARY] == list(r["values"].values())


@pytest.mark.parametrize("vary,settings", [
    ({"rear.volum": (10, 60)}, {}),
    ({"rear.volume": (60, 10)}, {}),
    ({"rear.volume": (10, 60)}, {"target": "level"}),
])
def test_optimise_refuses_what_the_command_refuses(folder, vary, settings):
    name, (low, high) = next(iter(vary.items()))
    target = settings.get("target", "flat")
    (folder / "optimise.toml").write_text(
        f'[design]\nfile = "bandpass4.toml"\n[[vary]]\nvalue = "{name}"\nmin = {low}.0\nmax = {high}.0\n'
        f'[target]\nkind = "{target}"\nfrom = 40.0\nto = 120.0\n')
    command = message("optimise")
    with pytest.raises(lfsim.Error) as e:
        lfsim.Design.load("bandpass4.toml").optimise(vary, from_hz=40, to_hz=120, **settings)
    # The settings are the command's file, but not laid out line for line as a hand would.
    without_line = lambda text: re.sub(r"line \d+: ", "", text)
    assert without_line("lfsim: " + str(e.value)) == without_line(command)
