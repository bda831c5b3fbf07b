"""The program's readers and clone loop in process: orbits read, clones
drawn into numpy arrays and clone files written without starting a process.

Every number is the program's 80-bit result rounded once to double, so a
clone equals the row the program writes for the same seed.  The compiled
module orbclone._core does the work; where it is not built (the Windows
cross build), these calls raise ImportError saying so.
"""
from __future__ import annotations

import os
from dataclasses import dataclass, field
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

import numpy as np

from .errors import OrbcloneError

PathLike = Union[str, "os.PathLike[str]"]

ELEMENT_FORMS = ("kep", "cart", "com", "fit")
LARGEST_COUNT = 2**31 - 1
LARGEST_SEED = 2**64 - 1

try:
    from . import _core
    _CORE_MISSING: Optional[str] = None
except ImportError as missing:  # pragma: no cover - the Windows cross build
    _core = None
    _CORE_MISSING = ("orbclone was installed without its compiled module orbclone._core (%s); "
                     "build it with CMake and pybind11 (Debian: pybind11-dev, python3-dev)" % missing)


def _the_core():
    if _core is None:
        raise ImportError(_CORE_MISSING)
    return _core


@dataclass
class Orbit:
    """An orbit as the program reads it.

    Attributes
    ----------
    designation : str
        The record's name line (its bytes decoded as os.fsdecode does).
    element_set : str
        "EQU", "KEP", "COM" or "CAR": the set the fit's elements are in.
    names : list of str
        The names of the six elements, then those of parameters 7 to n.
    elements : numpy.ndarray
        The nominal values, in the order of `names` (angles in degrees,
        times as JD).
    covariance, normal : numpy.ndarray
        The n x n covariance and normal matrix, in the same order.
    epoch : float
        The Julian Date the elements and the covariance hold at.
    H : float
        The absolute magnitude.
    format, time_scale, frame : str
        The file's format, the time scale its epoch is in (as the file
        names it) and the frame of its elements.
    """

    designation: str
    element_set: str
    names: List[str]
    elements: np.ndarray
    covariance: np.ndarray
    normal: np.ndarray
    epoch: float
    H: float
    format: str
    time_scale: str
    frame: str
    attrs: Dict[str, Any] = field(default_factory=dict)

    @property
    def n(self) -> int:
        """The parameter count."""
        return len(self.names)


class CloneArray(np.ndarray):
    """A numpy structured array of clones whose `attrs` say what was
    sampled: epoch (JD), epoch_mjd, time_scale, frame, element_set (the
    fit's set), elements (the form of the six columns), designation,
    format, method, seed."""

    def __array_finalize__(self, obj: Any) -> None:
        self.attrs = dict(getattr(obj, "attrs", {}))

    def __getattr__(self, name: str) -> Any:
        attrs = self.__dict__.get("attrs", {})
        if name in attrs:
            return attrs[name]
        raise AttributeError(name)


def _text(path: PathLike) -> str:
    return os.fsdecode(os.fspath(path))


def _facts(raw: Dict[str, Any]) -> Dict[str, Any]:
    facts = dict(raw)
    facts["designation"] = os.fsdecode(raw["designation"])
    return facts


def read_orbit(path: PathLike, *, record: Optional[str] = None) -> Orbit:
    """The nominal orbit and covariance of an orbit file, read by the
    program's own readers.

    Parameters
    ----------
    path : str or os.PathLike
        Any orbit file the program reads.
    record : str, optional
        The designation of the record to read in a file of several; the
        first when not given.

    Returns
    -------
    Orbit

    Raises
    ------
    OrbcloneError
        With the program's message for a file it cannot read.
    """
    raw = _the_core().read_orbit(_text(path), record or "")
    facts = _facts(raw)
    names = list(raw["names"]) + list(raw["extra_names"])
    return Orbit(designation=facts["designation"], element_set=raw["element_set"], names=names,
                 elements=np.array(raw["elements"], dtype=float), covariance=raw["covariance"],
                 normal=raw["normal"], epoch=raw["epoch"], H=raw["H"], format=raw["format"],
                 time_scale=raw["time_scale"], frame=raw["frame"],
                 attrs={key: facts[key] for key in ("block", "orbit_epoch", "note", "epoch_mjd")})


def _sigma_text(sigma: Optional[Sequence[float]]) -> str:
    if sigma is None:
        return ""
    if isinstance(sigma, str):
        return sigma
    return ",".join(repr(float(value)) for value in sigma)


def _prepare(orbit_path: PathLike, count: Optional[int], seed: Optional[int], method: str, factor: str,
             record: Optional[str], sigma: Optional[Sequence[float]], krn: bool = False):
    if method not in ("mc", "sigma"):
        raise ValueError("method needs 'mc' or 'sigma', not %r" % (method,))
    if factor not in ("cholesky", "eigen"):
        raise ValueError("factor needs 'cholesky' or 'eigen', not %r" % (factor,))
    if method == "mc":
        if count is None or isinstance(count, bool) or not 0 <= int(count) <= LARGEST_COUNT:
            raise ValueError("count needs a whole number from 0 to %d, not %r" % (LARGEST_COUNT, count))
        if seed is None or isinstance(seed, bool) or not 1 <= int(seed) <= LARGEST_SEED:
            raise ValueError("seed needs a whole number from 1 to %d, not %r" % (LARGEST_SEED, seed))
    elif count is not None:
        raise ValueError("method='sigma' writes the 2n sigma points: give no count")
    return _the_core().prepare(_text(orbit_path), record or "", method, factor, _sigma_text(sigma),
                               int(count or 0), int(seed or 0), krn)


