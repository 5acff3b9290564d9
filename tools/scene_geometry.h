// scene_geometry.h - the geometry of a rendered scene: the object's quadrilateral, the similarity
// that moves it, the corner order in which polyreg's detector reports a polygon, and the report
// that polyreg should print for a pair of poses, for every pairing of corners the object allows.
#ifndef POLYREG_TOOLS_SCENE_GEOMETRY_H
#define POLYREG_TOOLS_SCENE_GEOMETRY_H

#include <array>
#include <vector>

namespace scene {

struct Vec2 {
    double x;
    double y;
};

using Quad = std::array<Vec2, 4>;

// A similarity of the plane about a stated origin: p -> origin + translation + scale * R(angle) (p - origin).
struct Motion {
    Vec2 origin;
    Vec2 translation;
    double angleDeg;
    double scale;
};

// What polyreg prints after a match: X and Y of the point onto which the first base corner is
// carried, the rotation in degrees in (-180, 180], and the scale.
struct Report {
    double x;
    double y;
    double angleDeg;
    double scale;
};

// One report the object's symmetry allows: the detector may start the base list at side baseStart
// and the target list at side targetStart (both counted in the primary detector order).
struct PairingReport {
    int baseStart;
    int targetStart;
    Report report;
};

// Carries p by the motion.
Vec2 ApplyMotion(const Motion &motion, Vec2 p);
Quad ApplyMotion(const Motion &motion, const Quad &quad);

// The part of a motion done after the share s of it (0 none, 1 all): the same origin, s times the
// translation and the turn, the scale raised to the power s, so that equal steps multiply equally.
Motion PartOfMotion(const Motion &motion, double share);

// Corners of a card of 85.6 x 54 proportions, widthPx long, centred at centre and turned by
// angleDeg (clockwise on the screen, y down), listed around the outline.
Quad CardCorners(double widthPx, Vec2 centre, double angleDeg);

// Signed area by the shoelace formula; positive when the corners run clockwise on the screen.
double SignedArea(const std::vector<Vec2> &polygon);

// True when the four corners, in their order, form a convex quadrilateral with no three collinear.
bool IsConvexQuad(const Quad &quad);

// The corners in the order polyreg's detector reports them for this outline: sides sorted by the
// atan2 direction of their midpoints about the mean midpoint (clockwise on the screen), the list
// rotated to begin at the longest side (the first in that order among equal lengths), corner i
// being the corner where side i begins. The midpoint stands in for the mean of a side's edge pixels.
Quad DetectorOrder(const Quad &quad);

// Length of side i (corner i to corner i + 1) of a quadrilateral in detector order.
double SideLength(const Quad &quad, int side);

// The sides at which the detector may start a list: those within relTolerance of the longest.
std::vector<int> AllowedStarts(const Quad &ordered, double relTolerance);

// The least-squares similarity that carries src onto dst (paired by index) taken about origin,
// in closed form by complex arithmetic: the rotation-scale factor is
// sum conj(q_i - mean q)(p_i - mean p) / sum |q_i - mean q|^2, and the mean of src goes to the
// mean of dst. X and Y are the image of origin.
Report LeastSquaresReport(const Quad &dst, const Quad &src, Vec2 origin);

// The report for every pairing that starting the lists at any allowed side gives; the first entry
// is the primary pairing (both lists at side 0 of the detector order).
std::vector<PairingReport> PairingReports(const Quad &baseOrdered, const Quad &targetOrdered,
                                          double relTolerance);

}  // namespace scene

#endif  // POLYREG_TOOLS_SCENE_GEOMETRY_H
