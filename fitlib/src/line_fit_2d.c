/* line_fit_2d.c - orthogonal (total) least-squares line fit in the plane, plain or robust on the
 * shared fit frame. One pass sums the weighted moments about a point near the centroid, and the
 * normal comes from the closed form of the 2 x 2 symmetric eigenproblem. */
#include <limits.h>
#include <math.h>
#include <stddef.h>

#include "fit_frame.h"
#include "hypotenuse.h"

enum { LINE_MIN_POINTS = 2 };
/* The moments are summed about the mean of this many points spread through the set. */
enum { SHIFT_SAMPLES = 8 };
/* Summed about a point farther from the centroid than twice the points' root-mean-square distance
 * from it, the moments lose more than a few bits to the subtraction of the centroid's share (the
 * sums of the offsets carry their rounding into it); they are then summed again about the
 * centroid just found. */
static const double FAR_ORIGIN_RATIO = 4.0;
/* 2^(-1/3): the offsets are multiplied by it before they are multiplied together. Offsets of points
 * on a coarse grid (float or fixed-point pixel coordinates) have short, repeating low bits whose
 * products round in one direction, so their errors pile up along the sums; a factor with digits
 * of no pattern makes the rounding errors cancel as they do for general data. It changes no
 * magnitude by as much as a bit. */
static const double OFFSET_SCALE = 0.7937005259840998;

/* The weighted centroid and the scatter about it (weighted sums of the scaled offsets, not divided
 * by the total weight, which does not move the eigenvectors). */
typedef struct LineMoments {
    double cx, cy;
    double sxx, sxy, syy;
} LineMoments;

/* Sums the moments of the points (weights NULL: all 1) in one pass about (ox, oy), a point near
 * the centroid: the centroid's share subtracted at the end is then small against the scatter
 * itself, so no digits cancel however far the set lies from the origin. Returns whether (ox, oy)
 * lies far from the centroid in the sense of FAR_ORIGIN_RATIO. */
static int SumMomentsAbout(int count, const double *weights, const double *points, double ox, double oy,
                           LineMoments *m) {
    double w = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, syy = 0.0;
    if (weights == NULL) {
        for (int i = 0; i < count; ++i) {
            const double dx = (points[2 * (size_t)i] - ox) * OFFSET_SCALE;
            const double dy = (points[2 * (size_t)i + 1] - oy) * OFFSET_SCALE;
            sx += dx;
            sy += dy;
            sxx += dx * dx;
            sxy += dx * dy;
            syy += dy * dy;
        }
        w = (double)count;
    } else {
        for (int i = 0; i < count; ++i) {
            const double dx = (points[2 * (size_t)i] - ox) * OFFSET_SCALE;
            const double dy = (points[2 * (size_t)i + 1] - oy) * OFFSET_SCALE;
            const double wdx = weights[i] * dx, wdy = weights[i] * dy;
            w += weights[i];
            sx += wdx;
            sy += wdy;
            sxx += wdx * dx;
            sxy += wdx * dy;
            syy += wdy * dy;
        }
    }
    const double mx = sx / w, my = sy / w;
    m->cx = ox + mx / OFFSET_SCALE;
    m->cy = oy + my / OFFSET_SCALE;
    m->sxx = sxx - sx * mx;
    m->sxy = sxy - sx * my;
    m->syy = syy - sy * my;
    return (sx * mx + sy * my) > FAR_ORIGIN_RATIO * (m->sxx + m->syy);
}

/* The moments summed about (ox, oy), or once more about the centroid when that lies far from it
 * (an outlier among the samples, a robust pass whose weights moved the centroid a long way). */
static void SumMoments(int count, const double *weights, const double *points, double ox, double oy,
                       LineMoments *m) {
    if (SumMomentsAbout(count, weights, points, ox, oy, m))
        SumMomentsAbout(count, weights, points, m->cx, m->cy, m);
}

/* Writes to (ox, oy) the mean of up to SHIFT_SAMPLES points spread evenly through the set, a point
 * near its centroid whatever the order of the points (along a contour the first point lies at one
 * end); no points give the origin. */
static void SampleMean(int count, const double *points, double *ox, double *oy) {
    const int samples = count < SHIFT_SAMPLES ? count : SHIFT_SAMPLES;
    double x = 0.0, y = 0.0;
    for (int j = 0; j < samples; ++j) {
        const size_t i = samples > 1 ? (size_t)j * (size_t)(count - 1) / (size_t)(samples - 1) : 0;
        x += points[2 * i];
        y += points[2 * i + 1];
    }
    *ox = samples > 0 ? x / samples : 0.0;
    *oy = samples > 0 ? y / samples : 0.0;
}

