"""fitlib.py - the fitlib fitting library from Python, through ctypes and NumPy.

Points go in as NumPy arrays (or anything numpy.asarray accepts) of shape (N, 2) or (N, 3), values
of shape (N,), matrices as 2-D arrays; results come back as named tuples whose fields carry the
names of the C records (LineCoef(a, b, c), CircleParam(cx, cy, r), ...) or as NumPy arrays. Every
negative status of the library is raised as FitlibError, which carries the status and its meaning:

    >>> fitlib.fit_ellipse_2d(points_on_a_hyperbola)
    FitlibError: -131 ellipse constraint not met

The shared library is looked for, in this order: the file or directory named by the environment
variable FITLIB_LIBRARY (when it is set, nowhere else); next to this module (its own directory, then the library directory of the
prefix it was installed into, <prefix>/lib/python3/dist-packages -> <prefix>/lib); the system's
search path. When none loads, the
import fails with a message listing every path tried and why it failed.

Arguments are checked before anything is copied or the library is called: an array of the wrong
shape, or too large for the library's int counts, raises ValueError; an integer argument (a fit's
method) that its C parameter cannot hold raises FitlibError with status -2 (bad argument), the
answer the library gives for the values it refuses itself, rather than reaching it truncated; a
value that is not an integer where one is expected raises TypeError.
"""

import ctypes
import ctypes.util
import operator
import os
import sys
import sysconfig
from collections import namedtuple

try:
    import numpy as np
except ImportError as _numpy_missing:  # pragma: no cover - depends on the interpreter
    raise ImportError(
        "fitlib needs NumPy, which this Python (%s) does not have; Debian's python3-numpy serves "
        "/usr/bin/python3" % sys.executable
    ) from _numpy_missing

__all__ = [
    "FitlibError", "LibraryNotFoundError", "METHOD_LEAST_SQUARES", "METHOD_ROBUST", "STATUS_MEANINGS",
    "LineCoef", "PointXY", "PointXYZ", "CircleParam", "ParabolaCoef", "Line3DParam", "PlaneCoef",
    "ConicCoef", "EllipseParam", "QuadricCoef", "EllipsoidParam", "Eigen", "SVD",
    "LeastSquaresQR", "library_path", "version", "has_routine",
    "fit_line_2d", "fit_circle_2d", "fit_parabola_2d", "fit_line_3d", "fit_plane_3d", "fit_center_1d",
    "fit_center_2d", "fit_center_3d", "fit_conic_2d", "fit_ellipse_conic_2d", "fit_ellipse_2d",
    "fit_quadric_3d", "fit_ellipsoid_3d", "intersect_line_2d", "solve_linear", "solve_least_squares",
    "solve_least_squares_qr", "solve_least_squares_robust", "solve_least_squares_svd", "svd",
    "eigen_symmetric", "eigen_symmetric_ql",
]

LIBRARY_ENV = "FITLIB_LIBRARY"
# The major version this module is written for; a library of another major version is refused.
SUPPORTED_MAJOR = 1

METHOD_LEAST_SQUARES = 0
METHOD_ROBUST = 1

BAD_ARGUMENT = -2

STATUS_MEANINGS = {
    -1: "out of memory",
    -2: "bad argument",
    -100: "degenerate geometry",
    -110: "singular matrix",
    -111: "eigenvalue iteration did not converge",
    -112: "decomposition not possible",
    -113: "matrix not positive definite",
    -130: "robust weighting failed",
    -131: "ellipse constraint not met",
    -132: "ellipsoid constraint not met",
    -133: "quadric classification test failed",
}


class FitlibError(Exception):
    """A negative status from a fitlib routine: .status (int), .meaning (str), .routine (C name) and
    .detail (what was wrong, when the module found it before the call; else None)."""

    def __init__(self, status, routine=None, detail=None):
        self.status = int(status)
        self.meaning = STATUS_MEANINGS.get(self.status, "unknown status")
        self.routine = routine
        self.detail = detail
        message = "%d %s" % (self.status, self.meaning)
        super().__init__(message + ": " + detail if detail else message)


