/* plane_primitives.c - constructions on the line and point records: angles between lines, their
 * bisector, triangle areas, midpoints and distances, feet of perpendiculars, and lines through
 * points, along directions and across segments. Lines are a x + b y + c = 0; the lines made here
 * have a unit normal. A routine that fails writes nothing. */
#include <math.h>

#include "fitlib/fitlib.h"

/* Lengths, normals and angles below this count as vanishing. */
static const double GEOMETRY_TINY = 1e-14;

static double NormalLength(const LineCoef *line) {
    return sqrt(line->a * line->a + line->b * line->b);
}

int AngleBetweenLines2D(const LineCoef *line1, const LineCoef *line2, double *angle) {
    const double n1 = NormalLength(line1);
    const double n2 = NormalLength(line2);
    if (n1 < GEOMETRY_TINY || n2 < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    double sine = fabs(line1->a * line2->b - line2->a * line1->b) / (n1 * n2);
    if (sine > 1.0) sine = 1.0;
    if (sine < -1.0) sine = -1.0;
    const double result = asin(sine);
    if (result < GEOMETRY_TINY) {
        /* Parallel: the lines coincide only when their offsets agree once the normals point the
         * same way. */
        const double sigma = line1->a * line2->a + line1->b * line2->b < 0.0 ? -1.0 : 1.0;
        if (fabs(line1->c / n1 - sigma * line2->c / n2) > GEOMETRY_TINY) return FITLIB_DEGENERATE;
    }
    *angle = result;
    return FITLIB_OK;
}

void TriangleArea2D(const PointXY *p1, const PointXY *p2, const PointXY *p3, double *area) {
    *area = fabs((p2->x - p1->x) * (p3->y - p1->y) - (p2->y - p1->y) * (p3->x - p1->x)) * 0.5;
}

void SignedTriangleArea2D(const PointXY *p1, const PointXY *p2, const PointXY *p3, double *area) {
    *area = ((p2->x - p1->x) * (p3->y - p1->y) - (p2->y - p1->y) * (p3->x - p1->x)) * 0.5;
}

int BisectLines2D(const LineCoef *line1, const LineCoef *line2, LineCoef *bisector) {
    const double n1 = NormalLength(line1);
    const double n2 = NormalLength(line2);
    if (n1 < GEOMETRY_TINY || n2 < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    const LineCoef u1 = {line1->a / n1, line1->b / n1, line1->c / n1};
    LineCoef u2 = {line2->a / n2, line2->b / n2, line2->c / n2};
    if (u1.a * u2.a + u1.b * u2.b < 0.0) {
        u2.a = -u2.a;
        u2.b = -u2.b;
        u2.c = -u2.c;
    }
    /* With both normals of unit length the sum of the two equations vanishes exactly where the
     * signed distances to the lines are opposite, which is the bisector. */
    const LineCoef sum = {u1.a + u2.a, u1.b + u2.b, u1.c + u2.c};
    const double n = NormalLength(&sum);
    bisector->a = sum.a / n;
    bisector->b = sum.b / n;
    bisector->c = sum.c / n;
    return FITLIB_OK;
}

void Midpoint2D(const PointXY *p1, const PointXY *p2, PointXY *mid) {
    mid->x = (p1->x + p2->x) * 0.5;
    mid->y = (p1->y + p2->y) * 0.5;
}

int PointLineDistance2D(const PointXY *point, const LineCoef *line, double *distance) {
    const double n = NormalLength(line);
    if (n < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    *distance = fabs(line->a * point->x + line->b * point->y + line->c) / n;
    return FITLIB_OK;
}

void PointDistance2D(const PointXY *p1, const PointXY *p2, double *distance) {
    const double dx = p2->x - p1->x;
    const double dy = p2->y - p1->y;
    *distance = sqrt(dx * dx + dy * dy);
}

int FootOfPerpendicular2D(const PointXY *point, const LineCoef *line, PointXY *foot) {
    const double n = NormalLength(line);
    if (n < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    /* The foot is where the line meets the perpendicular through the point,
     * (b/n) x - (a/n) y - (b px - a py)/n = 0. */
    const double perpendicularC = -(line->b * point->x - line->a * point->y) / n;
    const double system[4] = {line->a, line->b, line->b / n, -line->a / n};
    const double rhs[2] = {-line->c, -perpendicularC};
    double solution[2];
    /* A singular system (no single foot) and a solver that could not allocate both leave no
     * foot to give, as in IntersectLine2D. */
    if (SolveLinear(2, system, rhs, solution) != FITLIB_OK) return FITLIB_DEGENERATE;
    foot->x = solution[0];
    foot->y = solution[1];
    return FITLIB_OK;
}

void LineFromPointAngle2D(const PointXY *point, double angle, LineCoef *line) {
    const double a = -sin(angle);
    const double b = cos(angle);
    line->a = a;
    line->b = b;
    line->c = -(a * point->x + b * point->y);
}

int LineThroughPoints2D(const PointXY *p1, const PointXY *p2, LineCoef *line) {
    const double dx = p2->x - p1->x;
    const double dy = p2->y - p1->y;
    const double length = sqrt(dx * dx + dy * dy);
    if (length < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    const double a = -dy / length;
    const double b = dx / length;
    line->a = a;
    line->b = b;
    line->c = -(a * p1->x + b * p1->y);
    return FITLIB_OK;
}

int PerpendicularBisector2D(const PointXY *p1, const PointXY *p2, LineCoef *line) {
    const double dx = p2->x - p1->x;
    const double dy = p2->y - p1->y;
    const double length = sqrt(dx * dx + dy * dy);
    if (length < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    const double a = dx / length;
    const double b = dy / length;
    line->a = a;
    line->b = b;
    line->c = -(a * (p1->x + p2->x) / 2.0 + b * (p1->y + p2->y) / 2.0);
    return FITLIB_OK;
}

int TranslateLine2D(const LineCoef *line, const PointXY *shift, LineCoef *moved) {
    if (NormalLength(line) < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    const LineCoef result = {line->a, line->b, line->c - line->a * shift->x - line->b * shift->y};
    *moved = result;
    return FITLIB_OK;
}

int LineThroughPointDirection2D(const PointXY *point, const PointXY *direction, LineCoef *line) {
    const double length = sqrt(direction->x * direction->x + direction->y * direction->y);
    if (length < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    const double a = direction->y / length;
    const double b = -direction->x / length;
    line->a = a;
    line->b = b;
    line->c = -(a * point->x + b * point->y);
    return FITLIB_OK;
}
