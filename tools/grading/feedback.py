"""What a student reads when the picture is not the expected one comes
from the drawings of the last picture (those since the last clear), which
the package lists in the file DOVRA_DRAWINGS names, whether or not the
program logs. This reads such a list; the verdict library compares two
(verdict.py)."""

import sandbox

MAX_BYTES = 4 << 20  # the package keeps no more than this
MAX_DRAWINGS = 20000


def read_drawings(path, owner=None):
    """The drawings listed in `path`, one per line, or None when there is no
    list. A run's own file is read only when it is a plain file of the run's
    user (`owner`): the program wrote it, and could have made it a link."""
    data = sandbox.read_runs_file(path, MAX_BYTES, owner)
    if data is None:
        return None
    text = data.decode("utf-8", "replace")
    # Blank lines left out, as the verdict library leaves them out.
    return [line for line in text.split("\n") if line.strip(" \t\r\f\v")][:MAX_DRAWINGS]
