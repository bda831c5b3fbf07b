"""orbclone: the clone files and tables of the orbclone program in Python,
and its sampler in process.

    clones(orbit_path, count, seed=...)  clones drawn in process as the
                                   program draws them, as a numpy structured
                                   array (or a pandas DataFrame)
    read_orbit(path)               an orbit file's nominal orbit and
                                   covariance, read by the program's readers
    write_krn(orbit_path, path, count, seed=...)
                                   the program's clone file, written in process
    read_krn(path)                 a clone file NAME.KRN as a numpy structured
                                   array (or a pandas DataFrame)
    read_clone_file(path)          the same table with what the file's text
                                   holds beyond it (the epoch and clone 0's
                                   elements as written, the extra-parameter
                                   layout); parameter_count(...) from it
    read_table(path)               NAME.cart.csv, NAME.com.csv, NAME.clones.csv,
                                   or the manifest NAME.json
    keplerian_to_cartesian(...)    heliocentric states from Keplerian elements,
                                   vectorised, for clone files written without
                                   --format cart
    distance_code(v), distance_range(code), lowest_distance_values(codes)
                                   the distance codes and the values they stand for
    chi_square_density(t, n), chi_square_probability(t, n)
                                   the law of the squared distances of a correct sample
    plot.draw(clones)              the picture of a clone file, a matplotlib Figure

GM is the Sun's k^2 in au^3/day^2 with the Gaussian constant k = K_GAUSS,
the value the program's tables use.
"""
from ._version import __version__
from .clone_file import CloneFile, CloneFileError, parameter_count, read_clone_file, read_krn
from .conversion import GM, K_GAUSS, keplerian_to_cartesian, eccentric_anomaly
from .distance import (OVERFLOW_V, chi_square_density, chi_square_probability, distance_code,
                       distance_range, lowest_distance_values)
from .errors import OrbcloneError
from .sampling import CloneArray, Orbit, clones, read_orbit, write_krn
from .tables import read_table

__all__ = ["CloneFile", "CloneFileError", "read_krn", "read_clone_file", "parameter_count",
           "read_table", "keplerian_to_cartesian", "eccentric_anomaly", "GM", "K_GAUSS",
           "OVERFLOW_V", "distance_code", "distance_range", "lowest_distance_values",
           "chi_square_density", "chi_square_probability", "OrbcloneError", "Orbit", "CloneArray",
           "clones", "read_orbit", "write_krn", "__version__"]


def __getattr__(name):
    # orbclone.plot (matplotlib) and orbclone.cli load when first used, so
    # that importing the package does not import matplotlib.
    if name in ("plot", "cli"):
        import importlib
        return importlib.import_module("." + name, __name__)
    raise AttributeError("module 'orbclone' has no attribute %r" % name)
