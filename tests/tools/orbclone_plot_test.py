"""Tests of orbclone-plot, the picture of a clone file, under pytest.

Run by ctest (orbclone_plot) in one process, with the environment naming
the program (ORBCLONE_PLOT), its copy to install (ORBCLONE_PLOT_INSTALLED),
the build to install from with cmake (ORBCLONE_BUILD_DIR, CMAKE_COMMAND),
the real program with its clock fixed (ORBCLONE_FIXED_CLOCK_EXE) and the
orbit files (ORBCLONE_ORBITS).  The clone files come from the real program
run on the orbit file of (433) Eros, so they are what a user gets.  The
reading of the file and the distance codes belong to the package and are
tested with it (tests/python).
"""

import io
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TOOL = os.environ.get("ORBCLONE_PLOT", os.path.join(SOURCE, "tools", "orbclone-plot"))
ORBITS = os.environ.get("ORBCLONE_ORBITS", os.path.join(SOURCE, "tests", "data", "orbits"))
# The copy of the program that `cmake --install` installs, from the build.
INSTALLED = os.environ.get("ORBCLONE_PLOT_INSTALLED")
BUILD_DIR = os.environ.get("ORBCLONE_BUILD_DIR")
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
FIXED_CLOCK_EXE = os.environ.get("ORBCLONE_FIXED_CLOCK_EXE")
if not FIXED_CLOCK_EXE or not os.access(FIXED_CLOCK_EXE, os.X_OK):
    pytest.exit("orbclone-plot tests: set ORBCLONE_FIXED_CLOCK_EXE to the built "
                "orbclone_fixed_clock program (ctest does)", returncode=1)

sys.path.insert(0, os.path.join(SOURCE, "tests", "python"))
from band_table import code_of, values_of  # noqa: E402


# The package of this tree (its picture, orbclone.plot, and the command,
# orbclone.cli), ahead of any other copy the interpreter may know: as the
# build holds it, with its compiled module, or else the sources.
PACKAGE_PARENT = os.path.join(BUILD_DIR or "", "python")
if not BUILD_DIR or not os.path.isdir(os.path.join(PACKAGE_PARENT, "orbclone")):
    PACKAGE_PARENT = os.path.join(SOURCE, "python", "src")
sys.path.insert(0, PACKAGE_PARENT)
import orbclone  # noqa: E402
from orbclone import plot  # noqa: E402
from matplotlib.figure import Figure  # noqa: E402


def write_clone_file(directory, name, count):
    """Runs the real program (clock fixed) on 433.eq0 in directory, with no
    terminal, so the answers come from standard input; returns the path
    of name.KRN."""
    shutil.copyfile(os.path.join(ORBITS, "433.eq0"), os.path.join(directory, "433.eq0"))
    run = subprocess.run([FIXED_CLOCK_EXE], input=("433.eq0\n%s\n%d\n" % (name, count)).encode(),
                         cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         start_new_session=True, timeout=120)
    path = os.path.join(directory, name + ".KRN")
    if run.returncode != 0 or not os.path.exists(path):
        raise RuntimeError("orbclone_fixed_clock failed (%d): %r" % (run.returncode, run.stdout))
    return path


def run_tool(*arguments, cwd=None, env=None):
    return subprocess.run([sys.executable, TOOL] + list(arguments), cwd=cwd, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)


