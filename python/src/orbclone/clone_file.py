"""The clone file NAME.KRN, read and checked, as named columns.

One reader serves read_krn and the picture program: a file of the usual
layout (six parameters, every line ending in CR LF) is read in blocks of
records and checked column by column; any other file, and any file in
which that check finds a fault, is read record by record, which takes every
layout the program writes and names the first fault exactly.
"""
import dataclasses
import os
import re
from array import array
from typing import Optional, Union

import numpy as np

from .distance import lowest_distance_values


PathLike = Union[str, "os.PathLike[str]"]


class CloneFileError(ValueError):
    """A fault of a clone file: the message names the file and, where there
    is one, the line."""


def shown(text: Union[str, bytes], limit: int = 60) -> str:
    """Bytes or a name from the file, cut to limit characters, with every
    character that is not printable ASCII written as an escape, so that a
    message stays one line."""
    if isinstance(text, str):
        text = os.fsencode(text)
    out = []
    for byte in text[:limit]:
        out.append(chr(byte) if 0x20 <= byte < 0x7F else "\\x%02x" % byte)
    return "".join(out) + ("..." if len(text) > limit else "")


def fault(name: Union[str, bytes], line_number: Optional[int], message: str) -> CloneFileError:
    """The CloneFileError "NAME, line L: message" (without line_number:
    "NAME: message")."""
    if line_number is None:
        return CloneFileError("%s: %s" % (shown(name, 200), message))
    return CloneFileError("%s, line %d: %s" % (shown(name, 200), line_number, message))


# A number in the general form: sign position (blank or "-"), then digits
# with an optional point, or a point and digits, with an optional E exponent.
_GENERAL = rb"[ -](?:\d+(?:\.\d+)?(?:E[+-]\d{1,4})?|\.\d+)"
# A number under the element mask: sign position, d.dddddddddddddddd, E and
# an exponent of two to four digits.
_MASKED = rb"[ -]\d\.\d{16}E[+-]\d{2,4}"
_MASKED_TOKEN = re.compile(rb"-?\d\.\d{16}E[+-]\d{2,4}")
_GENERAL_TOKEN = re.compile(rb"-?(?:\d+(?:\.\d+)?(?:E[+-]\d{1,4})?|\.\d+)")

EPOCH_LINE = re.compile(rb"(%s) " % _GENERAL)
# Clone k's designation line: "0  0  ", H, " 0  ", the three letters of the
# name (group 1 up to here), k, six blanks, the six-digit distance code.
DESIGNATION_LINE = re.compile(rb"(0  0  %s 0  ...)(\d+)      (\d{6})" % _GENERAL, re.S)
FIRST_ELEMENT_LINE = re.compile(rb"(%s) (%s) (%s) " % (_MASKED, _MASKED, _MASKED))
SECOND_ELEMENT_LINE = re.compile(rb"(%s) (%s) (%s) 0  0" % (_MASKED, _MASKED, _MASKED))
EXTRA_LINE = re.compile(rb"(%s) (%s) (%s)  0 " % (_GENERAL, _GENERAL, _GENERAL))
SIX_PARAMETER_EXTRA_LINE = b"0  0  0  0.111262"

ELEMENT_NAMES = (
    ("eccentricity", "inclination", "argument of perihelion"),
    ("longitude of the ascending node", "semi-major axis", "mean anomaly"),
)
RECORD_LINE_NAMES = ("designation line", "first element line", "second element line",
                     "extra-parameter line")

# The longest line accepted, line end included; the program's own reader
# of clone files takes no longer ones either.
LONGEST_LINE = 1 << 16

# The places of the extra-parameter line that hold offsets, for n = 7 to 9
# (bit 0 is the first place).
EXTRA_PLACES = {7: 0b010, 8: 0b011, 9: 0b111}


