// register.h - least-squares similarity between two point arrays paired by index, its application
// and its residual, and the pairing of two outlines' corners that an object's symmetry allows. No
// routine touches global state.
#ifndef POLYREG_REGISTER_REGISTER_H
#define POLYREG_REGISTER_REGISTER_H

#include <cstdint>
#include <vector>

#include "detect/detect.h"

// Status of both routines.
enum : int32_t { REGISTER_OK = 0, REGISTER_BAD_ARGUMENT = -1 };

// Estimates the similarity that carries the count source points src onto the destination points
// dst (paired by index) in the least-squares sense, taken relative to *origin, into *out.
// Returns REGISTER_OK, or REGISTER_BAD_ARGUMENT (count < 2 or a null pointer; nothing written).
// When the correlation sums vanish (the destination points all coincide, or every source point
// lies on the origin) there is no rotation to measure: dAngle is 0 and the translation still
// carries the source mean onto the destination mean.
int32_t CalcMatchParam(int32_t count, const PointXY *dst, const PointXY *src, const PointXY *origin,
                       MatchParam *out);

// Carries count points by the transform (*param, *origin) into out, which may be the input array;
// origin must not lie inside out. Returns REGISTER_OK, or REGISTER_BAD_ARGUMENT (count < 2 or a
// null pointer; nothing written).
int32_t ApplyMatchParam(int32_t count, const PointXY *points, const PointXY *origin, const MatchParam *param,
                        PointXY *out);

// Sides of two outlines count as equal when their shares of the perimeter differ by at most this
// fraction, so the object's symmetry allows pairing them either way.
constexpr double kFinePairingTolerance = 0.02;

// The cyclic shift k with which target corner (i + k) mod n is paired with base corner i: among the
// shifts under which every side keeps its share of the perimeter within kFinePairingTolerance, the
// one whose least-squares similarity turns least (the lower shift between equal turns). Returns 0
// when no shift qualifies, for lists of different or fewer than two entries, or when no estimate
// can be made.
int ChooseSymmetricPairing(const std::vector<LineListEntry> &tvBase,
                           const std::vector<LineListEntry> &tvTarget);

// RMS distance between the count carried base corners and the target corners they are paired with,
// in pixels: how far the similarity misses; 0 for a count below 1.
double SimilarityResidual(int32_t count, const PointXY *carried, const PointXY *target);

// One outline from the outlines of several frames of an object held still: each frame's corners
// turned to the first frame's order by the cyclic shift that pairs them most closely, then averaged;
// the sides' lines run through the averaged corners, the other fields of the sides are the first
// frame's. Where every frame has them, the evidence is summed (points) or averaged (shares, RMS; a
// second edge is told of where at least half the frames saw one) and the corners' covariance is the
// mean's, the sum of the frames' over N^2. Returns false, *out
// untouched, for no frames, fewer than three corners, or frames of different corner counts.
bool AveragePolygons(const std::vector<LocatedPolygon> &frames, LocatedPolygon *out);

// The picture's scale from an object of known size (--object-size).
struct ObjectSizeFit {
    double dMillimetresPerPixel;  // least squares over the long and the short pairs of sides
    double dPitchSigma;           // its standard deviation from the corners' covariance; 0 unknown
    double dMeasuredRatio;        // mean long side over mean short side in the picture
    double dGivenRatio;           // the given width over height, the longer over the shorter
    double dRatioSigma;           // standard deviation of the measured ratio; 0 when unknown
};

// The measured ratio may differ from the given one by this many standard deviations where they
// are known, else by this fraction of the given ratio.
constexpr double kObjectSizeSigmas = 3.0;
constexpr double kObjectSizeTolerance = 0.01;
// A made object is true to its nominal size only so far (a card's sides to a few hundredths of a
// millimetre), so proportions within this fraction always agree, however small the noise.
constexpr double kObjectSizeFloor = 0.001;

// Fits the four-sided base outline to an object widthMm x heightMm (either order). Returns false,
// *out untouched, for another side count, sizes that are not positive and finite, or an outline
// without extent.
bool FitObjectSize(const LocatedPolygon &base, double widthMm, double heightMm, ObjectSizeFit *out);

// Whether the outline's proportions agree with the size given, within kObjectSizeSigmas standard
// deviations where they are known (but never less than kObjectSizeFloor), else within
// kObjectSizeTolerance.
bool ObjectSizeAgrees(const ObjectSizeFit &fit);

// The outline with its corner list turned to begin at corner shift: corner i of the result is corner
// (i + shift) mod n of polygon, its evidence and the rows and columns of its corners' covariance
// turned alike, the sides' lines and corners moved with them. A shift outside 0..n-1 is taken mod n.
LocatedPolygon TurnedPolygon(const LocatedPolygon &polygon, int shift);

// The standard deviations of a report and of the first base corner's displacement on the object.
struct ReportSigmas {
    double dX, dY;                  // pixels
    double dAngle;                  // radians
    double dScale;                  // as a factor
    double dMotionXmm, dMotionYmm;  // millimetres; 0 when no object size was given
};

// Propagates the corners' covariances of the base and of the target outline (the target's corners
// already paired with the base's, index for index; the two outlines' noise independent) to first
// order, J C J^T with J by central differences, through the report that CalcMatchParam gives about
// the first base corner and, where widthMm and heightMm are positive, through the displacement of
// that corner in millimetres, (X - x0, Y - y0) times the pitch that FitObjectSize takes from the base.
// Returns false, *out untouched, when either outline lacks its 2n x 2n covariance, the outlines
// differ in corner count, or a figure cannot be computed.
bool PropagateReportCovariance(const LocatedPolygon &base, const LocatedPolygon &target, double widthMm,
                               double heightMm, ReportSigmas *out);

#endif  // POLYREG_REGISTER_REGISTER_H
