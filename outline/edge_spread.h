// edge_spread.h - how a straight side of the object appears in the picture: the share of a pixel
// that the object covers once the camera's Gaussian blur has spread the side and the pixel's square
// has gathered it, as a function of the pixel centre's signed distance from the side (exact, in
// closed form), and a table of it per side with its slopes and its normal score, for the fit of the
// whole outline to the pixels.
#ifndef POLYREG_OUTLINE_EDGE_SPREAD_H
#define POLYREG_OUTLINE_EDGE_SPREAD_H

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
// grid fine for the blur and interpolated by cubic Hermite polynomials, so that the fit reads them
// for every pixel of a band without evaluating error functions.
class EdgeSpreadTable {
  public:
    // Tabulates the side of unit normal (nx, ny) under blur of the given variance.
    void Build(double nx, double ny, double variance);

    // Beyond +/- Reach() the share is 0 or 1 to within 2e-12 and is taken as such.
    double Reach() const { return reach_; }

    struct Sample {
        EdgeSpread spread;
        double score;  // NormalQuantile(cover), held within +/- kScoreLimit
    };
    Sample At(double distance) const;

    // How far the normal score reaches in the tails; Phi(-kScoreLimit) is below 1e-19.
    static constexpr double kScoreLimit = 9.0;

  private:
    double reach_ = 0.0, step_ = 1.0;
    // Per grid point: cover, slope, curvature, score and the score's slope.
    std::vector<double> nodes_;
};

#endif  // POLYREG_OUTLINE_EDGE_SPREAD_H