@dataclasses.dataclass
class CloneFile:
    """A clone file read and checked."""

    name: str  # the file's name as given
    table: np.ndarray  # read_krn's table: one row per record, clone 0 first
    epoch_text: str  # the Julian Date as the file writes it, sign turned
    nominal_texts: tuple  # clone 0's e, i, omega, node, a, M as the file writes them
    six_parameters: bool  # the extra-parameter lines have the n = 6 literal
    extra_places: int  # places of the extra-parameter lines that ever hold a non-zero


def read_krn(path: PathLike, dataframe: bool = False):
    """Reads a clone file written by orbclone.

    Parameters
    ----------
    path : str or os.PathLike
        The clone file (NAME.KRN).
    dataframe : bool
        True for a pandas DataFrame (pandas must be installed).

    Returns
    -------
    numpy.ndarray or pandas.DataFrame
        One row per record, clone 0 (the nominal orbit) first, with the
        columns k (the clone's index), designation (the name the file
        writes ahead of the index: the first three bytes of the clone
        file's name, the same in every row), H, a, e, i, node, argperi, M
        (angles in degrees as the file holds them: argperi may be
        negative and M above 360), code (the distance code, 0 to 990099),
        epoch (the Julian Date of the file's first line), and for seven
        to nine parameters d7 to d9, the offsets of the extra parameters
        (0 where the line holds none).

    Raises
    ------
    CloneFileError
        For a file that is not a whole clone file as read_clone_file
        checks it.
    OSError
        When it cannot be read.

    Notes
    -----
    The memory taken follows the file's length, whatever its lines say.
    """
    table = read_clone_file(path).table
    if dataframe:
        import pandas
        return pandas.DataFrame(table)
    return table


def read_clone_file(path: PathLike) -> "CloneFile":
    """Reads and checks a clone file.

    Parameters
    ----------
    path : str or os.PathLike
        The clone file.

    Returns
    -------
    CloneFile
        Its table is read_krn's.

    Raises
    ------
    CloneFileError
        Naming the file and the line of the first fault.
    OSError
        When the file cannot be read.

    Notes
    -----
    Lines end in CR LF as orbclone writes them (a bare LF is taken too); a
    last line without a line end means the file was cut short.  The
    records must follow clone 0's: indices 0, 1, 2, ..., the same H and
    name, element lines under the element mask, codes that a clone can
    carry, and the extra-parameter layout of clone 0.  A file of the epoch
    line alone gives no rows.
    """
    name = os.fspath(path)
    with open(name, "rb") as stream:
        clone_file = _read_blocks(name, stream)
        if clone_file is None:
            stream.seek(0)
            clone_file = _read_records(name, stream)
    return clone_file


def parameter_count(clone_file: "CloneFile", given: Optional[int]) -> int:
    """The parameter count n of the orbit file the clones come from.

    Parameters
    ----------
    clone_file : CloneFile
        The file read.
    given : int or None
        The count the user gave, or None.

    Returns
    -------
    int
        n, 6 to 9.

    Raises
    ------
    CloneFileError
        When the lines cannot tell n and none is given, or a given n does
        not fit them.

    Notes
    -----
    The extra-parameter lines tell n = 6 by their literal, n = 7 by
    offsets in the second place alone, n = 8 by the first two places and
    n = 9 by the first three.  Where they cannot tell (only zeros, as in a
    file of the nominal orbit alone) n must be given; a given n must fit
    the lines.
    """
    # 1. The counts whose offset places cover every place in use (the
    #    third place alone already needs 9, so some count always fits).
    if clone_file.six_parameters:
        fitting = [6]
    else:
        fitting = [n for n, used in sorted(EXTRA_PLACES.items())
                   if clone_file.extra_places & ~used == 0]
    choices = " or ".join(str(n) for n in fitting)
    # 2. A given count must be one of them.
    if given is not None:
        if given not in fitting:
            raise fault(clone_file.name, None,
                        "--n %d does not fit the extra-parameter lines, which are those of "
                        "n = %s" % (given, choices))
        return given
    # 3. Otherwise the one that fits, or the one that uses exactly the
    #    places in use.
    exact = [n for n in fitting if n == 6 or EXTRA_PLACES[n] == clone_file.extra_places]
    if len(fitting) == 1 or exact:
        return exact[0] if exact else fitting[0]
    raise fault(clone_file.name, None,
                "the extra-parameter lines do not tell the parameter count (n = %s): "
                "give it with --n" % choices)


