// polygon_sides.h - the second half of the detector, shared by its files: one robust line per chosen
// cell, the order of the sides around the polygon, their corners and the longest side.
#ifndef POLYREG_DETECT_POLYGON_SIDES_H
#define POLYREG_DETECT_POLYGON_SIDES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "detect/detect.h"

// Sets side->tpCenter to the mean of the cell's pixels and side->tpCoef to the robust line fitted to
// them, the points in the order of cellPixels. Returns false when the fit fails (a cell of a single
// pixel among others); side->tpCoef is then not to be used.
bool FitPolygonSide(const std::vector<PixelPoint> &pixels, const std::vector<int32_t> &cellPixels,
                    LineListEntry *side);

// Sets every side's dAngle, the direction of its centre about the mean of all centres (summed in the
// list's order), and sorts the sides by it, ascending: clockwise on the screen, y growing downwards.
void OrderSidesAroundCentre(std::vector<LineListEntry> *sides);

// Sets tpStart of every side to its line's crossing with the previous side's and tpEnd to the crossing
// with the next side's (a single side is its own neighbour). Returns false as soon as two lines have no
// usable crossing; the corners are then partly written.
bool ComputeCorners(std::vector<LineListEntry> *sides);

// Index of the side with the longest start-to-end length; the first of equal lengths, 0 when none is
// longer than the most negative double (an empty list, or lengths that are not numbers).
size_t LongestSide(const std::vector<LineListEntry> &sides);

#endif  // POLYREG_DETECT_POLYGON_SIDES_H
