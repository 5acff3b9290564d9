// face_edge.h - the object's face, not its rim or its shadow: across each side of an outline a second
// edge may run parallel a few pixels away (the thickness of a card or a book, its shadow, a dark line
// where it lifts off the paper, a printed border hugging the edge). The outline is the edge of the
// object's top face; which of the two that is, is told by the levels the two edges enclose: the band
// between them is ground, face, or something of its own (rim, shadow, border), and a band of its own
// is judged against the level just inside the sides that show one edge only.
#ifndef POLYREG_OUTLINE_FACE_EDGE_H
#define POLYREG_OUTLINE_FACE_EDGE_H

#include <array>

#include <opencv2/core.hpp>

#include "detect/detect.h"
#include "outline/outline.h"
#include "outline/quad_geometry.h"

// What was seen across one side.
struct FaceSide {
    bool twoEdges = false;   // a second edge runs parallel to the side
    cv::Point2d point;       // a point of the face edge's line (frame pixels)
    cv::Point2d direction;   // its unit direction
    cv::Point2d inward;      // the unit normal pointing into the object
    double otherOffset = 0;  // where the other edge lies, along inward from the face edge (pixels)
    bool layered = false;    // the face was taken inside a band of layers (a thickness seen at a slant)
    bool followed = false;   // the face edge's line was followed along the side, not laid parallel to it
    bool clear = false;      // the two edges step nearly alike (neither is the noise beside a faint one)
};

struct FaceEdges {
    OutlineQuad quad;               // the outline on the face edges, corners around it
    cv::Mat levels;                 // the levels to refine on: the frame's, with every other edge painted out
    std::array<FaceSide, 4> sides;  // side k joins corner k to corner k + 1 of quad
    bool moved = false;             // whether quad or levels differ from the input
};

// Looks across every side of the quadrilateral (frame pixels, corners around the outline) in the
// CV_32FC1 levels for a second parallel edge, decides which edge is the face's, and hands back the
// outline on the face edges with the other edges painted out of a copy of the levels.
FaceEdges FindFaceEdges(const cv::Mat &tcLevels, const OutlineQuad &quad);

// How an outline is measured from an approximate quadrilateral (as RefineOutlineLevels does), the
// flagged sides' edge points at the gradient maximum: DETECT_OK with *outline filled, or
// DETECT_FAILED.
using OutlineMeasure = int32_t (*)(const cv::Mat &tcLevels, const OutlineQuad &quad,
                                   const SideFlags &atGradientMaximum, LocatedPolygon *outline);

// The measurement made to take the face: the candidate measured, every measured side examined by
// FindFaceEdges, and where the face lies on the other edge of a side, the measurement run again from
// the face edges on the painted levels (where that fails, again with the sides of clear bands at the
// gradient maximum), and again with the gradient maximum on sides that leave the face edge followed
// along them (taken where it keeps to them). The evidence of each side tells whether a second edge
// was seen and on which of the two the side lies. Returns DETECT_OK with *outline filled, or
// DETECT_FAILED when the first measurement fails, or when the face cannot be measured and the first
// measurement lies on a band's outer edge: the faces of two neighbouring sides inside bands of
// layers (a thickness seen at a slant), or a face edge followed along a side with a clear band
// outside it. Elsewhere the first measurement stands.
int32_t RefineOntoFace(const cv::Mat &tcLevels, const OutlineQuad &quad, OutlineMeasure measure,
                       LocatedPolygon *outline);

#endif  // POLYREG_OUTLINE_FACE_EDGE_H
