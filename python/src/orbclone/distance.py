"""The distance codes of a clone file and the chi-square law that the
distances of a correct sample follow."""
import math
from typing import Optional, Tuple

import numpy as np
from numpy.typing import ArrayLike

OVERFLOW_V = 399
"""Every whole distance value v from 399 up gives the code 990000, so the
codes cannot tell them apart."""


def distance_code(v: int) -> int:
    """The distance code of the whole distance value v (v >= 0).

    Parameters
    ----------
    v : int
        100 t / n rounded to a whole number, t the squared distance.

    Returns
    -------
    int
        The code c3 * 10000 + c2 * 100 + c1, three two-digit components.

    Notes
    -----
    Bands of 100: c1 counts up below 100; c2 counts down from 100 to 199;
    c3 counts up from 200 (as v - 199, so 298 and 299 both reach 99); c1
    counts down from 300 to 399; 400 and above give 990000.
    """
    # 1. Components by band.
    if v < 100:
        c1, c2, c3 = v, 99, 0
    elif v < 200:
        c1, c2, c3 = 99, 199 - v, 0
    elif v < 300:
        c1, c2, c3 = 99, 0, v - 199
    elif v < 400:
        c1, c2, c3 = 399 - v, 0, 99
    else:
        c1, c2, c3 = 0, 0, 99
    # 2. Each component at most 99 (only v = 299 needs it).
    c1, c2, c3 = min(c1, 99), min(c2, 99), min(c3, 99)
    # 3. The six-digit code.
    return c3 * 10000 + c2 * 100 + c1


def _distance_ranges():
    """Every code a clone can carry, mapped to the whole values v it stands
    for, as (lowest, highest); v = 400 stands for 400 and above."""
    ranges = {}
    for v in range(0, 401):
        code = distance_code(v)
        low, _ = ranges.get(code, (v, v))
        ranges[code] = (low, v)
    return ranges


DISTANCE_RANGES = _distance_ranges()

# The lowest v of each code from 0 to 999999, -1 for the codes that no
# clone can carry: the readers' check of a code and its value at once.
_LOWEST_V = np.full(1000000, -1, dtype=np.int16)
for _code, (_low, _) in DISTANCE_RANGES.items():
    _LOWEST_V[_code] = _low
del _code, _low


def distance_range(code: int) -> Optional[Tuple[int, Optional[int]]]:
    """The whole distance values that code stands for.

    Parameters
    ----------
    code : int
        A distance code.

    Returns
    -------
    tuple of (int, int or None), or None
        (lowest, highest), highest None for the open top band; None for a
        code that no clone can carry.

    Notes
    -----
    Three codes are shared: 009999 is v = 99 or 100, 990099 is 298 to
    300, 990000 is 399 or anything above.
    """
    if code not in DISTANCE_RANGES:
        return None
    low, high = DISTANCE_RANGES[code]
    return (low, None if high == 400 else high)


def lowest_distance_values(codes: ArrayLike) -> np.ndarray:
    """The lowest whole distance value v that each code stands for.

    Parameters
    ----------
    codes : array_like
        Integers 0 to 999999.

    Returns
    -------
    numpy.ndarray
        int32, of the shape of codes; -1 where no clone can carry the code.
    """
    return _LOWEST_V[np.asarray(codes)].astype(np.int32)


def chi_square_density(t: ArrayLike, n: int) -> np.ndarray:
    """Density of the chi-square distribution with n degrees of freedom.

    Parameters
    ----------
    t : array_like
        Values, t >= 0.
    n : int
        Degrees of freedom, n >= 1.

    Returns
    -------
    numpy.ndarray
        f(t) = t^(n/2 - 1) exp(-t/2) / (2^(n/2) Gamma(n/2)), of the shape
        of t.

    Notes
    -----
    Formed through logarithms so that no power or gamma value overflows;
    f(0) is 0 for n > 2, 1/2 for n = 2, infinite for n = 1.
    """
    t = np.asarray(t, dtype=float)
    half = 0.5 * n
    # 1. The constant log(2^(n/2) Gamma(n/2)).
    log_norm = half * math.log(2.0) + math.lgamma(half)
    # 2. Positive t through the logarithm of the density.
    positive = t > 0
    safe = np.where(positive, t, 1.0)
    density = np.exp((half - 1.0) * np.log(safe) - 0.5 * safe - log_norm)
    # 3. The value at t = 0 (and 0 below it).
    at_zero = 0.0 if n > 2 else (0.5 if n == 2 else math.inf)
    return np.where(positive, density, np.where(t == 0, at_zero, 0.0))


def chi_square_probability(t: float, n: int) -> float:
    """P(T <= t) for T chi-square distributed with n degrees of freedom.

    Parameters
    ----------
    t : float
        The value.
    n : int
        Degrees of freedom, n >= 1.

    Returns
    -------
    float
        The regularized lower incomplete gamma P(n/2, t/2).

    Notes
    -----
    Series P(a, y) = y^a e^-y / Gamma(a) * sum y^k / (a (a+1) ... (a+k)),
    which converges for every y; meant for t below about 40, where it
    needs a few dozen terms.
    """
    if t <= 0:
        return 0.0
    a = 0.5 * n
    y = 0.5 * t
    # 1. Sum the series until a term no longer changes the sum.
    term = 1.0 / a
    total = term
    k = 1
    while term > total * 1e-17:
        term *= y / (a + k)
        total += term
        k += 1
    # 2. The factor y^a e^-y / Gamma(a), through logarithms.
    return min(1.0, math.exp(a * math.log(y) - y - math.lgamma(a)) * total)
