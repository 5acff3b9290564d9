/* centre_fit.c - robust centres of 1-D values and of 2-D and 3-D point sets: the weighted mean,
 * reweighted by each point's distance from the current centre, so that with method 1 a few far
 * outliers lose their pull on the mean. */
#include "fit_frame.h"

/* Three parallel sets of callbacks, one per dimension, plug a weighted mean into the shared
   FitFrameRun. Each set solves for the centre under given weights, measures how far the points lie
   from it, and maps the centre back to the caller's units. A constant table ties each set to its
   dimension and least point count, and the public functions just pass their table and arguments
   on. The void pointers are cast unchecked, so one table's callbacks must agree on the record
   type. */
enum { CENTRE_MIN_COUNT = 2 };

static int SolveCentre1D(int count, const double *weights, const double *values, void *model) {
    return WeightedMean1D(count, weights, values, (double *)model);
}

static void Centre1DResiduals(int count, const double *values, const void *model, double *out) {
    AbsDeviations1D(count, values, (const double *)model, out);
}

/* Undoes the normalisation p' = (p - centre) scale, dividing before adding the centre back: with
   centre 10 and scale 0.5, a model value of 1 becomes 1 / 0.5 + 10 = 12. */
static int Centre1DToCaller(const void *model, const double *centre, double scale, void *out) {
    *(double *)out = *(const double *)model / scale + centre[0];
    return FITLIB_OK;
}

static int SolveCentre2D(int count, const double *weights, const double *points, void *model) {
    return WeightedCentroid2D(count, weights, points, (PointXY *)model);
}

static void Centre2DResiduals(int count, const double *points, const void *model, double *out) {
    PointDistances2D(count, points, (const PointXY *)model, out);
}

static int Centre2DToCaller(const void *model, const double *centre, double scale, void *out) {
    /* Works on a copy because FitCenter2D passes the same record as model and out. */
    PointXY point = *(const PointXY *)model;
    point.x = point.x / scale + centre[0];
    point.y = point.y / scale + centre[1];
    *(PointXY *)out = point;
    return FITLIB_OK;
}

static int SolveCentre3D(int count, const double *weights, const double *points, void *model) {
    return WeightedCentroid3D(count, weights, points, (PointXYZ *)model);
}

static void Centre3DResiduals(int count, const double *points, const void *model, double *out) {
    PointDistances3D(count, points, (const PointXYZ *)model, out);
}

static int Centre3DToCaller(const void *model, const double *centre, double scale, void *out) {
    PointXYZ point = *(const PointXYZ *)model;
    point.x = point.x / scale + centre[0];
    point.y = point.y / scale + centre[1];
    point.z = point.z / scale + centre[2];
    *(PointXYZ *)out = point;
    return FITLIB_OK;
}

static const FitFrameModel CENTRE1D_FIT = {
    1, CENTRE_MIN_COUNT, SolveCentre1D, Centre1DResiduals, Centre1DToCaller, FIT_PLAIN_NORMALISED};
static const FitFrameModel CENTRE2D_FIT = {
    2, CENTRE_MIN_COUNT, SolveCentre2D, Centre2DResiduals, Centre2DToCaller, FIT_PLAIN_NORMALISED};
static const FitFrameModel CENTRE3D_FIT = {
    3, CENTRE_MIN_COUNT, SolveCentre3D, Centre3DResiduals, Centre3DToCaller, FIT_PLAIN_NORMALISED};

int FitCenter1D(int count, const double *values, unsigned int method, double tuning, double *out) {
    /* out doubles as the working model, so unlike FitConic2D with its local record, a failed fit
       may leave it changed. */
    return FitFrameRun(&CENTRE1D_FIT, count, values, method, tuning, out, out);
}

int FitCenter2D(int count, const double *points, unsigned int method, double tuning, PointXY *out) {
    return FitFrameRun(&CENTRE2D_FIT, count, points, method, tuning, out, out);
}

int FitCenter3D(int count, const double *points, unsigned int method, double tuning, PointXYZ *out) {
    return FitFrameRun(&CENTRE3D_FIT, count, points, method, tuning, out, out);
}
