"""The similarity estimate: the module's Python closed form against polyreg's C++ routines run on
the same cases (through the similarity_reference program), and against exact constructions."""

import math
import os
import subprocess

import numpy as np
import pytest

import fitlib


def rotate(points, angle, scale=1.0, about=(0.0, 0.0)):
    c, s = math.cos(angle), math.sin(angle)
    d = np.asarray(points, dtype=float) - about
    return np.asarray(about) + scale * np.column_stack([c * d[:, 0] - s * d[:, 1], s * d[:, 0] + c * d[:, 1]])


def reference_cases():
    rng = np.random.default_rng(21)
    square = np.array([[0.0, 0.0], [10.0, 0.0], [10.0, 10.0], [0.0, 10.0]])
    cases = [
        (square, square, (3.0, -4.0)),                                   # identity
        (square + (2.5, -7.0), square, (0.0, 0.0)),                      # translation
        (rotate(square, math.pi / 2, 2.0), square, (0.0, 0.0)),           # quarter turn, doubled
        (rotate(square, -2.5, 0.3, (5, 5)) + (100, 40), square, tuple(square[0])),
        (np.full((4, 2), 7.0), square, (1.0, 1.0)),                      # destination on one spot
        (square, np.zeros((4, 2)), (0.0, 0.0)),                          # source on the origin
        (square, np.full((4, 2), 3.0), (1.0, 2.0)),                      # no source spread
    ]
    for count in (2, 3, 4, 17):
        src = rng.uniform(-500, 500, (count, 2))
        dst = rotate(src, rng.uniform(-3, 3), rng.uniform(0.2, 5)) + rng.uniform(-100, 100, 2)
        cases.append((dst + rng.normal(0, 0.5, dst.shape), src, tuple(rng.uniform(-50, 50, 2))))
    return cases


def run_reference(cases, tmp_path):
    program = os.environ.get("POLYREG_SIMILARITY_REFERENCE")
    if not program or not os.path.exists(program):
        pytest.skip("POLYREG_SIMILARITY_REFERENCE does not name the C++ reference program")
    lines = []
    for dst, src, origin in cases:
        numbers = [len(src), *origin, *np.asarray(dst).ravel(), *np.asarray(src).ravel()]
        lines.append(" ".join(repr(float(v)) if i else str(v) for i, v in enumerate(numbers)))
    path = tmp_path / "cases.txt"
    path.write_text("\n".join(lines) + "\n")
    out = subprocess.run([program, str(path)], stdout=subprocess.PIPE, check=True, universal_newlines=True)
    return [[float(v) for v in line.split()] for line in out.stdout.splitlines()]


def test_python_estimate_equals_the_cpp_routines(tmp_path):
    cases = reference_cases()
    results = run_reference(cases, tmp_path)
    assert len(results) == len(cases)
    for (dst, src, origin), row in zip(cases, results):
        assert row[0] == 0
        got = fitlib.calc_match_param(dst, src, origin)
        # Same operations in the same order on IEEE doubles: the same bits.
        assert tuple(got) == tuple(row[1:5]), (got, row[1:5])
        carried = fitlib.apply_match_param(src, origin, got)
        assert np.array_equal(carried.ravel(), np.array(row[5:]))


def test_exact_similarities_are_recovered():
    src = np.array([[1.0, 2.0], [4.0, -1.0], [0.5, 3.0], [-2.0, -2.0]])
    origin = (1.0, 2.0)
    dst = rotate(src, math.pi / 2, 2.0, origin) + (3.0, 1.0)
    got = fitlib.calc_match_param(dst, src, origin)
    assert isinstance(got, fitlib.MatchParam)
    assert got.dAngle == pytest.approx(math.pi / 2, abs=1e-12)
    assert got.dScale == pytest.approx(2.0, abs=1e-12)
    assert (got.dX, got.dY) == pytest.approx((origin[0] + 3.0, origin[1] + 1.0), abs=1e-12)
    assert np.allclose(fitlib.apply_match_param(src, origin, got), dst, atol=1e-12)
    same = fitlib.calc_match_param(src, src, (9.0, -9.0))
    assert same.dAngle == pytest.approx(0, abs=1e-15) and same.dScale == pytest.approx(1, abs=1e-15)
    assert (same.dX, same.dY) == pytest.approx((9.0, -9.0), abs=1e-12)


def test_no_correlation_means_no_rotation_and_the_source_mean_lands_on_the_destination_mean():
    src = np.array([[0.0, 0.0], [2.0, 0.0], [2.0, 2.0]])
    got = fitlib.calc_match_param(np.full((3, 2), 5.0), src, (0.0, 0.0))
    assert got.dAngle == 0.0
    assert np.allclose(fitlib.apply_match_param(src, (0.0, 0.0), got).mean(axis=0), (5.0, 5.0))
    assert fitlib.calc_match_param(src, np.zeros((3, 2)), (0.0, 0.0)).dScale == 1.0


@pytest.mark.parametrize("dst,src", [
    (np.zeros((1, 2)), np.zeros((1, 2))),
    (np.zeros((3, 2)), np.zeros((4, 2))),
    (np.zeros((3, 3)), np.zeros((3, 3))),
])
def test_bad_point_sets_are_refused(dst, src):
    with pytest.raises(ValueError):
        fitlib.calc_match_param(dst, src, (0.0, 0.0))