def png_size(data):
    """Width and height of a PNG after checking its whole structure: the
    signature, every chunk's CRC, IHDR first and IEND last, and image data
    that inflates to exactly one filter byte and one row per line."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("no PNG signature")
    chunks = []
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise AssertionError("bad CRC in chunk %r" % kind)
        chunks.append((kind, body))
        at += 12 + length
    if chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        raise AssertionError("chunks out of order")
    width, height, depth, colour = struct.unpack(">IIBB", chunks[0][1][:10])
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    pixels = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    if len(pixels) != height * (1 + width * channels * depth // 8):
        raise AssertionError("image data of the wrong size")
    return width, height


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def has_modules(python):
    """True when python imports numpy and matplotlib."""
    try:
        return subprocess.run([python, "-c", "import numpy, matplotlib"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=120).returncode == 0
    except OSError:
        return False


@pytest.fixture(scope="module")
def good20(tmp_path_factory):
    """The bytes of a clone file of 20 clones: 1 epoch line and 21 records
    of four lines, 85 lines."""
    with open(write_clone_file(tmp_path_factory.mktemp("source"), "eros", 20), "rb") as stream:
        good = stream.read()
    assert good.count(b"\r\n") == 85
    return good


@pytest.fixture
def eros200(tmp_path):
    """A folder with a clone file of 200 clones, eros.KRN."""
    write_clone_file(str(tmp_path), "eros", 200)
    return tmp_path


# ---------------------------------------------------------------------------
# The histogram of the distance values
# ---------------------------------------------------------------------------


def test_no_histogram_bin_splits_a_code_or_crosses_a_band():
    band_edges = (101, 200, 301, 399)
    for clone_count in (10, 499, 500, 4999, 5000, 49999, 50000, 499999, 500000, 10 ** 6):
        boundaries = plot.histogram_boundaries(clone_count)
        assert (boundaries[0], boundaries[-1]) == (0, 399), clone_count
        for edge in band_edges:
            assert edge in boundaries, clone_count
        for code in {code_of(v) for v in range(399)}:
            values = values_of(code)
            inside = [b for b in boundaries if values[0] < b <= values[-1]]
            assert inside == [], (clone_count, code, values)


def test_histogram_counts_of_a_real_clone_file(tmp_path):
    path = write_clone_file(str(tmp_path), "eros", 1000)
    table = orbclone.read_clone_file(path).table
    with open(path, "rb") as stream:
        lines = stream.read().split(b"\r\n")
    codes = [int(lines[1 + 4 * k][-6:]) for k in range(1, 1001)]  # clones 1 to N
    boundaries = plot.histogram_boundaries(1000)
    counts, overflow = plot.distance_histogram(
        orbclone.lowest_distance_values(table["code"][1:]), boundaries)
    expected = [0] * (len(boundaries) - 1)
    for code in codes:
        low = values_of(code)[0]
        for index in range(len(boundaries) - 1):
            if boundaries[index] <= low < boundaries[index + 1]:
                expected[index] += 1
    assert list(counts) == expected
    assert overflow == codes.count(990000)
    assert sum(expected) + overflow == 1000


# ---------------------------------------------------------------------------
# The picture
# ---------------------------------------------------------------------------


def test_default_png_beside_the_clone_file(eros200):
    before = sorted(os.listdir(eros200))
    run = run_tool("eros.KRN", cwd=eros200)
    assert (run.returncode, run.stdout, run.stderr) == (0, b"", b"")
    assert sorted(os.listdir(eros200)) == sorted(before + ["eros.png"])
    with open(eros200 / "eros.png", "rb") as stream:
        assert png_size(stream.read()) == (1200, 900)
    assert stat.S_IMODE(os.stat(eros200 / "eros.png").st_mode) == 0o666 & ~current_umask()


def test_other_name_and_formats(eros200):
    os.mkdir(eros200 / "out")
    for name, head in (("out/cloud.PDF", b"%PDF-"), ("out/cloud.svg", b"<?xml"),
                       ("out/cloud.png", b"\x89PNG")):
        run = run_tool("-o", name, str(eros200 / "eros.KRN"), cwd=eros200)
        assert (run.returncode, run.stdout, run.stderr) == (0, b"", b""), name
        with open(eros200 / name, "rb") as stream:
            data = stream.read()
        assert data.startswith(head), name
        if head == b"<?xml":
            assert b"<svg" in data[:1000]
    assert sorted(os.listdir(eros200 / "out")) == ["cloud.PDF", "cloud.png", "cloud.svg"]
    assert "eros.png" not in os.listdir(eros200)


def test_draw_returns_the_figure_the_command_writes(eros200):
    """The library call gives a Figure, for a name or a file read; the
    command's PNG is that figure's bytes (matplotlib writes a PNG the same
    for the same drawing, which a PDF or SVG, dated, is not)."""
    run = run_tool("eros.KRN", cwd=eros200)
    assert run.returncode == 0
    by_name = plot.draw(str(eros200 / "eros.KRN"))
    by_file = plot.draw(orbclone.read_clone_file(eros200 / "eros.KRN"))
    assert isinstance(by_name, Figure) and isinstance(by_file, Figure)
    pictures = []
    for figure in (by_name, by_file):
        stream = io.BytesIO()
        figure.savefig(stream, format="png", dpi=plot.DPI)
        pictures.append(stream.getvalue())
    assert pictures[0] == pictures[1] == (eros200 / "eros.png").read_bytes()
    assert len(by_name.axes) == 4 and "200 clones" in by_name._suptitle.get_text()


def test_draw_takes_clones_in_process(tmp_path):
    if orbclone.sampling._core is None:
        pytest.skip("this build has no orbclone._core")
    clones = orbclone.clones(os.path.join(ORBITS, "433.eq0"), 300, seed=7)
    figure = plot.draw(clones)
    assert isinstance(figure, Figure) and "300 clones" in figure._suptitle.get_text()
    # The histogram counts every clone after the nominal orbit.
    bars = figure.axes[3].patches
    widths = np.array([bar.get_width() for bar in bars[:-1]])
    heights = np.array([bar.get_height() for bar in bars[:-1]])
    assert round(float((widths * heights).sum()) + bars[-1].get_height() * bars[-1].get_width()) == 300
    with pytest.raises(ValueError, match="Keplerian"):
        plot.draw(orbclone.clones(os.path.join(ORBITS, "433.eq0"), 10, seed=7, elements="cart"))


def test_installed_as_an_executable_script():
    with open(TOOL, "rb") as stream:
        assert stream.readline() == b"#!/usr/bin/env python3\n"
    assert os.access(TOOL, os.X_OK)


def test_density_counts_by_hand():
    # Cells of half a unit over [0, 1] x [0, 1]: (0, 0) in the lowest
    # cell, (1, 0) and (1, 1) in the last column (the top edge belongs to
    # the last cell), (0.5, 0.5) in the upper right; NaN is left out.
    x = np.array([0.0, 1.0, 1.0, 0.5, np.nan])
    y = np.array([0.0, 1.0, 0.0, 0.5, 0.2])
    counts, x_range, y_range = plot.density_counts(x, y, 2)
    assert counts.tolist() == [[1, 1], [0, 2]]
    assert (x_range, y_range) == ((0.0, 1.0), (0.0, 1.0))
    # All values equal: a range one unit wide about them.
    counts, x_range, _ = plot.density_counts(np.full(3, 2.0), np.arange(3.0), 2)
    assert x_range == (1.5, 2.5) and counts.sum() == 3


def test_above_a_hundred_thousand_clones_the_panels_show_density(tmp_path):
    # 100001 clones from the program; the same file without its last
    # record holds 100000, which still get points.
    shutil.copyfile(os.path.join(ORBITS, "433.eq0"), tmp_path / "433.eq0")
    subprocess.run([FIXED_CLOCK_EXE, "433.eq0", "many", "100001"], cwd=tmp_path, check=True,
                   stdout=subprocess.DEVNULL, timeout=300)
    lines = (tmp_path / "many.KRN").read_bytes().split(b"\r\n")
    (tmp_path / "fewer.KRN").write_bytes(b"\r\n".join(lines[:-5]) + b"\r\n")
    for name, count in (("many.KRN", 100001), ("fewer.KRN", 100000)):
        clone_file = orbclone.read_clone_file(tmp_path / name)
        assert len(clone_file.table) == count + 1
        figure = plot.draw_picture(clone_file, 6, False)
        for axes in figure.axes[:3]:
            images = axes.get_images()
            # Lines: the nominal orbit's cross, and for points one per band
            # that holds clones.
            marks = axes.get_lines()
            if count > 100000:
                assert len(images) == 1 and len(marks) == 1, name
                assert int(images[0].get_array().sum()) == count
            else:
                assert images == [] and len(marks) > 1, name
                assert sum(len(line.get_xdata()) for line in marks) == count + 2
    run = run_tool("many.KRN", cwd=tmp_path)
    assert (run.returncode, run.stdout, run.stderr) == (0, b"", b"")
    with open(tmp_path / "many.png", "rb") as stream:
        assert png_size(stream.read()) == (1200, 900)


# ---------------------------------------------------------------------------
# The interpreter
# ---------------------------------------------------------------------------
# The program runs with the interpreter that starts it: the installed copy's
# first line names one that has numpy and matplotlib; one without them (a
# virtual environment without the system's packages, as a version manager's
# or conda's python3 is) gets one line naming it and both ways to get the
# modules.


@pytest.fixture(scope="module")
def bare_python(tmp_path_factory):
    """The python3 of a virtual environment without the system's packages."""
    bare = tmp_path_factory.mktemp("venv")
    made = subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(bare)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if made.returncode != 0:
        pytest.skip("%s cannot make a virtual environment: %s"
                    % (sys.executable, made.stdout.decode(errors="replace")))
    return os.path.join(bare, "bin", "python3")


