"""What the grader's end-to-end tests in Python share: a check that counts
its failures, a work folder kept on request, and the end of the test."""

import contextlib
import os
import shutil
import sys
import tempfile

failures = []


def fail(message):
    print("FAIL: " + message)
    failures.append(message)


def check(ok, message):
    if not ok:
        fail(message)
    return ok


@contextlib.contextmanager
def work_folder(keep_variable):
    """A folder of the test's own, removed after unless `keep_variable` is
    set in the environment (then its path is printed)."""
    work = tempfile.mkdtemp()
    try:
        yield work
    finally:
        if os.environ.get(keep_variable):
            print("kept: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def end_checks(message):
    if failures:
        print("%d checks failed" % len(failures))
        sys.exit(1)
    print(message)
