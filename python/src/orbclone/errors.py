"""The exception of the calls that run the program's own code in process."""


class OrbcloneError(Exception):
    """An orbit file the program cannot read, a covariance it cannot
    sample, or a clone file it cannot write: the message is the program's
    own, naming the file and the reason."""
