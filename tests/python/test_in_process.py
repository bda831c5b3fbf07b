"""orbclone.clones, read_orbit and write_krn (the program's code in
process, orbclone._core) against the program's own files for the same
seed.  Run by ctest (python_package) with the build's package first on
PYTHONPATH and ORBCLONE_EXE naming the program.
"""
import os
import shutil
import subprocess
import threading
import time

import numpy as np
import pytest

import orbclone

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(REPO, "tests", "data")
EXE = os.environ.get("ORBCLONE_EXE", os.path.join(REPO, "build", "orbclone"))
COUNT = 200
SEED = 29

# (orbit file, n, method): six and seven parameters, Monte Carlo and sigma
# points (whose weights the companion table carries), a fit of every
# element set (EQU; KEP, COM and CAR from the services' files) and an extra
# parameter named by the file (yarkovski).
CASES = [("orbits/433.eq0", 6, "mc"), ("orbits-labelled/99942.eq1", 7, "mc"),
         ("orbits/433.eq0", 6, "sigma"), ("orbits-labelled/99942.eq1", 7, "sigma"),
         ("orbits-services/2023BU.ke1", 6, "mc"), ("orbits-services/99942.ke1", 7, "sigma"),
         ("orbits-services/54509.json", 7, "mc"), ("orbits-services/covar.json", 6, "sigma"),
         ("orbits-services/2012HN13_mpcorb_yarkovski.json", 7, "mc")]


