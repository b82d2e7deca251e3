"""The class report, made from the result files alone: an HTML page to look
at (nothing in it loads from elsewhere), results.csv and JUnit XML."""

import csv
import html
import json
import os
from xml.sax.saxutils import quoteattr, escape


def load_results(out):
    """Every submission's result file under `out`, by name."""
    records = []
    folder = os.path.join(out, "submissions")
    if not os.path.isdir(folder):
        return records
    for key in sorted(os.listdir(folder)):
        path = os.path.join(folder, key, "result.json")
        if os.path.isfile(path):
            with open(path) as f:
                records.append(json.load(f))
    records.sort(key=lambda r: r["name"])
    return records


PART_FILE = "part.json"


def write_part(out, shard, class_size, scripts):
    """What this report is a part of: share K of N of a class of a size,
    graded with these scripts (merge checks the parts against each other)."""
    shard_number, shards = shard
    part = {"shard": shard_number, "shards": shards, "class_size": class_size}
    if scripts is not None:
        part["scripts"] = list(scripts)
    with open(os.path.join(out, PART_FILE), "w") as f:
        json.dump(part, f, indent=1, sort_keys=True)


def read_part(folder):
    """A report's part.json ({} when it has none: a report made before, or
    by hand), or None when the folder is not a report."""
    if not os.path.isdir(os.path.join(folder, "submissions")):
        return None
    try:
        with open(os.path.join(folder, PART_FILE)) as f:
            part = json.load(f)
    except (OSError, ValueError):
        return {}
    if not isinstance(part, dict):
        return {}
    if part.get("shards") == 1:
        part.pop("shards")  # a whole class, or a merge: not a share
    return part


def summary(result):
    """The result in one line, with the note that the run met its memory
    limit when it did."""
    kind = result["result"]
    if kind == "equal":
        line = "equal" if not result.get("pixels") else \
            "equal (%d pixels within tolerance)" % result["pixels"]
    elif kind == "different":
        line = "different: %d pixels" % result["pixels"]
    else:
        line = "%s: %s" % (kind, result.get("reason", ""))
    if result.get("memory"):
        line += " (%s)" % result["memory"]
    return line


def detail_lines(result):
    """What a student reads beneath the result: where the program stopped
    (or, built with checks, would stop), then which drawings differ."""
    return ([result["fault"]] if result.get("fault") else []) + result.get("feedback", [])


def details(result):
    return "\n".join(detail_lines(result))


def write_csv(out, records):
    with open(os.path.join(out, "results.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["submission", "script", "result", "pixels", "reason", "seconds", "memory",
                    "feedback"])
        for r in records:
            for s in r["scripts"]:
                w.writerow([r["name"], s["script"], s["result"], s.get("pixels", ""),
                            s.get("reason", ""), s.get("seconds", ""), s.get("memory", ""),
                            details(s)])


def write_junit(out, records):
    cases = []
    failures = errors = 0
    for r in records:
        for s in r["scripts"]:
            body = ""
            if s["result"] == "different":
                failures += 1
                body = "<failure message=%s>%s</failure>" % (quoteattr(summary(s)),
                                                              escape(details(s)))
            elif s["result"] != "equal":
                errors += 1
                body = "<error message=%s>%s</error>" % (quoteattr(summary(s)),
                                                        escape(details(s)))
            elif s.get("memory"):
                body = "<system-out>%s</system-out>" % escape(summary(s))
            cases.append('  <testcase classname=%s name=%s time="%s">%s</testcase>' % (
                quoteattr(r["name"]), quoteattr(s["script"]), s.get("seconds", 0), body))
    with open(os.path.join(out, "junit.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write('<testsuite name="dovra-grade" tests="%d" failures="%d" errors="%d">\n' % (
            len(cases), failures, errors))
        f.write("\n".join(cases) + ("\n" if cases else ""))
        f.write("</testsuite>\n")


STYLE = """
body { font-family: sans-serif; margin: 1em; }
table { border-collapse: collapse; }
td, th { border: 1px solid #bbb; padding: 4px; vertical-align: top; }
img { width: 150px; image-rendering: pixelated; display: block; }
.equal { background: #dfd; } .different { background: #fdd; }
.no-picture, .forbidden, .cannot-grade { background: #fec; }
pre { margin: 0; font-size: 11px; max-width: 40em; white-space: pre-wrap; }
pre.feedback { font-size: 12px; margin: 4px 0; }
"""


def _picture(path, label):
    if not path:
        return "<span>%s: none</span>" % label
    p = html.escape(path, quote=True)
    return '<a href="%s"><img src="%s" alt="%s"></a>' % (p, p, label)


def write_html(out, records, scripts):
    rows = []
    for r in records:
        cells = []
        for name in scripts:
            s = next((x for x in r["scripts"] if x["script"] == name), None)
            if not s:
                cells.append("<td>not graded</td>")
                continue
            base = "submissions/%s/" % r["key"]
            klass = s["result"].replace(" ", "-")
            cells.append(
                '<td class="%s"><b>%s</b><div style="display:flex;gap:4px">%s%s%s</div>'
                "%s<pre>%s</pre></td>" % (
                    klass, html.escape(summary(s)),
                    _picture("expected/%s.png" % name if os.path.isfile(
                        os.path.join(out, "expected", name + ".png")) else None, "expected"),
                    _picture(base + s["got"] if s.get("got") else None, "got"),
                    _picture(base + s["difference"] if s.get("difference") else None,
                             "difference"),
                    '<pre class="feedback">%s</pre>' % html.escape(details(s))
                    if details(s) else "",
                    html.escape("\n".join(s.get("log", [])[:5]))))
        build = r.get("build", {})
        errors = "" if build.get("ok") else html.escape("\n".join(build.get("errors", [])))
        rows.append("<tr><th>%s</th><td>%s<pre>%s</pre></td>%s<td>%.2f s</td></tr>" % (
            html.escape(r["name"]), "built" if build.get("ok") else
            html.escape(build.get("reason", "does not build")), errors, "".join(cells),
            r.get("seconds", 0)))
    head = "".join("<th>%s</th>" % html.escape(n) for n in scripts)
    page = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>DOVRA grades</title>"
            "<style>%s</style></head><body><h1>DOVRA grades</h1><p>%d submissions, %d "
            "scripts. Each script: expected, got, difference.</p><table><tr><th>submission"
            "</th><th>build</th>%s<th>time</th></tr>\n%s\n</table></body></html>\n") % (
                STYLE, len(records), len(scripts), head, "\n".join(rows))
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write(page)


def write_report(out):
    records = load_results(out)
    scripts = sorted({s["script"] for r in records for s in r["scripts"]})
    write_csv(out, records)
    write_junit(out, records)
    write_html(out, records, scripts)
    return records