@pytest.fixture
def eros20(tmp_path):
    write_clone_file(str(tmp_path), "eros", 20)
    return tmp_path


def test_an_interpreter_without_the_modules_is_named(bare_python, eros20):
    # numpy hidden from every interpreter by a module that fails to
    # import, put ahead of the real one.
    blocker = eros20 / "blocker"
    os.mkdir(blocker)
    (blocker / "numpy.py").write_text("raise ImportError('No module named numpy', name='numpy')\n")
    run = subprocess.run([bare_python, TOOL, "eros.KRN"], cwd=eros20,
                         env=dict(os.environ, PYTHONPATH=str(blocker)), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=300)
    assert run.returncode == 1
    message = run.stderr.decode()
    assert message.count("\n") == 1, message
    assert "%s cannot import numpy;" % bare_python in message
    assert "python3-numpy, python3-matplotlib" in message
    assert "%s -m pip install numpy matplotlib" % bare_python in message
    assert not os.path.exists(eros20 / "eros.png")


def test_installed_copy_names_an_interpreter_with_the_modules_and_the_package():
    if INSTALLED is None:
        pytest.skip("ORBCLONE_PLOT_INSTALLED does not name the copy to install")
    with open(INSTALLED, "rb") as stream:
        installed = stream.read().split(b"\n")
    with open(TOOL, "rb") as stream:
        source = stream.read().split(b"\n")
    # Two lines differ: the interpreter, and where the package lies.
    different = [number for number, (one, other) in enumerate(zip(installed, source))
                 if one != other]
    assert len(installed) == len(source)
    assert different[0] == 0 and len(different) <= 2, different
    for number in different[1:]:
        assert source[number] == b'PACKAGE_PARENT = "../python/src"', source[number]
        assert installed[number].startswith(b"PACKAGE_PARENT = "), installed[number]
    assert installed[0].startswith(b"#!/"), installed[0]
    assert has_modules(installed[0][2:].strip().decode())


