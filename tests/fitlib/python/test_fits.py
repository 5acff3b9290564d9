"""The fits through the module: the C routines' own known answers, and NumPy (eigh, svd, lstsq,
polyfit) on the same points as an independent reference."""

import math

import numpy as np
import pytest

import fitlib
from helpers import ellipse_points, needs, same_up_to_sign

ROBUST = fitlib.METHOD_ROBUST
H = math.sqrt(0.5)


# ---- 2-D line -------------------------------------------------------------------------------------

@pytest.mark.parametrize("points,method,want", [
    ([[0, 0], [1, 1], [2, 2]], 0, (H, -H, 0.0)),
    ([[0, 0], [1, 1], [2, 2]], ROBUST, (H, -H, 0.0)),
    ([[5, 0], [5, 1], [5, 2]], 0, (1.0, 0.0, -5.0)),
    ([[0, 3], [1, 3], [2, 3]], 0, (0.0, 1.0, -3.0)),
    ([[1, 2], [3, 4]], ROBUST, (H, -H, H)),          # two points: no robust pass
    ([[2, 2], [2, 2], [2, 2]], ROBUST, (0.0, 1.0, -2.0)),  # coincident points
])
def test_line_2d_known_answers(points, method, want):
    got = fitlib.fit_line_2d(points, method, 2.7)
    assert isinstance(got, fitlib.LineCoef)
    assert np.allclose(got, want, atol=1e-12)


def orthogonal_line(points):
    """Total least squares by eigh: the normal is the eigenvector of the smaller scatter eigenvalue."""
    centre = points.mean(axis=0)
    d = points - centre
    normal = np.linalg.eigh(d.T @ d)[1][:, 0]
    return np.array([normal[0], normal[1], -normal @ centre])


def test_line_2d_matches_total_least_squares_and_the_robust_fit_drops_the_outlier():
    pts = np.array([[x, 0.0] for x in range(20)] + [[10.0, 5.0]])
    plain = fitlib.fit_line_2d(pts)
    assert same_up_to_sign(plain, orthogonal_line(pts), 1e-12)
    assert abs(plain.c) > 0.1  # pulled towards the outlier
    robust = fitlib.fit_line_2d(pts, ROBUST, 2.7)
    assert np.allclose(robust, (0.0, 1.0, 0.0), atol=1e-12)


def test_line_2d_noisy_points_against_eigh():
    rng = np.random.default_rng(11)
    x = rng.uniform(-50, 50, 200)
    pts = np.column_stack([x, 0.3 * x + 7 + rng.normal(0, 0.5, x.size)])
    assert same_up_to_sign(fitlib.fit_line_2d(pts), orthogonal_line(pts), 1e-10)


@pytest.mark.parametrize("points,method,tuning", [
    ([[1, 2]], 0, 0.0),          # below the minimum count
    ([], 0, 0.0),
    ([[0, 0], [1, 1]], 2, 1.0),  # unknown method
    ([[0, 0], [1, 1]], -1, 1.0),  # negative methods wrap to large unsigned values
    ([[0, 0], [1, 1], [2, 3]], ROBUST, 0.0),
    ([[0, 0], [1, 1], [2, 3]], ROBUST, -1.0),
])
def test_line_2d_bad_arguments(points, method, tuning):
    with pytest.raises(fitlib.FitlibError) as caught:
        fitlib.fit_line_2d(np.array(points, dtype=float).reshape(-1, 2), method, tuning)
    assert caught.value.status == -2


def test_line_2d_least_squares_ignores_the_tuning():
    assert np.allclose(fitlib.fit_line_2d([[0, 0], [1, 1], [2, 2]], 0, -1.0), (H, -H, 0.0), atol=1e-12)


# ---- Circle and parabola --------------------------------------------------------------------------

@pytest.mark.parametrize("cx,cy,r", [(0, 0, 1), (1e4, -3e3, 2), (-3.5, 8.25, 40)])
def test_circle_recovers_sampled_circles(cx, cy, r):
    t = np.linspace(0, 2 * np.pi, 9, endpoint=False)
    pts = np.column_stack([cx + r * np.cos(t), cy + r * np.sin(t)])
    got = fitlib.fit_circle_2d(pts)
    assert isinstance(got, fitlib.CircleParam)
    assert np.allclose(got, (cx, cy, r), rtol=0, atol=1e-9 * max(1.0, abs(cx), abs(cy)))


