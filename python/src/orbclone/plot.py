"""The picture of a set of clones: draw(clones) -> matplotlib.figure.Figure.

The clones in (a, e), (i, Omega) and (omega, M) as deviations from the
nominal orbit (the cross), coloured by the band of their distance code
(above 10^5 clones the density of the clones instead), and a histogram of
the distance values v = 100 t / n against the chi-square density with n
degrees of freedom that a correct sample follows.  orbclone-plot
(orbclone.cli) is this function and a file written.

Needs matplotlib; chooses no backend, so a notebook shows the figure as it
shows any other.
"""
from __future__ import annotations

import decimal
import math
import os
from typing import Any, Optional, Sequence, Tuple, Union

import numpy as np
from matplotlib.figure import Figure
from matplotlib.lines import Line2D
from matplotlib.patches import Patch

from .clone_file import CloneFile, parameter_count, read_clone_file, shown
from .distance import OVERFLOW_V, chi_square_density, chi_square_probability, lowest_distance_values

# Above this many clones the three panels show the density of the clones:
# points would only pile up into one blot, and take long to draw.
DENSITY_ABOVE = 100000

# Colour groups of the points and the histogram: the codes of one band of
# the table, with the shared codes where their lowest value puts them.
# Each entry: (lowest v, highest v or None, label, colour).
BANDS = (
    (0, 100, "v 0\u2013100", "#1f77b4"),
    (101, 199, "v 101\u2013199", "#2ca02c"),
    (200, 300, "v 200\u2013300", "#ff7f0e"),
    (301, 398, "v 301\u2013398", "#d62728"),
    (OVERFLOW_V, None, "v \u2265 399", "#7b3294"),
)


def band_of(v_low):
    """Index into BANDS of the lowest value v_low of a code."""
    for index, (low, high, _, _) in enumerate(BANDS):
        if high is None or v_low <= high:
            if v_low >= low:
                return index
    raise ValueError("no band for v = %d" % v_low)


def histogram_boundaries(clone_count):
    """Bin boundaries for the histogram of the distance values, as whole
    values of v: a bin from b1 to b2 holds the clones with b1 <= v < b2.

    The width grows with fewer clones (about thirty or more clones in the
    fullest bin).  A boundary never falls inside a shared code (between 99
    and 100, or within 298 to 300), so 100 moves to 101 and 300 to 301;
    the band edges 101, 200, 301 and 399 are always boundaries, so no bin
    holds two colours; the last boundary is 399, where the overflow starts.
    """
    if clone_count < 500:
        width = 20
    elif clone_count < 5000:
        width = 10
    elif clone_count < 50000:
        width = 5
    elif clone_count < 500000:
        width = 2
    else:
        width = 1
    boundaries = set(range(0, OVERFLOW_V, width)) | {101, 200, 301, OVERFLOW_V}
    boundaries -= {100, 299, 300}
    return sorted(boundaries)


def boundary_value(b):
    """Where boundary b of whole values lies on the scale of 100 t / n: a
    whole value v stands for everything that rounds to it, v - 1/2 to
    v + 1/2, and the lowest, 0, starts at 0."""
    return 0.0 if b == 0 else b - 0.5


def distance_histogram(v_low, boundaries):
    """Counts of clones per bin and in the overflow (v >= 399).

    Given:
        v_low       numpy array, the lowest v of each clone's code
        boundaries  from histogram_boundaries
    Returned:
        (counts per bin, overflow count)
    """
    counts = np.histogram(v_low, bins=np.asarray(boundaries, dtype=float) - 0.5)[0]
    overflow = int(np.count_nonzero(v_low >= OVERFLOW_V))
    return counts, overflow


FIGURE_INCHES = (12.0, 9.0)
DPI = 100  # a PNG of 1200 x 900 pixels

def plain_decimal(text):
    """A number of the file in plain decimal notation, every digit kept
    ("1.0828984429456008E+01" is "10.828984429456008")."""
    try:
        value = decimal.Decimal(text)
    except decimal.InvalidOperation:
        return text
    if not value.is_finite() or abs(value.adjusted()) > 20:
        return text
    return format(value, "f")


def unwrapped(angles, centre):
    """Angles in degrees moved by whole turns to within 180 degrees of
    centre, so that a cloud across 0/360 stays in one piece."""
    return centre + np.mod(angles - centre + 180.0, 360.0) - 180.0


