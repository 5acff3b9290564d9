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

// A similarity of the plane taken with an origin o that travels beside it: it carries p to
// (dX, dY) + dScale * R(dAngle) * (p - o).
struct MatchParam {
    double dX;      // x of the point onto which o is carried
    double dY;      // y of that point
    double dAngle;  // rotation, radians
    double dScale;  // uniform scale factor
};

// The program-wide lists; constructed empty before main and destroyed after it.
extern std::vector<PixelPoint> tvPixelList;         // set pixels of the binary edge image
extern std::vector<LineListEntry> tvLineList;       // the last successful detection
extern std::vector<LineListEntry> tvBaseList;       // the registered base polygon
extern std::vector<LineListEntry> tvTargetList;     // the registered target polygon
extern std::vector<PointXY> tvMatchPointList;       // base corners carried by the last match

#endif  // POLYREG_DETECT_DETECT_H
