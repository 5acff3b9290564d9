/* line_intersection.c - the meeting point of two lines a x + b y + c = 0 of the plane, as the
 * solution of their 2 x 2 system. */
#include <math.h>

#include "fitlib/fitlib.h"

static const double NORMAL_TINY = 1e-14; /* a shorter normal (a, b) does not define a line */

int IntersectLine2D(const LineCoef *line1, const LineCoef *line2, PointXY *point) {
    if (sqrt(line1->a * line1->a + line1->b * line1->b) < NORMAL_TINY) return FITLIB_DEGENERATE;
    if (sqrt(line2->a * line2->a + line2->b * line2->b) < NORMAL_TINY) return FITLIB_DEGENERATE;
    const double system[4] = {line1->a, line1->b, line2->a, line2->b};
    const double rhs[2] = {-line1->c, -line2->c};
    double solution[2];
    /* Parallel or coincident lines make the system singular; lack of memory is reported the same
     * way, since either way there is no corner to give. */
    if (SolveLinear(2, system, rhs, solution) != FITLIB_OK) return FITLIB_DEGENERATE;
    point->x = solution[0];
    point->y = solution[1];
    return FITLIB_OK;
}
