"""The README's Python example runs as it stands, from the examples folder."""
import pathlib
import re

from conftest import EXAMPLES

README = pathlib.Path(__file__).parents[2] / "README.md"


def test_the_readmes_example_runs(folder, capsys):
    text = README.read_text()
    section = text[text.index("\n## Python\n"):]
    block = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    for name in ("vented.toml",):
        (folder / name).write_text((EXAMPLES / name).read_text())
    exec(compile(block, "README.md", "exec"), {})
    out = capsys.readouterr().out.splitlines()
    assert out[0] == "['box.volume', 'port.area', 'port.length']"
    assert out[1].endswith(" xmax True")
    assert out[2].endswith(" m/s peak in the port")
