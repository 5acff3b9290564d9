// detect.h - the geometry records shared by the detector, the registration routines and the
// program, the five program-wide lists through which they hand data to each other, and the
// polygon detector. Coordinates are image pixels: x to the right (column), y downwards (row).
#ifndef POLYREG_DETECT_DETECT_H
#define POLYREG_DETECT_DETECT_H

#include <cstdint>
#include <vector>

#include "fitlib/fitlib.h"  // PointXY, LineCoef

// One set pixel of the binary edge image.
struct PixelPoint {
    int32_t x;  // column
    int32_t y;  // row
};

// One side of a detected polygon. Corner i of the polygon is tpStart of entry i; after a successful
// detection tpEnd of entry i is bit for bit tpStart of entry i + 1 (last to first).
struct LineListEntry {
    int32_t iVotes;    // edge pixels in the side's Hough cell
    int32_t iTheta;    // Hough angle of the side's normal, whole degrees 0..359
    int32_t iRho;      // Hough distance from the image origin, whole pixels 0..iRhoMax-1
    double dAngle;     // atan2 direction of tpCenter about the mean of all side centres
    PointXY tpCenter;  // mean of the side's edge pixels
    LineCoef tpCoef;   // the side's fitted line a*x + b*y + c = 0
    PointXY tpStart;   // corner where the previous side's line meets this one
    PointXY tpEnd;     // corner where this side's line meets the next one
};

// Whether a second edge ran parallel to a side a few pixels away (the object's rim or thickness, its
// shadow, a printed border) and which of the two edges the side was taken on.
enum : int32_t {
    SIDE_ONE_EDGE = 0,       // no second edge seen
    SIDE_FACE_INSIDE = 1,    // the second edge lies outside: the side is the inner edge, that of the
                             // object's face, and the band outside it is rim, thickness or shadow
    SIDE_OUTER_OF_BAND = 2,  // the second edge lies inside: the side is the outer edge, and the band
                             // inside it belongs to the face (a printed border)
};

// How well one side of a located polygon is supported by the picture, for locators that measure
// it (the fine outline); the Hough detector gives none.
struct SideEvidence {
    int32_t iPoints;                      // edge points the side's line was fitted to
    double dInlierFraction;               // share of them close to the fitted line
    double dRmsPx;                        // RMS distance of those inliers to the line, pixels
    int32_t iSecondEdge = SIDE_ONE_EDGE;  // SIDE_ONE_EDGE, SIDE_FACE_INSIDE or SIDE_OUTER_OF_BAND
    double dSecondEdgePx = 0.0;           // distance from the side to the second edge, pixels
};

// What a locator hands back for one frame: the polygon's sides as DetectPolygonLines publishes them
// (polygon order, longest side first, corner i = tvSides[i].tpStart) and, where the locator measures
// them, the evidence of each side (index for index) and the covariance of the corners (row-major
// 2n x 2n over x0, y0, x1, y1, ..., pixels squared). Empty vectors mean "not known".
struct LocatedPolygon {
    std::vector<LineListEntry> tvSides;
    std::vector<SideEvidence> tvEvidence;
    std::vector<double> tvCornerCovariance;
};

// A similarity of the plane taken with an origin o that travels beside it: it carries p to
// (dX, dY) + dScale * R(dAngle) * (p - o).
struct MatchParam {
    double dX;      // x of the point onto which o is carried
    double dY;      // y of that point
    double dAngle;  // rotation, radians
    double dScale;  // uniform scale factor
};

// The program-wide lists; constructed empty before main and destroyed after it.
extern std::vector<PixelPoint> tvPixelList;      // set pixels of the binary edge image
extern std::vector<LineListEntry> tvLineList;    // the last successful detection
extern std::vector<LineListEntry> tvBaseList;    // the registered base polygon
extern std::vector<LineListEntry> tvTargetList;  // the registered target polygon
extern std::vector<PointXY> tvMatchPointList;    // base corners carried by the last match

