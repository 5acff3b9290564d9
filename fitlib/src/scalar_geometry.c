/* scalar_geometry.c - plane constructions on plain numbers: segments, lines as coefficient triples
 * (a, b, c) of a x + b y + c = 0, their angles, meeting points, feet and distances, circle points,
 * the vertex of a parabola, the centre of a conic, and triangle areas. Nothing here allocates. */
#include <math.h>

#include "fitlib/fitlib.h"

static const double PI = 3.14159265358979323846;
/* Determinants and squared normals at or below this are treated as vanishing. */
static const double SCALAR_TINY = 1e-9;

/* The coefficient of larger magnitude among a and b (b on a strict majority only); dividing by it
 * turns the normal so that its dominant component is positive. */
static double DominantCoefficient(double a, double b) {
    return fabs(b) > fabs(a) ? b : a;
}

void SegmentPointAngle2D(int mode, double x1, double y1, double x2, double y2, double *outX, double *outY,
                         double *outAngle) {
    if (mode != 0) {
        *outX = x1;
        *outY = y1;
    } else {
        *outX = (x1 + x2) * 0.5;
        *outY = (y1 + y2) * 0.5;
    }
    *outAngle = atan2(y2 - y1, x2 - x1);
}

double VectorAngle2D(const double *v) {
    return atan2(v[1], v[0]);
}

double AcuteLineAngle2D(double a1, double b1, double c1, double a2, double b2, double c2) {
    (void)c1;
    (void)c2;
    const double h1 = DominantCoefficient(a1, b1);
    const double h2 = DominantCoefficient(a2, b2);
    const double phi1 = atan2(b1 / h1, a1 / h1);
    const double phi2 = atan2(b2 / h2, a2 / h2);
    /* cos(phi1 - phi2) as the dot product of the unit normals, kept inside acos's domain. */
    double cosine = cos(phi1) * cos(phi2) + sin(phi1) * sin(phi2);
    if (cosine > 1.0) cosine = 1.0;
    if (cosine < -1.0) cosine = -1.0;
    const double g = acos(cosine);
    return PI - g <= PI / 2.0 ? PI - g : g;
}

int LineIntersectionPoint2D(double a1, double b1, double c1, double a2, double b2, double c2, double *outX,
                            double *outY) {
    const double det = b1 * a2 - a1 * b2;
    if (fabs(det) <= SCALAR_TINY) return FITLIB_DEGENERATE;
    *outX = (c1 * b2 - b1 * c2) / det;
    *outY = (a1 * c2 - c1 * a2) / det;
    return FITLIB_OK;
}

double ParabolaVertex(double a, double b, double c, double *outX) {
    const double x = -b / (2.0 * a);
    *outX = x;
    return a * x * x + b * x + c;
}

double ConicCenter2D(double a, double b, double c, double d, double e, double f, double *outX, double *outY) {
    /* The centre is where both partial derivatives vanish: 2a x + b y + d = 0, b x + 2c y + e = 0. */
    const double g = b * b - 4.0 * a * c;
    const double x = (2.0 * c * d - b * e) / g;
    const double y = (2.0 * a * e - b * d) / g;
    *outX = x;
    *outY = y;
    return a * x * x + b * x * y + c * y * y + d * x + e * y + f;
}

double PointToLineFoot2D(double a, double b, double c, double px, double py, double *outX, double *outY) {
    const double f = a * a + b * b;
    if (fabs(f) > SCALAR_TINY) {
        /* g is the offset of the perpendicular through the point, b x - a y = -g. */
        const double g = a * py - b * px;
        *outX = (-a * c - g * b) / f;
        *outY = (g * a - b * c) / f;
    }
    return fabs(a * px + b * py + c) / sqrt(f);
}

double CirclePointDistance2D(double cx, double cy, double r, double px, double py, double *outX,
                             double *outY) {
    /* atan2(0, 0) is 0, so a point at the centre gets the circle point at angle 0. */
    const double phi = atan2(py - cy, px - cx);
    const double x = cx + r * cos(phi);
    const double y = cy + r * sin(phi);
    *outX = x;
    *outY = y;
    return sqrt((x - px) * (x - px) + (y - py) * (y - py));
}

double LinePointDistance2D(double a, double b, double c, double px, double py) {
    return fabs(a * px + b * py + c) / sqrt(a * a + b * b);
}

double TwoPointDistance2D(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return sqrt(dx * dx + dy * dy);
}

int LineFromTwoPoints2D(double x1, double y1, double x2, double y2, double *outA, double *outB,
                        double *outC) {
    const double dy = y2 - y1;
    const double len = sqrt((x1 - x2) * (x1 - x2) + dy * dy);
    if (!(len > SCALAR_TINY)) return FITLIB_DEGENERATE;
    *outA = dy / len;
    *outB = (x1 - x2) / len;
    *outC = ((x2 - x1) * y1 - dy * x1) / len;
    return FITLIB_OK;
}

void LineFromDirection2D(double dx, double dy, double px, double py, double *outA, double *outB,
                         double *outC) {
    *outA = dy;
    *outB = -dx;
    *outC = dx * py - dy * px;
}

void LineInterceptAngle2D(double a, double b, double c, double *outIntercept, double *outAngle) {
    const double h = DominantCoefficient(a, b);
    *outIntercept = -c / h;
    *outAngle = atan2(b / h, a / h);
}

double TriangleAreaXY(double x1, double y1, double x2, double y2, double x3, double y3) {
    return fabs((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)) * 0.5;
}

double SignedTriangleAreaXY(double x1, double y1, double x2, double y2, double x3, double y3) {
    return ((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)) * 0.5;
}