# ---------------------------------------------------------------------------
# The table
# ---------------------------------------------------------------------------


def _new_table(records, head, epoch, six):
    """The table of records rows with k, designation, H and epoch filled
    in; head is clone 0's designation line up to its index (None for no
    records)."""
    # The designation is the three bytes of the name ahead of the index,
    # as the program writes them: UTF-8, where a character cut short
    # became blanks; any other byte is kept as os.fsdecode keeps it.
    designation = head[-3:].decode("utf-8", "surrogateescape") if head is not None else ""
    fields = [("k", np.int64), ("designation", "U%d" % max(len(designation), 1)),
              ("H", np.float64), ("a", np.float64), ("e", np.float64), ("i", np.float64),
              ("node", np.float64), ("argperi", np.float64), ("M", np.float64),
              ("code", np.int32), ("epoch", np.float64)]
    if not six:
        fields += [("d7", np.float64), ("d8", np.float64), ("d9", np.float64)]
    table = np.empty(records, dtype=fields)
    table["k"] = np.arange(records)
    table["designation"] = designation
    table["H"] = float(head[6:-7]) if head is not None else 0.0
    table["epoch"] = epoch
    return table


def _turned(epoch_text):
    """The epoch line's number with its sign turned, as text."""
    return (epoch_text[1:] if epoch_text[0:1] == b"-" else b"-" + epoch_text[1:]).decode("ascii")


# ---------------------------------------------------------------------------
# Record by record
# ---------------------------------------------------------------------------


def _element_fault(line, which, k):
    """The reason why an element line of clone k does not read, which
    being 0 for the first and 1 for the second element line."""
    names = ELEMENT_NAMES[which]
    fields = line.split()
    for name, field in zip(names, fields):
        if not _MASKED_TOKEN.fullmatch(field):
            return 'the %s of clone %d, "%s", is not a number of the form ' \
                   "d.ddddddddddddddddE+xx" % (name, k, shown(field))
    if len(fields) < 3:
        return "the %s of clone %d holds %d of its 3 numbers" % (
            RECORD_LINE_NAMES[which + 1], k, len(fields))
    if which == 1 and not line.endswith(b" 0  0"):
        return 'the second element line of clone %d does not end in "0  0"' % k
    return "the %s of clone %d is not laid out as orbclone writes it" % (
        RECORD_LINE_NAMES[which + 1], k)


def _extra_fault(line, six, k):
    """The reason why the extra-parameter line of clone k does not read."""
    if six:
        if EXTRA_LINE.fullmatch(line):
            return "the extra-parameter line of clone %d holds offsets, " \
                   "but clone 0's is that of six parameters" % k
        return 'the extra-parameter line of clone %d is not "0  0  0  0.111262"' % k
    if line == SIX_PARAMETER_EXTRA_LINE:
        return "the extra-parameter line of clone %d is that of six parameters, " \
               "but clone 0's holds offsets" % k
    fields = line.split()
    for field in fields:
        if not _GENERAL_TOKEN.fullmatch(field):
            return 'the extra-parameter line of clone %d holds "%s", ' \
                   "which is not a number" % (k, shown(field))
    if len(fields) != 4:
        return "the extra-parameter line of clone %d holds %d numbers, not 4" % (k, len(fields))
    if fields[3] != b"0":
        return "the fourth place of the extra-parameter line of clone %d is not 0" % k
    return "the extra-parameter line of clone %d is not laid out as orbclone writes it" % k


