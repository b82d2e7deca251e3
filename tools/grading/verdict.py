"""The verdict on a run, as the package's verdict library gives it
(libdovra_verdict, installed with the package in LIBDIR/dovra/): the
pictures compared within a tolerance, and the few lines that say which
drawings differ. The studio's Check runs the same code, so a student reads
there what the grader says."""

import ctypes
import os

import png

LIBRARY = "libdovra_verdict.so"
FEEDBACK_BYTES = 1 << 16

_library = None


class Missing(Exception):
    pass


def library_in(libdir):
    return os.path.join(libdir, "dovra", LIBRARY)


def load(path):
    """Loads the verdict library at `path`; once is enough for the process."""
    global _library
    if _library is not None:
        return
    if not os.path.isfile(path):
        raise Missing("the package's verdict library is not there: %s (install DOVRA again)" % path)
    try:
        lib = ctypes.CDLL(path)
    except OSError as e:
        raise Missing("the package's verdict library cannot be loaded: %s" % e)
    lib.dovra_verdict_pictures.restype = ctypes.c_longlong
    lib.dovra_verdict_pictures.argtypes = [
        ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_int,
        ctypes.c_int, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    lib.dovra_verdict_drawings.restype = ctypes.c_size_t
    lib.dovra_verdict_drawings.argtypes = [
        ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
        ctypes.c_size_t]
    _library = lib


def _loaded():
    if _library is None:
        path = os.environ.get("DOVRA_VERDICT_LIBRARY")
        if not path:
            raise Missing("the package's verdict library was not loaded")
        load(path)
    return _library


def compare_pictures(expected, got, channel_tolerance=0):
    """The number of pixels that differ by more than `channel_tolerance` in
    any channel, and a difference picture (differing pixels red over a
    faded copy of the expected picture), or None when none differ. Pictures
    of different sizes differ in every pixel of the larger one."""
    lib = _loaded()
    a, b = b"".join(expected.rows), b"".join(got.rows)
    difference = ctypes.create_string_buffer(len(a))
    has = ctypes.c_int(0)
    count = lib.dovra_verdict_pictures(a, expected.width, expected.height, b, got.width,
                                       got.height, channel_tolerance, difference,
                                       ctypes.byref(has))
    if count < 0:
        raise ValueError("pictures the verdict cannot compare")
    if not has.value:
        return count, None
    row = expected.width * 3
    raw = difference.raw
    return count, png.Picture(expected.width, expected.height,
                              [raw[y * row:(y + 1) * row] for y in range(expected.height)])


def compare_drawings(expected, got):
    """The feedback lines for the drawings `got` against `expected` (lists
    of descriptions); [] when there is nothing to say."""
    lib = _loaded()
    a = "\n".join(expected).encode("utf-8", "replace")
    b = "\n".join(got).encode("utf-8", "replace")
    out = ctypes.create_string_buffer(FEEDBACK_BYTES)
    lib.dovra_verdict_drawings(a, len(a), b, len(b), out, FEEDBACK_BYTES)
    text = out.value.decode("utf-8", "replace")
    return text.split("\n") if text else []
