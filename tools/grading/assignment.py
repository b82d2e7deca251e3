"""An assignment, as a teacher writes it: one folder

  instructions.md   what to do, in Markdown; its first heading is the title
  starter/          the files the student starts from
  reference/        the teacher's program (never given to students)
  checks/*.scr      the checks the students see and can run themselves
  hidden/*.scr      the checks only the grader runs
  assignment.toml   the points of each check (1 unless given), the limits

and what `dovra-grade assignment FOLDER --out OUT` makes of it: the
student's assignment file (NAME.dovra-assignment: the instructions, the
starter files, the visible checks with the reference's pictures (as RGB
rows) and drawing lists for them; never the reference's source nor a hidden check),
the Gradescope autograder (every check, with its points), and a folder that
`dovra-grade class` grades a class of submissions with."""

import base64
import json
import os
import re
import shutil
import tomllib
import zipfile

import class_grade
import png

# The student's file: a zip holding assignment.json and the expected
# pictures; a studio that reads an older format reads this one too.
FORMAT = 1
SUFFIX = ".dovra-assignment"
MAX_FILE_BYTES = 1 << 20  # a starter or instructions file
MAX_POINTS = 1000
NAME = re.compile(r"^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$")
LIMIT_KEYS = {"time": (0.1, 600), "memory": (16, 16384), "build_time": (1, 3600)}


class Problem(Exception):
    """What is wrong with an assignment's folder, in one line."""


class Assignment:
    def __init__(self, folder):
        self.folder = folder
        self.title = ""
        self.instructions = ""
        self.starter = {}  # file name: text
        self.reference = os.path.join(folder, "reference")
        self.checks = []  # {name, script (path), points, hidden}
        self.limits = {"time": 10.0, "memory": 1024, "build_time": 120.0}
        self.tolerance = "0"

    @property
    def visible(self):
        return [c for c in self.checks if not c["hidden"]]


def _read_text(path, what):
    if os.path.islink(path) or not os.path.isfile(path):
        raise Problem("%s is missing: %s" % (what, path))
    if os.path.getsize(path) > MAX_FILE_BYTES:
        raise Problem("%s is larger than 1 MB: %s" % (what, path))
    with open(path, "rb") as f:
        try:
            return f.read().decode("utf-8")
        except UnicodeDecodeError:
            raise Problem("%s is not UTF-8 text: %s" % (what, path))


def _scripts(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.splitext(f)[0] for f in os.listdir(folder)
                  if f.endswith(".scr") and os.path.isfile(os.path.join(folder, f)))


def read(folder):
    """The assignment in `folder`, checked; raises Problem."""
    folder = os.path.realpath(folder)
    if not os.path.isdir(folder):
        raise Problem("the assignment's folder is not there: %s" % folder)
    a = Assignment(folder)
    a.instructions = _read_text(os.path.join(folder, "instructions.md"), "the instructions")
    heading = re.search(r"^#[ \t]+(.+?)[ \t#]*$", a.instructions, re.M)
    if not heading:
        raise Problem("instructions.md has no heading (a line '# Title') to name the assignment")
    a.title = heading.group(1).strip()[:200]
    starter = os.path.join(folder, "starter")
    if os.path.isdir(starter):
        for name in sorted(os.listdir(starter)):
            path = os.path.join(starter, name)
            if name.startswith(".") or os.path.isdir(path):
                continue
            if not re.fullmatch(r"[A-Za-z0-9_.-]+\.(cpp|cc|cxx|h|hpp)", name):
                raise Problem("a starter file's name is not a C++ source or header: %s" % name)
            a.starter[name] = _read_text(path, "a starter file")
    if not any(n.endswith((".cpp", ".cc", ".cxx")) for n in a.starter):
        raise Problem("starter/ holds no .cpp file for the students to start from")
    if not os.path.isdir(a.reference) or not any(
            f.endswith(class_grade.SOURCE_SUFFIXES) for f in os.listdir(a.reference)):
        raise Problem("reference/ holds no .cpp file: the teacher's program is needed")
    settings = {}
    toml_path = os.path.join(folder, "assignment.toml")
    if os.path.exists(toml_path):
        try:
            settings = tomllib.loads(_read_text(toml_path, "assignment.toml"))
        except tomllib.TOMLDecodeError as e:
            raise Problem("assignment.toml: %s" % e)
    for key, (low, high) in LIMIT_KEYS.items():
        if key in settings:
            value = settings[key]
            if not isinstance(value, (int, float)) or isinstance(value, bool) or not low <= value <= high:
                raise Problem("assignment.toml: %s is a number from %g to %g" % (key, low, high))
            a.limits[key] = value
    if "tolerance" in settings:
        a.tolerance = str(settings["tolerance"])
        if not re.fullmatch(r"\d+(,\d+)?", a.tolerance):
            raise Problem("assignment.toml: tolerance is \"PIXELS\" or \"PIXELS,CHANNEL\"")
    points = settings.get("checks", {})
    if not isinstance(points, dict):
        raise Problem("assignment.toml: [checks.NAME] tables give each check its points")
    seen = set()
    for hidden, sub in ((False, "checks"), (True, "hidden")):
        for name in _scripts(os.path.join(folder, sub)):
            if not NAME.match(name):
                raise Problem("a check's name may hold letters, digits, _ and - only: %s/%s.scr"
                              % (sub, name))
            if name.lower() in seen:
                raise Problem("two checks are named %s" % name)
            seen.add(name.lower())
            given = points.get(name, {})
            value = given.get("points", 1) if isinstance(given, dict) else None
            if not isinstance(value, (int, float)) or isinstance(value, bool) or \
                    not 0 <= value <= MAX_POINTS:
                raise Problem("assignment.toml: the points of %s are a number from 0 to %d"
                              % (name, MAX_POINTS))
            a.checks.append({"name": name, "script": os.path.join(folder, sub, name + ".scr"),
                             "points": value, "hidden": hidden})
    if not a.visible:
        raise Problem("checks/ holds no script (*.scr): the students need one check at least")
    unknown = sorted(set(points) - {c["name"] for c in a.checks})
    if unknown:
        raise Problem("assignment.toml gives points to checks that are not there: %s"
                      % ", ".join(unknown))
    return a