def test_circle_matches_the_algebraic_model_solved_by_lstsq():
    rng = np.random.default_rng(5)
    t = rng.uniform(0, 2 * np.pi, 60)
    pts = np.column_stack([3 + 10 * np.cos(t), -2 + 10 * np.sin(t)]) + rng.normal(0, 0.05, (60, 2))
    # x^2 + y^2 = A x + B y + C
    design = np.column_stack([pts[:, 0], pts[:, 1], np.ones(len(pts))])
    A, B, C = np.linalg.lstsq(design, (pts ** 2).sum(axis=1), rcond=None)[0]
    want = (A / 2, B / 2, math.sqrt(C + A * A / 4 + B * B / 4))
    assert np.allclose(fitlib.fit_circle_2d(pts), want, atol=1e-9)


def test_circle_robust_fit_resists_outliers_and_collinear_points_are_refused():
    t = np.linspace(0, 2 * np.pi, 40, endpoint=False)
    pts = np.column_stack([5 * np.cos(t), 5 * np.sin(t)])
    pts[::10] *= 3.0  # four points far outside
    plain = fitlib.fit_circle_2d(pts)
    robust = fitlib.fit_circle_2d(pts, ROBUST, 2.5)
    assert abs(plain.r - 5) > 0.5
    assert np.allclose(robust, (0, 0, 5), atol=1e-6)
    with pytest.raises(fitlib.FitlibError) as caught:
        fitlib.fit_circle_2d([[0, 0], [1, 1], [2, 2]])
    assert caught.value.status == -2


def test_parabola_against_polyfit_and_its_rank_test():
    rng = np.random.default_rng(6)
    x = rng.uniform(-3, 5, 30)
    y = 2 * x ** 2 - 3 * x + 1 + rng.normal(0, 0.1, x.size)
    got = fitlib.fit_parabola_2d(np.column_stack([x, y]))
    assert isinstance(got, fitlib.ParabolaCoef)
    assert np.allclose(got, np.polyfit(x, y, 2), atol=1e-9)
    for pts in ([[0, 1], [1, 2]], [[1, 0], [1, 1], [1, 2], [2, 2]]):  # two points; two distinct x
        with pytest.raises(fitlib.FitlibError) as caught:
            fitlib.fit_parabola_2d(pts)
        assert caught.value.status == -2


# ---- 3-D line, plane and centres ------------------------------------------------------------------

def principal_axes(points):
    centre = points.mean(axis=0)
    return centre, np.linalg.svd(points - centre)[2]  # rows: directions of decreasing spread


def test_line_3d_against_svd():
    rng = np.random.default_rng(7)
    t = rng.uniform(-10, 10, 50)
    pts = np.array([1, 2, 3]) + np.outer(t, [2, -1, 0.5]) + rng.normal(0, 0.01, (50, 3))
    got = fitlib.fit_line_3d(pts)
    centre, axes = principal_axes(pts)
    assert np.allclose(got[:3], centre, atol=1e-10)
    assert same_up_to_sign(got[3:], axes[0], 1e-10)
    assert abs(np.linalg.norm(got[3:]) - 1) < 1e-12


def test_plane_against_svd_and_robust_plane_with_outliers():
    rng = np.random.default_rng(8)
    uv = rng.uniform(-20, 20, (80, 2))
    pts = np.column_stack([uv, 0.2 * uv[:, 0] - 0.4 * uv[:, 1] + 3])
    got = fitlib.fit_plane_3d(pts)
    centre, axes = principal_axes(pts)
    assert same_up_to_sign(got[:3], axes[2], 1e-10)
    assert abs(np.dot(got[:3], centre) + got.d) < 1e-10
    noisy = pts.copy()
    noisy[::16, 2] += 5.0  # outliers that tilt the plain fit but leave it close enough to start from
    plain = fitlib.fit_plane_3d(noisy)
    robust = fitlib.fit_plane_3d(noisy, ROBUST, 2.5)
    assert np.max(np.abs(pts @ np.array(plain[:3]) + plain.d)) > 0.1
    assert np.max(np.abs(pts @ np.array(robust[:3]) + robust.d)) < 1e-6
    with pytest.raises(fitlib.FitlibError):
        fitlib.fit_plane_3d(pts[:2])