def test_installed_by_cmake_runs_from_another_folder(tmp_path, eros20):
    # The copy and the package installed under a prefix of the test's own;
    # run from elsewhere with nothing on PYTHONPATH, the copy finds the
    # package beside it, not the source tree's.
    if BUILD_DIR is None:
        pytest.skip("ORBCLONE_BUILD_DIR does not name the build to install")
    prefix = tmp_path / "prefix"
    subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL, timeout=300)
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    program = str(prefix / "bin" / "orbclone-plot")
    run = subprocess.run([program, "-o", "picture.png", str(eros20 / "eros.KRN")], cwd=tmp_path,
                         env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         timeout=300)
    assert (run.returncode, run.stdout, run.stderr) == (0, b"", b"")
    with open(tmp_path / "picture.png", "rb") as stream:
        assert png_size(stream.read()) == (1200, 900)
    with open(program, "rb") as stream:
        python = stream.readline()[2:].strip().decode()
    found = subprocess.run(
        [python, "-c", "import os, runpy, sys; parent = runpy.run_path(%r)['PACKAGE_PARENT']; "
                       "sys.path.insert(0, os.path.join(%r, parent)); import orbclone; "
                       "print(orbclone.__file__)" % (program, str(prefix / "bin"))],
        cwd=tmp_path, env=environment, stdout=subprocess.PIPE, check=True, timeout=300)
    assert found.stdout.decode().startswith(str(prefix)), found.stdout
    # The package installed beside it samples in process where the build
    # made its compiled module.
    if os.path.isdir(os.path.join(BUILD_DIR, "python", "orbclone")) and any(
            name.startswith("_core") for name in os.listdir(os.path.join(BUILD_DIR, "python", "orbclone"))):
        drawn = subprocess.run(
            [python, "-c", "import os, runpy, sys; parent = runpy.run_path(%r)['PACKAGE_PARENT']; "
                           "sys.path.insert(0, os.path.join(%r, parent)); import orbclone; "
                           "print(len(orbclone.clones(%r, 10, seed=1)))"
                           % (program, str(prefix / "bin"), os.path.join(ORBITS, "433.eq0"))],
            cwd=tmp_path, env=environment, stdout=subprocess.PIPE, check=True, timeout=300)
        assert drawn.stdout == b"11\n"


