"""What the module's tests share: the lfsim program beside the module, the examples, a run of a
command in a scratch folder, and the number formats of the command's files."""
import csv
import io
import os
import pathlib
import shutil
import subprocess

import pytest

LFSIM = os.environ.get("LFSIM", "lfsim")
EXAMPLES = pathlib.Path(os.environ.get("LFSIM_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples"))

# The design files of the examples, and a pair of drivers in parallel behind a subsonic filter
# (a case that the examples leave out: each driver's own columns, a drive filter, rg).
DESIGNS = ["sealed.toml", "vented.toml", "passive_radiator.toml", "bandpass4.toml", "bandpass6.toml", "case1.toml"]
PAIR = """[drive]
wiring = "parallel"
rg = 0.4
highpass_hz = 18.0
highpass_order = 3
[[driver]]
name = "front"
mass = 30.0
radius = 8.3
fs = 30.0
qms = 4.0
re = 6.0
bl = 8.5
le = 0.5
xmax = 6
back = "box"
front = "outside"
[[driver]]
name = "rear"
mass = 22.0
radius = 7.0
fs = 38.0
qms = 6.0
re = 4.0
bl = 6.0
le = 0.3
polarity = "reversed"
back = "outside"
front = "box"
[[chamber]]
name = "box"
volume = 40
[[duct]]
name = "port"
from = "box"
to = "outside"
area = 40
length = 200
"""


# The vented example with the large-signal terms and the coil's heating (the fit of Bl(x) short
# enough that a loud burst leaves it).
LARGE_SIGNAL = """[driver.large_signal]
bl1 = -0.12
bl2 = -0.055
bl_from = -3.0
bl_to = 3.0
kms1 = -0.02
kms2 = 0.012
kms_from = -9.0
kms_to = 9.0
le1 = -0.045
le2 = -0.003
le_from = -6.0
le_to = 6.0

[driver.thermal]
rtv = 2.5
ctv = 5.0
rtm = 1.5
ctm = 400.0

"""


@pytest.fixture
def folder(tmp_path):
    """A scratch folder holding the example designs and the pair, as the working folder."""
    for name in DESIGNS:
        shutil.copy(EXAMPLES / name, tmp_path / name)
    (tmp_path / "pair.toml").write_text(PAIR)
    vented = (EXAMPLES / "vented.toml").read_text()
    (tmp_path / "large.toml").write_text(vented.replace("[drive]", LARGE_SIGNAL + "[drive]", 1))
    old = os.getcwd()
    os.chdir(tmp_path)
    yield tmp_path
    os.chdir(old)


def run(*args):
    """lfsim with args in the working folder: its exit status, standard output and error."""
    done = subprocess.run([LFSIM, "-q", *args], capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr


def read_csv(path):
    """The head row and the rows of a CSV file, as the command wrote them (RFC 4180 fields)."""
    rows = list(csv.reader(io.StringIO(pathlib.Path(path).read_text(), newline="")))
    return rows[0], rows[1:]


# The number formats of the command's tables: levels and angles with four decimals (no -0.0000,
# an angle that rounds to -180 written as 180), every other value with six significant digits.
def value_text(v):
    return "%.6g" % (v + 0.0)


def level_text(v):
    return "%.4f" % (0.0 if abs(v) < 0.00005 else v)


def angle_text(v):
    return level_text(v + 360 if v < -179.99995 else v)


def column_text(column, v):
    if column.endswith("_deg"):
        return angle_text(v)
    if column.endswith("_db"):
        return level_text(v)
    return value_text(v)
