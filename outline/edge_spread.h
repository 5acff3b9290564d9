// edge_spread.h - how a straight side of the object appears in the picture: the share of a pixel
// that the object covers once the camera's Gaussian blur has spread the side and the pixel's square
// has gathered it, as a function of the pixel centre's signed distance from the side (exact, in
// closed form), and a table of it per side with its slopes and its normal score, for the fit of the
// whole outline to the pixels.
#ifndef POLYREG_OUTLINE_EDGE_SPREAD_H
#define POLYREG_OUTLINE_EDGE_SPREAD_H

#include <algorithm>
#include <vector>

// The share and its first two derivatives in the distance.
struct EdgeSpread {
    double cover;      // 0 far outside .. 1 far inside
    double slope;      // d cover / d distance
    double curvature;  // d2 cover / d distance2; twice the change of cover with the blur's variance
};

// The exact share of the pixel centred at signed distance `distance` (pixels, positive inside) from
// a straight side whose unit normal is (nx, ny), seen through a Gaussian blur of the given variance
// (pixels squared, 0 for none): the distribution function, at the distance, of the pixel square's
// offset along the normal (two uniform widths |nx| and |ny|) plus the blur's.
EdgeSpread EdgeSpreadAt(double distance, double nx, double ny, double variance);

// The standard normal's quantile: the z with Phi(z) = p, for 0 < p < 1 (full double precision;
// p at or beyond 0 or 1 gives -/+ infinity).
double NormalQuantile(double p);

// The share, its slopes and its normal score z = NormalQuantile(cover) of one side, tabulated on a
// grid fine for the blur with their own slopes and interpolated by cubic Hermite polynomials, so that the fit
// reads them for every pixel of a band without evaluating error functions.
class EdgeSpreadTable {
  public:
    // Tabulates the side of unit normal (nx, ny) under blur of the given variance (keeping the table
    // when it was built for widths and a blur within 1e-7 pixels of these).
    void Build(double nx, double ny, double variance);

    // Beyond +/- Reach() the share is 0 or 1 to within 2e-12 and is taken as such.
    double Reach() const { return reach_; }

    // The share, its slope and its curvature at the distance (beyond the reach 0 or 1, and 0).
    EdgeSpread At(double distance) const {
        if (distance <= -reach_) return {0.0, 0.0, 0.0};
        if (distance >= reach_) return {1.0, 0.0, 0.0};
        double t = 0.0;
        const double *lo = Cell(distance, &t), *hi = lo + kFields;
        const double t2 = t * t, r = 1.0 - t, r2 = r * r;
        // Cubic Hermite basis on the step: values at both ends, slopes (scaled by the step) at both.
        const double h00 = (1.0 + 2.0 * t) * r2, h10 = step_ * t * r2, h01 = t2 * (3.0 - 2.0 * t),
                     h11 = -step_ * t2 * r;
        return {h00 * lo[0] + h10 * lo[1] + h01 * hi[0] + h11 * hi[1],
                h00 * lo[1] + h10 * lo[2] + h01 * hi[1] + h11 * hi[2],
                h00 * lo[2] + h10 * lo[3] + h01 * hi[2] + h11 * hi[3]};
    }
    // The normal score NormalQuantile(cover) at the distance, held within +/- kScoreLimit.
    double ScoreAt(double distance) const {
        if (distance <= -reach_) return -kScoreLimit;
        if (distance >= reach_) return kScoreLimit;
        double t = 0.0;
        const double *lo = Cell(distance, &t), *hi = lo + kFields;
        const double t2 = t * t, r = 1.0 - t, r2 = r * r;
        return (1.0 + 2.0 * t) * r2 * lo[4] + step_ * t * r2 * lo[5] + t2 * (3.0 - 2.0 * t) * hi[4] -
               step_ * t2 * r * hi[5];
    }

    // How far the normal score reaches in the tails; Phi(-kScoreLimit) is below 1e-19.
    static constexpr double kScoreLimit = 9.0;

  private:
    // Values per grid point: cover, slope, curvature, the curvature's slope, score, score slope.
    static constexpr int kFields = 6;
    // The grid point at or below a distance inside the reach, and the distance's place t in [0, 1]
    // on the step beyond it.
    const double *Cell(double distance, double *t) const {
        const double u = (distance + reach_) * inverseStep_;
        const int i = std::min(static_cast<int>(u), last_ - 1);
        *t = u - i;
        return &nodes_[static_cast<size_t>(kFields * i)];
    }
    double reach_ = 0.0, step_ = 1.0, inverseStep_ = 1.0;
    double builtWidth_ = -1.0, builtDeviation_ = -1.0;  // what the table was built for
    int last_ = 1;                                      // index of the last grid point
    std::vector<double> nodes_;
};

#endif  // POLYREG_OUTLINE_EDGE_SPREAD_H