def _designation_fault(line, head, k):
    """The reason why the designation line of clone k does not read; head
    is clone 0's line up to its index (None while reading clone 0)."""
    match = DESIGNATION_LINE.fullmatch(line)
    if match is None:
        if k == 0:
            return "not a clone file: the second line is not the designation line " \
                   "of the nominal orbit"
        return "not the designation line of clone %d" % k
    if head is not None and match.group(1) != head:
        return "the designation of clone %d has another H or name than clone 0's" % k
    if int(match.group(2)) != k:
        return "clone index %s where %d is expected" % (shown(match.group(2)), k)
    return "the distance code %s of clone %d is not one that a clone can have" % (
        match.group(3).decode("ascii"), k)


def _read_records(name, stream):
    """A clone file of any layout, read and checked record by record; the
    first fault raises CloneFileError naming the line.  Only the values
    are kept as it reads, about 60 bytes a clone."""
    columns = [array("d") for _ in range(6)]  # e, i, omega, node, a, M
    offsets = [array("d") for _ in range(3)]  # the extra-parameter line's places
    codes = array("i")
    nominal_texts = []
    epoch_text = None
    head = None  # clone 0's designation line up to the index
    six = None  # the extra-parameter layout of clone 0
    places = 0
    k = 0  # the clone whose record is being read
    slot = 0  # 0 to 3: the line of the record
    line_number = 0
    while True:
        # A line is read up to the longest one accepted, so that a file
        # without line ends is never taken whole.
        raw = stream.readline(LONGEST_LINE + 1)
        if not raw:
            break
        line_number += 1
        # 1. Strip the line end; without one the file was cut short.
        if len(raw) > LONGEST_LINE:
            raise fault(name, line_number, "the line is longer than %d bytes: not a line of "
                                           "a clone file" % LONGEST_LINE)
        if raw.endswith(b"\r\n"):
            line = raw[:-2]
        elif raw.endswith(b"\n"):
            line = raw[:-1]
        elif b"\r" in raw:
            raise fault(name, line_number, "the lines end in CR alone, not in CR LF")
        else:
            raise fault(name, line_number, "the last line has no line end: the file is cut short")
        # 2. The epoch line.
        if epoch_text is None:
            match = EPOCH_LINE.fullmatch(line)
            if match is None:
                raise fault(name, line_number,
                            "not a clone file: the first line is not the negated epoch")
            epoch_text = _turned(match.group(1))
            continue
        # 3. The designation line: index and distance code.
        if slot == 0:
            if head is None:
                match = DESIGNATION_LINE.fullmatch(line)
                code = int(match.group(3)) if match is not None else -1
                if match is None or int(match.group(2)) != 0 \
                        or lowest_distance_values(code) < 0:
                    raise fault(name, line_number, _designation_fault(line, None, k))
                head = match.group(1)
            else:
                index = b"%d      " % k
                start = len(head) + len(index)
                text = line[start:]
                code = int(text) if (line.startswith(head) and line.startswith(index, len(head))
                                     and len(text) == 6 and text.isdigit()) else -1
                if code < 0 or lowest_distance_values(code) < 0:
                    raise fault(name, line_number, _designation_fault(line, head, k))
            codes.append(code)
        # 4. The element lines: e, i, omega, then node, a, M.
        elif slot == 1 or slot == 2:
            match = (FIRST_ELEMENT_LINE if slot == 1 else SECOND_ELEMENT_LINE).fullmatch(line)
            if match is None:
                raise fault(name, line_number, _element_fault(line, slot - 1, k))
            for place in range(3):
                columns[3 * (slot - 1) + place].append(float(match.group(place + 1)))
            if k == 0:
                nominal_texts.extend(match.groups())
        # 5. The extra-parameter line: its layout, and which places hold
        #    offsets.
        else:
            if six is None:
                six = line == SIX_PARAMETER_EXTRA_LINE
            if six:
                if line != SIX_PARAMETER_EXTRA_LINE:
                    raise fault(name, line_number, _extra_fault(line, six, k))
            else:
                match = EXTRA_LINE.fullmatch(line)
                if match is None:
                    raise fault(name, line_number, _extra_fault(line, six, k))
                for place in range(3):
                    offsets[place].append(float(match.group(place + 1)))
                    if match.group(place + 1) != b" 0":
                        places |= 1 << place
            k += 1
        slot = (slot + 1) % 4
    # 6. The end must fall between two records.
    if epoch_text is None:
        raise fault(name, 1, "the file is empty: not a clone file")
    if slot != 0:
        raise fault(name, line_number + 1,
                    "the file ends where the %s of clone %d should be: the record is cut short"
                    % (RECORD_LINE_NAMES[slot], k))
    table = _new_table(k, head, float(epoch_text), six is not False)
    for field, column in zip(("e", "i", "argperi", "node", "a", "M"), columns):
        table[field] = np.frombuffer(column, dtype=np.float64)
    table["code"] = np.frombuffer(codes, dtype=np.intc)
    if six is False:
        first, second, third = (np.frombuffer(place, dtype=np.float64) for place in offsets)
        # n = 7 writes its offset in the second place; 8 and 9 from the first.
        seven = not first.any() and not third.any()
        table["d7"] = second if seven else first
        table["d8"] = 0.0 if seven else second
        table["d9"] = 0.0 if seven else third
    return CloneFile(name=name, table=table, epoch_text=epoch_text,
                     nominal_texts=tuple(text.decode("ascii").strip() for text in nominal_texts),
                     six_parameters=six is not False, extra_places=places)


