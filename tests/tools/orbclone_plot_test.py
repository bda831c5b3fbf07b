"""Tests of orbclone-plot, the picture of a clone file.

Run by ctest, one group per test (Reading, Histogram, ChiSquare, Picture,
BadInput, Interpreter), with the environment naming the program
(ORBCLONE_PLOT), its copy to install (ORBCLONE_PLOT_INSTALLED), the real
program with its clock fixed (ORBCLONE_FIXED_CLOCK_EXE) and the orbit
files (ORBCLONE_ORBITS).  The clone files come from the real program run on
the orbit file of (433) Eros, so they are what a user gets.
"""

import importlib
import importlib.machinery
import importlib.util
import math
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

try:
    import numpy as np

    importlib.import_module("matplotlib")  # the program draws with it
except ImportError as missing:
    sys.exit("orbclone-plot tests: %s cannot import %s; orbclone-plot needs numpy and "
             "matplotlib (Debian packages python3-numpy and python3-matplotlib)"
             % (sys.executable, missing.name))

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TOOL = os.environ.get("ORBCLONE_PLOT", os.path.join(SOURCE, "tools", "orbclone-plot"))
ORBITS = os.environ.get("ORBCLONE_ORBITS", os.path.join(SOURCE, "tests", "data", "orbits"))
# The copy of the program that `cmake --install` installs, from the build.
INSTALLED = os.environ.get("ORBCLONE_PLOT_INSTALLED")
FIXED_CLOCK_EXE = os.environ.get("ORBCLONE_FIXED_CLOCK_EXE")
if not FIXED_CLOCK_EXE or not os.access(FIXED_CLOCK_EXE, os.X_OK):
    sys.exit("orbclone-plot tests: set ORBCLONE_FIXED_CLOCK_EXE to the built "
             "orbclone_fixed_clock program (ctest does)")


def load_tool():
    """The program as a module, for the tests of its parts."""
    loader = importlib.machinery.SourceFileLoader("orbclone_plot", TOOL)
    module_spec = importlib.util.spec_from_loader("orbclone_plot", loader)
    module = importlib.util.module_from_spec(module_spec)
    loader.exec_module(module)
    return module


plot = load_tool()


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


# The distance code of a whole distance value v, from the band table:
# c1 = v, c2 = 99 below 100; c1 = 99, c2 = 199 - v up to 199; c1 = 99,
# c3 = v - 199 up to 299; c3 = 99, c1 = 399 - v up to 399; 990000 above;
# each component at most 99.
def code_of(v):
    if v < 100:
        parts = (0, 99, v)
    elif v < 200:
        parts = (0, 199 - v, 99)
    elif v < 300:
        parts = (v - 199, 0, 99)
    elif v < 400:
        parts = (99, 0, 399 - v)
    else:
        parts = (99, 0, 0)
    c3, c2, c1 = (min(part, 99) for part in parts)
    return c3 * 10000 + c2 * 100 + c1


def values_of(code):
    """The whole values v (0 to 400, 400 for "400 and above") with this code."""
    return [v for v in range(401) if code_of(v) == code]