/* The unit normal (a, b) of least spread: the eigenvector of the smaller eigenvalue
 * lambda = (sxx + syy) / 2 - r, r = hypot((sxx - syy) / 2, sxy), of the scatter [sxx sxy; sxy syy].
 * It is orthogonal to a row of S - lambda I; of the two rows the one whose diagonal entry is
 * (sxx - syy) / 2 + r or r - (sxx - syy) / 2 without cancellation is taken, and the other
 * component is divided by that entry, so the ratio is at most 1 in size. The sign is the one the
 * Jacobi rotation of the scatter gives: b > 0 when sxx > syy, otherwise a > 0. Isotropic scatter
 * (r = 0) has no preferred direction and gets the normal (0, 1), as that solver's order gives. */
static void LeastSpreadNormal(double sxx, double sxy, double syy, double *a, double *b) {
    const double half = 0.5 * (sxx - syy);
    const double r = SafeHypotenuse(half, sxy);
    if (r == 0.0) {
        *a = 0.0;
        *b = 1.0;
    } else if (half > 0.0) {
        /* Orthogonal to the first row (half + r, sxy): along (-sxy, half + r). */
        const double q = -sxy / (half + r);
        *b = 1.0 / sqrt(1.0 + q * q);
        *a = q * *b;
    } else {
        /* Orthogonal to the second row (sxy, r - half): along (r - half, -sxy). */
        const double q = -sxy / (r - half);
        *a = 1.0 / sqrt(1.0 + q * q);
        *b = q * *a;
    }
}

/* The line through the centroid with the normal of least spread; FITLIB_NO_CONVERGENCE with out
 * untouched when a moment is not finite, where an iterative eigen solver would not converge. */
static int LineFromMoments(const LineMoments *m, LineCoef *out) {
    if (!isfinite(m->cx) || !isfinite(m->cy) || !isfinite(m->sxx) || !isfinite(m->sxy) || !isfinite(m->syy))
        return FITLIB_NO_CONVERGENCE;
    double a, b;
    LeastSpreadNormal(m->sxx, m->sxy, m->syy, &a, &b);
    out->a = a;
    out->b = b;
    out->c = -(a * m->cx + b * m->cy);
    return FITLIB_OK;
}

int SolveLineWeighted(int count, const double *weights, const double *points, LineCoef *out) {
    double ox, oy;
    SampleMean(count, points, &ox, &oy);
    LineMoments moments;
    SumMoments(count, weights, points, ox, oy, &moments);
    return LineFromMoments(&moments, out);
}

/* The frame's working model: the line, and the centroid of the solve that gave it, about which
 * the next robust pass sums its moments (its weighted centroid moves little from pass to pass). */
typedef struct LineModel {
    LineCoef line;
    double cx, cy;
    int hasCentroid;
} LineModel;

static int SolveLineModel(int count, const double *weights, const double *points, void *model) {
    LineModel *m = (LineModel *)model;
    double ox = m->cx, oy = m->cy;
    if (!m->hasCentroid) SampleMean(count, points, &ox, &oy);
    LineMoments moments;
    SumMoments(count, weights, points, ox, oy, &moments);
    const int status = LineFromMoments(&moments, &m->line);
    if (status < 0) return status;
    m->cx = moments.cx;
    m->cy = moments.cy;
    m->hasCentroid = 1;
    return FITLIB_OK;
}

static void LineModelResiduals(int count, const double *points, const void *model, double *out) {
    LineDistances2D(count, points, &((const LineModel *)model)->line, out);
}

/* a x' + b y' + c = 0 with x' = (x - cx) s, y' = (y - cy) s becomes, divided by s,
 * a x + b y + (c / s - a cx - b cy) = 0. */
static int LineModelToCaller(const void *model, const double *centre, double scale, void *out) {
    LineCoef line = ((const LineModel *)model)->line;
    line.c = line.c / scale - centre[0] * line.a - centre[1] * line.b;
    *(LineCoef *)out = line;
    return FITLIB_OK;
}

/* The moments follow the points through any move and uniform scale, so the plain fit needs no
 * normalised copy. */
static const FitFrameModel LINE2D_FIT = {
    2, LINE_MIN_POINTS, SolveLineModel, LineModelResiduals, LineModelToCaller, FIT_PLAIN_IN_PLACE};

int FitLine2D(int count, const double *points, unsigned int method, double tuning, LineCoef *out) {
    const int status = FitCheckArguments(count, LINE_MIN_POINTS, points, method, tuning, out);
    if (status != FITLIB_OK) return status;
    /* The robust passes' normalised copy holds 2 x count doubles, a length that an int must be
     * able to hold; the plain fit takes the same counts. */
    if (count > INT_MAX / 2) return FITLIB_NO_MEMORY;
    LineModel model = {{0.0, 0.0, 0.0}, 0.0, 0.0, 0};
    return FitFrameRun(&LINE2D_FIT, count, points, method, tuning, &model, out);
}
