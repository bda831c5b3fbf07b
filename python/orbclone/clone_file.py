"""The clone file NAME.KRN as named columns."""
import warnings

import numpy as np

_SIX_PARAMETER_EXTRA_LINE = b"0  0  0  0.111262"


class CloneFileError(ValueError):
    """A file that is not a whole clone file: the message names the file
    and the line."""


def _fault(path, line_number, message):
    return CloneFileError("%s, line %d: %s" % (path, line_number, message))


def _numbers(lines):
    """The blank-separated numbers of the lines, parsed by numpy's C reader."""
    text = b" ".join(lines).decode("ascii")
    with warnings.catch_warnings():
        # Text that is not a number ends the reading early (a warning
        # that numpy gives), so the count of values tells.
        warnings.simplefilter("ignore", DeprecationWarning)
        return np.fromstring(text, dtype=np.float64, sep=" ")


def read_krn(path, dataframe=False):
    """Reads a clone file written by orbclone.

    Given:
        path        the clone file (NAME.KRN)
        dataframe   True for a pandas DataFrame (pandas must be installed)
    Returns:
        one row per record, clone 0 (the nominal orbit) first, with the
        columns k, designation (the name prefix and k, as the file holds
        it), H, a, e, i, node, argperi, M (angles in degrees as the file
        holds them: argperi may be negative and M above 360), code (the
        distance code, 0 to 990099), epoch (the Julian Date of the file's
        first line), and for seven to nine parameters d7 to d9, the
        offsets of the extra parameters (0 where the line holds none)
    Notes:
        Raises CloneFileError for a file that is not a whole clone file
        (the first line, a record cut short, a line without CR LF), OSError
        when it cannot be read.
    """
    with open(path, "rb") as stream:
        data = stream.read()
    lines = data.split(b"\r\n")
    if not data.endswith(b"\r\n"):
        raise _fault(path, len(lines), "the last line has no CR LF: the file is cut short")
    lines.pop()
    if not lines:
        raise _fault(path, 1, "the file is empty: not a clone file")
    try:
        epoch = -float(lines[0])
    except ValueError:
        raise _fault(path, 1, "not a clone file: the first line is not the negated epoch") from None
    records = (len(lines) - 1) // 4
    if (len(lines) - 1) % 4 != 0:
        raise _fault(path, len(lines) + 1, "the last record is cut short")
    designation_lines = lines[1::4]
    first_lines = lines[2::4]
    second_lines = lines[3::4]
    extra_lines = lines[4::4]
    try:
        first = _numbers(first_lines).reshape(records, 3)
        second = _numbers(second_lines).reshape(records, 5)
    except ValueError:
        raise _fault(path, 3, "an element line does not hold three numbers") from None
    # The designation line: "0  0  ", H, "0  ", prefix and index, six
    # blanks, the six-digit code.
    head = designation_lines[0] if records else b""
    parts = head[6:].split(None, 2) if head.startswith(b"0  0  ") else []
    if records and (len(parts) != 3 or parts[1] != b"0" or len(parts[2]) < 13):
        raise _fault(path, 2, "not a clone file: the designation line of clone 0")
    h_value = float(parts[0]) if records else 0.0
    start = len(head) - len(parts[2]) if records else 0
    designations = [line[start:-12].decode("latin-1") for line in designation_lines]
    codes = np.array([line[-6:] for line in designation_lines], dtype="S6").astype(np.int64)
    six = not records or extra_lines[0] == _SIX_PARAMETER_EXTRA_LINE
    width = max((len(text) for text in designations), default=1)
    fields = [("k", np.int64), ("designation", "U%d" % max(width, 1)), ("H", np.float64),
              ("a", np.float64), ("e", np.float64), ("i", np.float64), ("node", np.float64),
              ("argperi", np.float64), ("M", np.float64), ("code", np.int32), ("epoch", np.float64)]
    extras = None
    if not six:
        try:
            extras = _numbers(extra_lines).reshape(records, 4)
        except ValueError:
            raise _fault(path, 5, "an extra-parameter line does not hold four numbers") from None
        fields += [("d7", np.float64), ("d8", np.float64), ("d9", np.float64)]
    table = np.empty(records, dtype=fields)
    table["k"] = np.arange(records)
    table["designation"] = designations
    table["H"] = h_value
    table["e"], table["i"], table["argperi"] = first[:, 0], first[:, 1], first[:, 2]
    table["node"], table["a"], table["M"] = second[:, 0], second[:, 1], second[:, 2]
    table["code"] = codes
    table["epoch"] = epoch
    if extras is not None:
        # n = 7 writes its offset in the second place; 8 and 9 from the first.
        seven = np.all(extras[:, 0] == 0.0) and np.all(extras[:, 2] == 0.0)
        table["d7"] = extras[:, 1] if seven else extras[:, 0]
        table["d8"] = 0.0 if seven else extras[:, 1]
        table["d9"] = 0.0 if seven else extras[:, 2]
    if dataframe:
        import pandas
        return pandas.DataFrame(table)
    return table