def program_run(folder, orbit, method):
    """The program's run of every table, as a user types it."""
    shutil.copy(os.path.join(DATA, orbit), folder)
    options = (["--seed", str(SEED)] if method == "mc" else ["--method", "sigma"])
    plain = [os.path.basename(orbit), "run"] + ([str(COUNT)] if method == "mc" else [])
    subprocess.run([EXE] + options + ["--format", "krn,cart,com,kep"] + plain, cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return folder / os.path.basename(orbit)


def in_process(orbit_path, method, **more):
    if method == "mc":
        return orbclone.clones(orbit_path, COUNT, seed=SEED, name="run", **more)
    return orbclone.clones(orbit_path, method="sigma", name="run", **more)


@pytest.fixture(scope="module", params=CASES, ids=["-".join(map(str, case)) for case in CASES])
def case(request, tmp_path_factory):
    orbit, n, method = request.param
    folder = tmp_path_factory.mktemp("run")
    return program_run(folder, orbit, method), n, method


@pytest.mark.parametrize("form, table, columns", [
    ("cart", "run.cart.csv", ["x", "y", "z", "xdot", "ydot", "zdot"]),
    ("com", "run.com.csv", ["q", "e", "inc", "node", "argPeri", "t_p_MJD_TDB"]),
    ("kep", "run.kep.csv", ["a", "e", "inc", "node", "argPeri", "ma"]),
])
def test_clones_equal_the_programs_tables(case, form, table, columns):
    orbit_path, n, method = case
    ours = in_process(orbit_path, method, elements=form)
    theirs = orbclone.read_table(orbit_path.parent / table)
    assert len(ours) == len(theirs) == (2 * n + 1 if method == "sigma" else COUNT + 1)
    assert list(ours["ObjID"]) == list(theirs["ObjID"])
    assert list(ours.dtype.names[1:7]) == columns
    for column in columns:
        np.testing.assert_array_equal(ours[column], theirs[column], err_msg=column)
    assert ours.attrs["epoch_mjd"] == theirs["epochMJD_TDB"][0]
    assert ours.attrs["elements"] == form
    assert ours.attrs["element_set"] == orbclone.read_orbit(orbit_path).element_set


def test_clones_equal_the_companion_table(case):
    orbit_path, n, method = case
    ours = in_process(orbit_path, method)
    companion = orbclone.read_table(orbit_path.parent / "run.clones.csv")
    # The extra parameters by the companion's own names (A2, yarkovski).
    columns = list(companion.dtype.names[1:])
    assert list(ours.dtype.names[7:]) == columns and len(columns) == 3 + (n - 6) + (2 if method == "sigma" else 0)
    for column in columns:
        np.testing.assert_array_equal(ours[column], companion[column], err_msg=column)


def test_kep_elements_equal_the_clone_file_as_read(case):
    """The clone file's 17 digits of an 80-bit value, read as the double
    nearest them, differ from that value rounded once to double by at most
    one unit in its last place (17 digits step 1e-16 where a double of a
    near 1.5 steps 2.2e-16).  The angles are the Keplerian table's, in
    [0, 360): the clone file's as written (M -33.5 where the table has
    326.5) on the circle, within a unit in the last place of 360."""
    orbit_path, _, method = case
    ours = in_process(orbit_path, method)
    krn = orbclone.read_krn(orbit_path.parent / "run.KRN")
    for mine, its in [("a", "a"), ("e", "e"), ("inc", "i")]:
        np.testing.assert_array_max_ulp(ours[mine], krn[its], maxulp=1)
    for mine, its in [("node", "node"), ("argPeri", "argperi"), ("ma", "M")]:
        apart = np.mod(ours[mine] - krn[its] + 180.0, 360.0) - 180.0
        assert (np.abs(apart) <= np.spacing(360.0)).all(), mine
        assert ((ours[mine] >= 0) & (ours[mine] < 360)).all(), mine
    np.testing.assert_array_equal(ours["code"], krn["code"])


def test_write_krn_writes_the_programs_bytes(case, tmp_path, monkeypatch):
    orbit_path, _, method = case
    monkeypatch.chdir(tmp_path)
    more = {"count": COUNT, "seed": SEED} if method == "mc" else {"method": "sigma"}
    orbclone.write_krn(orbit_path, "run.KRN", **more)
    assert os.listdir(tmp_path) == ["run.KRN"]
    assert (tmp_path / "run.KRN").read_bytes() == (orbit_path.parent / "run.KRN").read_bytes()


@pytest.mark.parametrize("orbit_file, names", [
    ("orbits/433.eq0", ["a", "h", "k", "p", "q", "lambda"]),
    ("orbits-services/2023BU.ke1", ["a", "e", "i", "node", "omega", "M"]),
    ("orbits-services/covar.json", ["x", "y", "z", "vx", "vy", "vz"]),
])
def test_fit_elements_are_the_nominal_plus_the_offsets_and_the_dataframe_keeps_the_facts(orbit_file, names):
    path = os.path.join(DATA, orbit_file)
    orbit = orbclone.read_orbit(path)
    fit = orbclone.clones(path, 2000, seed=5, elements="fit", dataframe=True)
    assert list(fit.columns[1:7]) == orbit.names[:6] == names
    # Row 0 is the nominal orbit; the clones' spread is the covariance's.
    np.testing.assert_array_equal(fit.iloc[0, 1:7].to_numpy(dtype=float), orbit.elements)
    offsets = fit.iloc[1:, 1:7].to_numpy(dtype=float) - orbit.elements
    spread = np.sqrt(np.diag(np.cov(offsets.T)))
    np.testing.assert_allclose(spread, np.sqrt(np.diag(orbit.covariance)), rtol=0.1)
    assert fit.attrs["epoch"] == orbit.epoch and fit.attrs["frame"] == orbit.frame
    assert fit.attrs["seed"] == 5 and fit.attrs["designation"] == orbit.designation


def test_read_orbit_gives_the_files_numbers_and_the_named_record():
    apophis = orbclone.read_orbit(os.path.join(DATA, "orbits-labelled", "99942.eq1"))
    assert apophis.n == 7 and apophis.names[6] == "A2" and apophis.covariance.shape == (7, 7)
    np.testing.assert_array_equal(apophis.covariance, apophis.covariance.T)
    assert apophis.epoch == 59400 + 2400000.5 and apophis.format == "OEF"
    records = os.path.join(DATA, "orbits-labelled", "three-records.oel")
    first, second = orbclone.read_orbit(records), orbclone.read_orbit(records, record="2015TF202_2=K15T02Z")
    assert (first.designation, first.epoch) == ("2015TF202", 57300 + 2400000.5)
    assert (second.designation, second.epoch) == ("2015TF202_2=K15T02Z", 57400 + 2400000.5)
    assert second.elements[0] == 1.7112345678901234 and second.covariance[0, 0] == 4e-16


# The services' files (tests/data/orbits-services), with values from their
# own text: the format, the fit's set, its first element, n, the epoch's
# scale as the file names it, the covariance's epoch (JD).
@pytest.mark.parametrize("file, format, element_set, first, n, scale, epoch", [
    ("2023BU.ke1", "NEOCC", "KEP", ("a", 1.1065377598995945), 6, "TDT", 61000 + 2400000.5),
    ("99942.ke1", "NEOCC", "KEP", ("a", None), 7, "TDT", 61000 + 2400000.5),
    ("54509.json", "SBDB JSON", "COM", ("q", None), 7, "TDB", 52655 + 2400000.5),
    ("covar.json", "Find_Orb covar.json", "CAR", ("x", None), 6, "TT", 2450750.538486),
    ("2012HN13_mpcorb_yarkovski.json", "mpc_orb.json", "COM", ("q", None), 7, "TDT", 60000 + 2400000.5),
])
def test_read_orbit_reads_the_services_files(file, format, element_set, first, n, scale, epoch):
    orbit = orbclone.read_orbit(os.path.join(DATA, "orbits-services", file))
    assert (orbit.format, orbit.element_set, orbit.n, orbit.time_scale) == (format, element_set, n, scale)
    assert orbit.epoch == epoch and orbit.names[0] == first[0]
    if first[1] is not None:
        assert orbit.elements[0] == first[1]
    assert orbit.covariance.shape == (n, n) and (np.diag(orbit.covariance) > 0).all()
    np.testing.assert_array_equal(orbit.covariance, orbit.covariance.T)


@pytest.mark.parametrize("orbit, extra", [
    ("missing.eq0", []),
    ("orbits-unfactorable/433-negative-variance.eq0", []),
    ("orbits-unfactorable/indefinite.eq0", ["--factor", "eigen"]),
])
def test_a_bad_file_raises_the_programs_message(tmp_path, orbit, extra):
    source = os.path.join(DATA, orbit)
    if os.path.exists(source):
        shutil.copy(source, tmp_path)
    name = os.path.basename(orbit)
    run = subprocess.run([EXE, "--seed", "1", "--no-scratch"] + extra + [name, "out", "10"], cwd=tmp_path,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert run.returncode == 1
    factor = extra[1] if extra else "cholesky"
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(orbclone.OrbcloneError) as raised:
        orbclone.clones(tmp_path / name, 10, seed=1, factor=factor)
    assert sorted(os.listdir(tmp_path)) == before
    message = str(raised.value)
    # The program's words: its message for a file it cannot read, or the
    # reason it gives for the covariance (and its hint), after the file.
    said = run.stderr.decode()
    if "CholDec" in said:
        expected = str(tmp_path / name) + ": the covariance cannot be factored (it is not positive definite)"
    else:
        expected = said.splitlines()[-1].replace("orbclone: ", str(tmp_path / name) + ": ")
        expected = expected.replace(name, str(tmp_path / name), 1) if "Cannot read" in expected else expected
    assert message == expected


@pytest.mark.parametrize("arguments, words", [
    ({"count": -1, "seed": 1}, "count needs"),
    ({"count": 2**31, "seed": 1}, "count needs"),
    ({"count": 10}, "seed needs"),
    ({"count": 10, "seed": 0}, "seed needs"),
    ({"count": 10, "seed": 1, "method": "lhs"}, "method needs"),
    ({"count": 10, "seed": 1, "elements": "equ"}, "elements needs"),
    ({"count": 10, "method": "sigma"}, "give no count"),
    ({"count": 10, "seed": 1, "threads": 0}, "threads needs"),
])
def test_arguments_out_of_range_are_refused(arguments, words):
    with pytest.raises(ValueError, match=words):
        orbclone.clones(os.path.join(DATA, "orbits", "433.eq0"), **arguments)


def test_sampling_leaves_the_interpreter_free():
    """Another thread runs while the clones are drawn: the lock is let go."""
    path = os.path.join(DATA, "orbits", "433.eq0")
    done = []
    worker = threading.Thread(target=lambda: done.append(orbclone.clones(path, 400000, seed=3)))
    ticks = []
    start = time.monotonic()
    worker.start()
    while worker.is_alive():
        ticks.append(time.monotonic())
        time.sleep(0.001)
    worker.join()
    took = time.monotonic() - start
    gaps = np.diff([start] + ticks + [time.monotonic()])
    assert len(done[0]) == 400001 and took > 0.05
    assert gaps.max() < took / 2


def test_rows_spread_over_threads_are_the_programs(tmp_path):
    """20001 rows on 1, 3 and 7 threads (parts of 6667 and 2857 rows, each
    starting from the stream where the rows before it leave it): every row
    equals the program's."""
    shutil.copy(os.path.join(DATA, "orbits-labelled", "99942.eq1"), tmp_path)
    subprocess.run([EXE, "--seed", "8", "--format", "cart", "99942.eq1", "run", "20000"], cwd=tmp_path,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    table = orbclone.read_table(tmp_path / "run.cart.csv")
    companion = orbclone.read_table(tmp_path / "run.clones.csv")
    for threads in (1, 3, 7):
        ours = orbclone.clones(tmp_path / "99942.eq1", 20000, seed=8, elements="cart", name="run",
                               threads=threads)
        assert list(ours["ObjID"]) == list(table["ObjID"])
        for column in ("x", "y", "z", "xdot", "ydot", "zdot"):
            np.testing.assert_array_equal(ours[column], table[column], err_msg=column)
        for column in ("d2", "code", "A2"):
            np.testing.assert_array_equal(ours[column], companion[column], err_msg=column)


def test_a_hyperbola_gives_its_tables_clones_and_no_clone_file(tmp_path):
    """C/2024 A1 (e = 1.002): the Cartesian table's rows in process, and
    write_krn refused with the program's words, nothing left behind."""
    shutil.copy(os.path.join(DATA, "orbits-services", "C_2024_A1.json"), tmp_path)
    subprocess.run([EXE, "--seed", "2", "--format", "cart", "C_2024_A1.json", "run", "100"], cwd=tmp_path,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ours = orbclone.clones(tmp_path / "C_2024_A1.json", 100, seed=2, elements="cart")
    theirs = orbclone.read_table(tmp_path / "run.cart.csv")
    for column in ("x", "y", "z", "xdot", "ydot", "zdot"):
        np.testing.assert_array_equal(ours[column], theirs[column], err_msg=column)
    refused = subprocess.run([EXE, "--seed", "2", "--no-scratch", "C_2024_A1.json", "out", "100"], cwd=tmp_path,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    assert refused.returncode == 1
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(orbclone.OrbcloneError) as raised:
        orbclone.write_krn(tmp_path / "C_2024_A1.json", tmp_path / "out.KRN", 100, seed=2)
    assert str(raised.value) == refused.stderr.splitlines()[-1].replace("C_2024_A1.json",
                                                                      str(tmp_path / "C_2024_A1.json"), 1)
    assert sorted(os.listdir(tmp_path)) == before


def test_sigma_parameters_as_the_command_line_reads_them(tmp_path):
    """sigma=(1e-3, 2, 0) is --sigma 1e-3,2,0: its numbers read from their
    text in 80 bits, so the points and weights are the program's."""
    shutil.copy(os.path.join(DATA, "orbits", "433.eq0"), tmp_path)
    subprocess.run([EXE, "--method", "sigma", "--sigma", "1e-3,2,0", "--format", "cart", "433.eq0", "run"],
                   cwd=tmp_path, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ours = orbclone.clones(tmp_path / "433.eq0", method="sigma", sigma=(1e-3, 2, 0), elements="cart", name="run")
    table = orbclone.read_table(tmp_path / "run.cart.csv")
    companion = orbclone.read_table(tmp_path / "run.clones.csv")
    for column in ("x", "y", "z", "xdot", "ydot", "zdot"):
        np.testing.assert_array_equal(ours[column], table[column], err_msg=column)
    for column in ("w_mean", "w_cov"):
        np.testing.assert_array_equal(ours[column], companion[column], err_msg=column)
    # lambda = alpha^2 (n + kappa) - n: the centre's mean weight lambda / (n + lambda).
    assert ours["w_mean"][0] == pytest.approx(1 - 1 / 1e-6, rel=1e-12)
