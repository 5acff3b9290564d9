/* ellipse_nearest.c - the point of a rotated ellipse nearest to a given point. The foot-point
 * condition is solved as a quartic in the sine of the ellipse angle; a bracketed bisection on the
 * foot-point equation gives one more candidate, which covers what the quartic misses (circles,
 * near-circles, points on or near an axis, roots lost to rounding), and a few Newton steps polish
 * the chosen angle. */
#include <float.h>
#include <math.h>

#include "fitlib/fitlib.h"

static const double PI = 3.14159265358979323846;
/* A quartic root this far outside [-1, 1] is taken as rounding and clamped onto the end. */
static const double SINE_SLACK = 4.0 * DBL_EPSILON;
enum { NEWTON_STEPS = 4 };           /* refinement steps on the chosen angle */
enum { BISECTION_MAX_STEPS = 2200 }; /* enough to exhaust the bits of any double bracket */

typedef struct EllipseFrame {
    double cx, cy, sa, sb, cosT, sinT, px, py;
} EllipseFrame;

/* Distance from the caller's point to the ellipse point at angle phi, measured in world
 * coordinates; also returns that point. */
static double WorldDistance(const EllipseFrame *e, double phi, double *x, double *y) {
    const double ex = e->sa * cos(phi);
    const double ey = e->sb * sin(phi);
    *x = e->cosT * ex - e->sinT * ey + e->cx;
    *y = e->sinT * ex + e->cosT * ey + e->cy;
    const double dx = *x - e->px;
    const double dy = *y - e->py;
    return sqrt(dx * dx + dy * dy);
}

/* Nearest point by bisection on the Lagrange condition (Eberly, "Distance from a point to an
 * ellipse"): for a point (y0, y1) in the first quadrant and semi-axes e0 >= e1 > 0 the foot point
 * is x_i = e_i^2 y_i / (t + e_i^2), where t is the one root of
 * (e0 y0 / (t + e0^2))^2 + (e1 y1 / (t + e1^2))^2 = 1 above -e1^2 + e1 y1. The unknown is taken
 * as sigma = (t + e1^2) / e1^2, which stays representable to full relative precision however
 * close it comes to 0 (a point near the major axis inside the evolute's cusp, or near the centre
 * of a near-circle). Works for circles and on the axes, where the quartic has no usable root. */
static void FootFirstQuadrant(double e0, double e1, double y0, double y1, double *x0, double *x1) {
    /* (e0^2 - e1^2) / e1^2 without the cancellation of the squares. */
    const double excess = (e0 - e1) * (e0 + e1) / (e1 * e1);
    if (y1 > 0.0) {
        if (y0 > 0.0) {
            const double z0 = y0 / e0;
            const double z1 = y1 / e1;
            double g = z0 * z0 + z1 * z1 - 1.0;
            if (g == 0.0) {
                *x0 = y0;
                *x1 = y1;
                return;
            }
            /* In sigma the condition reads (n0 / (sigma + excess))^2 + (z1 / sigma)^2 = 1, with the
             * left side falling from >= 1 at sigma = z1 to <= 1 at the upper end. */
            const double r0 = (e0 / e1) * (e0 / e1);
            const double n0 = r0 * z0;
            double lo = z1;
            double hi = g < 0.0 ? 1.0 : sqrt(n0 * n0 + z1 * z1);
            double sigma = lo;
            for (int step = 0; step < BISECTION_MAX_STEPS; ++step) {
                sigma = 0.5 * (lo + hi);
                if (sigma == lo || sigma == hi) break;
                const double ratio0 = n0 / (sigma + excess);
                const double ratio1 = z1 / sigma;
                g = ratio0 * ratio0 + ratio1 * ratio1 - 1.0;
                if (g > 0.0) {
                    lo = sigma;
                } else if (g < 0.0) {
                    hi = sigma;
                } else {
                    break;
                }
            }
            *x0 = r0 * y0 / (sigma + excess);
            *x1 = y1 / sigma;
            return;
        }
        *x0 = 0.0;
        *x1 = e1;
        return;
    }
    /* On the major axis: inside the evolute's cusp, at e0 y0 < e0^2 - e1^2, the foot leaves it. */
    const double numer0 = e0 * y0;
    const double denom0 = (e0 - e1) * (e0 + e1);
    if (numer0 < denom0) {
        const double xde0 = numer0 / denom0;
        *x0 = e0 * xde0;
        *x1 = e1 * sqrt(1.0 - xde0 * xde0);
    } else {
        *x0 = e0;
        *x1 = 0.0;
    }
}

