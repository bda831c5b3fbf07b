"""The band table of distance codes, written out by hand for the tests of
the package and of orbclone-plot."""


# The distance code of a whole distance value v, from the band table:
# c1 = v, c2 = 99 below 100; c1 = 99, c2 = 199 - v up to 199; c1 = 99,
# c3 = v - 199 up to 299; c3 = 99, c1 = 399 - v up to 399; 990000 above;
# each component at most 99.
def code_of(v):
    if v < 100:
        parts = (0, 99, v)
    elif v < 200:
        parts = (0, 199 - v, 99)
    elif v < 300:
        parts = (v - 199, 0, 99)
    elif v < 400:
        parts = (99, 0, 399 - v)
    else:
        parts = (99, 0, 0)
    c3, c2, c1 = (min(part, 99) for part in parts)
    return c3 * 10000 + c2 * 100 + c1


def values_of(code):
    """The whole values v (0 to 400, 400 for "400 and above") with this code."""
    return [v for v in range(401) if code_of(v) == code]
