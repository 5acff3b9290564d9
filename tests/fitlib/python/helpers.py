"""helpers.py - shared pieces of the Python module's tests: skipping tests of routines that the
library under test does not export yet, and comparisons up to the sign an eigen solver picks."""

import numpy as np
import pytest

import fitlib


def needs(*routines):
    """Skip the test while any of the C routines is absent from the loaded library."""
    missing = [name for name in routines if not fitlib.has_routine(name)]
    return pytest.mark.skipif(bool(missing), reason="not exported by %s yet: %s"
                              % (fitlib.library_path(), ", ".join(missing)))


def same_up_to_sign(got, want, tol):
    """Whether two vectors are equal up to one common sign (both are normalised first)."""
    got = np.asarray(got, dtype=float)
    want = np.asarray(want, dtype=float)
    got = got / np.linalg.norm(got)
    want = want / np.linalg.norm(want)
    return min(np.max(np.abs(got - want)), np.max(np.abs(got + want))) <= tol


def ellipse_points(cx, cy, a, b, angle, count, start=0.0):
    t = start + np.linspace(0.0, 2.0 * np.pi, count, endpoint=False)
    c, s = np.cos(angle), np.sin(angle)
    x, y = a * np.cos(t), b * np.sin(t)
    return np.column_stack([cx + c * x - s * y, cy + s * x + c * y])