# ---------------------------------------------------------------------------
# In blocks of records
# ---------------------------------------------------------------------------

_BLOCK_BYTES = 1 << 22
_EXACT, _DIGIT, _SIGN, _EXPONENT_SIGN = 0, 1, 2, 3


def _element_layout(line, match):
    """What each column of an element line of clone 0's width must hold:
    the kind per column (_DIGIT, _SIGN: blank or "-", _EXPONENT_SIGN: "+"
    or "-", else _EXACT: clone 0's byte), clone 0's bytes, and the columns
    (start, end) of its three numbers."""
    kinds = np.full(len(line), _EXACT, dtype=np.uint8)
    for group in range(1, 4):
        start, end = match.span(group)
        kinds[start] = _SIGN
        kinds[start + 1] = _DIGIT
        kinds[start + 3:start + 19] = _DIGIT
        kinds[start + 20] = _EXPONENT_SIGN
        kinds[start + 21:end] = _DIGIT
    return kinds, np.frombuffer(line, dtype=np.uint8), [match.span(g) for g in range(1, 4)]


def _fits_layout(rows, layout):
    """True when every row of bytes holds what the layout asks."""
    kinds, exact, _ = layout
    if ((rows[:, kinds == _DIGIT] - np.uint8(48)) > 9).any():  # bytes below "0" wrap
        return False
    for kind, (one, other) in ((_SIGN, (32, 45)), (_EXPONENT_SIGN, (43, 45))):
        column = rows[:, kinds == kind]
        if ((column != one) & (column != other)).any():
            return False
    same = kinds == _EXACT
    return not (rows[:, same] != exact[same]).any()


# With an extended long double (64-bit significand), the numbers of the
# element mask are formed from their digits: the 17 digits are an exact
# integer, 10^0 to 10^27 are exact, and one product or quotient rounds once
# to 64 bits; rounding that to a double gives the double nearest the text
# unless the 64-bit value lies just halfway between two doubles, and those
# few are parsed as text.
_EXTENDED = np.finfo(np.longdouble).nmant == 63
_EXACT_TENS = np.ldexp(np.array([5 ** k for k in range(28)], dtype=np.uint64).astype(np.longdouble),
                       np.arange(28))
_DIGIT_WEIGHTS = 10 ** np.arange(16, -1, -1, dtype=np.int64)


