"""The Python package orbclone against the program's own files.

Run by ctest (python_package) with ORBCLONE_EXE naming the program and
the package's folder first on PYTHONPATH; by hand:
    ORBCLONE_EXE=build/orbclone PYTHONPATH=python python3 -m pytest tests/python
"""
import hashlib
import os
import shutil
import subprocess
import sys
import venv

import numpy as np
import pytest

import orbclone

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
    subprocess.run([EXE, "--seed", "11", "--format", "krn,cart,com", orbit, "clones", str(COUNT)],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL)
    return folder


def test_read_krn_columns_and_values(run):
    table = orbclone.read_krn(run / "clones.KRN")
    assert table.dtype.names[:11] == ("k", "designation", "H", "a", "e", "i", "node", "argperi", "M",
                                      "code", "epoch")
    assert len(table) == COUNT + 1
    assert (table["k"] == np.arange(COUNT + 1)).all()
    assert list(table["designation"][:3]) == ["clo0", "clo1", "clo2"]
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
                         ("clones.com.csv", "ObjID,FORMAT,q,e,inc,node,argPeri,t_p_MJD_TDB")):
        with open(run / name, encoding="ascii") as stream:
            assert stream.readline() == header + "\n"
        table = orbclone.read_table(run / name)
        assert list(table["ObjID"]) == ["clones_%d" % k for k in range(COUNT + 1)]
    manifest = orbclone.read_table(run / "clones.json")
    assert [f["path"] for f in manifest["files"]] == ["clones.KRN", "clones.cart.csv", "clones.com.csv",
                                                      "clones.clones.csv"]
    for entry in manifest["files"] + [manifest["orbit_file"]]:
        with open(run / entry["path"], "rb") as stream:
            assert hashlib.sha256(stream.read()).hexdigest() == entry["sha256"], entry["path"]


def test_dataframe_when_asked(run):
    pandas = pytest.importorskip("pandas")
    frame = orbclone.read_krn(run / "clones.KRN", dataframe=True)
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns[:3]) == ["k", "designation", "H"]
    assert isinstance(orbclone.read_table(run / "clones.com.csv", dataframe=True), pandas.DataFrame)


def test_bulk_reading_equals_reading_line_by_line(run):
    # Six parameters take the bulk path; its table must be the line
    # reader's, byte for byte.  Other files go line by line.
    from orbclone.clone_file import _read_any, _read_regular
    path = run / "clones.KRN"
    bulk = _read_regular(path)
    lines = _read_any(path, path.read_bytes())
    if "d7" in lines.dtype.names:
        assert bulk is None
    else:
        assert bulk.dtype == lines.dtype and bulk.tobytes() == lines.tobytes()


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


def test_pip_installs_the_folder_into_a_virtual_environment(tmp_path):
    try:
        venv.create(tmp_path / "env", system_site_packages=True, with_pip=True)
    except Exception as error:  # no ensurepip (Debian without python3-venv)
        pytest.skip("no virtual environment with pip can be made here: %s" % error)
    python = str(tmp_path / "env" / "bin" / "python")
    # Offline: the environment's own setuptools builds the package, from a
    # copy so that the build leaves nothing in the source tree.
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    source = shutil.copytree(os.path.join(REPO, "python"), tmp_path / "python",
                             ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-build-isolation", "--no-index",
                    str(source)], check=True, cwd=tmp_path, env=environment)
    shown = subprocess.run([python, "-c", "import orbclone; print(orbclone.__file__, orbclone.GM)"],
                           check=True, cwd=tmp_path, capture_output=True, text=True, env=environment).stdout
    assert str(tmp_path / "env") in shown and " 0.000295912208285591" in shown
