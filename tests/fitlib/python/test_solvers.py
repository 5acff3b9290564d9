"""The solvers through the module, against numpy.linalg (solve, lstsq, svd, eigh) and against the
C routines' own known answers."""

import math

import numpy as np
import pytest

import fitlib
from helpers import needs, same_up_to_sign


def random_symmetric(n, seed):
    m = np.random.default_rng(seed).normal(size=(n, n))
    return m + m.T


# ---- Square systems -------------------------------------------------------------------------------

def test_solve_linear_against_numpy_and_its_known_answers():
    rng = np.random.default_rng(1)
    a = rng.normal(size=(6, 6)) + 6 * np.eye(6)
    b = rng.normal(size=6)
    assert np.allclose(fitlib.solve_linear(a, b), np.linalg.solve(a, b), atol=1e-12)
    # Scaled pivoting: the small leading element does not become the pivot.
    assert np.allclose(fitlib.solve_linear([[0.001, 1], [1, 1]], [1, 2]), [1000 / 999, 998 / 999], atol=1e-14)


@pytest.mark.parametrize("a", [[[1, 2], [2, 4]], [[0, 0], [1, 1]], [[0.0]]])
def test_solve_linear_singular(a):
    with pytest.raises(fitlib.FitlibError) as caught:
        fitlib.solve_linear(a, np.ones(len(a)))
    assert caught.value.status == -110


def test_intersect_line_2d():
    assert fitlib.intersect_line_2d((1, 0, -1), (0, 1, -2)) == (1.0, 2.0)
    assert np.allclose(fitlib.intersect_line_2d((1, 1, -2), (1, -1, 0)), (1, 1), atol=1e-15)
    for l1, l2 in [((1, 1, 1), (1, 1, 1)), ((0, 0, 1), (1, 0, 0))]:
        with pytest.raises(fitlib.FitlibError) as caught:
            fitlib.intersect_line_2d(l1, l2)
        assert caught.value.status == -100


# ---- Least squares --------------------------------------------------------------------------------

def test_least_squares_solvers_agree_with_lstsq():
    rng = np.random.default_rng(2)
    a = rng.normal(size=(25, 4)) * [1, 10, 0.1, 1000]  # columns of very different scales
    b = rng.normal(size=25)
    want = np.linalg.lstsq(a, b, rcond=None)[0]
    assert np.allclose(fitlib.solve_least_squares(a, b), want, rtol=1e-10, atol=1e-13)
    qr = fitlib.solve_least_squares_qr(a, b)
    assert qr.rank == 4
    assert np.allclose(qr.x, want, rtol=1e-10, atol=1e-13)


def test_least_squares_rank_deficiency():
    rng = np.random.default_rng(3)
    a = rng.normal(size=(12, 3))
    a = np.column_stack([a, a[:, 0] + 2 * a[:, 1]])  # the fourth column depends on the first two
    b = rng.normal(size=12)
    with pytest.raises(fitlib.FitlibError) as caught:
        fitlib.solve_least_squares(a, b)
    assert caught.value.status == -2
    qr = fitlib.solve_least_squares_qr(a, b)
    assert qr.rank == 3
    assert np.count_nonzero(qr.x == 0.0) >= 1  # the rejected column's unknown
    # A basic solution differs from lstsq's minimum-norm one, but it reaches the same fit.
    assert np.allclose(a @ qr.x, a @ np.linalg.lstsq(a, b, rcond=None)[0], atol=1e-10)
    with pytest.raises(fitlib.FitlibError) as caught:
        fitlib.solve_least_squares(np.ones((2, 3)), np.ones(2))
    assert caught.value.status == -2


def test_robust_least_squares_ignores_gross_outliers():
    rng = np.random.default_rng(4)
    x = np.linspace(0, 10, 60)
    a = np.column_stack([x, np.ones_like(x)])
    b = 3 * x - 2 + rng.normal(0, 0.01, x.size)
    b[::12] += 50.0
    plain = fitlib.solve_least_squares_qr(a, b).x
    robust = fitlib.solve_least_squares_robust(a, b, 2.5 * 1.4826)
    assert np.max(np.abs(plain - [3, -2])) > 0.5
    assert np.allclose(robust, [3, -2], atol=0.02)
    # An explicit start gives the same answer as the default (the plain solution).
    assert np.allclose(fitlib.solve_least_squares_robust(a, b, 2.5 * 1.4826, x0=plain), robust, atol=1e-12)


@needs("SolveLeastSquaresSVD")
def test_svd_least_squares_gives_the_minimum_norm_solution():
    rng = np.random.default_rng(5)
    a = rng.normal(size=(10, 3))
    a = np.column_stack([a, a[:, 0] - a[:, 2]])
    b = rng.normal(size=10)
    assert np.allclose(fitlib.solve_least_squares_svd(a, b), np.linalg.lstsq(a, b, rcond=None)[0], atol=1e-10)
    wide = rng.normal(size=(2, 3))  # solved through the SVD of its transpose
    c = rng.normal(size=2)
    assert np.allclose(fitlib.solve_least_squares_svd(wide, c), np.linalg.pinv(wide) @ c, atol=1e-12)
    row = rng.normal(size=(1, 5000))  # one equation: x = row^T c / |row|^2
    assert np.allclose(fitlib.solve_least_squares_svd(row, [2.0]), row[0] * 2.0 / (row @ row.T)[0, 0],
                       rtol=0, atol=1e-14)


