/* fit_frame.h - the shared frame of the robust fit family (internal to fitlib, not exported).
 *
 * Every member fit(count, points, method, tuning, out) runs the same sequence:
 *   argument checks -> allocate -> normalise -> solve with unit weights -> robust passes
 *   (CalcRobustWeights type 1, cut-off tuning x 1.4826 x median residual, at most 20 solves,
 *   stopping when the weights settle) -> release -> de-normalise into out.
 * A member supplies only what differs: its dimension, its minimum count, a weighted solver, a
 * residual, a de-normalisation and how its plain fit sees the points, gathered in a
 * FitFrameModel, and calls FitFrameRun.
 *
 * A member whose model moves and scales with the points (its solver centres its own sums, so the
 * normalisation gains it nothing) may ask for FIT_PLAIN_IN_PLACE: a fit without robust passes then
 * solves once on the caller's points, with NULL for the unit weights, allocates nothing and calls
 * toCaller with centre 0 and scale 1. Its robust passes still run on the normalised copy, where
 * the weighting's absolute floor on the cut-off means the same for every size of input.
 *
 * How to use it (the 3-D line fit as the example):
 *
 *   static int SolveLine3D(int count, const double *weights, const double *points, void *model) {
 *       return SolveLine3DWeighted(count, weights, points, (Line3DParam *)model);
 *   }
 *   static void Line3DResiduals(int count, const double *points, const void *model, double *out) {
 *       LineDistances3D(count, points, (const Line3DParam *)model, out);
 *   }
 *   static int Line3DToCaller(const void *model, const double *centre, double scale, void *out) {
 *       Line3DParam line = *(const Line3DParam *)model;    // model and out may be one record
 *       line.px = line.px / scale + centre[0]; ...
 *       *(Line3DParam *)out = line;
 *       return FITLIB_OK;
 *   }
 *   static const FitFrameModel kLine3D = {3, 2, SolveLine3D, Line3DResiduals, Line3DToCaller,
 *                                         FIT_PLAIN_NORMALISED};
 *
 *   int FitLine3D(int count, const double *points, unsigned int method, double tuning,
 *                 Line3DParam *out) {
 *       return FitFrameRun(&kLine3D, count, points, method, tuning, out, out);
 *   }
 *
 * model is the working storage of the current model in the normalised frame and out the caller's
 * record. A member that may leave intermediate values in its output passes out for both (as
 * above); a member that writes its output only on success passes a local record as model (e.g. a
 * ConicCoef for an ellipse fit whose out is an EllipseParam). out must have room for what
 * toCaller writes; model for what solve writes. */
#ifndef FITLIB_FIT_FRAME_H
#define FITLIB_FIT_FRAME_H

#include "fitlib/fitlib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How the fit without robust passes sees the points. */
enum { FIT_PLAIN_NORMALISED = 0, FIT_PLAIN_IN_PLACE = 1 };

typedef struct FitFrameModel {
    /* Dimension of the points, 1, 2 or 3. */
    int dimension;
    /* Fewer points than this give FITLIB_BAD_ARGUMENT; the robust passes run only when count
     * exceeds it (with the minimum the plain solution already interpolates the points). */
    int minCount;
    /* One weighted solve on count normalised points (the caller's own in a plain fit in place);
     * writes the model and returns FITLIB_OK or a negative status, which ends the fit unchanged.
     * The weights' sum is positive. */
    int (*solve)(int count, const double *weights, const double *points, void *model);
    /* Non-negative residual of every normalised point against the model, written to out. */
    void (*residuals)(int count, const double *points, const void *model, double *out);
    /* Maps the normalised-frame model to the caller's frame, given the normalisation's centre
     * (dimension doubles) and scale (p' = (p - centre) x scale), and writes out. model and out may
     * be the same record. Returns FITLIB_OK or a negative status, which the fit returns. */
    int (*toCaller)(const void *model, const double *centre, double scale, void *out);
    /* FIT_PLAIN_NORMALISED or FIT_PLAIN_IN_PLACE (see the top of this file); with the latter,
     * solve must take NULL weights as all 1. */
    int plainFrame;
} FitFrameModel;

/* Runs the frame for one member. Returns FITLIB_BAD_ARGUMENT (before any allocation, nothing
 * written) when points, model or out is null, count < minCount, method > 1, or method is 1 and
 * tuning <= 0 (a NaN tuning passes); FITLIB_NO_MEMORY when an allocation fails; otherwise the
 * first negative status of solve, CalcRobustWeights or toCaller, or FITLIB_OK. Running out of
 * robust passes is not a failure. On failure model may hold an intermediate normalised-frame
 * model; out is written only by toCaller, which is called only after a successful fit. */
int FitFrameRun(const FitFrameModel *fit, int count, const double *points, unsigned int method, double tuning,
                void *model, void *out);

/* The argument checks of the fit family, shared with the members that do not run the frame (the
 * circle and parabola fits): returns FITLIB_OK or FITLIB_BAD_ARGUMENT. */
int FitCheckArguments(int count, int minCount, const void *points, unsigned int method, double tuning,
                      const void *out);

#ifdef __cplusplus
}
#endif

#endif /* FITLIB_FIT_FRAME_H */
