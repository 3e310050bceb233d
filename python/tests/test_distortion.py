"""The module's distortion against lfsim distortion's table for the same design and options,
every field as the command formats it, at any number of threads."""
import pytest

import lfsim
from conftest import read_csv, run, value_text


def field_text(column, v):
    return "%.4f" % (v + 0.0) if column.endswith("_db") else value_text(v)


@pytest.mark.parametrize("name,options,command", [
    ("large.toml", {"from_hz": 25, "to_hz": 80, "per_octave": 3, "voltage": 8},
     ["--from", "25", "--to", "80", "--per-octave", "3", "--voltage", "8"]),
    ("pair.toml", {"from_hz": 30, "to_hz": 60, "per_octave": 2}, ["--from", "30", "--to", "60", "--per-octave", "2"]),
])
def test_distortion_is_the_commands_table(folder, name, options, command):
    status, _, err = run("distortion", name, *command)
    assert status == 0, err
    head, rows = read_csv(f"distortion_{name[:-len('.toml')]}.csv")
    d = lfsim.Design.load(name)
    for threads in (1, 3):
        r = d.distortion(threads=threads, **options)
        assert [[field_text(c, r[c][i]) for c in head] for i in range(len(rows))] == rows


def test_distortion_option_errors_are_the_commands(folder):
    status, _, err = run("distortion", "large.toml", "--per-octave", "0")
    with pytest.raises(lfsim.Error) as e:
        lfsim.Design.load("large.toml").distortion(per_octave=0)
    assert "lfsim: " + str(e.value) == err.splitlines()[0]
