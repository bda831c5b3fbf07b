"""Keplerian elements to heliocentric Cartesian states, vectorised."""
import numpy as np
from numpy.typing import ArrayLike

K_GAUSS = 0.01720209895
"""The Gaussian gravitational constant, au^(3/2) / day."""
GM = K_GAUSS * K_GAUSS
"""The Sun's GM in au^3 / day^2 (the asteroid's mass neglected)."""


def eccentric_anomaly(mean_anomaly: ArrayLike, e: ArrayLike) -> np.ndarray:
    """The root E of Kepler's equation E - e sin E = M, element by element.

    Parameters
    ----------
    mean_anomaly : array_like
        M in radians (any turn).
    e : array_like
        Eccentricities, 0 <= e < 1.

    Returns
    -------
    numpy.ndarray
        E in radians for M reduced to (-pi, pi]; NaN where e is not in
        [0, 1).

    Notes
    -----
    Newton's iteration from M + 0.85 e sign(M), in double precision, until
    no step exceeds 4e-16 (at most 50 steps).
    """
    m = np.remainder(np.asarray(mean_anomaly, dtype=np.float64) + np.pi, 2.0 * np.pi) - np.pi
    e = np.asarray(e, dtype=np.float64)
    m, e = np.broadcast_arrays(m, e)
    big_e = m + 0.85 * e * np.where(m < 0.0, -1.0, 1.0)
    for _ in range(50):
        step = (big_e - e * np.sin(big_e) - m) / (1.0 - e * np.cos(big_e))
        big_e = big_e - step
        if not np.any(np.abs(step) > 4e-16):
            break
    return np.where((e >= 0.0) & (e < 1.0), big_e, np.nan)


def keplerian_to_cartesian(a: ArrayLike, e: ArrayLike, i: ArrayLike, node: ArrayLike, argperi: ArrayLike,
                           mean_anomaly: ArrayLike, gm: float = GM) -> np.ndarray:
    """Heliocentric position and velocity of elliptic orbits.

    Parameters
    ----------
    a : array_like
        Semi-major axis, au.
    e : array_like
        Eccentricity (0 <= e < 1).
    i, node, argperi, mean_anomaly : array_like
        Inclination, ascending node, argument of perihelion and mean
        anomaly in degrees, any turn (as a clone file holds them).
    gm : float
        GM of the Sun, au^3/day^2 (default k^2).

    Returns
    -------
    numpy.ndarray
        Shape (..., 6): x, y, z (au), xdot, ydot, zdot (au/day) in the
        frame of the elements (for orbclone's files: ecliptic J2000, origin
        the Sun); NaN rows where the orbit is not an ellipse.
    """
    a, e, i, node, argperi, mean_anomaly = np.broadcast_arrays(
        *(np.asarray(x, dtype=np.float64) for x in (a, e, i, node, argperi, mean_anomaly)))
    big_e = eccentric_anomaly(np.radians(mean_anomaly), e)
    cos_e, sin_e = np.cos(big_e), np.sin(big_e)
    root = np.sqrt((1.0 - e) * (1.0 + e))
    px = a * (cos_e - e)
    py = a * root * sin_e
    with np.errstate(invalid="ignore", divide="ignore"):
        rate = np.sqrt(gm * a) / (a * (1.0 - e * cos_e))
    vx = -rate * sin_e
    vy = rate * root * cos_e
    cw, sw = np.cos(np.radians(argperi)), np.sin(np.radians(argperi))
    cn, sn = np.cos(np.radians(node)), np.sin(np.radians(node))
    ci, si = np.cos(np.radians(i)), np.sin(np.radians(i))
    p = (cw * cn - sw * sn * ci, cw * sn + sw * cn * ci, sw * si)
    q = (-sw * cn - cw * sn * ci, -sw * sn + cw * cn * ci, cw * si)
    state = np.stack([px * p[0] + py * q[0], px * p[1] + py * q[1], px * p[2] + py * q[2],
                      vx * p[0] + vy * q[0], vx * p[1] + vy * q[1], vx * p[2] + vy * q[2]], axis=-1)
    bad = ~((e >= 0.0) & (e < 1.0) & (a > 0.0))
    state[bad] = np.nan
    return state