class ReadingTest(unittest.TestCase):
    """The numbers read back are those the file's text holds."""

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.mkdtemp(prefix="orbclone-plot-")
        cls.path = write_clone_file(cls.directory, "eros", 300)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.directory)

    def test_elements_codes_and_epoch_equal_the_text(self):
        clones = plot.read_clone_file(self.path)
        with open(self.path, "rb") as stream:
            lines = stream.read().split(b"\r\n")
        self.assertEqual(lines[-1], b"")  # every line ends in CR LF
        self.assertEqual(len(lines) - 2, 4 * 301)
        self.assertEqual(clones.clone_count, 300)
        # The epoch line is the negated Julian Date: MJD 53787.596517922 of
        # the orbit file plus 2400000.5, to fifteen digits.
        self.assertEqual(lines[0], b"-2453788.09651792 ")
        self.assertEqual(clones.epoch, 2453788.09651792)
        self.assertEqual(clones.epoch_text, "2453788.09651792")
        # Each element line: three fields of 23 characters and a blank.
        element_arrays = (clones.e, clones.i, clones.omega,
                          clones.node, clones.a, clones.mean_anomaly)
        for k in range(301):
            designation, first, second, extra = lines[1 + 4 * k:5 + 4 * k]
            texts = [first[0:23], first[24:47], first[48:71],
                     second[0:23], second[24:47], second[48:71]]
            for array, text in zip(element_arrays, texts):
                self.assertEqual(array[k], float(text), (k, text))
            code = int(designation[-6:])
            self.assertEqual(clones.v_low[k], values_of(code)[0], (k, designation))
            self.assertEqual(extra, b"0  0  0  0.111262")
        self.assertEqual(clones.v_low[0], 0)  # the nominal orbit: 009900
        self.assertEqual(clones.nominal_texts,
                         tuple(t.decode().strip() for t in
                               (lines[2][0:23], lines[2][24:47], lines[2][48:71],
                                lines[3][0:23], lines[3][24:47], lines[3][48:71])))
        self.assertEqual(plot.parameter_count(clones, None), 6)

    def test_codes_at_the_band_edges(self):
        # The codes at the band edges, by hand from the band table; the
        # shared codes stand for more than one value.
        table = [(9900, (0, 0)), (9999, (99, 100)), (4999, (150, 150)), (99, (199, 199)),
                 (10099, (200, 200)), (510099, (250, 250)), (990099, (298, 300)),
                 (990049, (350, 350)), (990000, (399, None)), (9990, (90, 90)),
                 (9899, (101, 101)), (990098, (301, 301))]
        for code, expected in table:
            self.assertEqual(plot.distance_range(code), expected, code)
        for impossible in (0, 9800, 10098, 19900, 990100, 999999, 123456, 1000000):
            self.assertIsNone(plot.distance_range(impossible), impossible)

    def test_parameter_count_from_the_extra_parameter_lines(self):
        # Hand-made files of two records whose extra-parameter lines hold
        # offsets in the places of n = 7, 8 or 9, or only zeros.
        def clone_file(extra_of_clone_1):
            record = ("0  0   15.3 0  ab.%d      009900\r\n"
                      " 1.0000000000000000E-01  1.0000000000000000E+01  3.1000000000000000E+02 \r\n"
                      " 8.0000000000000000E+01  2.5000000000000000E+00  1.7000000000000000E+02 0  0\r\n"
                      "%s\r\n")
            text = "-2459000.5 \r\n" + record % (0, " 0  0  0  0 ") + record % (1, extra_of_clone_1)
            path = os.path.join(self.directory, "hand.KRN")
            with open(path, "wb") as stream:
                stream.write(text.encode())
            return plot.read_clone_file(path)

        cases = [  # extra-parameter line of clone 1, --n, the count or None for an error
            (" 0 -3.7E-7  0  0 ", None, 7),
            (" 1.5E-9 -2.5E-10  0  0 ", None, 8),
            (" 1.5E-9 -2.5E-10  .003  0 ", None, 9),
            (" 0  0  .003  0 ", None, 9),
            (" 0 -3.7E-7  0  0 ", 8, 8),
            (" 0  0  0  0 ", None, None),
            (" 0  0  0  0 ", 9, 9),
            (" 1E-9  0  0  0 ", None, None),
            (" 1E-9  0  0  0 ", 8, 8),
            (" 1E-9  0  0  0 ", 7, None),
            (" 1.5E-9 -2.5E-10  .003  0 ", 8, None),
            (" 0 -3.7E-7  0  0 ", 6, None),
        ]
        for extra, given, expected in cases:
            clones = clone_file(extra)
            if expected is None:
                with self.assertRaises(plot.CloneFileError, msg=(extra, given)):
                    plot.parameter_count(clones, given)
            else:
                self.assertEqual(plot.parameter_count(clones, given), expected, (extra, given))
        self.assertEqual(clones.epoch, 2459000.5)
        self.assertEqual(clones.clone_count, 1)