class LibraryNotFoundError(ImportError):
    """The shared library could not be loaded from any of the places tried (.tried lists them)."""

    def __init__(self, tried):
        self.tried = list(tried)
        lines = ["fitlib: cannot load the fitlib shared library; tried:"]
        lines += ["  %s (%s): %s" % (path, how, why) for how, path, why in self.tried]
        lines.append("Set %s to the library file or its directory." % LIBRARY_ENV)
        super().__init__("\n".join(lines))


# ---- Records --------------------------------------------------------------------------------------

def _record(name, fields, ctype=ctypes.c_double):
    """A named tuple for Python and the matching C structure of doubles."""
    tup = namedtuple(name, fields)
    struct = type("C" + name, (ctypes.Structure,), {"_fields_": [(f, ctype) for f in fields]})
    return tup, struct


PointXY, _CPointXY = _record("PointXY", ["x", "y"])
PointXYZ, _CPointXYZ = _record("PointXYZ", ["x", "y", "z"])
LineCoef, _CLineCoef = _record("LineCoef", ["a", "b", "c"])
CircleParam, _CCircleParam = _record("CircleParam", ["cx", "cy", "r"])
ParabolaCoef, _CParabolaCoef = _record("ParabolaCoef", ["a", "b", "c"])
Line3DParam, _CLine3DParam = _record("Line3DParam", ["px", "py", "pz", "dx", "dy", "dz"])
PlaneCoef, _CPlaneCoef = _record("PlaneCoef", ["a", "b", "c", "d"])
ConicCoef, _CConicCoef = _record("ConicCoef", ["a", "b", "c", "d", "e", "f"])
EllipseParam, _CEllipseParam = _record("EllipseParam", ["cx", "cy", "semiMajor", "semiMinor", "angle"])
QuadricCoef, _CQuadricCoef = _record("QuadricCoef", ["A", "B", "C", "D", "E", "F", "G", "H", "I", "J"])
EllipsoidParam, _CEllipsoidParam = _record(
    "EllipsoidParam",
    ["cx", "cy", "cz", "semiMajor", "semiMiddle", "semiMinor", "azimuth", "elevation", "roll"])
Eigen = namedtuple("Eigen", ["values", "vectors"])            # vectors: row k belongs to values[k]
SVD = namedtuple("SVD", ["u", "w", "vt"])                     # a = u @ diag(w) @ vt
LeastSquaresQR = namedtuple("LeastSquaresQR", ["x", "rank"])


# ---- Finding and loading the library --------------------------------------------------------------

def _library_names():
    if sys.platform == "darwin":
        return ["libfitlib.%d.dylib" % SUPPORTED_MAJOR, "libfitlib.dylib"]
    if sys.platform.startswith("win") or sys.platform == "cygwin":
        return ["fitlib.dll", "libfitlib.dll"]
    return ["libfitlib.so.%d" % SUPPORTED_MAJOR, "libfitlib.so"]


def _candidates():
    """(how, path) pairs in search order."""
    names = _library_names()
    env = os.environ.get(LIBRARY_ENV)
    if env:
        if os.path.isdir(env):
            for name in names:
                yield "from " + LIBRARY_ENV, os.path.join(env, name)
        else:
            yield "from " + LIBRARY_ENV, env
    here = os.path.dirname(os.path.abspath(__file__))
    for name in names:
        yield "next to the module", os.path.join(here, name)
    # Installed as <prefix>/lib/python3/dist-packages/fitlib.py, the library in <prefix>/lib or in
    # the multiarch directory below it.
    prefix_lib = os.path.normpath(os.path.join(here, os.pardir, os.pardir))
    multiarch = sysconfig.get_config_var("MULTIARCH")
    for libdir in [prefix_lib] + ([os.path.join(prefix_lib, multiarch)] if multiarch else []):
        for name in names:
            yield "installed prefix", os.path.join(libdir, name)
    found = ctypes.util.find_library("fitlib")
    for name in ([found] if found else []) + names:
        yield "system search path", name