def julian_to_calendar(jd):
    """The Gregorian date of Julian Date jd as "YYYY-MM-DD.ddddd", or None
    outside the years 1583 to 9999."""
    if not (2299160.5 <= jd < 5373484.5):
        return None
    # 1. Day count from noon, and the Gregorian correction.
    z = math.floor(jd + 0.5)
    fraction = jd + 0.5 - z
    alpha = math.floor((z - 1867216.25) / 36524.25)
    a = z + 1 + alpha - math.floor(alpha / 4)
    # 2. Year, month and day of the shifted calendar that starts in March.
    b = a + 1524
    c = math.floor((b - 122.1) / 365.25)
    d = math.floor(365.25 * c)
    e = math.floor((b - d) / 30.6001)
    day = b - d - math.floor(30.6001 * e) + fraction
    month = e - 1 if e < 14 else e - 13
    year = c - 4716 if month > 2 else c - 4715
    return "%04d-%02d-%08.5f" % (year, month, day)


def point_style(count):
    """Marker size (points) and opacity of the clone points for count
    clones (at most DENSITY_ABOVE): small and faint enough that dense
    regions still show structure."""
    if count <= 1000:
        return 3.0, 0.6
    if count <= 10000:
        return 2.0, 0.35
    return 1.2, 0.2


def draw_scatter(axes, x, y, bands, x0, y0, style):
    """One panel of clone points, band by band from the outermost, so that
    each band lies over the wider ones and a dense cloud shows its core,
    and the nominal orbit (x0, y0)."""
    size, alpha = style
    for index, (_, _, _, colour) in reversed(list(enumerate(BANDS))):
        chosen = (bands == index) & np.isfinite(x) & np.isfinite(y)
        if np.any(chosen):
            axes.plot(x[chosen], y[chosen], linestyle="none", marker="o",
                      markersize=size, markeredgewidth=0, color=colour, alpha=alpha,
                      rasterized=True)
    mark_nominal(axes, x0, y0)


DENSITY_CELLS = 100  # cells across each panel of the density


def density_counts(x, y, cells):
    """The finite points (x, y) counted in a grid of cells by cells over
    their range.

    Returned:
        (counts, x_range, y_range): counts[row, column], row 0 at the
        lowest y; each range (low, high), widened by a half unit where all
        the values are equal
    Notes:
        The points are counted a block at a time, so that the memory needed
        stays small however many there are.
    """
    def value_range(values):
        finite = values[np.isfinite(values)]
        low, high = (float(finite.min()), float(finite.max())) if finite.size else (0.0, 0.0)
        return (low - 0.5, high + 0.5) if low == high else (low, high)

    x_range, y_range = value_range(x), value_range(y)
    counts = np.zeros(cells * cells, dtype=np.int64)
    step = 1 << 16
    for first in range(0, len(x), step):
        xs, ys = x[first:first + step], y[first:first + step]
        chosen = np.isfinite(xs) & np.isfinite(ys)
        columns = np.clip(((xs[chosen] - x_range[0]) / (x_range[1] - x_range[0]) * cells)
                          .astype(np.int64), 0, cells - 1)
        rows = np.clip(((ys[chosen] - y_range[0]) / (y_range[1] - y_range[0]) * cells)
                       .astype(np.int64), 0, cells - 1)
        counts += np.bincount(rows * cells + columns, minlength=cells * cells)
    return counts.reshape(cells, cells), x_range, y_range


def draw_density(figure, axes, x, y, x0, y0):
    """One panel of the density of many clones: square cells coloured by
    the number of clones they hold, on a logarithmic scale with its colour
    bar (empty cells stay blank), and the nominal orbit (x0, y0)."""
    from matplotlib.colors import LogNorm

    counts, x_range, y_range = density_counts(x, y, DENSITY_CELLS)
    shown_counts = np.ma.masked_equal(counts, 0)
    image = axes.imshow(shown_counts, origin="lower", extent=x_range + y_range, aspect="auto",
                        interpolation="nearest", cmap="viridis",
                        norm=LogNorm(vmin=1, vmax=max(int(counts.max()), 2)))
    figure.colorbar(image, ax=axes, pad=0.01, fraction=0.05).set_label("clones per cell",
                                                                         fontsize=8)
    mark_nominal(axes, x0, y0)


def mark_nominal(axes, x0, y0):
    """The nominal orbit's cross over a panel, and the panel's grid."""
    axes.plot([x0], [y0], linestyle="none", marker="X", markersize=11, color="black",
              markeredgecolor="white", markeredgewidth=1.0, zorder=5)
    axes.grid(True, linewidth=0.4, alpha=0.5)
    axes.ticklabel_format(useOffset=False, style="plain")


def deviation_axis(name, symbol, values, nominal_text, unit):
    """One coordinate of the clone points: the deviations from the nominal
    orbit's value (values[0]) in the power of ten that brings the largest
    below 10, and the axis label that names the element, the scale and
    the nominal value with the digits of the file (nominal_text)."""
    nominal = values[0]
    deviation = values - nominal
    finite = np.abs(deviation[np.isfinite(deviation)])
    largest = float(finite.max()) if finite.size else 0.0
    power = max(-300, min(0, math.floor(math.log10(largest)))) if largest > 0 else 0
    scaled = deviation / 10.0 ** power if power else deviation
    scale = "$10^{%d}$ %s" % (power, unit) if power else unit
    label = "%s  $%s - %s_0$%s\n$%s_0$ = %s%s" % (
        name, symbol, symbol, "  (%s)" % scale.strip() if scale.strip() else "",
        symbol, plain_decimal(nominal_text), " " + unit if unit else "")
    return scaled, label


