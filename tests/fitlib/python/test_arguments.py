"""How the module checks and converts its arguments before the library is called: integers that
their C parameter cannot hold, arrays of the wrong shape or size (refused before anything is
copied), lines of three coefficients, and inputs of other types, orders and strides."""

import numpy as np
import pytest

import fitlib

ROBUST = fitlib.METHOD_ROBUST
LINE = [[0.0, 0.0], [1.0, 1.0], [2.0, 2.5], [3.0, 3.0], [4.0, 4.0]]


# ---- Integer arguments ----------------------------------------------------------------------------

# ctypes would pass these on cut to 32 bits: 2**32 would become 0 (the plain fit) and 2**32 + 1 the
# robust one, without a word.
@pytest.mark.parametrize("method", [2**32, 2**32 + 1, -1, -2**31, 2**64 + 1, np.uint64(2**63), np.int64(-5)])
@pytest.mark.parametrize("fit,routine", [
    (fitlib.fit_line_2d, "FitLine2D"),
    (fitlib.fit_circle_2d, "FitCircle2D"),
    (fitlib.fit_center_1d, "FitCenter1D"),
])
def test_a_method_outside_the_c_unsigned_int_is_a_bad_argument(fit, routine, method):
    points = np.array(LINE)[:, 1] if routine == "FitCenter1D" else LINE
    with pytest.raises(fitlib.FitlibError) as caught:
        fit(points, method, 2.7)
    assert caught.value.status == -2
    assert caught.value.routine == routine
    assert caught.value.detail.startswith("method %d is outside the range of the C uint" % int(method))
    assert str(caught.value).startswith("-2 bad argument: method")


def test_a_method_inside_the_c_range_reaches_the_library():
    # 2 and 2**32 - 1 fit in the C parameter: the library refuses them itself.
    for method in (2, 2**32 - 1):
        with pytest.raises(fitlib.FitlibError) as caught:
            fitlib.fit_line_2d(LINE, method, 2.7)
        assert caught.value.status == -2 and caught.value.detail is None
    robust = fitlib.fit_line_2d(LINE, ROBUST, 2.7)
    for method in (np.int32(1), np.uint8(1), True):
        assert fitlib.fit_line_2d(LINE, method, 2.7) == robust


@pytest.mark.parametrize("method", [1.0, 1.5, "1", None])
def test_a_method_that_is_not_an_integer_is_a_type_error(method):
    with pytest.raises(TypeError, match="method must be an integer"):
        fitlib.fit_line_2d(LINE, method, 2.7)


# ---- Arrays ---------------------------------------------------------------------------------------

@pytest.mark.parametrize("call", [
    lambda: fitlib.fit_line_2d(np.zeros((4, 3))),
    lambda: fitlib.fit_line_2d(np.zeros(8)),
    lambda: fitlib.fit_plane_3d(np.zeros((5, 2))),
    lambda: fitlib.fit_center_1d(np.zeros((4, 2))),
    lambda: fitlib.solve_linear(np.eye(3), np.ones(2)),
    lambda: fitlib.solve_linear(np.ones((2, 3)), np.ones(2)),
    lambda: fitlib.eigen_symmetric(np.ones((2, 3))),
    lambda: fitlib.eigen_symmetric(np.zeros((0, 0))),
    lambda: fitlib.solve_linear(np.zeros((0, 0)), np.zeros(0)),
    lambda: fitlib.solve_least_squares(np.zeros((0, 2)), np.zeros(0)),
    lambda: fitlib.solve_least_squares_qr(np.ones((2, 3)), np.ones(2)),
    lambda: fitlib.intersect_line_2d((1.0, 0.0), (0.0, 1.0, 2.0)),  # c must not default to 0
    lambda: fitlib.intersect_line_2d((1.0, 0.0, -1.0), (0.0, 1.0, 2.0, 3.0)),
])
def test_badly_shaped_arrays_are_refused_before_the_library_is_called(call):
    with pytest.raises(ValueError):
        call()


# Broadcast views of one element: tens of gigabytes once copied into contiguous doubles. The shape
# or the size is refused first, so nothing is copied (a copy would fail with MemoryError here or
# exhaust the machine).
@pytest.mark.parametrize("call,message", [
    (lambda: fitlib.fit_line_2d(np.broadcast_to(0.0, (2**31, 3))), "shape"),
    (lambda: fitlib.fit_line_2d(np.broadcast_to(0.0, (2**30 + 1, 2))), "too large"),
    (lambda: fitlib.fit_plane_3d(np.broadcast_to(np.int32(0), (2**30, 3))), "too large"),
    (lambda: fitlib.solve_linear(np.eye(2), np.broadcast_to(0.0, (2**32,))), "shape"),
    (lambda: fitlib.svd(np.broadcast_to(0.0, (2**16, 2**16))), "too large"),
])
def test_shapes_and_sizes_are_checked_before_the_input_is_copied(call, message):
    with pytest.raises(ValueError, match=message):
        call()


# ---- Conversion ------------------------------------------------------------------------------------

def test_strided_and_integer_inputs_give_the_same_result_as_contiguous_doubles():
    rng = np.random.default_rng(3)
    x = np.arange(12)
    pts = np.column_stack([x, 3 * x + 2]).astype(np.int64)
    want = fitlib.fit_line_2d(pts.astype(float))
    # A reversed column view (negative stride) and a transposed copy are not C-contiguous doubles.
    reversed_view = np.column_stack([3 * x + 2, x])[:, ::-1]
    assert fitlib.fit_line_2d(reversed_view) == want
    assert fitlib.fit_line_2d(np.asfortranarray(pts)) == want
    assert fitlib.fit_line_2d(pts.tolist()) == want
    m = rng.normal(size=(4, 4))
    m = m + m.T
    assert np.array_equal(fitlib.eigen_symmetric(np.asfortranarray(m)).values, fitlib.eigen_symmetric(m).values)


def test_inputs_are_left_unchanged():
    rng = np.random.default_rng(4)
    a = rng.normal(size=(10, 3))
    b = rng.normal(size=10)
    a0, b0 = a.copy(), b.copy()
    fitlib.solve_least_squares(a, b)
    fitlib.solve_least_squares_qr(a, b)
    fitlib.solve_least_squares_robust(a, b, 2.5)
    assert np.array_equal(a, a0) and np.array_equal(b, b0)
