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
  overflow, ...) and their handlers (fault_checks.cpp), libstdc++'s own
  checks of an index (past a std::vector's or a std::string's end, which
  their spare capacity hides from ASan), every call kept as a frame, and,
  where the compiler has its runtime, the memory checks: AddressSanitizer
  (an index past a block of new[], a local or a global; memory used after
  delete, a local after its function returned or its block ended; a
  double, mismatched or stray delete). Only the student's files are
  compiled with them: the package stays prebuilt without. Only a run that
  went wrong is replayed through it, for the note that names the fault.

What a native program needs no help for, the studio's build adds: a busy
program is stopped by a signal, not by a question its code asks."""

import functools
import os
import shutil
import subprocess
import tempfile

COMPILER = "clang++"
GRADED = ["-std=c++17", "-O2", "-gline-tables-only", "-fno-inline-functions", "-fsanitize=null",
          "-fno-sanitize-recover=null"]
UNDEFINED = ["null", "bounds", "signed-integer-overflow", "integer-divide-by-zero", "shift",
             "return", "unreachable", "vla-bound", "bool", "enum"]
# With ASan, "bounds" keeps only its array part: the rest (local-bounds)
# stops at a trap without a word where ASan names the block and its maker.
ADDRESS = ["address", "array-bounds"]
AFTER_RETURN = "-fsanitize-address-use-after-return=always"
LIBRARY_CHECKS = ["-D_GLIBCXX_ASSERTIONS"]
# Every call keeps its frame: a call that ends a function (return f(x);)
# would otherwise take its caller's place, and the calls that led to a
# fault, or that made and freed its memory, would skip a line. Each frame
# is chained to its caller's, for ASan's quick walk of the calls at each
# new and delete (diagnose.address_options).
ALL_FRAMES = ["-fno-optimize-sibling-calls", "-fno-omit-frame-pointer"]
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


def checks(memory):
    """The checked build's options beyond the graded build's; with the
    memory checks when `memory` (memory_checks())."""
    names = UNDEFINED
    extra = ALL_FRAMES + LIBRARY_CHECKS + ([STRICT_ARRAYS] if _accepts(STRICT_ARRAYS) else [])
    if memory:
        names = [n for n in UNDEFINED if n != "bounds"] + ADDRESS
        # A local of a function that has returned is checked in every run
        # (else only where ASAN_OPTIONS asks for it: diagnose.py does too).
        extra += [AFTER_RETURN] if _accepts(AFTER_RETURN) else []
    return ["-fsanitize=" + ",".join(names), "-fno-sanitize-recover=all"] + extra


def _address_runtime_folder():
    """The folder of ASan's runtime as a shared library, or None."""
    name = "libclang_rt.asan-%s.so" % os.uname().machine
    done = subprocess.run([COMPILER, "-print-file-name=" + name], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
    path = done.stdout.strip()
    return os.path.dirname(path) if done.returncode == 0 and os.path.isabs(path) else None


def address_link():
    """The checked link's options for ASan's runtime: the shared library,
    found where the compiler keeps it. Not the static one, which holds
    handlers of its own for the undefined-behaviour checks, and would clash
    with ours (fault_checks.cpp); a program's own functions come before a
    shared library's."""
    folder = _address_runtime_folder()
    return ["-fsanitize=address", "-shared-libasan"] + (["-Wl,-rpath," + folder] if folder else [])


@functools.lru_cache(maxsize=None)
def memory_checks():
    """Whether the memory checks can be built here: ASan's runtime is a
    package of its own (libclang-rt-14-dev on Debian 12), which a system
    may lack; the checked build then has the other checks alone."""
    if not _accepts("-fsanitize=address"):
        return False
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, "probe")
        done = subprocess.run([COMPILER, "-x", "c++", "-", "-o", program] + checks(True) +
                              address_link(), input=b"int main() { return 0; }\n",
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return done.returncode == 0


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


def checked_commands(program, sources, objects_folder, handler_objects, package_flags, memory):
    """The commands that build the checked program `program`: each of the
    student's files compiled with the checks (the memory checks too when
    `memory`), then one link with the handlers (compiled without them),
    without the sanitizers' library but for ASan's runtime."""
    commands, objects = [], list(handler_objects)
    for i, source in enumerate(sources):
        objects.append("%s/s%d.o" % (objects_folder, i))
        commands.append([COMPILER] + GRADED + checks(memory) + compile_only(package_flags) +
                        ["-c", "-o", objects[-1], source])
    commands.append([COMPILER, "-o", program] + objects + package_flags + linker() +
                    (address_link() if memory else []))
    return commands
