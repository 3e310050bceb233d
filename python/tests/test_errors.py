"""Every failure raises lfsim.Error with the message the command line gives for the same fault
(after "lfsim: "), and leaves the design as it was."""
import pytest

import lfsim
from conftest import run

SEALED_VOICE_COIL = "re = 6.0"


def message(*args):
    status, _, err = run(*args)
    assert status != 0
    return err.splitlines()[0]


def raised(call):
    with pytest.raises(lfsim.Error) as e:
        call()
    return e.value


def on_file(folder, name, text):
    (folder / name).write_text(text)
    return name


def edited(folder, old, new):
    text = (folder / "vented.toml").read_text()
    assert old in text
    return text.replace(old, new)


# (what is wrong, how the module meets it, the command line that meets the same).
def cases(folder):
    (folder / "folder.toml").mkdir()
    return [
        ("no such file", lambda: lfsim.Design.load("missing.toml"), ("response", "missing.toml")),
        ("a folder", lambda: lfsim.Design.load("folder.toml"), ("response", "folder.toml")),
        ("not TOML", lambda: lfsim.Design.from_toml("[driver\nmass = 1\n", "broken.toml"),
         ("response", on_file(folder, "broken.toml", "[driver\nmass = 1\n"))),
        ("unknown key", lambda: lfsim.Design.from_toml(edited(folder, "qms", "qmss"), "typo.toml"),
         ("response", on_file(folder, "typo.toml", edited(folder, "qms", "qmss")))),
        ("value out of range", lambda: lfsim.Design.load("vented.toml").__setitem__("box.volume", -1),
         ("response", on_file(folder, "vented.toml", edited(folder, "volume = 35.0", "volume = -1.0")))),
        ("no voice coil", lambda: lfsim.Design.load("no_coil.toml").response(),
         ("response", on_file(folder, "no_coil.toml",
                              (folder / "sealed.toml").read_text().replace(SEALED_VOICE_COIL, "")))),
        ("driver short of values", lambda: lfsim.driver(fs=30, qms=5, re=6),
         ("driver", "--fs", "30", "--qms", "5", "--re", "6")),
        ("signal option", lambda: lfsim.Design.load("sealed.toml").simulate(frequency=30000),
         ("simulate", "sealed.toml", "--frequency", "30000")),
        ("unknown signal", lambda: lfsim.Design.load("sealed.toml").simulate(signal="sin"),
         ("simulate", "sealed.toml", "--signal", "sin")),
    ]


def test_messages_are_the_command_lines(folder):
    assert SEALED_VOICE_COIL in (folder / "sealed.toml").read_text()
    for what, call, command in cases(folder):
        assert "lfsim: " + str(raised(call)) == message(*command), what


def test_an_out_of_range_value_is_the_readers_message_on_the_saved_file(folder):
    d = lfsim.Design.load("sealed.toml")
    e = raised(lambda: d.__setitem__("box.volume", 1e7))
    text = (folder / "sealed.toml").read_text()
    line = next(l for l in text.splitlines() if l.startswith("volume"))
    on_file(folder, "sealed.toml", text.replace(line, "volume = 10000000.0"))
    assert "lfsim: " + str(e) == message("response", "sealed.toml")
    assert e.file == "sealed.toml" and str(e) == e.file + ": " + e.what


@pytest.mark.parametrize("name", ["bx.volume", "port.volume", "box.area", "prt.length"])
def test_a_value_name_is_refused_as_optimise_refuses_it(folder, name):
    (folder / "optimise.toml").write_text(
        f'[design]\nfile = "vented.toml"\n[[vary]]\nvalue = "{name}"\nmin = 1\nmax = 2\n[target]\nkind = "flat"\n'
        'from = 40\nto = 200\n')
    command = message("optimise")
    d = lfsim.Design.load("vented.toml")
    for call in (lambda: d[name], lambda: d.__setitem__(name, 1.5)):
        e = raised(call)
        assert command == "lfsim: optimise.toml: line 4: [[vary]] " + e.what
    assert name not in d


@pytest.mark.parametrize("name", ["box.volum", "volume", ".volume", "bx.volume", "port.volume"])
def test_a_value_name_is_refused_as_sweep_refuses_it(folder, name):
    (folder / "sweep_x.toml").write_text(f'design = "vented.toml"\n[[vary]]\nvalue = "{name}"\nvalues = [1.0]\n')
    e = raised(lambda: lfsim.Design.load("vented.toml")[name])
    assert message("sweep", "sweep_x.toml") == "lfsim: sweep_x.toml: line 2: [[vary]] " + e.what


def test_a_failed_set_leaves_the_design_as_it_was(folder):
    d = lfsim.Design.load("vented.toml")
    before, text = d.response(), d.text
    for value in (-1.0, float("nan"), float("inf"), 0.0):
        raised(lambda: d.__setitem__("box.volume", value))
    assert d.text == text and d["box.volume"] == 35.0
    after = d.response()
    assert all((before[k] == after[k]).all() for k in before if k != "max_voltage_limit")


@pytest.mark.parametrize("frequencies", [[], [50, 40], [0, 10], [10, float("nan")]])
def test_frequencies_that_do_not_rise_from_zero_are_refused(folder, frequencies):
    e = raised(lambda: lfsim.Design.load("sealed.toml").response(frequencies))
    assert e.file == "sealed.toml"
