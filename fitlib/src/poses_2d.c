/* poses_2d.c - rigid plane poses (x, y, heading): composition, inversion, and carrying points
 * between a pose's local frame and the world, plus rotation of a point about a centre. A pose maps
 * a local point q to R(heading) q + (x, y). */
#include <math.h>

#include "fitlib/fitlib.h"

void ComposePose2D(double x, double y, double t, double dx, double dy, double dt, double *outX, double *outY,
                   double *outT) {
    const double c = cos(t);
    const double s = sin(t);
    *outX = c * dx - s * dy + x;
    *outY = s * dx + c * dy + y;
    /* Full-range radian wrapping: t into (-pi, pi], dt and the sum into [-pi, pi]. */
    *outT = AddAngles(1, 0, t, dt);
}

void InvertPose2D(double x, double y, double t, double *outX, double *outY, double *outT) {
    const double c = cos(t);
    const double s = sin(t);
    /* The inverse maps a world point w to R(-t) (w - p), so its position is -R(-t) p. */
    *outX = -(c * x) - s * y;
    *outY = s * x - c * y;
    *outT = -t;
}

void WorldToPose2D(double x, double y, double t, double px, double py, double *outX, double *outY) {
    const double c = cos(t);
    const double s = sin(t);
    const double u = px - x;
    const double v = py - y;
    *outX = c * u + s * v;
    *outY = -s * u + c * v;
}

void PoseToWorld2D(double x, double y, double t, double px, double py, double *outX, double *outY) {
    const double c = cos(t);
    const double s = sin(t);
    *outX = c * px - s * py + x;
    *outY = s * px + c * py + y;
}

void TransformPointByPose2D(double x, double y, double t, double px, double py, double *outX, double *outY) {
    PoseToWorld2D(x, y, t, px, py, outX, outY);
}

void RotateAboutPoint2D(double cx, double cy, double t, double px, double py, double *outX, double *outY) {
    const double c = cos(t);
    const double s = sin(t);
    const double u = px - cx;
    const double v = py - cy;
    *outX = c * u - s * v + cx;
    *outY = s * u + c * v + cy;
}
