"""What a student reads when the picture is not the expected one: the
drawings of the last picture (those since the last clear, which the package
lists in the file DOVRA_DRAWINGS names, whether or not the program logs)
compared with the reference's. A few lines say which drawings are missing,
which are extra and which changed, the closest first:

  expected red circle at (-100,50), radius 20; got blue circle at (-100,50), radius 20
  missing: green rectangle with bounding box (0,5) to (5,0), filled
  extra: black text at (0,0), "hello"
"""

import re
from collections import Counter

import sandbox

MAX_BYTES = 4 << 20  # the package keeps no more than this
MAX_DRAWINGS = 20000
MAX_WIDTH = 160  # characters of one drawing in the feedback
MAX_LINES = 6
# Beyond this many unmatched drawings on a side, pairing them up (which
# looks at every pair) gives way to listing them.
MAX_PAIRED = 400

DRAWING = re.compile(r"^(?P<color>.+?) (?P<kind>circle|triangle|rectangle|text) "
                     r"(?P<rest>(?:at|with) .*)$")
NUMBER = re.compile(r"-?\d+")
# A different colour or text counts as much as this many pixels of moving.
COLOR_COST = 30
TEXT_COST = 30


def read_drawings(path, owner=None):
    """The drawings listed in `path`, one per line, or None when there is no
    list. A run's own file is read only when it is a plain file of the run's
    user (`owner`): the program wrote it, and could have made it a link."""
    data = sandbox.read_runs_file(path, MAX_BYTES, owner)
    if data is None:
        return None
    text = data.decode("utf-8", "replace")
    return [line for line in text.split("\n") if line.strip()][:MAX_DRAWINGS]


class Drawing:
    def __init__(self, line):
        self.line = line
        m = DRAWING.match(line)
        self.kind = m.group("kind") if m else None
        self.color = m.group("color") if m else None
        rest = m.group("rest") if m else line
        self.text = None
        if self.kind == "text":
            quoted = rest.find('"')
            self.text = rest[quoted:] if quoted >= 0 else ""
            rest = rest[:quoted] if quoted >= 0 else rest
        self.numbers = [int(n) for n in NUMBER.findall(rest)]
        if self.kind == "rectangle" and rest.endswith("filled"):
            self.numbers.append(0)  # a line width of none, to pair with an outline

    def cost(self, other):
        """How far apart two drawings of one kind are; None for two kinds."""
        if self.kind is None or self.kind != other.kind or \
                len(self.numbers) != len(other.numbers):
            return None
        far = sum(min(abs(a - b), 1 << 20) for a, b in zip(self.numbers, other.numbers))
        if self.color != other.color:
            far += COLOR_COST
        if self.text != other.text:
            far += TEXT_COST
        return far


def _shown(line):
    return line if len(line) <= MAX_WIDTH else line[:MAX_WIDTH - 3] + "..."


def compare(expected, got):
    """The feedback lines for the drawings `got` against `expected` (lists
    of descriptions); [] when there is nothing to say."""
    left = Counter(expected) - Counter(got)
    right = Counter(got) - Counter(expected)
    if not left and not right:
        if expected == got:
            return ["the same drawings as expected, in the same order"]
        at = next(i for i, (a, b) in enumerate(zip(expected, got)) if a != b)
        return ["the same drawings as expected, in another order: drawing %d is %s; expected %s"
                % (at + 1, _shown(got[at]), _shown(expected[at]))]
    missing = _unmatched(expected, left)
    extra = _unmatched(got, right)
    pairs = []
    if len(missing) <= MAX_PAIRED and len(extra) <= MAX_PAIRED:
        pairs = sorted((c, i, j) for i, a in enumerate(missing) for j, b in enumerate(extra)
                       for c in (a.cost(b),) if c is not None)
    used_missing, used_extra, changed = set(), set(), []
    for c, i, j in pairs:
        if i not in used_missing and j not in used_extra:
            used_missing.add(i)
            used_extra.add(j)
            changed.append((c, i, j))
    lines = ["expected %s; got %s" % (_shown(missing[i].line), _shown(extra[j].line))
             for _, i, j in changed]
    lines += ["missing: " + _shown(d.line) for i, d in enumerate(missing) if i not in used_missing]
    lines += ["extra: " + _shown(d.line) for j, d in enumerate(extra) if j not in used_extra]
    if len(lines) > MAX_LINES:
        more = len(lines) - (MAX_LINES - 1)
        lines = lines[:MAX_LINES - 1] + ["and %d more differences in the drawings" % more]
    return lines


def _unmatched(lines, counts):
    """The drawings of `lines` that the other side lacks, `counts` of each,
    in drawing order."""
    found = []
    for line in lines:
        if counts[line] > 0:
            counts[line] -= 1
            found.append(Drawing(line))
    return found