def draw_histogram(axes, v_low, n, band_counts, band_expected, n_given):
    """The distance values of clones 1 to N (v_low: the lowest value of
    each code of clones 0 to N) against the chi-square density."""
    drawn = v_low[1:]
    count = len(drawn)
    boundaries = histogram_boundaries(count)
    counts, overflow = distance_histogram(drawn, boundaries)
    lows = np.array([boundary_value(b) for b in boundaries[:-1]])
    highs = np.array([boundary_value(b) for b in boundaries[1:]])
    widths = highs - lows
    colours = [BANDS[band_of(b)][3] for b in boundaries[:-1]]
    # 1. Bars: clones per unit of v, so bins of unequal width compare.
    axes.bar(lows, counts / widths, width=widths, align="edge", color=colours, alpha=0.75,
             edgecolor="none")
    # 2. The density of v = 100 t / n when t is chi-square with n degrees
    #    of freedom: N (n / 100) f(n v / 100).
    top = boundary_value(OVERFLOW_V)
    v = np.linspace(0.0, top, 2000)
    axes.plot(v, count * (n / 100.0) * chi_square_density(n * v / 100.0, n), color="black",
              linewidth=1.4)
    # 3. The overflow, v >= 399, as one hatched bar set apart on the right,
    #    drawn on the same scale as if spread over its drawn width, with the
    #    count a correct sample expects there marked across it.
    over_left, over_width = 415.0, 30.0
    expected_over = count * (1.0 - chi_square_probability(n * top / 100.0, n))
    axes.bar([over_left], [overflow / over_width], width=over_width, align="edge",
             color=BANDS[-1][3], alpha=0.75, hatch="///", edgecolor="white")
    axes.plot([over_left, over_left + over_width], [expected_over / over_width] * 2,
              color="black", linewidth=1.4)
    axes.set_xlim(0.0, over_left + over_width + 5.0)
    axes.set_xticks([0, 100, 200, 300, over_left + over_width / 2])
    axes.set_xticklabels(["0", "100", "200", "300", "\u2265 399"])
    axes.set_ylim(bottom=0.0)
    axes.set_xlabel("distance value v = 100 t / n (v = 100 where t = n)")
    axes.set_ylabel("clones per unit of v")
    axes.set_title("distance values of the %d clone%s (n = %d%s)"
                   % (count, "" if count == 1 else "s", n, ", given" if n_given else ""),
                   fontsize=10)
    axes.grid(True, axis="y", linewidth=0.4, alpha=0.5)
    # 4. Legend: bands with their counts and the counts a correct sample
    #    expects, the nominal orbit, the curve.
    handles = [Patch(color=colour, alpha=0.75,
                     label="%s: %d (expected %.1f)" % (label, band_counts[index],
                                                        band_expected[index]))
               for index, (_, _, label, colour) in enumerate(BANDS)]
    handles.append(Line2D([], [], color="black", linewidth=1.4,
                          label="\u03c7\u00b2 density, %d degrees of freedom" % n))
    handles.append(Line2D([], [], linestyle="none", marker="X", markersize=9, color="black",
                          markeredgecolor="white", label="nominal orbit (clone 0)"))
    axes.legend(handles=handles, loc="upper right", fontsize=8, framealpha=0.9)


def band_expectations(count, n):
    """Clones that a correct sample of count clones expects in each band:
    a band of whole values from low to high covers 100 t / n from
    low - 1/2 (0 for the first) to high + 1/2."""
    expected = []
    for low, high, _, _ in BANDS:
        below = chi_square_probability(n * boundary_value(low) / 100.0, n)
        above = 1.0 if high is None else chi_square_probability(
            n * boundary_value(high + 1) / 100.0, n)
        expected.append(count * (above - below))
    return expected