class HistogramTest(unittest.TestCase):
    """The bins of the distance values never split a shared code nor mix
    two bands, and they count the clones whose codes they cover."""

    def test_no_bin_splits_a_code_or_crosses_a_band(self):
        band_edges = (101, 200, 301, 399)
        for clone_count in (10, 499, 500, 4999, 5000, 49999, 50000, 499999, 500000, 10 ** 6):
            boundaries = plot.histogram_boundaries(clone_count)
            self.assertEqual((boundaries[0], boundaries[-1]), (0, 399), clone_count)
            for edge in band_edges:
                self.assertIn(edge, boundaries, clone_count)
            for code in {code_of(v) for v in range(399)}:
                values = values_of(code)
                inside = [b for b in boundaries if values[0] < b <= values[-1]]
                self.assertEqual(inside, [], (clone_count, code, values))

    def test_counts_of_a_real_clone_file(self):
        directory = tempfile.mkdtemp(prefix="orbclone-plot-")
        self.addCleanup(shutil.rmtree, directory)
        path = write_clone_file(directory, "eros", 1000)
        clones = plot.read_clone_file(path)
        with open(path, "rb") as stream:
            lines = stream.read().split(b"\r\n")
        codes = [int(lines[1 + 4 * k][-6:]) for k in range(1, 1001)]  # clones 1 to N
        boundaries = plot.histogram_boundaries(1000)
        counts, overflow = plot.distance_histogram(clones.v_low[1:], boundaries)
        expected = [0] * (len(boundaries) - 1)
        for code in codes:
            low = values_of(code)[0]
            for index in range(len(boundaries) - 1):
                if boundaries[index] <= low < boundaries[index + 1]:
                    expected[index] += 1
        self.assertEqual(list(counts), expected)
        self.assertEqual(overflow, codes.count(990000))
        self.assertEqual(sum(expected) + overflow, 1000)


class ChiSquareTest(unittest.TestCase):
    """The curve a correct sample follows, checked against closed forms and
    numerical moments."""

    def test_density_integral_mean_and_mode(self):
        t = np.linspace(0.0, 400.0, 400001)
        step = t[1] - t[0]
        for n in (6, 7, 8, 9):
            f = plot.chi_square_density(t, n)
            integral = float(np.sum(f[1:] + f[:-1]) * step / 2)
            tf = t * f
            mean = float(np.sum(tf[1:] + tf[:-1]) * step / 2)
            self.assertAlmostEqual(integral, 1.0, places=7, msg=n)
            self.assertAlmostEqual(mean, float(n), places=6, msg=n)
            self.assertAlmostEqual(t[int(np.argmax(f))], n - 2.0, places=3, msg=n)

    def test_density_against_closed_forms(self):
        for t in (0.5, 1.0, 4.0, 10.0, 30.0):
            # n = 6: t^2 e^(-t/2) / (2^3 * 2!); n = 8: t^3 e^(-t/2) / (2^4 * 3!);
            # n = 7: t^(5/2) e^(-t/2) / (2^3.5 * Gamma(3.5)), Gamma(3.5) = 15 sqrt(pi) / 8.
            self.assertAlmostEqual(float(plot.chi_square_density(t, 6)) / (t * t * math.exp(-t / 2) / 16), 1.0, places=12)
            self.assertAlmostEqual(float(plot.chi_square_density(t, 8)) / (t ** 3 * math.exp(-t / 2) / 96), 1.0, places=12)
            gamma = 15 * math.sqrt(math.pi) / 8
            self.assertAlmostEqual(float(plot.chi_square_density(t, 7))
                                   / (t ** 2.5 * math.exp(-t / 2) / (2 ** 3.5 * gamma)), 1.0, places=12)
        self.assertEqual(float(plot.chi_square_density(0.0, 6)), 0.0)

    def test_probability_against_closed_forms(self):
        # For even n, P(T > x) = e^(-x/2) sum over k < n/2 of (x/2)^k / k!.
        for n in (6, 8):
            for x in (0.5, n - 2.0, float(n), 3.985 * n, 50.0):
                tail = math.exp(-x / 2) * sum((x / 2) ** k / math.factorial(k) for k in range(n // 2))
                self.assertAlmostEqual(1.0 - plot.chi_square_probability(x, n), tail, places=12)
        # For odd n, against the integral of the closed-form density.
        t = np.linspace(0.0, 3.985 * 7, 200001)
        f = t ** 2.5 * np.exp(-t / 2) / (2 ** 3.5 * 15 * math.sqrt(math.pi) / 8)
        integral = float(np.sum(f[1:] + f[:-1]) * (t[1] - t[0]) / 2)
        self.assertAlmostEqual(plot.chi_square_probability(3.985 * 7, 7), integral, places=9)
        self.assertEqual(plot.chi_square_probability(0.0, 7), 0.0)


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


class PictureTest(unittest.TestCase):
    """The picture is written whole, in the format its name asks for, and
    nothing is printed."""

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="orbclone-plot-")
        self.addCleanup(shutil.rmtree, self.directory)
        self.path = write_clone_file(self.directory, "eros", 200)

    def listing(self):
        return sorted(os.listdir(self.directory))

    def test_default_png_beside_the_clone_file(self):
        before = self.listing()
        run = run_tool("eros.KRN", cwd=self.directory)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"", b""))
        self.assertEqual(self.listing(), sorted(before + ["eros.png"]))
        with open(os.path.join(self.directory, "eros.png"), "rb") as stream:
            self.assertEqual(png_size(stream.read()), (1200, 900))
        mode = stat.S_IMODE(os.stat(os.path.join(self.directory, "eros.png")).st_mode)
        self.assertEqual(mode, 0o666 & ~current_umask())

    def test_other_name_and_formats(self):
        os.mkdir(os.path.join(self.directory, "out"))
        for name, head in (("out/cloud.PDF", b"%PDF-"), ("out/cloud.svg", b"<?xml"),
                           ("out/cloud.png", b"\x89PNG")):
            run = run_tool("-o", name, self.path, cwd=self.directory)
            self.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"", b""), name)
            with open(os.path.join(self.directory, name), "rb") as stream:
                data = stream.read()
            self.assertTrue(data.startswith(head), name)
            if head == b"<?xml":
                self.assertIn(b"<svg", data[:1000])
        self.assertEqual(sorted(os.listdir(os.path.join(self.directory, "out"))),
                         ["cloud.PDF", "cloud.png", "cloud.svg"])
        self.assertNotIn("eros.png", self.listing())

    def test_installed_as_an_executable_script(self):
        with open(TOOL, "rb") as stream:
            self.assertEqual(stream.readline(), b"#!/usr/bin/env python3\n")
        self.assertTrue(os.access(TOOL, os.X_OK))