def test_centres():
    assert fitlib.fit_center_1d([1, 2, 3, 100]) == pytest.approx(26.5)
    assert abs(fitlib.fit_center_1d([1, 2, 3, 100], ROBUST, 2.5) - 2) < 0.5
    rng = np.random.default_rng(9)
    for dim, fit, record in [(2, fitlib.fit_center_2d, fitlib.PointXY), (3, fitlib.fit_center_3d, fitlib.PointXYZ)]:
        pts = rng.normal(0, 1, (50, dim)) + np.arange(1, dim + 1)
        got = fit(pts)
        assert isinstance(got, record)
        assert np.allclose(got, pts.mean(axis=0), atol=1e-12)
        pts[:5] += 100.0
        assert np.allclose(fit(pts, ROBUST, 2.5), np.arange(1, dim + 1), atol=0.5)


# ---- Conics and ellipses --------------------------------------------------------------------------

def conic_of_ellipse(cx, cy, a, b, angle):
    """Coefficients (a..f) of the ellipse, from the rotated and shifted form."""
    c, s = math.cos(angle), math.sin(angle)
    A = c * c / a ** 2 + s * s / b ** 2
    B = 2 * c * s * (1 / a ** 2 - 1 / b ** 2)
    C = s * s / a ** 2 + c * c / b ** 2
    D = -2 * A * cx - B * cy
    E = -B * cx - 2 * C * cy
    F = A * cx * cx + B * cx * cy + C * cy * cy - 1
    return np.array([A, B, C, D, E, F])


@needs("FitConic2D")
def test_conic_through_five_points_of_an_ellipse():
    pts = ellipse_points(2, -1, 3, 1, math.pi / 6, 5, start=0.3)
    got = fitlib.fit_conic_2d(pts)
    assert isinstance(got, fitlib.ConicCoef)
    assert abs(np.linalg.norm(got) - 1) < 1e-12
    assert same_up_to_sign(got, conic_of_ellipse(2, -1, 3, 1, math.pi / 6), 1e-8)


@needs("FitConic2D")
def test_conic_matches_the_smallest_singular_vector_in_the_normalised_frame():
    rng = np.random.default_rng(10)
    pts = ellipse_points(30, -20, 15, 10, 0.4, 40) + rng.normal(0, 0.1, (40, 2))
    # The fit works on points moved to their mean and scaled to a mean distance of sqrt 2; there the
    # least-squares conic is the right singular vector of the design matrix's smallest value.
    centre = pts.mean(axis=0)
    s = math.sqrt(2) / np.mean(np.linalg.norm(pts - centre, axis=1))
    x, y = ((pts - centre) * s).T
    a, b, c, d, e, f = np.linalg.svd(np.column_stack([x * x, x * y, y * y, x, y, np.ones_like(x)]))[2][-1]
    q = np.array([[a, b / 2, d / 2], [b / 2, c, e / 2], [d / 2, e / 2, f]])
    t = np.array([[s, 0, -s * centre[0]], [0, s, -s * centre[1]], [0, 0, 1]])
    q = t.T @ q @ t
    want = np.array([q[0, 0], 2 * q[0, 1], q[1, 1], 2 * q[0, 2], 2 * q[1, 2], q[2, 2]])
    assert same_up_to_sign(fitlib.fit_conic_2d(pts), want, 1e-8)


@needs("FitEllipse2D")
@pytest.mark.parametrize("cx,cy,a,b,angle", [
    (2, -1, 3, 1, math.pi / 6),
    (-40, 25, 10, 4, -1.1),
    (0, 0, 5, 2, 0.0),
])
def test_ellipse_parameters(cx, cy, a, b, angle):
    got = fitlib.fit_ellipse_2d(ellipse_points(cx, cy, a, b, angle, 12))
    assert isinstance(got, fitlib.EllipseParam)
    assert np.allclose(got, (cx, cy, a, b, angle), atol=1e-8)


