"""How the grader builds a submission: with the compiler and the options the
studio builds it with (studio/src/compiler/compile.js), so that a program
means the same in both and takes about as long.

- The graded build: clang, -O2, a line table for the student's files (it
  changes no instruction; where the program was busy when its time ran out
  is read from it), each function of the student's own kept as a frame of
  its own unless written inline, and a null pointer used stopping the
  program (the one check both builds keep: WebAssembly's memory has an
  address 0, and without it the optimiser may take a null pointer's use
  for a sign that it never happens, so that a program crashes in one place
  and not in the other). The handlers and the report
  (fault_checks.cpp, fault_report_native.cpp) are linked in: the report
  says what stopped a crashed run, and at the time limit where it was.
- The checked build: the same, with the compiler's undefined-behaviour
  checks (a null pointer used, an index out of an array's bounds, a signed
  overflow, ...) and their handlers (fault_checks.cpp). Only a run that went
  wrong is replayed through it, for the note that names the fault.

What a native program needs no help for, the studio's build adds: a busy
program is stopped by a signal, not by a question its code asks."""

import functools
import shutil
import subprocess

COMPILER = "clang++"
GRADED = ["-std=c++17", "-O2", "-gline-tables-only", "-fno-inline-functions", "-fsanitize=null",
          "-fno-sanitize-recover=null"]
CHECKS = ["-fsanitize=null,bounds,signed-integer-overflow,integer-divide-by-zero,shift,return,"
          "unreachable,vla-bound,bool,enum", "-fno-sanitize-recover=all"]
# A struct's last array is as long as it says, so an index past it is
# caught too (clang 15 and later; the studio's clang has it).
STRICT_ARRAYS = "-fstrict-flex-arrays=3"
# The checks' handlers and the report, compiled without the checks.
HANDLERS_FLAGS = ["-std=c++17", "-O1"]


def missing_compiler():
    """A one-line reason why submissions cannot be built here, or None."""
    if not shutil.which(COMPILER):
        return "clang is not installed (apt-get install clang): submissions are built with it"
    return None


@functools.lru_cache(maxsize=None)
def _accepts(flag):
    done = subprocess.run([COMPILER, flag, "-x", "c++", "-fsyntax-only", "-"], input=b"",
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return done.returncode == 0


def checks():
    """The checked build's options beyond the graded build's."""
    return CHECKS + ([STRICT_ARRAYS] if _accepts(STRICT_ARRAYS) else [])


def linker():
    """The linker option: gold where it is installed (it links in half the
    time of the default one)."""
    return ["-fuse-ld=gold"] if shutil.which("ld.gold") else []


def compile_only(package_flags):
    """The package's flags that a compile without a link takes."""
    return [f for f in package_flags if not f.startswith(("-l", "-L", "-Wl,"))]


def graded_command(program, sources, handler_objects, package_flags):
    """The command that builds the graded program `program` from the
    student's `sources` (paths as the sandbox sees them), with the handlers
    and the report."""
    return ([COMPILER] + GRADED + ["-o", program] + sorted(sources) + list(handler_objects) +
            package_flags + linker() + ["-fno-sanitize-link-runtime"])


def checked_commands(program, sources, objects_folder, handler_objects, package_flags):
    """The commands that build the checked program `program`: each of the
    student's files compiled with the checks, then one link with the
    handlers (compiled without them) and without the sanitizers' library."""
    commands, objects = [], list(handler_objects)
    for i, source in enumerate(sources):
        objects.append("%s/s%d.o" % (objects_folder, i))
        commands.append([COMPILER] + GRADED + checks() + compile_only(package_flags) +
                        ["-c", "-o", objects[-1], source])
    commands.append([COMPILER, "-o", program] + objects + package_flags + linker())
    return commands