def _load():
    tried = []
    seen = set()
    for how, path in _candidates():
        if path in seen:
            continue
        # An explicit FITLIB_LIBRARY that does not load is an error, not a reason to take another
        # copy of the library from somewhere else.
        if tried and tried[-1][0] == "from " + LIBRARY_ENV and how != tried[-1][0]:
            break
        seen.add(path)
        if os.sep in path and not os.path.exists(path):
            tried.append((how, path, "no such file"))
            continue
        try:
            lib = ctypes.CDLL(path)
        except OSError as err:
            tried.append((how, path, str(err) or "cannot be loaded"))
            continue
        if not hasattr(lib, "GetFitlibVersion"):
            tried.append((how, path, "not a fitlib library (no GetFitlibVersion)"))
            continue
        lib.GetFitlibVersion.restype = ctypes.c_int
        lib.GetFitlibVersion.argtypes = [ctypes.POINTER(ctypes.c_int)] * 3
        major = ctypes.c_int()
        lib.GetFitlibVersion(ctypes.byref(major), None, None)
        if major.value != SUPPORTED_MAJOR:
            tried.append((how, path, "major version %d, this module needs %d" % (major.value, SUPPORTED_MAJOR)))
            continue
        return lib, path
    raise LibraryNotFoundError(tried)


_lib, _lib_path = _load()

_int = ctypes.c_int
_uint = ctypes.c_uint
_dbl = ctypes.c_double
_DP = ctypes.POINTER(ctypes.c_double)
_IP = ctypes.POINTER(ctypes.c_int)
_DPP = ctypes.POINTER(_DP)
_P = ctypes.POINTER


def _fit_signature(record):
    return (_int, [_int, _DP, _uint, _dbl, _P(record)])


def _weighted_signature(record):
    return (_int, [_int, _DP, _DP, _P(record)])


_SIGNATURES = {
    "FitLine2D": _fit_signature(_CLineCoef),
    "FitCircle2D": _fit_signature(_CCircleParam),
    "FitParabola2D": _fit_signature(_CParabolaCoef),
    "FitLine3D": _fit_signature(_CLine3DParam),
    "FitPlane3D": _fit_signature(_CPlaneCoef),
    "FitCenter1D": (_int, [_int, _DP, _uint, _dbl, _DP]),
    "FitCenter2D": _fit_signature(_CPointXY),
    "FitCenter3D": _fit_signature(_CPointXYZ),
    "FitConic2D": _fit_signature(_CConicCoef),
    "FitEllipseConic2D": _fit_signature(_CConicCoef),
    "FitEllipse2D": _fit_signature(_CEllipseParam),
    "FitQuadric3D": _fit_signature(_CQuadricCoef),
    "FitEllipsoid3D": _fit_signature(_CEllipsoidParam),
    "IntersectLine2D": (_int, [_P(_CLineCoef), _P(_CLineCoef), _P(_CPointXY)]),
    "SolveLinear": (_int, [_int, _DP, _DP, _DP]),
    "SolveLeastSquares": (_int, [_int, _int, _DP, _DP, _DP]),
    "SolveLeastSquaresQR": (_int, [_int, _int, _DPP, _DP, _DP]),
    "SolveLeastSquaresRobust": (_int, [_int, _int, _DPP, _DP, _dbl, _DP]),
    "SolveLeastSquaresSVD": (_int, [_int, _int, _DP, _DP, _DP]),
    "SvdDecompose": (_int, [_int, _int, _DP, _DP, _DP, _DP]),
    "EigenSymmetric": (_int, [_int, _DP, _DP, _DP]),
    "EigenSymmetricQL": (_int, [_int, _DP, _DP, _DP]),
}