SYSTEM_PYTHON = "/usr/bin/python3"


def has_modules(python):
    """True when python imports numpy and matplotlib."""
    try:
        return subprocess.run([python, "-c", "import numpy, matplotlib"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=120).returncode == 0
    except OSError:
        return False


class InterpreterTest(unittest.TestCase):
    """The program runs with an interpreter that has numpy and matplotlib:
    with a python3 first on PATH that lacks them (a virtual environment
    without the system's packages, as a version manager's or conda's
    python3 is) it hands the run to the system's python3; the installed
    copy's first line names one that has them; with none, the message names
    the interpreters tried and both ways to get the modules."""

    @classmethod
    def setUpClass(cls):
        cls.bare = tempfile.mkdtemp(prefix="orbclone-plot-venv-")
        made = subprocess.run([sys.executable, "-m", "venv", "--without-pip", cls.bare],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        cls.bare_python = os.path.join(cls.bare, "bin", "python3")
        cls.venv_failure = None if made.returncode == 0 else made.stdout.decode(errors="replace")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.bare)

    def setUp(self):
        if self.venv_failure is not None:
            self.skipTest("%s cannot make a virtual environment: %s"
                          % (sys.executable, self.venv_failure))
        self.directory = tempfile.mkdtemp(prefix="orbclone-plot-")
        self.addCleanup(shutil.rmtree, self.directory)
        self.path = write_clone_file(self.directory, "eros", 20)

    def test_bare_python_first_on_path_hands_over_to_the_systems(self):
        if has_modules(self.bare_python):
            self.skipTest("the virtual environment sees numpy and matplotlib")
        if not has_modules(SYSTEM_PYTHON):
            self.skipTest("%s has no numpy and matplotlib to hand over to" % SYSTEM_PYTHON)
        environment = dict(os.environ, PATH=os.path.join(self.bare, "bin") + os.pathsep
                           + os.environ.get("PATH", ""))
        for how, command in (("by its first line", [TOOL]),
                             ("by the bare python3", [self.bare_python, TOOL])):
            with self.subTest(how):
                run = subprocess.run(command + ["eros.KRN"], cwd=self.directory, env=environment,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"", b""))
                with open(os.path.join(self.directory, "eros.png"), "rb") as stream:
                    self.assertEqual(png_size(stream.read()), (1200, 900))
                os.remove(os.path.join(self.directory, "eros.png"))

    def test_no_interpreter_with_the_modules_names_what_was_tried(self):
        # numpy hidden from every interpreter by a module that fails to
        # import, put ahead of the real one.
        blocker = os.path.join(self.directory, "blocker")
        os.mkdir(blocker)
        with open(os.path.join(blocker, "numpy.py"), "w") as stream:
            stream.write("raise ImportError('No module named numpy', name='numpy')\n")
        environment = dict(os.environ, PYTHONPATH=blocker)
        run = subprocess.run([self.bare_python, TOOL, "eros.KRN"], cwd=self.directory,
                             env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=300)
        self.assertEqual(run.returncode, 1)
        message = run.stderr.decode()
        self.assertEqual(message.count("\n"), 1, message)
        self.assertIn("%s cannot import numpy" % self.bare_python, message)
        if os.access(SYSTEM_PYTHON, os.X_OK):
            self.assertIn("nor can %s;" % SYSTEM_PYTHON, message)
        self.assertIn("python3-numpy, python3-matplotlib", message)
        self.assertIn("%s -m pip install numpy matplotlib" % self.bare_python, message)
        self.assertFalse(os.path.exists(os.path.join(self.directory, "eros.png")))

    def test_installed_copy_names_an_interpreter_with_the_modules(self):
        if INSTALLED is None:
            self.skipTest("ORBCLONE_PLOT_INSTALLED does not name the copy to install")
        with open(INSTALLED, "rb") as stream:
            first = stream.readline()
            rest = stream.read()
        with open(TOOL, "rb") as stream:
            stream.readline()
            self.assertEqual(rest, stream.read())
        self.assertTrue(first.startswith(b"#!/"), first)
        python = first[2:].strip().decode()
        self.assertTrue(has_modules(python), python)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