def _object_id_prefix(name: str) -> str:
    return os.path.basename(name) + "_"


def clones(orbit_path: PathLike, count: Optional[int] = None, *, seed: Optional[int] = None,
           method: str = "mc", factor: str = "cholesky", record: Optional[str] = None,
           elements: str = "kep", sigma: Optional[Sequence[float]] = None, name: Optional[str] = None,
           dataframe: bool = False, threads: Optional[int] = None):
    """Clones of an orbit, drawn in process as the program draws them.

    Parameters
    ----------
    orbit_path : str or os.PathLike
        The orbit file.
    count : int
        Monte Carlo: the clones after the nominal orbit, 0 to 2**31 - 1
        (rows 0 to count).  None for sigma points, which are 2n.
    seed : int
        Monte Carlo: the seed, 1 to 2**64 - 1; the rows equal those of
        ``orbclone --seed SEED`` on the same file.
    method : {"mc", "sigma"}
        Monte Carlo clones or the 2n sigma points.
    factor : {"cholesky", "eigen"}
        The covariance's factorization.
    record : str, optional
        The record of a file of several, by its designation.
    elements : {"kep", "cart", "com", "fit"}
        The six element columns: the Keplerian table's (a, e, inc, node,
        argPeri, ma), the Cartesian table's (x, y, z, xdot, ydot, zdot),
        the cometary table's (q, e, inc, node, argPeri, t_p_MJD_TDB), or
        the fit's own set, in which the clones are drawn (EQU: a, h, k,
        p, q, lambda; KEP: a, e, i, node, omega, M; COM: q, e, i, node,
        omega, tp; CAR: x, y, z, vx, vy, vz).
    sigma : (alpha, beta, kappa), optional
        The sigma points' parameters (the program's --sigma).
    name : str, optional
        NAME for the ObjIDs (NAME_k, as the tables of a run named NAME);
        the orbit file's name without its extension when not given.
    dataframe : bool
        True for a pandas DataFrame in place of the structured array.
    threads : int, optional
        The threads to draw on (the rows are the same for any number);
        every processor the process may use when not given.

    Returns
    -------
    CloneArray or pandas.DataFrame
        One row per clone (0 the nominal orbit): ObjID, the six elements,
        H, d2 (the squared distance under the normal matrix), code (the
        distance code), parameters 7 to n by name (A1, A2, A3, DT, or
        paramP), and for sigma points w_mean and w_cov.  ``attrs`` holds
        epoch (JD), epoch_mjd, time_scale, frame, element_set, elements,
        designation, format, n (the parameter count), method, seed.

    Raises
    ------
    OrbcloneError
        With the program's message: a file it cannot read, a covariance
        it cannot factor, sigma points the texts cannot carry, a clone
        that describes no orbit.  Clones in other sets than the
        equinoctial one may be hyperbolas here (as in the Cartesian and
        cometary tables); write_krn refuses them, as the clone file does.
    ValueError
        For a count, seed, method, factor or elements out of range.
    """
    if elements not in ELEMENT_FORMS:
        raise ValueError("elements needs one of %s, not %r" % (", ".join(ELEMENT_FORMS), elements))
    if threads is None:
        threads = _the_core().usable_processors()
    if isinstance(threads, bool) or not isinstance(threads, int) or threads < 1:
        raise ValueError("threads needs a whole number from 1 on, not %r" % (threads,))
    prepared = _prepare(orbit_path, count, seed, method, factor, record, sigma)
    facts = _facts(prepared.facts())
    rows = facts["count"] + 1
    if name is None:
        name = os.path.splitext(os.path.basename(_text(orbit_path)))[0]
    prefix = _object_id_prefix(name)
    id_width = len(prefix) + len(str(rows - 1))
    element_names = list(prepared.column_names(elements))
    value_names = element_names + ["H", "d2", "code"] + list(facts["extra_names"])
    if method == "sigma":
        value_names += ["w_mean", "w_cov"]
    dtype = np.dtype([("ObjID", "U%d" % id_width)] +
                     [(column, np.int32 if column == "code" else np.float64) for column in value_names])
    out = np.empty(rows, dtype=dtype)
    offsets = [dtype.fields[column][1] for column in value_names]
    prepared.sample(elements, out, offsets, dtype.fields["ObjID"][1], id_width, prefix, min(threads, 1024))
    attrs = {key: facts[key] for key in ("epoch", "epoch_mjd", "time_scale", "frame", "element_set",
                                         "designation", "format", "n")}
    attrs.update(elements=elements, method=method, seed=seed)
    if dataframe:
        import pandas as pd
        frame = pd.DataFrame(out)
        frame.attrs.update(attrs)
        return frame
    array = out.view(CloneArray)
    array.attrs = attrs
    return array


def write_krn(orbit_path: PathLike, path: PathLike, count: Optional[int] = None, *, seed: Optional[int] = None,
              method: str = "mc", factor: str = "cholesky", record: Optional[str] = None,
              sigma: Optional[Sequence[float]] = None) -> None:
    """Writes the clone file the program writes for the same arguments.

    Parameters
    ----------
    orbit_path : str or os.PathLike
        The orbit file.
    path : str or os.PathLike
        The clone file to write (NAME.KRN); its records carry the name's
        first three characters, as the program's do.
    count, seed, method, factor, record, sigma
        As for `clones`.

    Raises
    ------
    OrbcloneError
        With the program's message; nothing is left at `path` then.
    """
    prepared = _prepare(orbit_path, count, seed, method, factor, record, sigma, krn=True)
    prepared.write_krn(_text(path))
