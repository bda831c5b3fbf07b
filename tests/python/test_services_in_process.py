"""orbclone.clones for the services' orbit files (tests/data/orbits-services):
the rows in the fit's own elements and converted from them, equal to the
program's tables for the same seed, hyperbolas included; write_krn refuses
an orbit that is no ellipse.  Run by ctest (python_package)."""
import os
import shutil
import subprocess

import numpy as np
import pytest

import orbclone

pytest.importorskip("orbclone._core")

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(REPO, "tests", "data", "orbits-services")
EXE = os.environ.get("ORBCLONE_EXE", os.path.join(REPO, "build", "orbclone"))
COUNT = 100
SEED = 13

# (file, element set): Keplerian, cometary (an ellipse and a hyperbola),
# Cartesian.
SAMPLES = [("99942.ke1", "KEP"), ("54509.json", "COM"), ("C_2024_A1.json", "COM"), ("covar.json", "CAR")]


@pytest.fixture(scope="module", params=SAMPLES, ids=[sample[0] for sample in SAMPLES])
def sample(request, tmp_path_factory):
    name, element_set = request.param
    folder = tmp_path_factory.mktemp("run")
    shutil.copy(os.path.join(DATA, name), folder)
    subprocess.run([EXE, "--seed", str(SEED), "--no-scratch", "--format", "cart,com", name, "run", str(COUNT)],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return folder / name, element_set


@pytest.mark.parametrize("form, table, columns", [
    ("cart", "run.cart.csv", ["x", "y", "z", "xdot", "ydot", "zdot"]),
    ("com", "run.com.csv", ["q", "e", "inc", "node", "argPeri", "t_p_MJD_TDB"]),
])
def test_clones_equal_the_programs_tables(sample, form, table, columns):
    path, _ = sample
    ours = orbclone.clones(path, COUNT, seed=SEED, elements=form, name="run")
    theirs = orbclone.read_table(path.parent / table)
    assert len(ours) == len(theirs) == COUNT + 1
    for column in columns:
        np.testing.assert_array_equal(ours[column], theirs[column], err_msg=column)


def test_fit_elements_start_at_the_files_own(sample):
    path, element_set = sample
    orbit = orbclone.read_orbit(path)
    fit = orbclone.clones(path, COUNT, seed=SEED, elements="fit")
    assert orbit.element_set == element_set
    nominal = np.array([fit[name][0] for name in fit.dtype.names[1:7]])
    np.testing.assert_array_equal(nominal, orbit.elements[:6])
    assert np.all(np.isfinite([fit[name] for name in fit.dtype.names[1:7]]))


def test_write_krn_refuses_a_hyperbola(tmp_path):
    with pytest.raises(orbclone.OrbcloneError, match="is not an ellipse"):
        orbclone.write_krn(os.path.join(DATA, "C_2024_A1.json"), str(tmp_path / "c.KRN"), count=10, seed=1)
    assert os.listdir(tmp_path) == []