def test_a_copy_without_the_package_says_so(tmp_path, eros20):
    # The script alone, away from the tree whose python/ holds the package.
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    if subprocess.run([sys.executable, "-c", "import orbclone"], cwd=tmp_path, env=environment,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
        pytest.skip("%s has a package orbclone of its own" % sys.executable)
    os.mkdir(tmp_path / "bin")
    shutil.copy(TOOL, tmp_path / "bin" / "orbclone-plot")
    run = subprocess.run([sys.executable, str(tmp_path / "bin" / "orbclone-plot"),
                          str(eros20 / "eros.KRN")], cwd=tmp_path, env=environment,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    message = run.stderr.decode()
    assert (run.returncode, run.stdout, message.count("\n")) == (1, b"", 1), message
    assert message.startswith("orbclone-plot: cannot import the Python package orbclone (from %s"
                              % os.path.join(str(tmp_path), "python", "src")), message
    assert not os.path.exists(eros20 / "eros.png")


# ---------------------------------------------------------------------------
# Bad input
# ---------------------------------------------------------------------------
# Every fault gives one line naming the file (and the line), exit status 1,
# and leaves no picture and no temporary file behind; a picture already
# there stays as it was.


def expect_failure(directory, name, arguments, line, words, status=1):
    before = sorted(os.listdir(directory))
    run = run_tool(*arguments, cwd=directory)
    message = run.stderr.decode()
    assert run.returncode == status, message
    assert run.stdout == b""
    assert message.count("\n") == 1, message
    assert message.startswith("orbclone-plot: %s" % name), message
    if line is not None:
        assert "%s, line %d: " % (name, line) in message
    for word in words:
        assert word in message, message
    assert sorted(os.listdir(directory)) == before, message


def fault_cases():
    """(name, how to make the bytes from the good file's, line named, words
    of the message)."""
    def joined(lines):
        return b"".join(line + b"\r\n" for line in lines)

    def replaced(number, old, new):
        def make(good):
            lines = good.split(b"\r\n")[:-1]
            assert old in lines[number - 1]
            lines[number - 1] = lines[number - 1].replace(old, new, 1)
            return joined(lines)
        return make

    def orbit_file(_):
        with open(os.path.join(ORBITS, "433.eq0"), "rb") as stream:
            return stream.read()

    def lines(good):
        return good.split(b"\r\n")[:-1]

    def bad_code(good):
        code = lines(good)[5][-6:]
        return replaced(6, code, b"123456")(good)

    return [
        ("orbit", orbit_file, 1, ["not a clone file"]),
        ("empty", lambda good: b"", 1, ["not a clone file"]),
        ("epoch-only", lambda good: joined(lines(good)[:1]), 2, ["no clones"]),
        ("nominal-only", lambda good: joined(lines(good)[:5]), 6, ["nominal orbit", "no clones"]),
        ("cut-after-a-line", lambda good: joined(lines(good)[:83]), 84, ["cut short"]),
        ("cut-in-a-line", lambda good: good[:-10], 85, ["cut short"]),
        ("two-numbers", lambda good: joined(lines(good)[:6] + [lines(good)[6][:48]]
                                            + lines(good)[7:]), 7, ["2 of its 3 numbers"]),
        ("letter", replaced(8, b"E+02 ", b"E+0x "), 8, ["not a number", "E+0x"]),
        ("point", replaced(7, b" 2.", b" 2,"), 7, ["not a number"]),
        ("code", bad_code, 6, ["123456"]),
        ("index", lambda good: joined(lines(good)[:5] + lines(good)[9:]), 6,
         ["clone index 2", "1 is expected"]),
        ("extra", replaced(13, b"0.111262", b"0.111263"), 13, ["extra-parameter"]),
        ("offsets", replaced(9, b"0  0  0  0.111262", b" 0  1E-9  0  0 "), 9,
         ["extra-parameter"]),
        ("designation", replaced(2, b"0  0   10.853", b"0  0  10.853"), 2, ["not a clone file"]),
        ("lf-then-junk", lambda good: good + b"\n", 86, ["designation line of clone 21"]),
        ("cr-alone", lambda good: good.replace(b"\r\n", b"\r"), 1, ["lines end in CR alone"]),
        ("no-line-end", lambda good: b"-" + b"7" * 70000, 1, ["longer than 65536 bytes"]),
    ]


@pytest.mark.parametrize("name, make, line, words", fault_cases(),
                         ids=[case[0] for case in fault_cases()])
def test_faults_of_the_file(tmp_path, good20, name, make, line, words):
    with open(tmp_path / (name + ".KRN"), "wb") as stream:
        stream.write(make(good20))
    expect_failure(tmp_path, name + ".KRN", [name + ".KRN"], line, words)


def test_picture_already_there_stays(tmp_path, good20):
    (tmp_path / "eros.KRN").write_bytes(good20[:-10])
    (tmp_path / "eros.png").write_bytes(b"an older picture")
    expect_failure(tmp_path, "eros.KRN", ["eros.KRN"], 85, ["cut short"])
    assert (tmp_path / "eros.png").read_bytes() == b"an older picture"


def test_faults_outside_the_file(tmp_path, good20):
    (tmp_path / "eros.KRN").write_bytes(good20)
    expect_failure(tmp_path, "missing.KRN", ["missing.KRN"], None, ["No such file"])
    os.mkdir(tmp_path / "folder.KRN")
    expect_failure(tmp_path, "folder.KRN", ["folder.KRN"], None, ["directory"])
    expect_failure(tmp_path, "nowhere/eros.png", ["-o", "nowhere/eros.png", "eros.KRN"], None,
                   ["cannot write"])
    expect_failure(tmp_path, "eros.KRN", ["--n", "7", "eros.KRN"], None, ["--n 7", "n = 6"])
    # A picture name of another kind is a usage error (status 2).
    run = run_tool("-o", "eros.jpg", "eros.KRN", cwd=tmp_path)
    assert run.returncode == 2
    assert b".png, .pdf or .svg" in run.stderr
    assert not os.path.exists(tmp_path / "eros.jpg")


@pytest.mark.parametrize("module, file", [("numpy", "numpy.py"),
                                          ("matplotlib", "matplotlib/__init__.py")])
def test_missing_modules_are_named(tmp_path, good20, module, file):
    # A module that fails to import, put ahead of the real one.
    (tmp_path / "eros.KRN").write_bytes(good20)
    blocker = tempfile.mkdtemp(prefix="orbclone-plot-blocker-", dir=tmp_path)
    os.makedirs(os.path.dirname(os.path.join(blocker, file)), exist_ok=True)
    with open(os.path.join(blocker, file), "w") as stream:
        stream.write("raise ImportError(%r, name=%r)\n" % ("No module named " + module, module))
    run = run_tool("eros.KRN", cwd=tmp_path, env=dict(os.environ, PYTHONPATH=blocker))
    assert run.returncode == 1
    assert run.stderr.count(b"\n") == 1, run.stderr
    assert b"python3-numpy, python3-matplotlib" in run.stderr
    assert b"cannot import " + module.encode() in run.stderr
    assert sys.executable.encode() + b" -m pip install numpy matplotlib" in run.stderr
    assert not os.path.exists(tmp_path / "eros.png")
