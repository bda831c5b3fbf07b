"""orbclone: the clone files and tables of the orbclone program in Python.

    read_krn(path)                 a clone file NAME.KRN as a numpy structured
                                   array (or a pandas DataFrame)
    read_table(path)               NAME.cart.csv, NAME.com.csv, NAME.clones.csv,
                                   or the manifest NAME.json
    keplerian_to_cartesian(...)    heliocentric states from Keplerian elements,
                                   vectorised, for clone files written without
                                   --format cart

GM is the Sun's k^2 in au^3/day^2 with the Gaussian constant k = K_GAUSS,
the value the program's tables use.
"""
from .clone_file import CloneFileError, read_krn
from .conversion import GM, K_GAUSS, keplerian_to_cartesian, eccentric_anomaly
from .tables import read_table

__all__ = ["CloneFileError", "read_krn", "read_table", "keplerian_to_cartesian", "eccentric_anomaly",
           "GM", "K_GAUSS"]
__version__ = "1.0"
