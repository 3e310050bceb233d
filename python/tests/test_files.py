"""What the module writes and reads: the design saved and loaded again, a driver from its data
sheet as lfsim driver writes it, and a time run as lfsim simulate writes it."""
import struct
import warnings

import numpy
import pytest

import lfsim
from conftest import run, value_text
from test_threads import same


def test_save_then_load_is_the_same_design(folder):
    d = lfsim.Design.load("passive_radiator.toml")
    for name in d.names():
        d[name] = d[name] * 1.1
    d.save("again.toml")
    back = lfsim.Design.load("again.toml")
    assert back.text == d.text
    assert back.names() == d.names()
    assert [back[n] for n in back.names()] == [d[n] for n in d.names()]
    same(back.response(), d.response())
    same(back.summary(), d.summary())
    # What the file held besides the values (its comments, its order) is kept.
    original = (folder / "passive_radiator.toml").read_text().splitlines()
    saved = (folder / "again.toml").read_text().splitlines()
    assert len(original) == len(saved)
    assert [l for l in original if l.lstrip().startswith("#")] == [l for l in saved if l.lstrip().startswith("#")]


def test_save_into_a_missing_folder_fails_and_writes_nothing(folder):
    with pytest.raises(lfsim.Error):
        lfsim.Design.load("sealed.toml").save("no/such/folder/x.toml")
    assert not (folder / "no").exists()


SHEET = {"fs": 28.5, "qms": 4.2, "qes": 0.38, "vas": 62.0, "sd": 214.0, "re": 5.6, "le": 0.9, "xmax": 7.5, "pe": 120.0}


def test_driver_is_the_file_lfsim_driver_writes(folder):
    options = [x for k, v in SHEET.items() for x in ("--" + k, repr(v))]
    status, _, err = run("driver", *options, "--design", "w8.toml")
    assert status == 0, err
    d = lfsim.driver(name="w8.toml", **SHEET)
    assert d.text == (folder / "w8.toml").read_text()
    assert d.name == "w8.toml"
    ts = lfsim.thiele_small(**SHEET)
    assert ts["qts"] == pytest.approx(4.2 * 0.38 / (4.2 + 0.38), rel=1e-12)


def test_redundant_data_sheet_values_that_disagree_warn(folder):
    with pytest.warns(lfsim.Warning):
        lfsim.driver(fs=30, qms=5, qes=0.4, qts=0.2, vas=50, sd=200, re=6)


# (the design, the options of the module, those of the command)
RUNS = [
    ("vented.toml", {"signal": "burst", "frequency": 40, "voltage": 20}, ["--signal", "burst", "--frequency", "40",
                                                                          "--voltage", "20"]),
    ("pair.toml", {"signal": "sweep", "from_hz": 20, "to_hz": 120, "length": 0.25, "every": 3},
     ["--signal", "sweep", "--from", "20", "--to", "120", "--length", "0.25", "--every", "3"]),
    ("large.toml", {"signal": "burst", "frequency": 30, "voltage": 25, "length": 0.3},
     ["--signal", "burst", "--frequency", "30", "--voltage", "25", "--length", "0.3"]),
    ("bandpass6.toml", {"signal": "noise", "seed": 7, "length": 0.2, "rate": 8000},
     ["--signal", "noise", "--seed", "7", "--length", "0.2", "--rate", "8000"]),
]


@pytest.mark.parametrize("name,options,command", RUNS)
def test_simulate_is_the_commands_table_and_sound_file(folder, name, options, command):
    status, _, err = run("simulate", name, *command)
    assert status == 0, err
    stem = name[: -len(".toml")]
    lines = (folder / f"simulate_{stem}.csv").read_text().splitlines()
    head = lines[0].split(",")
    with warnings.catch_warnings(record=True) as said:
        warnings.simplefilter("always")
        r = lfsim.Design.load(name).simulate(**options)
    # The command's warnings (a fit's range left by the excursion) are the module's.
    assert ["lfsim: warning: " + str(w.message) for w in said] == [l for l in err.splitlines() if "warning" in l]
    assert len(lines) - 1 == len(r["time_s"])
    for i, line in enumerate(lines[1:]):
        ours = ["%.9g" % (r["time_s"][i] + 0.0)] + [value_text(r[c][i]) for c in head[1:]]
        assert ours == line.split(","), f"row {i + 1}"
    wav = (folder / f"{stem}_pressure.wav").read_bytes()
    samples = numpy.frombuffer(wav[58:], dtype="<f4")
    every = options.get("every", 1)
    assert numpy.array_equal(samples[::every], r["pressure_pa"].astype("<f4"))
    assert struct.unpack("<I", wav[24:28])[0] == options.get("rate", 48000)