@needs("FitEllipse2D", "FitEllipseConic2D")
def test_circle_as_an_ellipse_and_the_ellipse_fits_reject_four_points():
    got = fitlib.fit_ellipse_2d(ellipse_points(1, 1, 2, 2, 0, 10))
    assert np.allclose(got[:4], (1, 1, 2, 2), atol=1e-9)
    for fit in (fitlib.fit_ellipse_2d, fitlib.fit_ellipse_conic_2d, fitlib.fit_conic_2d):
        with pytest.raises(fitlib.FitlibError) as caught:
            fit(ellipse_points(1, 1, 2, 2, 0, 4))
        assert caught.value.status == -2


@needs("FitEllipseConic2D")
def test_ellipse_fit_of_a_hyperbola_gives_an_ellipse_or_refuses():
    t = np.linspace(-1.5, 1.5, 30)
    pts = np.concatenate([np.column_stack([np.cosh(t), np.sinh(t)]),
                          np.column_stack([-np.cosh(t), np.sinh(t)])])
    try:
        got = fitlib.fit_ellipse_conic_2d(pts)
    except fitlib.FitlibError as err:
        assert err.status == -131
        assert str(err) == "-131 ellipse constraint not met"
    else:
        assert 4 * got.a * got.c - got.b ** 2 > 0


# ---- Quadrics and ellipsoids ----------------------------------------------------------------------

def sphere_points(centre, radii, count=40, seed=12):
    rng = np.random.default_rng(seed)
    d = rng.normal(size=(count, 3))
    d /= np.linalg.norm(d, axis=1, keepdims=True)
    return np.asarray(centre) + d * np.asarray(radii)


@needs("FitEllipsoid3D")
def test_ellipsoid_of_a_sphere_and_of_an_axis_aligned_ellipsoid():
    sphere = fitlib.fit_ellipsoid_3d(sphere_points((1, 2, 3), (5, 5, 5)))
    assert isinstance(sphere, fitlib.EllipsoidParam)
    assert np.allclose(sphere[:6], (1, 2, 3, 5, 5, 5), atol=1e-8)
    aligned = fitlib.fit_ellipsoid_3d(sphere_points((0, 0, 0), (4, 2, 1)))
    assert np.allclose(aligned[3:6], (4, 2, 1), atol=1e-8)
    assert abs(aligned.elevation) < 1e-8


@needs("FitEllipsoid3D", "FitQuadric3D")
def test_quadric_fits_refuse_eight_points_and_a_plane():
    for fit in (fitlib.fit_ellipsoid_3d, fitlib.fit_quadric_3d):
        with pytest.raises(fitlib.FitlibError) as caught:
            fit(sphere_points((0, 0, 0), (1, 1, 1), count=8))
        assert caught.value.status == -2
    rng = np.random.default_rng(13)
    flat = np.column_stack([rng.uniform(-1, 1, (30, 2)), np.zeros(30)])
    with pytest.raises(fitlib.FitlibError) as caught:
        fitlib.fit_ellipsoid_3d(flat)
    assert caught.value.status == -132


def quadric_values(q, pts):
    x, y, z = pts.T
    terms = np.column_stack([x * x, y * y, z * z, x * y, x * z, y * z, x, y, z, np.ones_like(x)])
    return terms @ np.asarray(q)


@needs("FitQuadric3D")
def test_quadric_classification_refuses_exactly_one_of_ellipsoid_and_hyperboloid():
    ellipsoid = sphere_points((1, -1, 2), (3, 2, 1))
    rng = np.random.default_rng(14)
    u, v = rng.uniform(0, 2 * np.pi, 60), rng.uniform(-1, 1, 60)
    hyperboloid = np.column_stack([2 * np.cosh(v) * np.cos(u), np.cosh(v) * np.sin(u), 1.5 * np.sinh(v)])
    refused = []
    for pts in (ellipsoid, hyperboloid):
        try:
            q = fitlib.fit_quadric_3d(pts)
        except fitlib.FitlibError as err:
            assert err.status == -133
            refused.append(True)
        else:
            assert abs(np.linalg.norm(q) - 1) < 1e-12
            assert np.max(np.abs(quadric_values(q, pts))) < 1e-8
            refused.append(False)
    assert refused.count(True) == 1
