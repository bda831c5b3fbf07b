"""orbclone-plot: one picture of an orbclone clone file.

    orbclone-plot [-o FILE] [--n N] NAME.KRN

The picture of orbclone.plot.draw, written to NAME.png, or to FILE (.png,
.pdf or .svg).  The file is read and checked by orbclone.read_clone_file;
the first fault ends the program with one line naming the file and the
line, exit status 1, and no picture.  Nothing else is printed.
"""
from __future__ import annotations

import argparse
import importlib.util
import logging
import os
import sys
import tempfile
from typing import List, Optional

from .clone_file import CloneFile, CloneFileError, fault, parameter_count, read_clone_file, shown

PROGRAM = "orbclone-plot"

FORMATS = {".png": "png", ".pdf": "pdf", ".svg": "svg"}


def parse_arguments(argv: List[str]) -> argparse.Namespace:
    """The command line: the clone file, -o FILE and --n N."""
    parser = argparse.ArgumentParser(
        prog=PROGRAM,
        description="Draws the clones of an orbclone clone file and the distribution "
                    "of their distances as one picture.")
    parser.add_argument("clone_file", metavar="NAME.KRN", help="the clone file")
    parser.add_argument("-o", metavar="FILE", dest="output",
                        help="the picture (default NAME.png); .png, .pdf or .svg "
                             "picks the format")
    parser.add_argument("--n", metavar="N", dest="n", type=int, choices=range(6, 10),
                        help="the parameter count (6 to 9), when the extra-parameter "
                             "lines cannot tell it")
    options = parser.parse_args(argv)
    if options.output is None:
        options.output = os.path.splitext(options.clone_file)[0] + ".png"
    extension = os.path.splitext(options.output)[1].lower()
    if extension not in FORMATS:
        parser.error("the picture's name must end in .png, .pdf or .svg: %s"
                     % shown(options.output, 200))
    options.format = FORMATS[extension]
    return options


def require_clones(clone_file: CloneFile) -> None:
    """Raises CloneFileError for a clone file with nothing to draw: the
    epoch line alone, or the nominal orbit alone."""
    if len(clone_file.table) == 0:
        raise fault(clone_file.name, 2,
                    "the file holds the epoch line only: there are no clones to draw")
    if len(clone_file.table) == 1:
        raise fault(clone_file.name, 6, "the file holds the nominal orbit (clone 0) only, as a "
                                        "run for 0 clones writes it: there are no clones to draw")


def missing_module(name: str) -> int:
    """One line naming the interpreter that lacks the module and both ways
    to get the modules; returns the exit status 1."""
    print("%s: needs numpy and matplotlib, but %s cannot import %s; install them with the "
          "Debian packages (python3-numpy, python3-matplotlib) or with: %s -m pip install "
          "numpy matplotlib" % (PROGRAM, sys.executable, name, sys.executable), file=sys.stderr)
    return 1


def write_picture(figure, target: str, picture_format: str) -> None:
    """Writes the figure to a temporary file beside target and renames it
    to target, so that target is either the whole picture or untouched."""
    from .plot import DPI

    directory = os.path.dirname(os.path.abspath(target))
    handle, temporary = tempfile.mkstemp(prefix="." + os.path.basename(target) + ".",
                                         suffix=".part", dir=directory)
    try:
        with os.fdopen(handle, "wb") as stream:
            figure.savefig(stream, format=picture_format, dpi=DPI)
        # The temporary file is private; the picture gets the permissions
        # of any new file.
        mask = os.umask(0)
        os.umask(mask)
        os.chmod(temporary, 0o666 & ~mask)
        os.replace(temporary, target)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def load_plot():
    """orbclone.plot, with matplotlib drawing without a display.  Its own
    notices (the font cache being built on a first run, a cache directory
    it cannot write) are not errors and stay quiet.  matplotlib takes a
    second to import, so it is imported once the file has been read: a
    fault of the file is told at once."""
    logging.getLogger("matplotlib").setLevel(logging.ERROR)
    import matplotlib

    matplotlib.use("Agg")
    from . import plot

    return plot


def main(argv: Optional[List[str]] = None) -> int:
    """The command orbclone-plot.

    Parameters
    ----------
    argv : list of str, optional
        The arguments after the program's name (sys.argv[1:] when not
        given).

    Returns
    -------
    int
        The exit status: 0, 1 for a fault (told in one line on standard
        error), 130 after Ctrl+C; argparse ends a usage error with 2.
    """
    options = parse_arguments(sys.argv[1:] if argv is None else argv)
    if importlib.util.find_spec("matplotlib") is None:
        return missing_module("matplotlib")
    try:
        if os.path.exists(options.output) and os.path.exists(options.clone_file) \
                and os.path.samefile(options.output, options.clone_file):
            print("%s: %s: the picture would replace the clone file itself"
                  % (PROGRAM, shown(options.output, 200)), file=sys.stderr)
            return 1
        clone_file = read_clone_file(options.clone_file)
        require_clones(clone_file)
        n = parameter_count(clone_file, options.n)
        try:
            plot = load_plot()
        except ImportError as missing:
            return missing_module(missing.name or str(missing))
        figure = plot.draw_picture(clone_file, n, options.n is not None)
        try:
            write_picture(figure, options.output, options.format)
        except OSError as error:
            print("%s: %s: cannot write the picture: %s"
                  % (PROGRAM, shown(options.output, 200), error.strerror or error),
                  file=sys.stderr)
            return 1
    except CloneFileError as error:
        print("%s: %s" % (PROGRAM, error), file=sys.stderr)
        return 1
    except OSError as error:
        print("%s: %s: %s" % (PROGRAM, shown(options.clone_file, 200), error.strerror or error),
              file=sys.stderr)
        return 1
    except MemoryError:
        print("%s: %s: out of memory" % (PROGRAM, shown(options.clone_file, 200)),
              file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main())
