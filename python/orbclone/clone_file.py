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


def _line_ends(data):
    """The offsets of the LF bytes of the data, found a slice at a time so
    that no mask of the whole file is held."""
    found = []
    step = 1 << 24
    for offset in range(0, len(data), step):
        piece = np.frombuffer(data, dtype=np.uint8, count=min(step, len(data) - offset), offset=offset)
        found.append(np.flatnonzero(piece == 10) + offset)
    return np.concatenate(found) if found else np.empty(0, dtype=np.int64)


def _gathered(buffer, starts, width):
    """The bytes starts[j] to starts[j] + width of the buffer, row j of a
    (len(starts), width) array."""
    rows = np.empty((len(starts), width), dtype=np.uint8)
    step = 1 << 15
    columns = np.arange(width)
    for first in range(0, len(starts), step):
        part = starts[first:first + step]
        rows[first:first + len(part)] = buffer[part[:, None] + columns]
    return rows


def _block_numbers(buffer, starts, width, per_line):
    """The numbers of equal-width lines, parsed a block of lines at a time;
    None unless every block holds per_line numbers a line."""
    values = np.empty(len(starts) * per_line, dtype=np.float64)
    step = 1 << 15
    columns = np.arange(width + 1)
    for first in range(0, len(starts), step):
        part = starts[first:first + step]
        rows = buffer[part[:, None] + columns]
        rows[:, width] = 32
        numbers = _numbers([rows.tobytes()])
        if len(numbers) != len(part) * per_line:
            return None
        values[first * per_line:(first + len(part)) * per_line] = numbers
    return values.reshape(len(starts), per_line)


def _read_regular(path):
    """The table of a clone file of the usual regular layout (every line
    ends in CR LF, the element lines of one width each, six-digit codes),
    read in bulk; None for any other file, which _read_any reads or
    rejects line by line."""
    with open(path, "rb") as stream:
        data = stream.read()
    # A CR inside a line is text of that line, as in _read_any.
    if not data.endswith(b"\r\n"):
        return None
    ends = _line_ends(data)
    buffer = np.frombuffer(data, dtype=np.uint8)
    if (buffer[ends - 1] != 13).any():
        return None
    if len(ends) < 5 or (len(ends) - 1) % 4 != 0:
        return None
    records = (len(ends) - 1) // 4
    starts = np.concatenate(([0], ends[:-1] + 1))
    lengths = ends - 1 - starts        # without the CR LF
    del ends
    try:
        epoch = -float(data[:lengths[0]])
    except ValueError:
        return None
    designation_starts, designation_lengths = starts[1::4], lengths[1::4]
    head = data[starts[1]:starts[1] + lengths[1]]
    parts = head[6:].split(None, 2) if head.startswith(b"0  0  ") else []
    if len(parts) != 3 or parts[1] != b"0" or len(parts[2]) < 13:
        return None
    try:
        h_value = float(parts[0])
    except ValueError:
        return None
    start = len(head) - len(parts[2])
    first_starts, first_lengths = starts[2::4], lengths[2::4]
    second_starts, second_lengths = starts[3::4], lengths[3::4]
    extra_starts, extra_lengths = starts[4::4], lengths[4::4]
    six = bool(extra_lengths[0] == len(_SIX_PARAMETER_EXTRA_LINE)) and \
        data[extra_starts[0]:extra_starts[0] + extra_lengths[0]] == _SIX_PARAMETER_EXTRA_LINE
    if not six:
        return None
    designation_starts, designation_lengths = designation_starts.copy(), designation_lengths.copy()
    first_starts, first_lengths = first_starts.copy(), first_lengths.copy()
    second_starts, second_lengths = second_starts.copy(), second_lengths.copy()
    del starts, lengths, extra_starts, extra_lengths
    width_1, width_2 = int(first_lengths[0]), int(second_lengths[0])
    if (first_lengths != width_1).any() or (second_lengths != width_2).any() or width_2 < 5:
        return None
    # The second element line ends in " 0  0", two numbers that the table
    # does not keep.
    tails = _gathered(buffer, second_starts + width_2 - 5, 5)
    if (tails != np.frombuffer(b" 0  0", dtype=np.uint8)).any():
        return None
    first = _block_numbers(buffer, first_starts, width_1, 3)
    second = _block_numbers(buffer, second_starts, width_2 - 5, 3)
    if first is None or second is None:
        return None
    # The designation runs from the column of clone 0's to 12 bytes before
    # the line's end; bytes as code points, as latin-1 decodes them.
    widths = designation_lengths - 12 - start
    if (widths < 0).any():
        return None
    width = max(int(widths.max()), 1)
    letters = _gathered(buffer, designation_starts + start, width)
    letters[np.arange(width) >= widths[:, None]] = 0
    digits = _gathered(buffer, designation_starts + designation_lengths - 6, 6)
    if ((digits < 48) | (digits > 57)).any():
        return None
    codes = np.zeros(records, dtype=np.int32)
    for column in range(6):
        codes = codes * 10 + (digits[:, column] - 48)
    del digits, buffer, data
    fields = [("k", np.int64), ("designation", "U%d" % width), ("H", np.float64),
              ("a", np.float64), ("e", np.float64), ("i", np.float64), ("node", np.float64),
              ("argperi", np.float64), ("M", np.float64), ("code", np.int32), ("epoch", np.float64)]
    table = np.empty(records, dtype=fields)
    table["k"] = np.arange(records)
    table["designation"] = letters.astype(np.uint32).view("U%d" % width).reshape(records)
    del letters
    table["H"] = h_value
    table["e"], table["i"], table["argperi"] = first[:, 0], first[:, 1], first[:, 2]
    table["node"], table["a"], table["M"] = second[:, 0], second[:, 1], second[:, 2]
    table["code"] = codes
    table["epoch"] = epoch
    return table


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
    table = _read_regular(path)
    if table is None:
        with open(path, "rb") as stream:
            table = _read_any(path, stream.read())
    if dataframe:
        import pandas
        return pandas.DataFrame(table)
    return table


def _read_any(path, data):
    """The table of any clone file, line by line; CloneFileError names the
    file and the line of a fault."""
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
    return table