_routines = {}
for _name, (_restype, _argtypes) in _SIGNATURES.items():
    _fn = getattr(_lib, _name, None)  # missing in a library built without that part
    if _fn is not None:
        _fn.restype = _restype
        _fn.argtypes = _argtypes
        _routines[_name] = _fn


def library_path():
    """The path (or name) the shared library was loaded from."""
    return _lib_path


def version():
    """(major, minor, patch) of the loaded library."""
    parts = [ctypes.c_int() for _ in range(3)]
    _lib.GetFitlibVersion(*[ctypes.byref(p) for p in parts])
    return tuple(p.value for p in parts)


__version__ = "%d.%d.%d" % version()


def has_routine(name):
    """Whether the loaded library exports the C routine name (for instance "FitEllipse2D")."""
    return name in _routines or getattr(_lib, name, None) is not None


def _call(name, *args):
    fn = _routines.get(name)
    if fn is None:
        raise NotImplementedError("%s is not exported by %s" % (name, _lib_path))
    status = fn(*args)
    if status < 0:
        raise FitlibError(status, name)
    return status


# ---- Argument conversion --------------------------------------------------------------------------

_INT_MAX = 2**31 - 1


def _array(values, name, shape_ok, expected):
    """values as a C-contiguous float64 array, after its shape and size are checked: an array is not
    copied before it is known to fit (a list becomes an array once, to learn its shape)."""
    arr = values if isinstance(values, np.ndarray) else np.asarray(values)
    if not shape_ok(arr.shape):
        raise ValueError("%s must have shape %s, not %s" % (name, expected, arr.shape))
    if arr.size > _INT_MAX:
        raise ValueError("%s is too large for the library's int counts" % name)
    return np.ascontiguousarray(arr, dtype=np.float64)


def _c_integer(value, name, ctype, routine):
    """value as a Python int that the C integer type ctype holds; refused as the library refuses its
    own bad arguments (FitlibError -2) instead of being truncated by ctypes."""
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError("%s must be an integer, not %s" % (name, type(value).__name__)) from None
    bits = 8 * ctypes.sizeof(ctype)
    signed = ctype(-1).value < 0
    low, high = (-2**(bits - 1), 2**(bits - 1) - 1) if signed else (0, 2**bits - 1)
    if not low <= number <= high:
        raise FitlibError(BAD_ARGUMENT, routine, "%s %d is outside the range of the C %s (%d to %d)"
                          % (name, number, ctype.__name__[2:], low, high))
    return number


def _points(points, dim):
    if dim == 1:
        arr = _array(points, "values", lambda s: len(s) == 1, "(N,)")
    else:
        arr = _array(points, "points", lambda s: len(s) == 2 and s[1] == dim, "(N, %d)" % dim)
    return arr, arr.shape[0]


# Empty matrices are refused here: the library would report them as a failed allocation.
def _matrix(a, name="a"):
    return _array(a, name, lambda s: len(s) == 2 and min(s) >= 1, "(rows, cols), both at least 1")


def _square(a, name="matrix"):
    return _array(a, name, lambda s: len(s) == 2 and s[0] == s[1] >= 1, "(n, n), n at least 1")


def _vector(b, length, name="b"):
    return _array(b, name, lambda s: s == (length,), "(%d,)" % length)


def _ptr(arr):
    return arr.ctypes.data_as(_DP)


def _tuple(record_type, struct):
    return record_type(*(getattr(struct, f) for f in record_type._fields))


# ---- Fits -----------------------------------------------------------------------------------------

def _fit(name, points, dim, method, tuning, record_type, struct_type):
    method = _c_integer(method, "method", _uint, name)
    arr, count = _points(points, dim)
    out = struct_type()
    _call(name, count, _ptr(arr), method, float(tuning), ctypes.byref(out))
    return _tuple(record_type, out)


def fit_line_2d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """Orthogonal line a x + b y + c = 0 (unit normal) through N >= 2 points of shape (N, 2)."""
    return _fit("FitLine2D", points, 2, method, tuning, LineCoef, _CLineCoef)


