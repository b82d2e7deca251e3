"""The class grader's verdict on cases given as JSON on standard input
(each {expected, got, tolerance} pictures or {expectedText, gotText}
drawings), as JSON on standard output: what the studio's verdict must
equal. DOVRA_VERDICT_LIBRARY names the native verdict library."""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "grading"))
import png  # noqa: E402
import verdict  # noqa: E402


def picture(p):
    row = p["width"] * 3
    data = bytes(p["rgb"])
    return png.Picture(p["width"], p["height"], [data[y * row:(y + 1) * row] for y in range(p["height"])])


answers = []
for case in json.load(sys.stdin):
    if "expectedText" in case:
        # As the grader reads a list: its lines, then the comparison.
        lines = lambda text: [l for l in text.split("\n") if l.strip(" \t\r\f\v")]
        answers.append(verdict.compare_drawings(lines(case["expectedText"]), lines(case["gotText"])))
    else:
        count, difference = verdict.compare_pictures(picture(case["expected"]), picture(case["got"]),
                                                     case["tolerance"])
        answers.append({"differing": count,
                        "difference": list(b"".join(difference.rows)) if difference else None})
json.dump(answers, sys.stdout)