def file_name(a):
    """The student's file's name, from the folder's name."""
    return re.sub(r"[^A-Za-z0-9_-]", "_", os.path.basename(a.folder)).strip("_") + SUFFIX


def write_class_folder(a, out):
    """OUT/class: the reference and every check's script, as `dovra-grade
    class` takes them, and the points in points.json."""
    folder = os.path.join(out, "class")
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    shutil.copytree(a.reference, os.path.join(folder, "reference"), symlinks=True)
    os.makedirs(os.path.join(folder, "scripts"))
    for c in a.checks:
        shutil.copyfile(c["script"], os.path.join(folder, "scripts", c["name"] + ".scr"))
    with open(os.path.join(folder, "points.json"), "w") as f:
        json.dump({c["name"]: c["points"] for c in a.checks}, f, indent=1, sort_keys=True)
    return folder


def write_student_file(a, expected, path):
    """The student's assignment file at `path`, from the expected pictures
    and drawing lists in `expected` (NAME.png, NAME-drawings.txt) of the
    visible checks."""
    checks = []
    members = {}  # name in the file: its bytes
    for c in a.visible:
        try:
            picture = png.read_png(os.path.join(expected, c["name"] + ".png"))
        except (OSError, png.PictureError):
            raise Problem("the reference gives no picture for the check %s" % c["name"])
        # The picture as its RGB rows, which the studio compares as they
        # are (the archive compresses them).
        members["expected/%s.rgb" % c["name"]] = b"".join(picture.rows)
        with open(c["script"], "rb") as f:
            script = f.read().decode("utf-8", "replace")
        entry = {"name": c["name"], "points": c["points"], "script": script,
                 "picture": {"file": "expected/%s.rgb" % c["name"], "width": picture.width,
                             "height": picture.height}}
        drawings = os.path.join(expected, c["name"] + "-drawings.txt")
        if os.path.isfile(drawings):
            with open(drawings, "rb") as f:
                members["expected/%s-drawings.txt" % c["name"]] = f.read()
            entry["drawings"] = "expected/%s-drawings.txt" % c["name"]
        checks.append(entry)
    manifest = {
        "format": FORMAT, "title": a.title, "instructions": a.instructions,
        "starter": a.starter, "checks": checks,
        "limits": {"time": a.limits["time"], "memory": a.limits["memory"]},
        "tolerance": a.tolerance,
    }
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        info = zipfile.ZipInfo("assignment.json", date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, json.dumps(manifest, indent=1, sort_keys=True) + "\n")
        for name, data in sorted(members.items()):
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    os.replace(partial, path)


def studio_address(base, path):
    """The addresses that open the student's file `path` in the studio
    served at `base` (an http or https address): the file carried in the
    address itself, and the shorter one for the file put beside the
    studio's page. Raises Problem for an address that is not a studio's."""
    m = re.match(r"^(https?://[^/?#\s]+)(/[^?#\s]*)?$", base.strip())
    if not m:
        raise Problem("--studio: %s is not the http or https address of a studio "
                      "(such as https://example.edu/studio/)" % base)
    page = m.group(1) + (m.group(2) or "/")
    last = page.rsplit("/", 1)[1]
    if last and "." not in last:
        page += "/"  # a folder named without its slash
    with open(path, "rb") as f:
        data = f.read()
    inline = base64.urlsafe_b64encode(data).decode("ascii").rstrip("=")
    return page + "#a=" + inline, page + "#assignment=" + os.path.basename(path)
