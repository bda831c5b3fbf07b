"""The Python package orbclone against the program's own files.

Run by ctest (python_package) with ORBCLONE_EXE naming the program and
the package's folder in the build first on PYTHONPATH; by hand:
    ORBCLONE_EXE=build/orbclone PYTHONPATH=build/python python3 -m pytest tests/python
"""
import hashlib
import importlib.util
import json
import math
import os
import shutil
import subprocess
import sys

import numpy as np
import pytest

import orbclone
from band_table import code_of, values_of

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(REPO, "tests", "data")
EXE = os.environ.get("ORBCLONE_EXE", os.path.join(REPO, "build", "orbclone"))
COUNT = 300


@pytest.fixture(scope="module", params=["orbits/433.eq0", "orbits-labelled/99942.eq1"])
def run(request, tmp_path_factory):
    """A run with every --format, in a folder of its own."""
    folder = tmp_path_factory.mktemp("run")
    orbit = os.path.basename(request.param)
    shutil.copy(os.path.join(DATA, request.param), folder / orbit)
    subprocess.run([EXE, "--seed", "11", "--format", "krn,cart,com,kep", orbit, "clones", str(COUNT)],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL)
    return folder


def test_read_krn_columns_and_values(run):
    table = orbclone.read_krn(run / "clones.KRN")
    assert table.dtype.names[:11] == ("k", "designation", "H", "a", "e", "i", "node", "argperi", "M",
                                      "code", "epoch")
    assert len(table) == COUNT + 1
    assert (table["k"] == np.arange(COUNT + 1)).all()
    assert list(table["designation"][:3]) == ["clo", "clo", "clo"]
    companion = orbclone.read_table(run / "clones.clones.csv")
    assert (table["code"] == companion["code"]).all()
    assert (table["H"] == companion["H"]).all()
    manifest = orbclone.read_table(run / "clones.json")
    assert table["epoch"][0] == pytest.approx(2400000.5 + manifest["epoch_mjd"], abs=1e-8)
    # The extra parameter: the nominal value plus the clone file's offset.
    if "A2" in companion.dtype.names:
        assert np.allclose(-2.90058798774592e-04 + table["d7"], companion["A2"], rtol=1e-12, atol=0)


def test_conversion_of_read_krn_equals_the_cart_table(run):
    table = orbclone.read_krn(run / "clones.KRN")
    cart = orbclone.read_table(run / "clones.cart.csv")
    state = orbclone.keplerian_to_cartesian(table["a"], table["e"], table["i"], table["node"],
                                            table["argperi"], table["M"])
    expected = np.stack([cart[name] for name in ("x", "y", "z", "xdot", "ydot", "zdot")], axis=1)
    r = np.linalg.norm(expected[:, :3], axis=1)
    v = np.linalg.norm(expected[:, 3:], axis=1)
    assert (np.abs(state[:, :3] - expected[:, :3]).max(axis=1) <= 1e-12 * r).all()
    assert (np.abs(state[:, 3:] - expected[:, 3:]).max(axis=1) <= 1e-12 * v).all()


def test_tables_headers_objids_and_manifest_digests(run):
    for name, header in (("clones.cart.csv", "ObjID,FORMAT,x,y,z,xdot,ydot,zdot,epochMJD_TDB"),
                         ("clones.com.csv", "ObjID,FORMAT,q,e,inc,node,argPeri,t_p_MJD_TDB,epochMJD_TDB"),
                         ("clones.kep.csv", "ObjID,FORMAT,a,e,inc,node,argPeri,ma,epochMJD_TDB"),
                         ("clones.phys.csv", "ObjID,H")):
        with open(run / name, encoding="ascii") as stream:
            assert stream.readline() == header + "\n"
        table = orbclone.read_table(run / name)
        assert list(table["ObjID"]) == ["clones_%d" % k for k in range(COUNT + 1)]
    manifest = orbclone.read_table(run / "clones.json")
    assert [f["path"] for f in manifest["files"]] == ["clones.KRN", "clones.cart.csv", "clones.com.csv",
                                                      "clones.kep.csv", "clones.phys.csv", "clones.clones.csv"]
    for entry in manifest["files"] + [manifest["orbit_file"]]:
        with open(run / entry["path"], "rb") as stream:
            assert hashlib.sha256(stream.read()).hexdigest() == entry["sha256"], entry["path"]


