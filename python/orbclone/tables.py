"""The tables and the manifest that orbclone --format writes."""
import json
import numpy as np


def read_table(path, dataframe=False):
    """Reads NAME.cart.csv, NAME.com.csv, NAME.clones.csv or NAME.json.

    Given:
        path        the file
        dataframe   True for a pandas DataFrame (pandas must be installed)
    Returns:
        the manifest (a .json file) as a dict; a table as a numpy
        structured array with the header's column names (ObjID and FORMAT
        as text, the code as an integer, every other column a float), or
        as a DataFrame
    """
    if str(path).endswith(".json"):
        with open(path, "r", encoding="utf-8") as stream:
            return json.load(stream)
    with open(path, "r", encoding="utf-8", newline="") as stream:
        header = stream.readline().rstrip("\n").split(",")
        text = [name for name in header if name in ("ObjID", "FORMAT")]
        try:
            import pandas
        except ImportError:
            pandas = None
        if pandas is not None:
            stream.seek(0)
            frame = pandas.read_csv(stream, dtype={name: str for name in text})
            return frame if dataframe else frame.to_records(index=False)
        if dataframe:
            raise ImportError("read_table(..., dataframe=True) needs pandas")
        rows = [line.rstrip("\n").split(",") for line in stream]
    columns = list(zip(*rows)) if rows else [()] * len(header)
    dtypes = []
    values = []
    for name, column in zip(header, columns):
        if name in text:
            width = max((len(v) for v in column), default=1)
            dtypes.append((name, "U%d" % width))
            values.append(np.array(column, dtype="U%d" % width))
        elif name == "code":
            dtypes.append((name, np.int64))
            values.append(np.array(column, dtype=np.int64))
        else:
            dtypes.append((name, np.float64))
            values.append(np.array(column, dtype=np.float64))
    table = np.empty(len(rows), dtype=dtypes)
    for (name, _), value in zip(dtypes, values):
        table[name] = value
    return table