# ---- Singular value decomposition -----------------------------------------------------------------

@needs("SvdDecompose")
@pytest.mark.parametrize("rows,cols,seed", [(6, 4, 6), (3, 3, 7), (9, 1, 8), (20, 7, 9)])
def test_svd_against_numpy(rows, cols, seed):
    a = np.random.default_rng(seed).normal(size=(rows, cols))
    u, w, vt = fitlib.svd(a)
    assert u.shape == (rows, cols) and w.shape == (cols,) and vt.shape == (cols, cols)
    assert np.allclose(w, np.linalg.svd(a, compute_uv=False), atol=1e-12)
    assert np.all(np.diff(w) <= 0)
    assert np.allclose(u @ np.diag(w) @ vt, a, atol=1e-12)
    assert np.allclose(u.T @ u, np.eye(cols), atol=1e-12)
    assert np.allclose(vt @ vt.T, np.eye(cols), atol=1e-12)
    numpy_vt = np.linalg.svd(a)[2]
    for k in range(cols):  # distinct singular values: the vectors agree up to sign
        assert same_up_to_sign(vt[k], numpy_vt[k], 1e-9)


@needs("SvdDecompose")
def test_svd_orders_a_diagonal_and_refuses_a_wide_matrix():
    u, w, vt = fitlib.svd(np.diag([3.0, 1.0, 2.0]))
    assert np.allclose(w, [3, 2, 1])
    assert np.allclose(np.abs(vt), [[1, 0, 0], [0, 0, 1], [0, 1, 0]])
    with pytest.raises(fitlib.FitlibError) as caught:
        fitlib.svd(np.ones((2, 3)))
    assert caught.value.status == -112
    assert str(caught.value) == "-112 decomposition not possible"


# ---- Symmetric eigen solvers ----------------------------------------------------------------------

EIGEN_SOLVERS = [
    pytest.param(fitlib.eigen_symmetric, id="jacobi"),
    pytest.param(fitlib.eigen_symmetric_ql, id="ql", marks=needs("EigenSymmetricQL")),
]


@pytest.mark.parametrize("solve", EIGEN_SOLVERS)
@pytest.mark.parametrize("n,seed", [(1, 1), (2, 2), (3, 3), (6, 4), (10, 5)])
def test_eigen_against_eigh(solve, n, seed):
    m = random_symmetric(n, seed)
    values, vectors = solve(m)
    want_values, want_vectors = np.linalg.eigh(m)
    assert np.allclose(values, want_values[::-1], atol=1e-12)
    for k in range(n):
        assert same_up_to_sign(vectors[k], want_vectors[:, n - 1 - k], 1e-9)
        assert np.allclose(m @ vectors[k], values[k] * vectors[k], atol=1e-11)


@pytest.mark.parametrize("solve", EIGEN_SOLVERS)
def test_eigen_known_answers(solve):
    values, vectors = solve([[4, 1, 0], [1, 3, 1], [0, 1, 2]])
    r3 = math.sqrt(3)
    assert np.allclose(values, [3 + r3, 3, 3 - r3], atol=1e-13)
    assert same_up_to_sign(vectors[1], [-1, 1, 1], 1e-13)
    values, vectors = solve(np.diag([1.0, 3.0, 2.0]))
    assert np.allclose(values, [3, 2, 1])
    assert np.allclose(np.abs(vectors), [[0, 1, 0], [0, 0, 1], [1, 0, 0]])


def test_jacobi_reads_only_the_upper_part_and_its_exact_signs():
    m = random_symmetric(5, 6)
    garbage = np.triu(m) + np.tril(np.full((5, 5), 7.0), -1)
    got = fitlib.eigen_symmetric(garbage)
    assert np.allclose(got.values, np.linalg.eigh(garbage, UPLO="U")[0][::-1], atol=1e-12)
    values, vectors = fitlib.eigen_symmetric([[2, 1], [1, 2]])
    h = math.sqrt(0.5)
    assert np.allclose(values, [3, 1]) and np.allclose(vectors, [[h, h], [h, -h]], atol=1e-15)


@needs("EigenSymmetricQL")
def test_ql_reads_only_the_lower_part():
    m = random_symmetric(5, 8)
    garbage = np.tril(m) + np.triu(np.full((5, 5), 7.0), 1)
    got = fitlib.eigen_symmetric_ql(garbage)
    assert np.allclose(got.values, np.linalg.eigh(garbage, UPLO="L")[0][::-1], atol=1e-12)
    assert np.allclose(got.values, fitlib.eigen_symmetric(m).values, atol=1e-12)


@needs("EigenSymmetricQL")
def test_both_eigen_solvers_agree():
    m = random_symmetric(8, 7)
    jacobi, ql = fitlib.eigen_symmetric(m), fitlib.eigen_symmetric_ql(m)
    assert np.allclose(jacobi.values, ql.values, atol=1e-12)
    for k in range(8):
        assert same_up_to_sign(jacobi.vectors[k], ql.vectors[k], 1e-9)