def fit_circle_2d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """Algebraic circle through N >= 3 points: CircleParam(cx, cy, r)."""
    return _fit("FitCircle2D", points, 2, method, tuning, CircleParam, _CCircleParam)


def fit_parabola_2d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """y = a x^2 + b x + c through points with at least three distinct x: ParabolaCoef(a, b, c)."""
    return _fit("FitParabola2D", points, 2, method, tuning, ParabolaCoef, _CParabolaCoef)


def fit_line_3d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """Orthogonal 3-D line through N >= 2 points (N, 3): centroid and unit direction."""
    return _fit("FitLine3D", points, 3, method, tuning, Line3DParam, _CLine3DParam)


def fit_plane_3d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """Plane a x + b y + c z + d = 0 (unit normal) through N >= 3 points (N, 3)."""
    return _fit("FitPlane3D", points, 3, method, tuning, PlaneCoef, _CPlaneCoef)


def fit_center_1d(values, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """Robust centre (a float) of N >= 2 values of shape (N,)."""
    method = _c_integer(method, "method", _uint, "FitCenter1D")
    arr, count = _points(values, 1)
    out = ctypes.c_double()
    _call("FitCenter1D", count, _ptr(arr), method, float(tuning), ctypes.byref(out))
    return out.value


def fit_center_2d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """Robust centre of N >= 2 points (N, 2): PointXY(x, y)."""
    return _fit("FitCenter2D", points, 2, method, tuning, PointXY, _CPointXY)


def fit_center_3d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """Robust centre of N >= 2 points (N, 3): PointXYZ(x, y, z)."""
    return _fit("FitCenter3D", points, 3, method, tuning, PointXYZ, _CPointXYZ)


def fit_conic_2d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """General conic a x^2 + b x y + c y^2 + d x + e y + f = 0 (unit norm) through N >= 5 points."""
    return _fit("FitConic2D", points, 2, method, tuning, ConicCoef, _CConicCoef)


def fit_ellipse_conic_2d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """Ellipse-constrained conic (unit norm) through N >= 5 points; -131 when none fits."""
    return _fit("FitEllipseConic2D", points, 2, method, tuning, ConicCoef, _CConicCoef)


def fit_ellipse_2d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """Ellipse through N >= 5 points: EllipseParam(cx, cy, semiMajor, semiMinor, angle)."""
    return _fit("FitEllipse2D", points, 2, method, tuning, EllipseParam, _CEllipseParam)


def fit_quadric_3d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """General quadric A x^2 + ... + J = 0 (unit norm) through N >= 9 points (N, 3)."""
    return _fit("FitQuadric3D", points, 3, method, tuning, QuadricCoef, _CQuadricCoef)


def fit_ellipsoid_3d(points, method=METHOD_LEAST_SQUARES, tuning=0.0):
    """Ellipsoid through N >= 9 points (N, 3): centre, semi-axes largest first, three angles."""
    return _fit("FitEllipsoid3D", points, 3, method, tuning, EllipsoidParam, _CEllipsoidParam)


def intersect_line_2d(line1, line2):
    """Meeting point of two lines given as (a, b, c): PointXY; -100 for parallel or null lines."""
    l1 = _CLineCoef(*_vector(line1, 3, "line1"))
    l2 = _CLineCoef(*_vector(line2, 3, "line2"))
    out = _CPointXY()
    _call("IntersectLine2D", ctypes.byref(l1), ctypes.byref(l2), ctypes.byref(out))
    return _tuple(PointXY, out)


# ---- Solvers --------------------------------------------------------------------------------------

def solve_linear(a, b):
    """x of the square system a x = b by LU with scaled partial pivoting; -110 when singular."""
    a = _square(a)
    n = a.shape[0]
    b = _vector(b, n)
    x = np.empty(n)
    _call("SolveLinear", n, _ptr(a), _ptr(b), _ptr(x))
    return x


def solve_least_squares(a, b):
    """Least-squares x of the rows x cols system a x = b (rows >= cols, full column rank; else -2)."""
    a = _matrix(a)
    rows, cols = a.shape
    b = _vector(b, rows).copy()  # the routine uses b as scratch
    x = np.empty(cols)
    _call("SolveLeastSquares", rows, cols, _ptr(a), _ptr(b), _ptr(x))
    return x


def _columns(a):
    """The column-array form: one contiguous array per unknown and the table of their pointers."""
    cols_block = np.ascontiguousarray(a.T)
    table = (_DP * a.shape[1])(*[_ptr(cols_block[j]) for j in range(a.shape[1])])
    return cols_block, table


def _full_rank_shape(a):
    a = _matrix(a)
    rows, cols = a.shape
    if cols < 1 or rows < cols:
        raise ValueError("a must have at least as many rows as columns and at least one column, not %s"
                         % (a.shape,))
    return a, rows, cols


def solve_least_squares_qr(a, b):
    """Least squares by QR with column pivoting: LeastSquaresQR(x, rank); unknowns of rejected
    (dependent) columns are 0. a must have rows >= cols >= 1."""
    a, rows, cols = _full_rank_shape(a)
    b = _vector(b, rows).copy()
    block, table = _columns(a)
    x = np.zeros(cols)
    rank = _call("SolveLeastSquaresQR", cols, rows, table, _ptr(b), _ptr(x))
    del block
    return LeastSquaresQR(x, rank)


def solve_least_squares_robust(a, b, scale, x0=None):
    """Iteratively reweighted least squares (biweight with cut-off scale x median residual) from the
    start x0, by default the plain QR solution. Returns x."""
    a, rows, cols = _full_rank_shape(a)
    b = _vector(b, rows)
    x = solve_least_squares_qr(a, b).x if x0 is None else _vector(x0, cols, "x0").copy()
    block, table = _columns(a)
    _call("SolveLeastSquaresRobust", cols, rows, table, _ptr(b), float(scale), _ptr(x))
    del block
    return x


def solve_least_squares_svd(a, b):
    """Minimum-norm least-squares x of a x = b by the SVD, small singular values dropped; a system
    with fewer rows than columns is solved through the SVD of its transpose."""
    a = _matrix(a)
    rows, cols = a.shape
    b = _vector(b, rows)
    x = np.empty(cols)
    _call("SolveLeastSquaresSVD", rows, cols, _ptr(a), _ptr(b), _ptr(x))
    return x


def svd(a):
    """Thin SVD of a rows x cols matrix, rows >= cols (else -112): SVD(u, w, vt) with u (rows, cols),
    w descending (cols,), vt (cols, cols), a = u @ diag(w) @ vt."""
    a = _matrix(a)
    rows, cols = a.shape
    u = np.empty((rows, cols))
    w = np.empty(cols)
    vt = np.empty((cols, cols))
    _call("SvdDecompose", rows, cols, _ptr(a), _ptr(u), _ptr(w), _ptr(vt))
    return SVD(u, w, vt)


def _eigen(name, matrix):
    m = _square(matrix)
    n = m.shape[0]
    values = np.empty(n)
    vectors = np.empty((n, n))
    _call(name, n, _ptr(m), _ptr(values), _ptr(vectors))
    return Eigen(values, vectors)


def eigen_symmetric(matrix):
    """Eigen decomposition of a symmetric matrix by cyclic Jacobi (upper part read): Eigen(values
    largest first, vectors as rows in the same order)."""
    return _eigen("EigenSymmetric", matrix)


def eigen_symmetric_ql(matrix):
    """Eigen decomposition of a symmetric matrix by Householder tridiagonalisation and implicit QL
    (the diagonal and the lower part read, unlike eigen_symmetric): Eigen(values largest first,
    vectors as rows in the same order)."""
    return _eigen("EigenSymmetricQL", matrix)