def _masked_numbers(field):
    """The numbers of one field of element lines already checked against
    the element mask (sign position, d.dddddddddddddddd, E, sign, two to
    four digits), one row each: the doubles nearest their texts, as
    float() gives them."""
    texts = np.ascontiguousarray(field).view("S%d" % field.shape[1])[:, 0]
    if not _EXTENDED:
        return texts.astype(np.float64)
    # 1. The 17 digits as an integer, and the power of ten they take.
    digits = field[:, np.r_[1, 3:19]].astype(np.int64) - 48
    mantissa = digits @ _DIGIT_WEIGHTS
    exponent = (field[:, 21:].astype(np.int64) - 48) @ 10 ** np.arange(field.shape[1] - 22, -1, -1)
    exponent = np.where(field[:, 20] == 45, -exponent, exponent) - 16
    # 2. One rounding to 64 bits, then to a double.
    exact = np.abs(exponent) <= 27
    power = _EXACT_TENS[np.where(exact, np.abs(exponent), 0)]
    wide = np.where(exponent < 0, mantissa.astype(np.longdouble) / power,
                    mantissa.astype(np.longdouble) * power)
    significand = (np.frexp(wide)[0] * np.longdouble(2.0) ** 64).astype(np.uint64)
    values = wide.astype(np.float64)
    values = np.where(field[:, 0] == 45, -values, values)
    # 3. Halfway values and powers beyond the exact ones, as text.
    for row in np.flatnonzero(~exact | (significand & np.uint64(0x7FF) == np.uint64(0x400))):
        values[row] = float(texts[row])
    return values


def _gathered(buffer, starts, width):
    """The bytes starts[j] to starts[j] + width of the buffer, row j of a
    (len(starts), width) array."""
    return np.lib.stride_tricks.sliding_window_view(buffer, width)[starts]


def _decimal_digits(k, count):
    """The character codes of the count decimal digits of each k, one row
    each."""
    powers = 10 ** np.arange(count - 1, -1, -1, dtype=np.int64)
    return k[:, None] // powers % 10 + 48


def _digit_counts(k):
    """The number of decimal digits of each k >= 0."""
    counts = np.ones(len(k), dtype=np.int64)
    power = 10
    while len(k) and power <= k[-1]:
        counts += k >= power
        power *= 10
    return counts


def _read_blocks(name, stream):
    """A clone file of the usual layout (six parameters, CR LF, clone 0's
    line widths throughout), read in blocks of records and checked column
    by column to the same rules as _read_records; None for any other file
    or any fault, which _read_records then reads or names."""
    # 1. The epoch line and clone 0's record, checked as _read_records
    #    checks them; they give the layout every record must have.
    lines = stream.read(1 << 16).split(b"\r\n", 5)
    if len(lines) < 6:
        return None
    epoch_match = EPOCH_LINE.fullmatch(lines[0])
    match = DESIGNATION_LINE.fullmatch(lines[1])
    first_match = FIRST_ELEMENT_LINE.fullmatch(lines[2])
    second_match = SECOND_ELEMENT_LINE.fullmatch(lines[3])
    if not (epoch_match and match and first_match and second_match) \
            or lines[4] != SIX_PARAMETER_EXTRA_LINE or match.group(2) != b"0":
        return None
    head = match.group(1)
    if b"\r" in head or b"\n" in head:
        return None
    # 2. The record count from the file's length: every record has clone
    #    0's line widths, its index's digits aside.  An index written in
    #    the file never sizes the table; the indices are checked below.
    size = os.fstat(stream.fileno()).st_size
    record_bytes = sum(len(line) + 2 for line in lines[1:5]) - 1  # without the index
    records = _record_count(size - len(lines[0]) - 2, record_bytes)
    if records is None:
        return None
    epoch_text = _turned(epoch_match.group(1))
    table = _new_table(records, head, float(epoch_text), True)
    layouts = (_element_layout(lines[2], first_match), _element_layout(lines[3], second_match))
    # 3. Whole records a block at a time, after the epoch line.
    stream.seek(len(lines[0]) + 2)
    pending = b""
    k = 0
    while True:
        piece = stream.read(_BLOCK_BYTES)
        if not piece:
            break
        data = pending + piece
        buffer = np.frombuffer(data, dtype=np.uint8)
        ends = np.flatnonzero(buffer == 10)
        whole = len(ends) // 4 * 4
        if whole:
            count = _read_block(buffer, ends[:whole], k, table, head, layouts)
            if count is None:
                return None
            k += count
        pending = data[ends[whole - 1] + 1:] if whole else data
        if len(pending) > 4 * (record_bytes + 20):  # a line longer than any record's
            return None
    if pending or k != records:
        return None
    return CloneFile(name=name, table=table, epoch_text=epoch_text,
                     nominal_texts=tuple(text.decode("ascii").strip()
                                         for text in first_match.groups() + second_match.groups()),
                     six_parameters=True, extra_places=0)


