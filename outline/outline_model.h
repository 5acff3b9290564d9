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

// One pixel's derivatives. The geometry's are taken by the ends of the sides: ends[2 i] by a move of
// side i's start (corner i) along the side's inward normal, ends[2 i + 1] by a move of its end (corner
// i + 1); a side's distance changes by a move of either end alone, in proportion to how near the
// pixel lies to it, so that a pixel beside one side has two such entries rather than four.
// OutlineModel::CornerDerivatives carries them to the corners' coordinates.
struct PixelDerivatives {
    unsigned sides = 0;  // bit i set when side i's ends may have non-zero entries
    // 1 when the pixel's blurred footprint lies wholly inside, 0 wholly outside, -1 when it straddles
    // a side: a whole pixel's only non-zero terms are the level, u and v of its own plane.
    int whole = -1;
    // terms[2 i] and terms[2 i + 1] by side i's ends as above, then by the blur's variance, the
    // object plane and the background plane, at kModelBlur and on as in the unknowns.
    double terms[kModelUnknowns] = {};
};

// A pixel's blurred share of the quadrilateral and the share's gradient (none where the footprint
// lies wholly inside or outside): what the pixel's level takes from the corners and the blur, and so
// the same while only the planes change.
struct PixelShare {
    double share = 0.0, gx = 0.0, gy = 0.0;
    bool mixed = false;  // the footprint straddles a side
};

class OutlineModel {
  public:
    std::array<double, kModelUnknowns> unknowns{};
    double centreX = 0.0, centreY = 0.0, scale = 1.0;  // the planes' frame

    PointXY Corner(int k) const { return {unknowns[2 * k], unknowns[2 * k + 1]}; }
    double Variance() const { return unknowns[kModelBlur]; }
    // The inward unit normal of side i (corner i to corner i + 1).
    PointXY Normal(int i) const { return {sides_[i].nx, sides_[i].ny}; }

    // Derives the sides' lines, their tables of the blurred share, the corners' correlations and the
    // planes' contrast from the unknowns (and the frame); to be called after any of them change. False for a
    // side of no length or corners that enclose no area.
    bool Prepare();

    // The model's grey level at the pixel centred on (x, y), with the pixel's blurred share of the
    // quadrilateral in *share, and unless derivatives is null its derivatives.
    double Evaluate(double x, double y, double *share, PixelDerivatives *derivatives) const;

    // The pixel's share and its gradient at the current corners and blur.
    PixelShare ShareAt(double x, double y) const;
    // The model's grey level at the pixel from its share as ShareAt gives it: what Evaluate returns,
    // without reading the sides again.
    double LevelAt(double x, double y, const PixelShare &s) const;

    // The derivatives in all kModelUnknowns unknowns, in their order, from the ends' form.
    void CornerDerivatives(const PixelDerivatives &d, double *row) const;

  private:
    // What a pixel takes from the sides: its distances, which sides' blur reaches it, their slopes
    // and curvatures, each side's share of P's change, the turn terms (when asked for), P and its
    // gradient.
    struct Local {
        double distance[4], slope[4], curvature[4], along[4], turning[4];
        bool near[4];
        double p, px, py;
    };
    // Fills *l for the pixel at (x, y); false when its footprint lies wholly outside or inside (only
    // l->p then set, 0 or 1).
    bool Spread(double x, double y, bool turns, Local *l) const;
    // The model at a pixel whose blurred footprint lies wholly outside (p = 0) or inside (p = 1).
    double Pure(double x, double y, double p, double *share, PixelDerivatives *derivatives) const;

    struct Side {
        double ax, ay, ex, ey;  // start corner and the vector to the end corner
        double inverseSquare;   // 1 / |e|^2
        double turn;            // the side's turn per unit move of its end along the normal: sign / |e|
        double nx, ny, c;       // inward unit normal: distance = nx x + ny y + c
        EdgeSpreadTable table;
    };
    std::array<Side, 4> sides_;
    std::array<double, 4> rho_{}, root_{};  // corner k joins side k - 1 and side k
    std::array<double, 4> rhoTurn_{};  // the change of rho_[k] with side k - 1's turn (less with side k's)
    double inverseScale_ = 1.0;
    std::array<double, 3> contrast_{};  // the object plane less the background plane
};

#endif  // POLYREG_OUTLINE_OUTLINE_MODEL_H
