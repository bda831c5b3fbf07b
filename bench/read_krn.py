#!/usr/bin/python3
"""read_krn.py CLONE_FILE: the time and peak memory of orbclone.read_krn.

Reads the clone file once with the package of this source tree and prints
the wall time and the process's peak resident memory (ru_maxrss), both
measured in this one run.  For a file of 10^6 clones:
    build-rel/orbclone 433.eq0 big 1000000 && bench/read_krn.py big.KRN
"""
import os
import resource
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "python", "src"))
import orbclone  # noqa: E402

before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
start = time.perf_counter()
table = orbclone.read_krn(sys.argv[1])
seconds = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print("%d records in %.2f s; peak resident memory %.0f MB (%.0f MB before reading)"
      % (len(table), seconds, peak / 1024.0, before / 1024.0))