def test_dataframe_when_asked(run):
    pandas = pytest.importorskip("pandas")
    frame = orbclone.read_krn(run / "clones.KRN", dataframe=True)
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns[:3]) == ["k", "designation", "H"]
    assert isinstance(orbclone.read_table(run / "clones.com.csv", dataframe=True), pandas.DataFrame)
    # The tables Sorcha reads, as pandas reads them: the KEP table holds the
    # clone file's elements, its epoch and the COM table's the orbit's; the
    # physical table the clone file's H.
    table = orbclone.read_krn(run / "clones.KRN")
    kep = pandas.read_csv(run / "clones.kep.csv")
    com = pandas.read_csv(run / "clones.com.csv")
    phys = pandas.read_csv(run / "clones.phys.csv")
    assert list(kep["ObjID"]) == list(com["ObjID"]) == list(phys["ObjID"])
    assert (kep["FORMAT"] == "KEP").all()
    for column, name in (("a", "a"), ("e", "e"), ("inc", "i")):
        assert np.allclose(kep[column], table[name], rtol=1e-15, atol=0)
    for column, name in (("node", "node"), ("argPeri", "argperi"), ("ma", "M")):
        assert np.allclose(kep[column], np.mod(table[name], 360.0), rtol=1e-15, atol=1e-12)
    epoch = table["epoch"][0] - 2400000.5
    assert np.allclose(kep["epochMJD_TDB"], epoch, rtol=0, atol=1e-8)
    assert np.allclose(com["epochMJD_TDB"], epoch, rtol=0, atol=1e-8)
    assert (phys["H"] == table["H"]).all()


def test_reading_in_blocks_equals_reading_record_by_record(run):
    # Six parameters are read in blocks of records; the table must be the
    # record reader's, byte for byte.  Other files go record by record.
    from orbclone.clone_file import _read_blocks, _read_records
    path = str(run / "clones.KRN")
    with open(path, "rb") as stream:
        blocks = _read_blocks(path, stream)
        stream.seek(0)
        records = _read_records(path, stream)
    if not records.six_parameters:
        assert blocks is None
    else:
        assert blocks.table.dtype == records.table.dtype
        assert blocks.table.tobytes() == records.table.tobytes()
        assert (blocks.epoch_text, blocks.nominal_texts) == (records.epoch_text, records.nominal_texts)


def test_read_clone_file_equals_the_text(tmp_path):
    # Every element, code and the epoch against the file's own text: the
    # fields of 23 characters of each element line.
    shutil.copy(os.path.join(DATA, "orbits", "433.eq0"), tmp_path / "433.eq0")
    subprocess.run([EXE, "--seed", "3", "433.eq0", "eros", "300"], cwd=tmp_path, check=True,
                   stdout=subprocess.DEVNULL)
    clone_file = orbclone.read_clone_file(tmp_path / "eros.KRN")
    table = clone_file.table
    lines = (tmp_path / "eros.KRN").read_bytes().split(b"\r\n")
    assert lines[-1] == b"" and len(lines) - 2 == 4 * 301 and len(table) == 301
    # The epoch line is the negated Julian Date: MJD 53787.596517922 of
    # the orbit file plus 2400000.5, to fifteen digits.
    assert lines[0] == b"-2453788.09651792 "
    assert clone_file.epoch_text == "2453788.09651792"
    assert (table["epoch"] == 2453788.09651792).all()
    fields = ("e", "i", "argperi", "node", "a", "M")
    for k in range(301):
        designation, first, second, extra = lines[1 + 4 * k:5 + 4 * k]
        texts = [first[0:23], first[24:47], first[48:71], second[0:23], second[24:47], second[48:71]]
        for field, text in zip(fields, texts):
            assert table[field][k] == float(text), (k, text)
        code = int(designation[-6:])
        assert table["code"][k] == code
        assert orbclone.lowest_distance_values(code) == values_of(code)[0], (k, designation)
        assert designation.startswith(b"0  0   10.853 0  ero%d      " % k)
        assert table["designation"][k] == "ero"
        assert extra == b"0  0  0  0.111262"
    assert table["code"][0] == 9900  # the nominal orbit
    assert clone_file.nominal_texts == tuple(
        t.decode().strip() for t in (lines[2][0:23], lines[2][24:47], lines[2][48:71],
                                     lines[3][0:23], lines[3][24:47], lines[3][48:71]))
    assert orbclone.parameter_count(clone_file, None) == 6