class BadInputTest(unittest.TestCase):
    """Every fault gives one line naming the file (and the line), exit
    status 1, and leaves no picture and no temporary file behind; a
    picture already there stays as it was."""

    @classmethod
    def setUpClass(cls):
        cls.source = tempfile.mkdtemp(prefix="orbclone-plot-")
        with open(write_clone_file(cls.source, "eros", 20), "rb") as stream:
            cls.good = stream.read()
        # 1 epoch line and 21 records of four lines: 85 lines.
        assert cls.good.count(b"\r\n") == 85

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.source)

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="orbclone-plot-")
        self.addCleanup(shutil.rmtree, self.directory)

    def lines(self):
        return self.good.split(b"\r\n")[:-1]

    def joined(self, lines):
        return b"".join(line + b"\r\n" for line in lines)

    def replaced(self, number, old, new):
        lines = self.lines()
        self.assertIn(old, lines[number - 1])
        lines[number - 1] = lines[number - 1].replace(old, new, 1)
        return self.joined(lines)

    def expect_failure(self, name, arguments, line, words, status=1):
        before = sorted(os.listdir(self.directory))
        run = run_tool(*arguments, cwd=self.directory)
        message = run.stderr.decode()
        self.assertEqual(run.returncode, status, message)
        self.assertEqual(run.stdout, b"")
        self.assertEqual(message.count("\n"), 1, message)
        self.assertTrue(message.startswith("orbclone-plot: %s" % name), message)
        if line is not None:
            self.assertIn("%s, line %d: " % (name, line), message)
        for word in words:
            self.assertIn(word, message)
        self.assertEqual(sorted(os.listdir(self.directory)), before, message)

    def test_faults_of_the_file(self):
        lines = self.lines()
        with open(os.path.join(ORBITS, "433.eq0"), "rb") as stream:
            orbit_file = stream.read()
        cases = [  # name, bytes, line named, words of the message
            ("orbit", orbit_file, 1, ["not a clone file"]),
            ("empty", b"", 1, ["not a clone file"]),
            ("epoch-only", self.joined(lines[:1]), 2, ["no clones"]),
            ("nominal-only", self.joined(lines[:5]), 6, ["nominal orbit", "no clones"]),
            ("cut-after-a-line", self.joined(lines[:83]), 84, ["cut short"]),
            ("cut-in-a-line", self.good[:-10], 85, ["cut short"]),
            ("two-numbers", self.joined(lines[:6] + [lines[6][:48]] + lines[7:]), 7,
             ["2 of its 3 numbers"]),
            ("letter", self.replaced(8, b"E+02 ", b"E+0x "), 8, ["not a number", "E+0x"]),
            ("point", self.replaced(7, b" 2.", b" 2,"), 7, ["not a number"]),
            ("code", self.replaced(6, lines[5][-6:], b"123456"), 6, ["123456"]),
            ("index", self.joined(lines[:5] + lines[9:]), 6, ["clone index 2", "1 is expected"]),
            ("extra", self.replaced(13, b"0.111262", b"0.111263"), 13, ["extra-parameter"]),
            ("offsets", self.replaced(9, b"0  0  0  0.111262", b" 0  1E-9  0  0 "), 9,
             ["extra-parameter"]),
            ("designation", self.replaced(2, b"0  0   10.853", b"0  0  10.853"), 2,
             ["not a clone file"]),
            ("lf-then-junk", self.good + b"\n", 86, ["designation line of clone 21"]),
        ]
        for name, data, line, words in cases:
            with self.subTest(name):
                path = os.path.join(self.directory, name + ".KRN")
                with open(path, "wb") as stream:
                    stream.write(data)
                self.expect_failure(name + ".KRN", [name + ".KRN"], line, words)
                os.remove(path)

    def test_picture_already_there_stays(self):
        with open(os.path.join(self.directory, "eros.KRN"), "wb") as stream:
            stream.write(self.good[:-10])
        with open(os.path.join(self.directory, "eros.png"), "wb") as stream:
            stream.write(b"an older picture")
        self.expect_failure("eros.KRN", ["eros.KRN"], 85, ["cut short"])
        with open(os.path.join(self.directory, "eros.png"), "rb") as stream:
            self.assertEqual(stream.read(), b"an older picture")

    def test_faults_outside_the_file(self):
        with open(os.path.join(self.directory, "eros.KRN"), "wb") as stream:
            stream.write(self.good)
        self.expect_failure("missing.KRN", ["missing.KRN"], None, ["No such file"])
        os.mkdir(os.path.join(self.directory, "folder.KRN"))
        self.expect_failure("folder.KRN", ["folder.KRN"], None, ["directory"])
        self.expect_failure("nowhere/eros.png", ["-o", "nowhere/eros.png", "eros.KRN"], None,
                            ["cannot write"])
        self.expect_failure("eros.KRN", ["--n", "7", "eros.KRN"], None, ["--n 7", "n = 6"])
        # A picture name of another kind is a usage error (status 2).
        run = run_tool("-o", "eros.jpg", "eros.KRN", cwd=self.directory)
        self.assertEqual(run.returncode, 2)
        self.assertIn(b".png, .pdf or .svg", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.directory, "eros.jpg")))

    def test_missing_modules_are_named(self):
        # A module that fails to import, put ahead of the real one.
        with open(os.path.join(self.directory, "eros.KRN"), "wb") as stream:
            stream.write(self.good)
        for module, file in (("numpy", "numpy.py"), ("matplotlib", "matplotlib/__init__.py")):
            with self.subTest(module):
                blocker = tempfile.mkdtemp(prefix="orbclone-plot-blocker-")
                self.addCleanup(shutil.rmtree, blocker)
                os.makedirs(os.path.dirname(os.path.join(blocker, file)), exist_ok=True)
                with open(os.path.join(blocker, file), "w") as stream:
                    stream.write("raise ImportError(%r, name=%r)\n"
                                 % ("No module named " + module, module))
                run = run_tool("eros.KRN", cwd=self.directory,
                               env=dict(os.environ, PYTHONPATH=blocker))
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr.count(b"\n"), 1, run.stderr)
                self.assertIn(b"python3-numpy, python3-matplotlib", run.stderr)
                self.assertIn(b"cannot import " + module.encode(), run.stderr)
                self.assertIn(sys.executable.encode() + b" -m pip install numpy matplotlib",
                              run.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.directory, "eros.png")))

if __name__ == "__main__":
    unittest.main(verbosity=2)