// Status of the detector.
enum : int32_t { DETECT_OK = 0, DETECT_FAILED = -100 };

// Finds iLineNum straight sides of one polygon among the set pixels (a Hough vote over whole
// degrees and pixels, strongest cells first with neighbourhood suppression, a robust line fit per
// side), orders them around the polygon starting at the longest side, computes their corners and
// publishes them in tvLineList. Returns DETECT_OK, or DETECT_FAILED (too few distinct sides, a side
// that cannot be fitted, or a corner that cannot be computed) with tvLineList left as it was.
// iWidth and iHeight only size the distance range. Not reentrant: it writes tvLineList.
int32_t DetectPolygonLines(int32_t iWidth, int32_t iHeight, const std::vector<PixelPoint> &pixels,
                           int32_t iLineNum);

// Puts sides (each with its tpCoef set) in the order DetectPolygonLines publishes: sorted around
// their centres (dAngle set), tpStart and tpEnd set to the crossings with the neighbouring sides'
// lines, and the list turned to begin at the longest side. Returns false, with the sides in an
// unspecified state, when two neighbouring lines have no usable crossing.
bool ArrangePolygonSides(std::vector<LineListEntry> *sides);

// Tells whether a detected four-sided polygon can be the object in view of an iWidth x iHeight
// frame: every corner (tpStart) lies inside the frame enlarged by a quarter of its width and of its
// height on each side, and the corners in their order form a convex quadrilateral with no three
// collinear. Returns false for anything else, including a side count other than four.
bool IsPlausiblePolygon(int32_t iWidth, int32_t iHeight, const std::vector<LineListEntry> &sides);

// The edge-support check leaves out this share of a side's length at either end: the corners of a
// real object are rounded or worn, and there its sides' lines leave the material.
constexpr double kEdgeSupportEndShare = 0.1;
// A side counts as an edge of the picture when at least this share of its samples is backed.
constexpr double kMinEdgeSupport = 0.85;

// Share of the samples along the segment from `from` to `to` (at most a pixel apart, the first and
// last kEdgeSupportEndShare of its length left out) that have a set (non-zero) pixel of the 8-bit edge
// image among the nine pixels around their nearest pixel. The image is width x height pixels, rows
// stride bytes apart; pixels outside it count as not set. 0 when a corner is not a number.
double SideEdgeSupport(const uint8_t *edges, int32_t width, int32_t height, int32_t stride, PointXY from,
                       PointXY to);

// Tells whether every side of a detected polygon (tpStart to tpEnd) is an edge of the picture along
// most of its length: a SideEdgeSupport of at least kMinEdgeSupport in the edge image the polygon was
// detected in. False for an empty list.
bool IsEdgeSupported(const uint8_t *edges, int32_t width, int32_t height, int32_t stride,
                     const std::vector<LineListEntry> &sides);

// Length in pixels of the edge that continues the line from `from` through `corner` beyond the
// corner: the farthest of the samples 1, 2, 3 ... px beyond it that has a set pixel of the 8-bit edge
// image among the nine around its nearest pixel, the walk ending at the first few samples in a row
// without one. Infinite when the two points are equal or not numbers.
double EdgeRunBeyondCorner(const uint8_t *edges, int32_t width, int32_t height, int32_t stride, PointXY from,
                           PointXY corner);

// Tells whether the object ends at every side of a detected polygon: false when, for some side, the
// lines of both sides next to it run on in the edge image past their corners with it (an
// EdgeRunBeyondCorner longer than a few pixels over the sine of the angle at that corner), so that
// the side is a line inside the object. False for fewer than three sides or corners that are not
// numbers.
bool SidesEndAtCorners(const uint8_t *edges, int32_t width, int32_t height, int32_t stride,
                       const std::vector<LineListEntry> &sides);

#endif  // POLYREG_DETECT_DETECT_H
