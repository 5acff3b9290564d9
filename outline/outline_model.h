// outline_model.h - the grey level that the model of a blurred outline predicts for one pixel, and
// its derivatives in every unknown: a background plane, plus the contrast of an object plane over it
// times the pixel's blurred share of the quadrilateral, plus what the blur makes of light that
// changes across the edge.
#ifndef POLYREG_OUTLINE_OUTLINE_MODEL_H
#define POLYREG_OUTLINE_OUTLINE_MODEL_H

#include <array>

#include "fitlib/fitlib.h"
#include "outline/edge_spread.h"

// The unknowns, in order: x0, y0, ..., x3, y3 (the corners around the outline), the blur's variance
// (pixels squared), the object plane and the background plane, each a level at the planes' centre and
// its slopes per `scale` pixels in x and in y.
constexpr int kModelBlur = 8;
constexpr int kModelObject = 9;
constexpr int kModelBackground = 12;
constexpr int kModelUnknowns = 15;

class OutlineModel {
  public:
    std::array<double, kModelUnknowns> unknowns{};
    double centreX = 0.0, centreY = 0.0, scale = 1.0;  // the planes' frame

    PointXY Corner(int k) const { return {unknowns[2 * k], unknowns[2 * k + 1]}; }
    double Variance() const { return unknowns[kModelBlur]; }

    // Derives the sides' lines, their tables of the blurred share and the corners' correlations from
    // the unknowns; to be called after they change. False for a side of no length or corners that
    // enclose no area.
    bool Prepare();

    // The model's grey level at the pixel centred on (x, y), with the pixel's blurred share of the
    // quadrilateral in *share. Unless row is null it also writes the derivatives in all unknowns
    // (kModelUnknowns values) and sets in *corners a bit for each corner whose derivatives may be
    // non-zero (the blur's and the planes' always may).
    double Evaluate(double x, double y, double *share, double *row, unsigned *corners) const;

  private:
    struct Side {
        double ax, ay, ex, ey, length;  // start corner, vector to the end corner, its length
        double nx, ny, c;               // inward unit normal: distance = nx x + ny y + c
        EdgeSpreadTable table;
    };
    double sign_ = 1.0;  // +1 when the inside lies to the left of each side's direction (y down)
    std::array<Side, 4> sides_;
    std::array<double, 4> rho_{}, root_{};  // corner k joins side k - 1 and side k
};

#endif  // POLYREG_OUTLINE_OUTLINE_MODEL_H
