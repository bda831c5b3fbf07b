"""The tables and the manifest that orbclone --format writes."""
import json
import os
from typing import Any, Union

import numpy as np

from .clone_file import fault, shown

# The suffix of the key that gives a name's exact bytes beside it.
_BYTES = "_bytes"


def read_table(path: Union[str, "os.PathLike[str]"], dataframe: bool = False) -> Any:
    """Reads NAME.cart.csv, NAME.com.csv, NAME.clones.csv or NAME.json.

    Parameters
    ----------
    path : str or os.PathLike
        The file.
    dataframe : bool
        True for a pandas DataFrame (pandas must be installed).

    Returns
    -------
    dict, numpy.ndarray or pandas.DataFrame
        The manifest (a .json file) as a dict; a table as a numpy
        structured array with the header's column names (ObjID and FORMAT
        as text, the code as an integer, every other column a float), or
        as a DataFrame.

    Raises
    ------
    CloneFileError
        Without pandas, for a row that does not hold one field per column
        or a number that does not read, naming the file and the line; for
        a manifest that is no JSON.

    Notes
    -----
    In the manifest, a name that is not UTF-8 stands as KEY (the name with
    U+FFFD for each byte that is no UTF-8) beside KEY_bytes (its exact
    bytes in hexadecimal); the dict gives KEY as os.fsdecode gives those
    bytes: the name os.listdir gives, which open takes.
    """
    if str(path).endswith(".json"):
        with open(path, "r", encoding="utf-8") as stream:
            try:
                return json.load(stream, object_hook=_exact_names)
            except ValueError as error:
                raise fault(os.fspath(path), None, "not a manifest: %s" % error) from None
    with open(path, "r", encoding="utf-8", newline="") as stream:
        header = stream.readline().rstrip("\r\n").split(",")
        text = [name for name in header if name in ("ObjID", "FORMAT")]
        try:
            import pandas
        except ImportError:
            pandas = None
        if pandas is not None:
            stream.seek(0)
            # round_trip: each number the double nearest its text, as
            # float() reads it; pandas' default parser can miss by a unit
            # in the last place.
            frame = pandas.read_csv(stream, dtype={name: str for name in text},
                                    float_precision="round_trip")
            return frame if dataframe else frame.to_records(index=False)
        if dataframe:
            raise ImportError("read_table(..., dataframe=True) needs pandas")
        return _numpy_table(os.fspath(path), header, text, stream)


def _exact_names(members):
    """A manifest's object with each KEY that has KEY_bytes beside it
    made the name those bytes stand for."""
    for key, hexadecimal in list(members.items()):
        if key.endswith(_BYTES) and key[:-len(_BYTES)] in members:
            if not isinstance(hexadecimal, str):
                raise ValueError("%s is not hexadecimal text" % key)
            members[key[:-len(_BYTES)]] = os.fsdecode(bytes.fromhex(hexadecimal))
    return members


def _numpy_table(name, header, text, stream):
    """The rows after the header line, read without pandas: every row
    must hold one field per column, and every number must read; the first
    row that does not raises CloneFileError naming its line."""
    rows = []
    for line_number, line in enumerate(stream, 2):
        row = line.rstrip("\r\n").split(",")
        if len(row) != len(header):
            raise fault(name, line_number, "the row holds %d fields where the header names %d "
                                           "columns" % (len(row), len(header)))
        rows.append(row)
    columns = list(zip(*rows)) if rows else [()] * len(header)
    dtypes = []
    values = []
    for name_of_column, column in zip(header, columns):
        if name_of_column in text:
            width = max((len(v) for v in column), default=1)
            dtypes.append((name_of_column, "U%d" % width))
            values.append(np.array(column, dtype="U%d" % width))
            continue
        kind = np.int64 if name_of_column == "code" else np.float64
        try:
            values.append(np.array(column, dtype=kind))
        except ValueError:
            row = next(r for r, v in enumerate(column) if not _reads_as(v, kind))
            raise fault(name, row + 2, 'the %s "%s" is not a number' % (
                name_of_column, shown(column[row]))) from None
        dtypes.append((name_of_column, kind))
    table = np.empty(len(rows), dtype=dtypes)
    for (name_of_column, _), value in zip(dtypes, values):
        table[name_of_column] = value
    return table


def _reads_as(text, kind):
    """True when numpy reads text as a number of that kind."""
    try:
        np.array([text], dtype=kind)
    except ValueError:
        return False
    return True
