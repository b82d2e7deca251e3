"""An assignment made from the example folder (examples/assignments/
traffic_light) with `dovra-grade assignment`, against the installed
package, then taken as each of its users takes it:

- the student's file holds the instructions, the starter files and the
  visible checks with the reference's pictures and drawing lists, and
  neither the reference's source nor the hidden check;
- the Gradescope autograder, run as its container runs it (gradescope-setup
  and gradescope-run), gives each check its own points, the hidden one
  shown only once grades are published, and full marks to the reference;
- the class folder grades the reference as equal everywhere and the
  untouched starter as equal at the start only.

Needs root (the sandbox's user ids). Usage: assignment_e2e.py SOURCE-DIR BUILD-DIR"""

import csv
import json
import os
import shutil
import subprocess
import sys
import zipfile

from e2e_checks import check, end_checks, work_folder

source_dir, build = sys.argv[1], sys.argv[2]
if os.geteuid() != 0:
    print("making an assignment needs root: skipped")
    sys.exit(77)

EXAMPLE = os.path.join(source_dir, "examples", "assignments", "traffic_light")
POINTS = {"start": 1, "one_click": 2, "three_clicks": 2, "many_clicks": 3}

def run(*command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(done.returncode == 0, "%s: exit code %d\n%s" % (" ".join(command[:2]), done.returncode,
                                                         done.stdout[-3000:]))
    return done.stdout


with work_folder("DOVRA_KEEP_ASSIGNMENT") as work:
    # The package is bound into the sandbox where it lies, as in a
    # container: the runs' users must be able to reach it.
    os.chmod(work, 0o755)
    prefix = os.path.join(work, "prefix")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    grade = os.path.join(prefix, "bin", "dovra-grade")
    out = os.path.join(work, "out")
    said = run(grade, "assignment", EXAMPLE, "--out", out, "--package", prefix)
    print(said.strip())

    # The student's file.
    with zipfile.ZipFile(os.path.join(out, "traffic_light.dovra-assignment")) as z:
        names = sorted(z.namelist())
        members = {n: z.read(n) for n in names}
    visible = ["one_click", "start", "three_clicks"]
    check(names == ["assignment.json"] + sorted(
        "expected/%s%s" % (v, s) for v in visible for s in (".rgb", "-drawings.txt")),
        "the student's file holds %s" % names)
    manifest = json.loads(members["assignment.json"])
    check(manifest["format"] == 1 and manifest["title"] == "Traffic light", "format and title")
    with open(os.path.join(EXAMPLE, "starter", "main.cpp")) as f:
        check(manifest["starter"] == {"main.cpp": f.read()}, "the starter files")
    check([(c["name"], c["points"]) for c in manifest["checks"]] ==
          [(v, POINTS[v]) for v in visible], "the visible checks: %s" % manifest["checks"])
    check(manifest["instructions"].startswith("# Traffic light"), "the instructions")
    # The reference's own lines: those the starter and the instructions do not share.
    shared = open(os.path.join(EXAMPLE, "starter", "main.cpp")).read() + manifest["instructions"]
    with open(os.path.join(EXAMPLE, "reference", "main.cpp")) as f:
        reference_lines = [l.strip() for l in f if len(l.strip()) > 12 and l.strip() not in shared]
    check(len(reference_lines) > 10, "too few lines of the reference to look for")
    with open(os.path.join(EXAMPLE, "hidden", "many_clicks.scr"), "rb") as f:
        hidden_script = f.read()
    for name, data in members.items():
        text = data.decode("latin-1")
        check(not any(l in text for l in reference_lines), "%s holds the reference's source" % name)
        check("many_clicks" not in text and hidden_script.decode() not in text,
              "%s holds the hidden check" % name)
    check(b"Clicks: 3" in members["expected/three_clicks-drawings.txt"], "the reference's drawings")
    picture = manifest["checks"][0]["picture"]
    check(len(members[picture["file"]]) == picture["width"] * picture["height"] * 3 and
          (picture["width"], picture["height"]) == (595, 496), "the expected picture: %s" % picture)

    # The class folder: the reference scores everywhere, the starter at the start only.
    subs = os.path.join(work, "submissions")
    os.makedirs(os.path.join(subs, "starter"))
    shutil.copy(os.path.join(EXAMPLE, "starter", "main.cpp"), os.path.join(subs, "starter"))
    shutil.copytree(os.path.join(EXAMPLE, "reference"), os.path.join(subs, "solution"))
    folder = os.path.join(out, "class")
    run(grade, "class", subs, "--reference", os.path.join(folder, "reference"), "--scripts",
        os.path.join(folder, "scripts"), "--out", os.path.join(work, "report"), "--package", prefix)
    rows = {(r["submission"], r["script"]): r["result"]
            for r in csv.DictReader(open(os.path.join(work, "report", "results.csv")))}
    for script in POINTS:
        check(rows.get(("solution", script)) == "equal", "the solution with %s: %s" % (
            script, rows.get(("solution", script))))
        want = "equal" if script == "start" else "different"
        check(rows.get(("starter", script)) == want, "the starter with %s: %s" % (
            script, rows.get(("starter", script))))
    with open(os.path.join(folder, "points.json")) as f:
        check(json.load(f) == POINTS, "points.json")

    # The autograder, run as Gradescope's container runs it.
    bundle = os.path.join(work, "bundle")
    with zipfile.ZipFile(os.path.join(out, "autograder.zip")) as z:
        z.extractall(bundle)
        listed = z.namelist()
    check("scripts/many_clicks.scr" in listed and "reference/main.cpp" in listed,
          "the autograder holds every check and the reference")
    run(grade, "gradescope-setup", bundle)
    for who, source in (("solution", os.path.join(EXAMPLE, "reference")),
                        ("starter", os.path.join(EXAMPLE, "starter"))):
        submission = os.path.join(work, "gs-" + who)
        shutil.copytree(source, submission)
        results = os.path.join(work, "gs-results-" + who)
        run(grade, "gradescope-run", bundle, "--submission", submission, "--results", results)
        with open(os.path.join(results, "results.json")) as f:
            tests = {t["name"]: t for t in json.load(f)["tests"]}
        check({n: t["max_score"] for n, t in tests.items()} == POINTS,
              "%s: the points of each check: %s" % (who, tests))
        check(tests["many_clicks"]["visibility"] == "after_published" and
              tests["start"]["visibility"] == "visible", "%s: visibility" % who)
        scores = {n: t["score"] for n, t in tests.items()}
        want = POINTS if who == "solution" else {n: (1 if n == "start" else 0) for n in POINTS}
        check(scores == want, "%s: scores %s" % (who, scores))
end_checks("the assignment: all checks passed")
