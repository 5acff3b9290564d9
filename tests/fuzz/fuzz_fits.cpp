// fuzz_fits.cpp - every fit routine on counts, methods, tunings and points from the input. A
// status must be documented, and a rejected call (bad argument) must leave its result untouched.
#include <cstring>
#include <vector>

#include "fuzz_input.h"

namespace {

typedef int (*FitFn)(int, const double *, unsigned int, double, void *);

struct Fit {
    FitFn fn;
    int dim;            // coordinates per point
    size_t resultSize;  // bytes of the result record
};

template <typename Out, int (*F)(int, const double *, unsigned int, double, Out *)>
int Call(int count, const double *points, unsigned int method, double tuning, void *out) {
    return F(count, points, method, tuning, static_cast<Out *>(out));
}

const Fit kFits[] = {
    {Call<LineCoef, FitLine2D>, 2, sizeof(LineCoef)},
    {Call<CircleParam, FitCircle2D>, 2, sizeof(CircleParam)},
    {Call<ParabolaCoef, FitParabola2D>, 2, sizeof(ParabolaCoef)},
    {Call<Line3DParam, FitLine3D>, 3, sizeof(Line3DParam)},
    {Call<PlaneCoef, FitPlane3D>, 3, sizeof(PlaneCoef)},
    {Call<double, FitCenter1D>, 1, sizeof(double)},
    {Call<PointXY, FitCenter2D>, 2, sizeof(PointXY)},
    {Call<PointXYZ, FitCenter3D>, 3, sizeof(PointXYZ)},
    {Call<ConicCoef, FitConic2D>, 2, sizeof(ConicCoef)},
    {Call<ConicCoef, FitEllipseConic2D>, 2, sizeof(ConicCoef)},
    {Call<EllipseParam, FitEllipse2D>, 2, sizeof(EllipseParam)},
    {Call<QuadricCoef, FitQuadric3D>, 3, sizeof(QuadricCoef)},
    {Call<EllipsoidParam, FitEllipsoid3D>, 3, sizeof(EllipsoidParam)},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const Fit &fit = kFits[in.ConsumeIntegralInRange<size_t>(0, sizeof kFits / sizeof kFits[0] - 1)];
    const int count = in.ConsumeIntegralInRange<int>(-3, 200);
    const unsigned int method = in.ConsumeIntegralInRange<unsigned int>(0, 3);
    const double tuning = in.ConsumeBool() ? 2.7 : HostileDouble(in);
    const bool nullPoints = in.ConsumeIntegralInRange<int>(0, 31) == 0;

    // Exactly count points, so that any read past them is caught.
    std::vector<double> points = HostileDoubles(in, count > 0 ? static_cast<size_t>(count) * fit.dim : 0);
    if (in.ConsumeBool() && count > 1) {
        // Repeat a point a few times: coincident points are a classic degenerate case.
        for (int i = 1; i < count; i += 2)
            for (int d = 0; d < fit.dim; ++d) points[i * fit.dim + d] = points[d];
    }
    const double *pts = nullPoints || points.empty() ? nullptr : points.data();

    unsigned char result[128], sentinel[128];
    std::memset(result, 0xA5, sizeof result);
    std::memcpy(sentinel, result, sizeof result);
    const int status = fit.fn(count, pts, method, tuning, result);
    FUZZ_REQUIRE(IsDocumentedStatus(status));
    if (status == FITLIB_BAD_ARGUMENT) FUZZ_REQUIRE(std::memcmp(result, sentinel, fit.resultSize) == 0);
    return 0;
}