def _record_count(length, record_bytes):
    """The number of records of clone 0's layout that fill length bytes
    exactly, clone k's record being record_bytes plus the digits of k;
    None when no count does."""
    records, digits, first, end = 0, 1, 0, 10
    while length > 0:
        # Clones first to end - 1 have records of the same length.
        record = record_bytes + digits
        if length <= (end - first) * record:
            return records + length // record if length % record == 0 else None
        length -= (end - first) * record
        records, digits, first, end = end, digits + 1, end, end * 10
    return None


def _read_block(buffer, ends, k0, table, head, layouts):
    """The records of clones k0 onwards whose line feeds are at ends, into
    table; returns their count, or None where any byte differs from what
    the layout asks."""
    count = len(ends) // 4
    if k0 + count > len(table) or ends[0] == 0 or (buffer[ends - 1] != 13).any():
        return None
    starts = np.empty_like(ends)
    starts[0] = 0
    starts[1:] = ends[:-1] + 1
    lengths = ends - 1 - starts
    rows = slice(k0, k0 + count)
    # 1. The designation lines: clone 0's head, the index, six blanks and
    #    a code that a clone can carry.
    k = np.arange(k0, k0 + count, dtype=np.int64)
    digits = _digit_counts(k)
    line_starts = starts[0::4]
    if (lengths[0::4] != len(head) + digits + 12).any():
        return None
    if (_gathered(buffer, line_starts, len(head)) != np.frombuffer(head, dtype=np.uint8)).any():
        return None
    codes = np.empty(count, dtype=np.int64)
    for width in np.unique(digits):
        chosen = digits == width
        tail = _gathered(buffer, line_starts[chosen] + len(head), int(width) + 12).astype(np.int64)
        expected = _decimal_digits(k[chosen], int(width))
        code_digits = tail[:, width + 6:] - 48
        if (tail[:, :width] != expected).any() or (tail[:, width:width + 6] != 32).any() \
                or ((code_digits < 0) | (code_digits > 9)).any():
            return None
        codes[chosen] = code_digits @ (10 ** np.arange(5, -1, -1, dtype=np.int64))
    if (lowest_distance_values(codes) < 0).any():
        return None
    table["code"][rows] = codes
    # 2. The element lines, under the element mask with clone 0's widths.
    for line, fields, layout in ((1, ("e", "i", "argperi"), layouts[0]),
                                 (2, ("node", "a", "M"), layouts[1])):
        width = len(layout[0])
        if (lengths[line::4] != width).any():
            return None
        text = _gathered(buffer, starts[line::4], width)
        if not _fits_layout(text, layout):
            return None
        for field, (start, end) in zip(fields, layout[2]):
            table[field][rows] = _masked_numbers(text[:, start:end])
    # 3. The extra-parameter lines: the six-parameter text.
    literal = np.frombuffer(SIX_PARAMETER_EXTRA_LINE, dtype=np.uint8)
    if (lengths[3::4] != len(literal)).any() \
            or (_gathered(buffer, starts[3::4], len(literal)) != literal).any():
        return None
    return count