/* Angle of the nearest ellipse point for the point (u0, u1) in the ellipse's own frame. */
static double FootAngleByBisection(double sa, double sb, double u0, double u1) {
    double x0, x1;
    if (sa >= sb) {
        FootFirstQuadrant(sa, sb, fabs(u0), fabs(u1), &x0, &x1);
    } else {
        FootFirstQuadrant(sb, sa, fabs(u1), fabs(u0), &x1, &x0);
    }
    x0 = copysign(x0, u0);
    x1 = copysign(x1, u1);
    return atan2(x1 / sb, x0 / sa);
}

int NearestPointOnEllipse2D(double cx, double cy, double sa, double sb, double t, double px, double py,
                            double *outX, double *outY, double *outDistance) {
    if (!isfinite(cx) || !isfinite(cy) || !isfinite(sa) || !isfinite(sb) || !isfinite(t) || !isfinite(px) ||
        !isfinite(py))
        return FITLIB_DEGENERATE;
    if (!(sa > 0.0) || !(sb > 0.0)) return FITLIB_DEGENERATE;
    const EllipseFrame e = {cx, cy, sa, sb, cos(t), sin(t), px, py};

    /* The point in the ellipse frame: R(-t) times the shift by minus the centre, homogeneous. */
    const double rotation[9] = {e.cosT, e.sinT, 0.0, -e.sinT, e.cosT, 0.0, 0.0, 0.0, 1.0};
    const double shift[9] = {1.0, 0.0, -cx, 0.0, 1.0, -cy, 0.0, 0.0, 1.0};
    const double point[3] = {px, py, 1.0};
    double toFrame[9];
    double u[3];
    MultiplyMatrix(3, 3, rotation, 3, 3, shift, toFrame);
    MultiplyMatrix(3, 3, toFrame, 3, 1, point, u);
    const double u0 = u[0];
    const double u1 = u[1];

    /* Foot-point condition l sin(phi) cos(phi) + u0 sa sin(phi) - u1 sb cos(phi) = 0, squared
     * into a quartic in s = sin(phi). */
    const double l = sb * sb - sa * sa;
    const double m = -u1 * sb;
    const double quartic[5] = {l * l, 2.0 * m * l, (u0 * sa) * (u0 * sa) + m * m - l * l, -2.0 * m * l,
                               -m * m};
    double roots[4];
    const int rootCount = SolveQuartic(quartic, roots);

    double best = INFINITY;
    double bestPhi = 0.0;
    int found = 0;
    if (rootCount >= 2) {
        for (int k = 0; k < rootCount; ++k) {
            double sine = roots[k];
            if (sine > 1.0 && sine <= 1.0 + SINE_SLACK) sine = 1.0;
            if (sine < -1.0 && sine >= -1.0 - SINE_SLACK) sine = -1.0;
            if (!(sine >= -1.0 && sine <= 1.0)) continue;
            const double phi = asin(sine);
            const double candidates[2] = {phi, (phi >= 0.0 ? PI : -PI) - phi};
            for (int j = 0; j < 2; ++j) {
                double x, y;
                const double d = WorldDistance(&e, candidates[j], &x, &y);
                if (d < best) {
                    best = d;
                    bestPhi = candidates[j];
                    found = 1;
                }
            }
        }
    }
    /* The quartic's candidates miss the nearest point where it has no usable root (a circle, a
     * near-circle, a point on an axis) and where rounding loses the root that belongs to it (a
     * double root near the evolute, a root near +-1 pushed outside [-1, 1] for a point near an
     * axis). The bisection foot is therefore always weighed as one more candidate; it replaces the
     * quartic's choice only when strictly closer. */
    const double bisectionPhi = FootAngleByBisection(sa, sb, u0, u1);
    double bx, by;
    const double bisectionDistance = WorldDistance(&e, bisectionPhi, &bx, &by);
    if (!found || bisectionDistance < best) {
        best = bisectionDistance;
        bestPhi = bisectionPhi;
    }

    /* A double root of the quartic can be lost to rounding, leaving a nearby angle; Newton on the
     * foot-point equation recovers it, each step kept only when it brings the point closer. */
    for (int step = 0; step < NEWTON_STEPS; ++step) {
        const double cosPhi = cos(bestPhi);
        const double sinPhi = sin(bestPhi);
        const double slope = l * sinPhi * cosPhi + u0 * sa * sinPhi - u1 * sb * cosPhi;
        const double curvature =
            l * (cosPhi * cosPhi - sinPhi * sinPhi) + u0 * sa * cosPhi + u1 * sb * sinPhi;
        if (!(curvature > 0.0)) break;
        const double phi = bestPhi - slope / curvature;
        double x, y;
        const double d = WorldDistance(&e, phi, &x, &y);
        if (!(d < best)) break;
        best = d;
        bestPhi = phi;
    }

    double x, y;
    *outDistance = WorldDistance(&e, bestPhi, &x, &y);
    *outX = x;
    *outY = y;
    return FITLIB_OK;
}
