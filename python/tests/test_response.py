"""The module's response and summary against the files lfsim response writes for the same
design: every field of every table, as the command formats it."""
import pytest

import lfsim
from conftest import DESIGNS, angle_text, column_text, level_text, read_csv, run, value_text

ALL = DESIGNS + ["pair.toml"]


def stem(name):
    return name[: -len(".toml")]


@pytest.mark.parametrize("name", ALL)
def test_response_table_is_the_commands(folder, name):
    status, _, err = run("response", name)
    assert status == 0, err
    head, rows = read_csv(f"response_{stem(name)}.csv")
    r = lfsim.Design.load(name).response()
    assert list(r)[: len(head)] == head
    assert len(rows) == len(r["frequency_hz"])
    for i, row in enumerate(rows):
        assert [column_text(c, r[c][i]) for c in head] == row, f"row {i + 1}"


@pytest.mark.parametrize("name", ALL)
def test_exchange_files_are_the_commands(folder, name):
    assert run("response", name)[0] == 0
    r = lfsim.Design.load(name).response()
    for suffix, value, phase in (("frd", "spl_db", "phase_deg"), ("zma", "impedance_ohm", "impedance_phase_deg")):
        lines = [l for l in (folder / f"{stem(name)}.{suffix}").read_text().splitlines() if not l.startswith("*")]
        ours = ["%.4f %s %s" % (f, level_text(v), angle_text(p)) for f, v, p in zip(r["frequency_hz"], r[value], r[phase])]
        assert ours == lines


# How each figure of response_summary.csv is written: a level, a text, or a value.
LEVELS = {"passband_spl_db", "notch_depth_db", "peak_spl_db"}
TEXTS = {"space", "passband_from", "max_duct", "max_voltage_limit"}


def figure_text(column, v):
    if v is None:
        return ""
    if column in TEXTS:
        return v
    return level_text(v) if column in LEVELS else value_text(v)


def test_summary_is_the_commands_row(folder):
    assert run("response", *ALL)[0] == 0
    head, rows = read_csv("response_summary.csv")
    for row, name in zip(rows, ALL):
        s = lfsim.Design.load(name).summary()
        assert [figure_text(c, s[c]) for c in head[3:]] == row[3:], name


def test_a_changed_value_responds_as_its_saved_file(folder):
    """Setting a value and solving equals lfsim response on the file the module saves, and on a
    file edited by hand: the value written is the value solved."""
    d = lfsim.Design.load("vented.toml")
    d["box.volume"] = 27.3
    d["port.length"] = 180
    d.save("edited.toml")
    hand = (folder / "vented.toml").read_text().replace("volume = 35.0", "volume = 27.3").replace(
        "length = 220.0", "length = 180.0")
    (folder / "by_hand.toml").write_text(hand)
    assert run("response", "edited.toml", "by_hand.toml")[0] == 0
    r = d.response()
    for name in ("edited", "by_hand"):
        head, rows = read_csv(f"response_{name}.csv")
        for i, row in enumerate(rows):
            assert [column_text(c, r[c][i]) for c in head] == row


def test_frequencies_are_the_commands_grid(folder):
    """--from, --to and --per-octave against the module's own grid, and a grid given as a list."""
    assert run("response", "sealed.toml", "--from", "15", "--to", "250", "--per-octave", "7")[0] == 0
    head, rows = read_csv("response_sealed.csv")
    f = lfsim.frequencies(15, 250, 7)
    assert [value_text(v) for v in f] == [row[0] for row in rows]
    r = lfsim.Design.load("sealed.toml").response(list(f))
    assert [[column_text(c, r[c][i]) for c in head] for i in range(len(f))] == rows
