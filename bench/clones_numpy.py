#!/usr/bin/python3
"""clones_numpy.py ORBIT_FILE NAME COUNT

The clone file as a scientist would write it with numpy instead of
orbclone, for the end-to-end comparison (bench/end_to_end): the orbit file
of the fixed layout read by lines and columns, the Cholesky factor of the
covariance, all normal deviates drawn at once, the offsets, the squared
distances under the normal matrix and their codes, the conversion from
equinoctial to Keplerian elements on whole arrays, and the records
formatted and written in blocks of 64 KiB or so.  Double precision
throughout, numpy's own generator: the numbers are not orbclone's, the
work is.
"""
import sys

import numpy as np

BLOCK_RECORDS = 300  # records per write: about 64 KiB


def upper_triangle(lines, n):
    """The symmetric n x n matrix whose upper triangle the lines hold, row by row."""
    values = [float(v.replace("D", "E")) for line in lines for v in line[6:].split()]
    m = np.zeros((n, n))
    m[np.triu_indices(n)] = values[: n * (n + 1) // 2]
    return m + np.triu(m, 1).T


def distance_codes(v):
    """The six-digit distance codes of the rounded distances v."""
    return np.select(
        [v < 100, v < 200, v < 300, v < 400],
        [9900 + v, (199 - v) * 100 + 99, np.minimum(v - 199, 99) * 10000 + 99, 990000 + (399 - v)],
        990000,
    )


def main():
    orbit_path, name, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(orbit_path) as f:
        lines = f.read().splitlines()
    a, h, k, p, q, lam = (float(x) for x in lines[6].split()[1:7])
    epoch = float(lines[7][8:24]) + 2400000.5
    H = float(lines[8][6:12])
    n = int(lines[10][15])
    covariance = upper_triangle(lines[14:21], n)
    normal = upper_triangle(lines[21:28], n)
    factor = np.linalg.cholesky(covariance)

    # Clone 0 is the nominal orbit; clones 1 to count draw n deviates each.
    z = np.random.default_rng().standard_normal((count, n))
    d = np.vstack([np.zeros(n), z @ factor.T])
    t = np.einsum("ij,jk,ik->i", d, normal, d)
    codes = distance_codes(np.rint(100 * t / n).astype(np.int64))

    # Equinoctial to Keplerian, on whole columns.
    ae, he, ke, pe, qe, le = (np.array([a, h, k, p, q, lam]) + d[:, :6]).T
    deg = 180 / np.pi
    e = np.hypot(he, ke)
    perihelion = np.arctan2(he, ke)
    incl = 2 * np.arctan(np.hypot(pe, qe)) * deg
    node = np.mod(np.arctan2(pe, qe) * deg, 360)
    omega = np.mod(perihelion * deg - node, 360)
    mean = np.mod(le - perihelion * deg, 360)

    prefix = name[:3]
    extra = "0  0  0  0.111262"
    with open(name + ".KRN", "w", newline="") as out:
        out.write(f"{-epoch:.8f} \r\n")
        for start in range(0, count + 1, BLOCK_RECORDS):
            block = []
            for i in range(start, min(start + BLOCK_RECORDS, count + 1)):
                block.append(
                    f"0  0   {H:.3f} 0  {prefix}{i}      {codes[i]:06d}\r\n"
                    f"{e[i]: .16E} {incl[i]: .16E} {omega[i]: .16E} \r\n"
                    f"{node[i]: .16E} {ae[i]: .16E} {mean[i]: .16E} 0  0\r\n"
                    f"{extra}\r\n"
                )
            out.write("".join(block))


if __name__ == "__main__":
    main()
