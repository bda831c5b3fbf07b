#!/usr/bin/python3
"""python_clones.py [--build DIR] [--count N] [--repeat R] [ORBIT_FILE]

What 10^6 Cartesian clones of an orbit cost a Python user, three ways, each
in a fresh process of its own (best wall time of R runs, and the process's
peak resident memory above that of a Python that has imported numpy and
orbclone):

  in process   orbclone.clones(ORBIT_FILE, N, seed=1, elements="cart"):
               the program's own sampler through orbclone._core, on one
               thread and on every processor the process may use
  program      orbclone --seed 1 --format cart --no-scratch ORBIT_FILE NAME N
               run as a process, then orbclone.read_table(NAME.cart.csv)
  numpy        the orbit file read by its lines, numpy's multivariate_normal
               in the fit's equinoctial elements, a vectorised conversion to
               Cartesian states in float64, nothing written (checked against
               the program's state of the nominal orbit to 1e-9 relative)

The numpy route runs twice: with BLAS on one thread, and with the threads
BLAS takes by itself.  DIR is a Release build with the module
(cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build
build-rel -j2 --target orbclone orbclone_core); ORBIT_FILE defaults to
tests/data/orbits/433.eq0, N to 10^6, R to 3.
"""
import argparse
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def numpy_states(orbit_path, count):
    """The in-memory numpy route: returns the (count + 1) x 6 states."""
    import numpy as np

    with open(orbit_path) as stream:
        lines = stream.read().splitlines()
    mean = np.array([float(x) for x in lines[6].split()[1:7]])
    n = int(lines[10][15])
    values = [float(v.replace("D", "E")) for line in lines[14:21] for v in line[6:].split()]
    covariance = np.zeros((n, n))
    covariance[np.triu_indices(n)] = values[: n * (n + 1) // 2]
    covariance = covariance + np.triu(covariance, 1).T
    rng = np.random.default_rng(1)
    elements = np.vstack([mean, rng.multivariate_normal(mean, covariance[:6, :6], size=count)])
    a, h, k, p, q, lam = elements.T
    lam = np.radians(lam)
    # Kepler's equation in equinoctial form, lambda = F + h cos F - k sin F.
    F = lam.copy()
    for _ in range(8):
        sin_f, cos_f = np.sin(F), np.cos(F)
        F -= (F + h * cos_f - k * sin_f - lam) / (1.0 - h * sin_f - k * cos_f)
    sin_f, cos_f = np.sin(F), np.cos(F)
    gm = 0.01720209895 ** 2
    beta = 1.0 / (1.0 + np.sqrt(1.0 - h * h - k * k))
    x1 = a * ((1.0 - h * h * beta) * cos_f + h * k * beta * sin_f - k)
    y1 = a * ((1.0 - k * k * beta) * sin_f + h * k * beta * cos_f - h)
    r = a * (1.0 - k * cos_f - h * sin_f)
    rate = np.sqrt(gm / a) / r * a
    vx1 = rate * (h * k * beta * cos_f - (1.0 - h * h * beta) * sin_f)
    vy1 = rate * ((1.0 - k * k * beta) * cos_f - h * k * beta * sin_f)
    s = 1.0 + p * p + q * q
    f = np.array([1.0 - p * p + q * q, 2.0 * p * q, -2.0 * p]) / s
    g = np.array([2.0 * p * q, 1.0 + p * p - q * q, 2.0 * q]) / s
    return np.hstack([(x1 * f + y1 * g).T, (vx1 * f + vy1 * g).T])


def route(name, orbit_path, count, build, folder):
    """Runs one route in this process; returns its wall time."""
    sys.path.insert(0, os.path.join(build, "python"))
    import numpy as np  # noqa: F401
    import orbclone

    start = time.perf_counter()
    if name.startswith("in process"):
        threads = 1 if name == "in process, 1 thread" else None
        clones = orbclone.clones(orbit_path, count, seed=1, elements="cart", threads=threads)
        rows = len(clones)
    elif name == "program":
        subprocess.run([os.path.join(build, "orbclone"), "--seed", "1", "--format", "cart", "--no-scratch",
                        orbit_path, "bench", str(count)], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rows = len(orbclone.read_table(os.path.join(folder, "bench.cart.csv")))
    else:
        states = numpy_states(orbit_path, count)
        rows = len(states)
        exact = orbclone.clones(orbit_path, 0, seed=1, elements="cart")
        nominal = np.array([exact[c][0] for c in ("x", "y", "z", "xdot", "ydot", "zdot")])
        assert np.allclose(states[0], nominal, rtol=1e-9, atol=0), (states[0], nominal)
    took = time.perf_counter() - start
    assert rows == count + 1
    return took


def child_memory_kib():
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss


def measure(name, arguments, environment):
    """The best time and the peak memory above the baseline, in MB."""
    times, peaks, programs = [], [], []
    for _ in range(arguments.repeat):
        folder = tempfile.mkdtemp(prefix="python-clones-")
        try:
            run = subprocess.run([sys.executable, __file__, "--route", name, "--build", arguments.build,
                                  "--count", str(arguments.count), os.path.abspath(arguments.orbit),
                                  "--folder", folder],
                                 env=environment, stdout=subprocess.PIPE, check=True)
            figures = json.loads(run.stdout)
        finally:
            shutil.rmtree(folder)
        times.append(figures["seconds"])
        peaks.append(figures["peak_kib"] - figures["baseline_kib"])
        programs.append(figures["program_kib"])
    return min(times), max(peaks) / 1024.0, max(programs) / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("orbit", nargs="?", default=os.path.join(SOURCE, "tests", "data", "orbits", "433.eq0"))
    parser.add_argument("--build", default=os.path.join(SOURCE, "build-rel"))
    parser.add_argument("--count", type=int, default=10 ** 6)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--route")
    parser.add_argument("--folder")
    arguments = parser.parse_args()
    arguments.build = os.path.abspath(arguments.build)
    if arguments.route:
        sys.path.insert(0, os.path.join(arguments.build, "python"))
        import numpy  # noqa: F401
        import orbclone  # noqa: F401
        baseline = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        seconds = route(arguments.route, arguments.orbit, arguments.count, arguments.build, arguments.folder)
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        print(json.dumps({"seconds": seconds, "peak_kib": peak, "baseline_kib": baseline,
                          "program_kib": child_memory_kib()}))
        return
    one_thread = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1", MKL_NUM_THREADS="1")
    results = [("in process, 1 thread", measure("in process, 1 thread", arguments, one_thread)),
               ("in process, every processor", measure("in process", arguments, one_thread)),
               ("program and read_table", measure("program", arguments, one_thread)),
               ("numpy, BLAS on 1 thread", measure("numpy", arguments, one_thread)),
               ("numpy, BLAS's own threads", measure("numpy", arguments, dict(os.environ)))]
    base = results[0][1][0]
    print("%d clones of %s, best of %d (%d processors)" % (arguments.count, os.path.basename(arguments.orbit),
                                                          arguments.repeat, os.cpu_count() or 1))
    print("%-28s %9s %10s %14s %12s" % ("route", "seconds", "x 1 thread", "Python peak MB", "program MB"))
    for name, (seconds, peak, program) in results:
        print("%-28s %9.3f %10.2f %14.1f %12s" % (name, seconds, seconds / base, peak,
                                                  "%.1f" % program if program else "-"))


if __name__ == "__main__":
    main()
