// scene_texture.h - what real scenes add to a rendered one: print on the object (text lines, a
// logo block, a border stripe), a wood-grain or fabric surface behind it, uneven light, and a mild
// perspective tilt of the plane the object lies on. The object's outline stays exact: the print
// keeps inside it, the light is smooth, and a tilted plane maps straight edges to straight edges.
#ifndef POLYREG_TOOLS_SCENE_TEXTURE_H
#define POLYREG_TOOLS_SCENE_TEXTURE_H

#include <opencv2/core.hpp>

#include "tools/scene_geometry.h"
#include "tools/scene_render.h"

namespace scene {

// Background surfaces that Look::texture selects.
enum SurfaceTexture { kTexturePlain = 0, kTextureWood = 1, kTextureFabric = 2 };

// Replaces the background reflectance (CV_64F) by the surface Look::texture asks for, around
// Look::backgroundLevel, drawn from the seed; a plain surface is left as it is.
void PaintSurfaceTexture(const Look &look, cv::Mat &reflectance);

// Paints the print (Look::print) onto the object at the given pose into the frame's reflectance
// (CV_64F), with exact coverage. The layout lives in the object's own coordinates, corner 0 to
// corner 1 and corner 0 to corner 3, and is carried onto the pose by the projective map of the
// unit square, so it moves, turns and tilts with the object. Every element keeps at least 3 % of
// the object's size inside its outline.
void PaintObjectPrint(const Look &look, const Quad &pose, cv::Mat &image);

// Multiplies the frame (CV_64F) by a smooth uneven light of strength Look::unevenLight (0 none,
// 1 strong): a fall-off towards the corners and a brighter spot off the centre.
void ApplyUnevenLight(const Look &look, cv::Mat &image);

// Where a point of the object's plane appears when that plane is tilted by Look::tiltDeg about the
// frame's horizontal centre line and seen by a pinhole camera of focal length the frame's width;
// with no tilt every point stays where it is.
Vec2 TiltPoint(const Look &look, Vec2 p);
// How far in front of that camera the plane point lies (the frame's width with no tilt); the point
// is seen only where this is positive.
double TiltDepth(const Look &look, Vec2 p);
Quad TiltQuad(const Look &look, const Quad &quad);

}  // namespace scene

#endif  // POLYREG_TOOLS_SCENE_TEXTURE_H
