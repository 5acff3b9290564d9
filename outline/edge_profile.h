// edge_profile.h - where an edge crosses one profile of grey levels, by fitting a model of the
// profile rather than taking its steepest point: the object's coverage of each sample (a straight
// step seen through the pixel's area, the side's slant across the pixel and the camera's blur) mixing
// a flat object level with a background that may slope and curve, least squares over the samples.
#ifndef POLYREG_OUTLINE_EDGE_PROFILE_H
#define POLYREG_OUTLINE_EDGE_PROFILE_H

#include <vector>

// How a straight edge appears across a profile: the share of each sample that the object covers, as
// a function of the sample's distance x from the edge (in samples, the object towards positive x),
// and beside it the blurred background and object terms of the model, tabulated finely once per
// side and interpolated linearly.
struct EdgeStepShape {
    double blur = 0.0;   // Gaussian blur along the profile, samples
    double slant = 0.0;  // how far the edge moves along the profile from one side of a pixel to the other
    double half = 0.0;   // the table spans x in [-half, half]; beyond it the coverage is 0 or 1
    std::vector<double> table;  // the model's basis functions, interleaved, at steps across [-half, half]
};

// Tabulates the coverage of a step seen through a pixel of width 1, a slant box of width slant and
// a Gaussian of deviation blur (all in samples; blur may be 0), and the model's terms built on it.
void BuildEdgeStepShape(double blur, double slant, EdgeStepShape *shape);

// The object's coverage at distance x from the edge, 0 .. 1.
double EdgeStepCoverage(const EdgeStepShape &shape, double x);

// Fits levels[0 .. count-1] (sample j at position j, the object towards higher j) with a flat object
// level, a background of degree backgroundDegree (0 .. 2) in the distance from the edge, and the
// edge position, starting from start. Returns true
// with the position in *edge and, unless rss is null, the residual sum of squares in *rss; false
// when the fit drifts more than 1.5 samples from start, its equations are singular (the levels show
// no step) or there are fewer than two samples more than unknowns.
bool FitEdgeProfile(const EdgeStepShape &shape, const double *levels, int count, int backgroundDegree,
                    double start, double *edge, double *rss);

#endif  // POLYREG_OUTLINE_EDGE_PROFILE_H
