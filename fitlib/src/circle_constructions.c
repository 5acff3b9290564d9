/* circle_constructions.c - constructions with circle records: the circle through three points or
 * on a diameter, the nearest circle point, the meeting points of a line and a circle, and the two
 * tangents from an outside point. A routine that fails writes nothing. */
#include <math.h>

#include "fitlib/fitlib.h"

/* Lengths, normals and radii below this count as vanishing; two distances closer than it count
 * as equal (a tangent line, a point on the circle). */
static const double GEOMETRY_TINY = 1e-14;

/* Every failure of the small solves (a singular system, or a solver that could not allocate)
 * leaves no construction to give and is reported as degenerate, as IntersectLine2D does. */
static int SolveSmall(int n, const double *system, const double *rhs, double *solution) {
    return SolveLinear(n, system, rhs, solution) == FITLIB_OK ? FITLIB_OK : FITLIB_DEGENERATE;
}

int CircleFrom3Points2D(const PointXY *p1, const PointXY *p2, const PointXY *p3, CircleParam *circle) {
    /* Each point satisfies x^2 + y^2 - 2 cx x - 2 cy y + k = 0 with k = cx^2 + cy^2 - r^2. */
    const PointXY *points[3] = {p1, p2, p3};
    double system[9];
    double rhs[3];
    for (int i = 0; i < 3; ++i) {
        system[3 * i + 0] = -2.0 * points[i]->x;
        system[3 * i + 1] = -2.0 * points[i]->y;
        system[3 * i + 2] = 1.0;
        rhs[i] = -(points[i]->x * points[i]->x + points[i]->y * points[i]->y);
    }
    double solution[3];
    const int status = SolveSmall(3, system, rhs, solution);
    if (status != FITLIB_OK) return status;
    const double r2 = solution[0] * solution[0] + solution[1] * solution[1] - solution[2];
    if (r2 < 0.0) return FITLIB_DEGENERATE;
    circle->cx = solution[0];
    circle->cy = solution[1];
    circle->r = sqrt(r2);
    return FITLIB_OK;
}

void CircleFromDiameter2D(const PointXY *p1, const PointXY *p2, CircleParam *circle) {
    const double dx = p2->x - p1->x;
    const double dy = p2->y - p1->y;
    const CircleParam result = {(p1->x + p2->x) * 0.5, (p1->y + p2->y) * 0.5, sqrt(dx * dx + dy * dy) * 0.5};
    *circle = result;
}

int NearestPointOnCircle2D(const PointXY *point, const CircleParam *circle, PointXY *nearest,
                           double *distance) {
    const double r = circle->r;
    if (r < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    const double wx = point->x - circle->cx;
    const double wy = point->y - circle->cy;
    const double f = sqrt(wx * wx + wy * wy);
    PointXY result;
    double d;
    if (f == 0.0) {
        /* At the centre every circle point is nearest; take the one at angle 0. */
        result.x = circle->cx + r;
        result.y = circle->cy;
        d = r;
    } else {
        result.x = circle->cx + r * wx / f;
        result.y = circle->cy + r * wy / f;
        d = fabs(f - r);
    }
    *nearest = result;
    *distance = d;
    return FITLIB_OK;
}

int IntersectLineCircle2D(const LineCoef *line, const CircleParam *circle, PointXY *point1, PointXY *point2) {
    const double n = sqrt(line->a * line->a + line->b * line->b);
    const double r = circle->r;
    if (n < GEOMETRY_TINY || r < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    double f = fabs(line->a * circle->cx + line->b * circle->cy + line->c) / n;
    if (r - f <= -GEOMETRY_TINY) return FITLIB_DEGENERATE;
    if (fabs(r - f) < GEOMETRY_TINY) f = r;
    const PointXY centre = {circle->cx, circle->cy};
    PointXY foot;
    const int status = FootOfPerpendicular2D(&centre, line, &foot);
    if (status != FITLIB_OK) return status;
    /* Half the chord, along the line's unit direction (-b/n, a/n). */
    const double h = sqrt(r * r - f * f);
    const double ux = -line->b / n;
    const double uy = line->a / n;
    const PointXY first = {foot.x + h * ux, foot.y + h * uy};
    const PointXY second = {foot.x - h * ux, foot.y - h * uy};
    *point1 = first;
    *point2 = second;
    return FITLIB_OK;
}

int TangentsFromPoint2D(const PointXY *point, const CircleParam *circle, LineCoef *line1, PointXY *touch1,
                        LineCoef *line2, PointXY *touch2) {
    const double r = circle->r;
    if (r < GEOMETRY_TINY) return FITLIB_DEGENERATE;
    const double wx = point->x - circle->cx;
    const double wy = point->y - circle->cy;
    double f = sqrt(wx * wx + wy * wy);
    if (f - r <= -GEOMETRY_TINY) return FITLIB_DEGENERATE;
    if (fabs(f - r) < GEOMETRY_TINY) f = r;
    const double g = sqrt(f * f - r * r);
    /* A unit normal u of a tangent satisfies u . w = r (the line through the point stays r away
     * from the centre) and w x u = +-g (Pythagoras in the right triangle centre-touch-point). */
    const double system[4] = {wx, wy, -wy, wx};
    const double rhs1[2] = {r, g};
    const double rhs2[2] = {r, -g};
    double u1[2], u2[2];
    int status = SolveSmall(2, system, rhs1, u1);
    if (status != FITLIB_OK) return status;
    status = SolveSmall(2, system, rhs2, u2);
    if (status != FITLIB_OK) return status;
    const LineCoef tangent1 = {u1[0], u1[1], -(u1[0] * point->x + u1[1] * point->y)};
    const LineCoef tangent2 = {u2[0], u2[1], -(u2[0] * point->x + u2[1] * point->y)};
    const PointXY at1 = {circle->cx + r * u1[0], circle->cy + r * u1[1]};
    const PointXY at2 = {circle->cx + r * u2[0], circle->cy + r * u2[1]};
    *line1 = tangent1;
    *touch1 = at1;
    *line2 = tangent2;
    *touch2 = at2;
    return FITLIB_OK;
}