def draw_picture(clone_file: CloneFile, n: int, n_given: bool) -> Figure:
    """The whole page: three panels of the clones (points, or their
    density above DENSITY_ABOVE clones) and the histogram."""
    table = clone_file.table
    count = len(table) - 1
    figure = Figure(figsize=FIGURE_INCHES, dpi=DPI, layout="constrained")
    (top_left, top_right), (bottom_left, bottom_right) = figure.subplots(2, 2)
    v_low = lowest_distance_values(table["code"])
    bands = np.array([band_of(v) for v in range(OVERFLOW_V + 1)])[
        np.minimum(v_low, OVERFLOW_V)]
    drawn = bands[1:]
    band_counts = [int(np.count_nonzero(drawn == index)) for index in range(len(BANDS))]
    band_expected = band_expectations(count, n)
    # 1. The angles that can cross 0/360 stay around the nominal orbit's.
    node = unwrapped(table["node"], table["node"][0])
    omega = unwrapped(table["argperi"], table["argperi"][0])
    mean_anomaly = unwrapped(table["M"], table["M"][0])
    # 2. The three panels, each coordinate as the deviation from the
    #    nominal orbit.
    e_text, i_text, omega_text, node_text, a_text, mean_anomaly_text = clone_file.nominal_texts
    panels = (
        (top_left, ("semi-major axis", "a", table["a"], a_text, "AU"),
         ("eccentricity", "e", table["e"], e_text, "")),
        (top_right, ("inclination", "i", table["i"], i_text, "degrees"),
         ("ascending node", r"\Omega", node, node_text, "degrees")),
        (bottom_left, ("argument of perihelion", r"\omega", omega, omega_text, "degrees"),
         ("mean anomaly", "M", mean_anomaly, mean_anomaly_text, "degrees")),
    )
    for axes, horizontal, vertical in panels:
        x, x_label = deviation_axis(*horizontal)
        y, y_label = deviation_axis(*vertical)
        if count > DENSITY_ABOVE:
            draw_density(figure, axes, x[1:], y[1:], 0.0, 0.0)
        else:
            draw_scatter(axes, x, y, bands, 0.0, 0.0, point_style(count))
        axes.set_xlabel(x_label)
        axes.set_ylabel(y_label)
    # 3. The histogram.
    draw_histogram(bottom_right, v_low, n, band_counts, band_expected, n_given)
    # 4. Title: the file, the number of clones, the epoch.
    date = julian_to_calendar(float(clone_file.epoch_text))
    figure.suptitle("%s \u2014 %d clone%s and the nominal orbit \u2014 epoch JD %s%s"
                    % (shown(os.path.basename(clone_file.name), 80), count,
                       "" if count == 1 else "s", clone_file.epoch_text,
                       " (%s)" % date if date else ""), fontsize=13)
    return figure


def _clone_file_of(clones: Any) -> CloneFile:
    """A CloneFile of clones in process (orbclone.clones with
    elements="kep", as an array or a DataFrame): its Keplerian columns
    under the clone file's names, the nominal orbit's numbers as their
    shortest texts."""
    attrs = dict(getattr(clones, "attrs", {}))
    if attrs.get("elements", "kep") != "kep":
        raise ValueError("plot.draw needs the clones' Keplerian elements (elements=\"kep\"), "
                         "not %r" % attrs.get("elements"))
    names = {"a": "a", "e": "e", "inc": "i", "node": "node", "argPeri": "argperi", "ma": "M",
             "code": "code"}
    rows = len(clones)
    table = np.empty(rows, dtype=[(name, np.int32 if name == "code" else np.float64)
                                  for name in names.values()])
    for theirs, ours in names.items():
        table[ours] = np.asarray(clones[theirs])
    nominal = tuple(repr(float(table[name][0])) for name in ("e", "i", "argperi", "node", "a", "M"))
    picture = CloneFile(name=str(attrs.get("designation", "clones")), table=table,
                        epoch_text=repr(float(attrs.get("epoch", float("nan")))), nominal_texts=nominal,
                        six_parameters=int(attrs.get("n", 6)) == 6, extra_places=0)
    return picture


def draw(clones: Union[str, "os.PathLike[str]", CloneFile, Any], n: Optional[int] = None) -> Figure:
    """The picture of a set of clones.

    Parameters
    ----------
    clones : str, os.PathLike, CloneFile, numpy structured array or pandas.DataFrame
        A clone file (its name, or read_clone_file's value), or clones in
        process (orbclone.clones with elements="kep"), at least one clone
        after the nominal orbit.
    n : int, optional
        The parameter count (6 to 9) when the file's extra-parameter lines
        cannot tell it (orbclone.parameter_count); clones in process know
        theirs.

    Returns
    -------
    matplotlib.figure.Figure
        1200 x 900 pixels at its dpi of 100, not shown: save it with
        ``figure.savefig(...)``, or let a notebook show it.

    Raises
    ------
    CloneFileError
        For a clone file with a fault, or with no clone to draw.
    """
    if isinstance(clones, (str, bytes, os.PathLike)):
        clones = read_clone_file(clones)
    if isinstance(clones, CloneFile):
        clone_file = clones
        count = parameter_count(clone_file, n)
    else:
        clone_file = _clone_file_of(clones)
        count = n if n is not None else int(getattr(clones, "attrs", {}).get("n", 6))
    if len(clone_file.table) < 2:
        raise ValueError("plot.draw needs at least one clone after the nominal orbit")
    return draw_picture(clone_file, count, n is not None)