def test_codes_at_the_band_edges():
    # The codes at the band edges, by hand from the band table; the
    # shared codes stand for more than one value.
    table = [(9900, (0, 0)), (9999, (99, 100)), (4999, (150, 150)), (99, (199, 199)),
             (10099, (200, 200)), (510099, (250, 250)), (990099, (298, 300)),
             (990049, (350, 350)), (990000, (399, None)), (9990, (90, 90)),
             (9899, (101, 101)), (990098, (301, 301))]
    for code, expected in table:
        assert orbclone.distance_range(code) == expected, code
        assert orbclone.lowest_distance_values(code) == expected[0], code
    for impossible in (0, 9800, 10098, 19900, 990100, 999999, 123456):
        assert orbclone.distance_range(impossible) is None, impossible
        assert orbclone.lowest_distance_values(impossible) == -1, impossible
    assert orbclone.distance_range(1000000) is None


PARAMETER_COUNT_CASES = [  # extra-parameter line of clone 1, the given n, the count or None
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


@pytest.mark.parametrize("extra, given, expected", PARAMETER_COUNT_CASES)
def test_parameter_count_from_the_extra_parameter_lines(tmp_path, extra, given, expected):
    # Hand-made files of two records whose extra-parameter lines hold
    # offsets in the places of n = 7, 8 or 9, or only zeros.
    record = ("0  0   15.3 0  ab.%d      009900\r\n"
              " 1.0000000000000000E-01  1.0000000000000000E+01  3.1000000000000000E+02 \r\n"
              " 8.0000000000000000E+01  2.5000000000000000E+00  1.7000000000000000E+02 0  0\r\n"
              "%s\r\n")
    path = tmp_path / "hand.KRN"
    path.write_bytes(("-2459000.5 \r\n" + record % (0, " 0  0  0  0 ")
                      + record % (1, extra)).encode())
    clone_file = orbclone.read_clone_file(path)
    if expected is None:
        with pytest.raises(orbclone.CloneFileError, match="hand.KRN: "):
            orbclone.parameter_count(clone_file, given)
    else:
        assert orbclone.parameter_count(clone_file, given) == expected
    assert clone_file.epoch_text == "2459000.5" and len(clone_file.table) == 2
    assert list(clone_file.table["designation"]) == ["ab.", "ab."]


def test_chi_square_density_integral_mean_and_mode():
    t = np.linspace(0.0, 400.0, 400001)
    step = t[1] - t[0]
    for n in (6, 7, 8, 9):
        f = orbclone.chi_square_density(t, n)
        integral = float(np.sum(f[1:] + f[:-1]) * step / 2)
        tf = t * f
        mean = float(np.sum(tf[1:] + tf[:-1]) * step / 2)
        assert integral == pytest.approx(1.0, abs=5e-8), n
        assert mean == pytest.approx(float(n), abs=5e-7), n
        assert t[int(np.argmax(f))] == pytest.approx(n - 2.0, abs=5e-4), n


def test_chi_square_density_against_closed_forms():
    gamma = 15 * math.sqrt(math.pi) / 8  # Gamma(3.5)
    for t in (0.5, 1.0, 4.0, 10.0, 30.0):
        # n = 6: t^2 e^(-t/2) / (2^3 * 2!); n = 8: t^3 e^(-t/2) / (2^4 * 3!);
        # n = 7: t^(5/2) e^(-t/2) / (2^3.5 * Gamma(3.5)).
        for n, closed in ((6, t * t * math.exp(-t / 2) / 16), (8, t ** 3 * math.exp(-t / 2) / 96),
                          (7, t ** 2.5 * math.exp(-t / 2) / (2 ** 3.5 * gamma))):
            assert float(orbclone.chi_square_density(t, n)) / closed == pytest.approx(1.0, abs=5e-13)
    assert float(orbclone.chi_square_density(0.0, 6)) == 0.0


def test_chi_square_probability_against_closed_forms():
    # For even n, P(T > x) = e^(-x/2) sum over k < n/2 of (x/2)^k / k!.
    for n in (6, 8):
        for x in (0.5, n - 2.0, float(n), 3.985 * n, 50.0):
            tail = math.exp(-x / 2) * sum((x / 2) ** k / math.factorial(k) for k in range(n // 2))
            assert 1.0 - orbclone.chi_square_probability(x, n) == pytest.approx(tail, abs=5e-13)
    # For odd n, against the integral of the closed-form density.
    t = np.linspace(0.0, 3.985 * 7, 200001)
    f = t ** 2.5 * np.exp(-t / 2) / (2 ** 3.5 * 15 * math.sqrt(math.pi) / 8)
    integral = float(np.sum(f[1:] + f[:-1]) * (t[1] - t[0]) / 2)
    assert orbclone.chi_square_probability(3.985 * 7, 7) == pytest.approx(integral, abs=5e-10)
    assert orbclone.chi_square_probability(0.0, 7) == 0.0


@pytest.mark.parametrize("cut, line", [(1, 1), (30, 6), (-3, 5)])
def test_a_file_cut_short_names_the_file_and_line(run, tmp_path, cut, line):
    data = (run / "clones.KRN").read_bytes()
    lines = data.split(b"\r\n")
    # cut > 0: keep that many whole lines plus part of the next; cut < 0:
    # drop the last bytes of the last line.
    broken = b"\r\n".join(lines[:cut]) + b"\r\n" + lines[cut][:4] if cut > 0 else data[:cut]
    path = tmp_path / "broken.KRN"
    path.write_bytes(broken)
    with pytest.raises(orbclone.CloneFileError, match="broken.KRN, line"):
        orbclone.read_krn(path)


@pytest.mark.parametrize("name, designation", [("eros", "ero"), ("e6", "e6."), ("ab1", "ab1"),
                                                ("\u00f6de", "\u00f6d")])
def test_designation_and_index_apart(tmp_path, name, designation):
    # The file writes the first three bytes of its name glued to the index
    # ("ab10" is ab1's clone 0): the table gives them apart.
    shutil.copy(os.path.join(DATA, "orbits", "433.eq0"), tmp_path / "433.eq0")
    subprocess.run([EXE, "--seed", "3", "433.eq0", name, "11"], cwd=tmp_path, check=True,
                   stdout=subprocess.DEVNULL)
    table = orbclone.read_krn(tmp_path / (name + ".KRN"))
    assert (table["designation"] == designation).all()
    assert list(table["k"]) == list(range(12))


def _strict_json(path):
    """The file parsed as strict JSON: UTF-8 throughout, and no string that
    holds a lone surrogate (which json.loads lets through)."""
    with open(path, "rb") as stream:
        parsed = json.loads(stream.read().decode("utf-8"))

    def strings(value):
        if isinstance(value, dict):
            for key, member in value.items():
                yield key
                yield from strings(member)
        elif isinstance(value, list):
            for member in value:
                yield from strings(member)
        elif isinstance(value, str):
            yield value
    for text in strings(parsed):
        text.encode("utf-8")
    return parsed


@pytest.mark.parametrize("name", [b"or\xffbit", "\u00f6rbit".encode()], ids=["0xff", "o-umlaut"])
def test_both_manifests_name_the_files_on_disk(tmp_path, name):
    # A name that is not UTF-8 and one that is: each manifest is strict
    # JSON, and read_table gives back every name as the file system has it.
    fname = os.fsdecode(name)
    with open(os.path.join(DATA, "orbits", "433.eq0"), "rb") as stream:
        orbit = stream.read().replace(b"\n433\n", b"\n" + name + b"\n", 1)
    with open(tmp_path / (fname + ".eq0"), "wb") as stream:
        stream.write(orbit)
    # Into a folder of its own (the run leaves its scratch files where it
    # runs).
    run = os.path.join("run", fname)
    (tmp_path / "run").mkdir()
    subprocess.run([EXE, "--seed", "3", "--format", "krn,cart", fname + ".eq0", run, "2"],
                   cwd=tmp_path, check=True, stdout=subprocess.DEVNULL)
    _strict_json(tmp_path / (run + ".json"))
    manifest = orbclone.read_table(tmp_path / (run + ".json"))
    assert manifest["orbit_file"]["path"] == fname + ".eq0"
    assert manifest["designation"] == fname
    paths = [entry["path"] for entry in manifest["files"]]
    assert run + ".KRN" in paths
    assert {os.path.basename(path) for path in paths} | {fname + ".json"} == set(
        os.listdir(tmp_path / "run"))

    subprocess.run([EXE, "--catalogue", "--seed", "3", "--format", "krn,cart", fname + ".eq0", "out", "2"],
                   cwd=tmp_path, check=True, stdout=subprocess.DEVNULL)
    _strict_json(tmp_path / "out" / "manifest-1-of-1.json")
    manifest = orbclone.read_table(tmp_path / "out" / "manifest-1-of-1.json")
    (record,) = manifest["records"]
    assert (record["source"], record["designation"], record["file"]) == (fname + ".eq0", fname,
                                                                        fname + ".KRN")
    assert os.fsencode(record["file"]) == name + b".KRN"
    with open(tmp_path / "out" / record["file"], "rb") as stream:
        assert stream.read(1)


def test_a_manifest_whose_exact_bytes_are_no_hexadecimal_is_refused(tmp_path):
    path = tmp_path / "forged.json"
    path.write_text('{"path": "a\\ufffd", "path_bytes": "61f"}', encoding="utf-8")
    with pytest.raises(orbclone.CloneFileError, match="forged.json: not a manifest"):
        orbclone.read_table(path)


SIX_PARAMETER_RECORD = (b"0  0   15.3 0  ab.%d      009900\r\n"
                        b" 1.0000000000000000E-01  1.0000000000000000E+01  3.1000000000000000E+02 \r\n"
                        b" 8.0000000000000000E+01  2.5000000000000000E+00  1.7000000000000000E+02 0  0\r\n"
                        b"0  0  0  0.111262\r\n")
GOOD_START = b"-2459000.5 \r\n" + SIX_PARAMETER_RECORD % 0


FORGED_CASES = [  # the case, the file, the line and the reason named
    # Two records, the second claiming index 999999: 440 bytes that once
    # asked for a table of 10^6 rows.
    ("forged index", GOOD_START + SIX_PARAMETER_RECORD % 999999, 6,
     "clone index 999999 where 1 is expected"),
    ("no line ends", b"-2459000.5 " + b"7" * (8 << 20), 1, "longer than 65536 bytes"),
    ("no line ends after clone 0", GOOD_START + b"0  0 " * (2 << 20), 6, "longer than 65536 bytes"),
    ("CR alone", GOOD_START.replace(b"\r\n", b"\r"), 1, "lines end in CR alone"),
]


@pytest.mark.parametrize("case, data, line, reason", FORGED_CASES,
                         ids=[case[0] for case in FORGED_CASES])
def test_a_forged_or_unended_file_is_refused_in_memory_its_length_bounds(tmp_path, case, data,
                                                                        line, reason):
    import tracemalloc
    path = tmp_path / "forged.KRN"
    path.write_bytes(data)
    tracemalloc.start()
    try:
        with pytest.raises(orbclone.CloneFileError, match="forged.KRN, line %d: .*%s" % (line, reason)):
            orbclone.read_krn(path)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    # Far below the 8 MB of the longest file, and below the table the
    # forged index asks for (about 90 MB).
    assert peak < 1 << 20, (case, peak)


@pytest.fixture
def without_pandas(monkeypatch):
    """read_table as on a machine without pandas: its import fails."""
    monkeypatch.setitem(sys.modules, "pandas", None)


def test_read_table_without_pandas_equals_the_pandas_table(run, without_pandas, monkeypatch):
    for name in ("clones.cart.csv", "clones.com.csv", "clones.clones.csv"):
        table = orbclone.read_table(run / name)
        with open(run / name, encoding="ascii") as stream:
            lines = stream.read().splitlines()
        assert table.dtype.names == tuple(lines[0].split(",")) and len(table) == COUNT + 1
        monkeypatch.delitem(sys.modules, "pandas")
        if importlib.util.find_spec("pandas") is not None:
            frame = orbclone.read_table(run / name)
            for column in table.dtype.names:
                assert list(table[column]) == list(frame[column]), (name, column)
        monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match="needs pandas"):
        orbclone.read_table(run / "clones.cart.csv", dataframe=True)


@pytest.mark.parametrize("row, reason", [
    ("433_2,CART,1.5,0.2,0.1,0.01,0.02", "the row holds 7 fields where the header names 9 columns"),
    ("433_2,CART,1.5,0.2,0.1,0.01,0.02,0.003,60000.0,7",
     "the row holds 10 fields where the header names 9 columns"),
    ("433_2,CART,1.5,0.2,0.1,0.01,0.02,0.003,six", 'the epochMJD_TDB "six" is not a number'),
])
def test_read_table_without_pandas_refuses_a_row_naming_its_line(tmp_path, without_pandas, row,
                                                                 reason):
    path = tmp_path / "short.cart.csv"
    path.write_text("ObjID,FORMAT,x,y,z,xdot,ydot,zdot,epochMJD_TDB\n"
                    "433_0,CART,1.4,0.3,0.1,0.01,0.02,0.003,60000.0\n"
                    "433_1,CART,1.6,0.1,0.1,0.01,0.02,0.003,60000.0\n" + row + "\n")
    with pytest.raises(orbclone.CloneFileError, match="short.cart.csv, line 4: %s$" % reason):
        orbclone.read_table(path)


def test_closed_form_states():
    # At perihelion (M = 0) of e = 0.9, a = 2: r = a (1 - e) on x, speed
    # sqrt(GM (1 + e) / r) on y; on a circle the position turns with M.
    gm = 0.01720209895 ** 2
    state = orbclone.keplerian_to_cartesian([2.0, 2.0, 2.0], [0.9, 0.0, 0.5], [0.0, 0.0, 90.0],
                                            [0.0, 0.0, 0.0], [0.0, -45.0, 90.0], [0.0, 75.0, 0.0])
    assert np.allclose(state[0], [0.2, 0, 0, 0, np.sqrt(gm * 1.9 / 0.2), 0], rtol=0, atol=1e-14)
    c, s = np.cos(np.radians(30)), np.sin(np.radians(30))
    vc = np.sqrt(gm / 2.0)
    assert np.allclose(state[1], [2 * c, 2 * s, 0, -vc * s, vc * c, 0], rtol=0, atol=1e-14)
    assert np.allclose(state[2], [0, 0, 1.0, -np.sqrt(gm * 1.5 / 1.0), 0, 0], rtol=0, atol=1e-14)
    assert np.isnan(orbclone.keplerian_to_cartesian(1.0, 1.2, 0, 0, 0, 10)).all()


def test_the_readme_installs_the_package_into_a_virtual_environment_offline(tmp_path):
    # The README's command itself, run in a copy of the sources (the
    # compiled module is built from them by CMake), with python3 the
    # interpreter of these tests and no package index to reach; then the
    # package imported and used from another folder.
    if importlib.util.find_spec("ensurepip") is None:
        pytest.skip("python3 -m venv cannot make an environment with pip here "
                    "(Debian: python3-venv is not installed)")
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as stream:
        commands = [line.strip() for line in stream if line.startswith("    python3 -m venv ")]
    assert len(commands) == 1, commands
    skipped = shutil.ignore_patterns("build*", "*.egg-info", "__pycache__")
    for folder in ("cmake", "src", "python", "tools", "doc"):
        shutil.copytree(os.path.join(REPO, folder), tmp_path / folder, ignore=skipped)
    shutil.copy(os.path.join(REPO, "CMakeLists.txt"), tmp_path)
    interpreter = tmp_path / "interpreter"
    interpreter.mkdir()
    (interpreter / "python3").symlink_to(sys.executable)
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("PYTHONPATH", "VIRTUAL_ENV") and not key.startswith("PIP_")}
    environment.update(PATH=str(interpreter) + os.pathsep + environment.get("PATH", ""),
                       PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    installed = subprocess.run(["bash", "-c", commands[0]], cwd=tmp_path, env=environment,
                               capture_output=True, text=True)
    assert installed.returncode == 0, installed.stdout[-3000:] + installed.stderr[-3000:]
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    shutil.copy(os.path.join(DATA, "orbits", "433.eq0"), elsewhere)
    shown = subprocess.run([str(tmp_path / "venv" / "bin" / "python"), "-c",
                            "import orbclone; print(orbclone.__file__, orbclone.GM, orbclone.__version__); "
                            "df = orbclone.clones('433.eq0', 1000, seed=5, elements='cart', dataframe=True); "
                            "print(len(df), df['ObjID'].iloc[-1])"],
                           check=True, cwd=elsewhere, capture_output=True, text=True,
                           env=environment).stdout
    assert str(tmp_path / "venv") in shown and " 0.000295912208285591" in shown
    assert "1001 433_1000" in shown and os.listdir(elsewhere) == ["433.eq0"]
    assert os.access(tmp_path / "venv" / "bin" / "orbclone-plot", os.X_OK)


def test_numbers_of_the_element_mask_are_the_doubles_nearest_their_text():
    # Random texts of the element mask, exponents of two and three digits
    # across the range the clone files use and beyond the exact powers of
    # ten; about one in 2000 rounds to 64 bits just halfway between two
    # doubles.  Each must equal float() of its text.
    from orbclone.clone_file import _masked_numbers
    rng = np.random.default_rng(7)
    count = 200000
    mantissas = rng.integers(10 ** 16, 10 ** 17, count)
    for exponents, width in ((rng.integers(-40, 41, count), 2), (rng.integers(-120, 121, count), 3)):
        texts = [("-" if k % 3 == 0 else " ") + "%d.%sE%+0*d" % (m // 10 ** 16, str(m)[1:], width + 1, e)
                 for k, (m, e) in enumerate(zip(mantissas, exponents))]
        field = np.frombuffer("".join(texts).encode(), dtype=np.uint8).reshape(count, -1)
        expected = np.array([float(text) for text in texts])
        assert (_masked_numbers(field) == expected).all()
    # A mantissa of zeros, and the smallest and largest digits.
    texts = [" 0.0000000000000000E+00", "-9.9999999999999999E+99", " 1.0000000000000001E-01"]
    field = np.frombuffer("".join(texts).encode(), dtype=np.uint8).reshape(3, -1)
    assert _masked_numbers(field).tolist() == [float(text) for text in texts]


def test_without_the_compiled_module_the_readers_work_and_clones_says_why(run, tmp_path):
    # The package of the source tree holds no orbclone._core, as an
    # install of the Windows cross build holds none.
    script = ("import sys, orbclone\n"
              "print(len(orbclone.read_krn(sys.argv[1])))\n"
              "try:\n"
              "    orbclone.clones(sys.argv[2], 10, seed=1)\n"
              "except ImportError as missing:\n"
              "    print(missing)\n")
    shown = subprocess.run([sys.executable, "-c", script, str(run / "clones.KRN"), "433.eq0"], cwd=tmp_path,
                           env=dict(os.environ, PYTHONPATH=os.path.join(REPO, "python", "src")),
                           check=True, capture_output=True, text=True).stdout.splitlines()
    assert shown[0] == str(COUNT + 1)
    assert len(shown) == 2 and "without its compiled module orbclone._core" in shown[1]
