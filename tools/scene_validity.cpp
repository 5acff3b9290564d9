// scene_validity.cpp - refusing scenes whose corners or truth would not hold.
#include "tools/scene_validity.h"

#include <cmath>
#include <cstdio>

#include "tools/scene_texture.h"

namespace scene {

namespace {

enum class PoseFault { kNone, kTooFar, kTooSmall, kNotConvex };

// Written so that a corner that is not a number counts as too far.
PoseFault CheckPose(const Quad &q) {
    for (const Vec2 &p : q)
        if (!(std::fabs(p.x) <= kMaxCoordinatePx && std::fabs(p.y) <= kMaxCoordinatePx))
            return PoseFault::kTooFar;
    for (int i = 0; i < 4; ++i)
        if (!(SideLength(q, i) >= kMinSidePx)) return PoseFault::kTooSmall;
    return IsConvexQuad(q) ? PoseFault::kNone : PoseFault::kNotConvex;
}

std::string Figure(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string TooFar() {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.0f", kMaxCoordinatePx);
    return std::string(" a corner of the object beyond ") + buf + " pixels in x or y";
}

std::string TooSmall() {
    return " a side of the object shorter than " + Figure(kMinSidePx) + " pixels";
}

// The message for a fault of the object at one pose, caused by the options named.
std::string Describe(PoseFault fault, const std::string &cause, const std::string &where) {
    switch (fault) {
        case PoseFault::kTooFar:
            return cause + " puts" + TooFar() + where;
        case PoseFault::kTooSmall:
            return cause + " leaves" + TooSmall() + where;
        case PoseFault::kNotConvex:
            return cause + " leaves the object no convex outline" + where;
        case PoseFault::kNone:
            break;
    }
    return "";
}

}  // namespace

std::string SceneProblem(const SceneOptions &o) {
    const Quad plane = BasePose(o);
    switch (CheckPose(plane)) {
        case PoseFault::kNone:
            break;
        case PoseFault::kNotConvex:
            return "the corners must form a convex quadrilateral, listed around the outline";
        case PoseFault::kTooFar:
            return (o.cornersGiven ? "--corners" : "--card-centre with --card-width") + std::string(" puts") +
                   TooFar();
        case PoseFault::kTooSmall:
            return (o.cornersGiven ? "--corners" : "--card-width " + Figure(o.cardWidth)) + " leaves" +
                   TooSmall();
    }

    // A similarity keeps the outline convex and only its scale changes its size.
    const Quad moved = ApplyMotion(ResolvedMotion(o), plane);
    const PoseFault movedFault = CheckPose(moved);
    if (movedFault == PoseFault::kTooSmall)
        return "--scale " + Figure(o.motion.scale) + " leaves" + TooSmall();
    if (movedFault != PoseFault::kNone)
        return Describe(movedFault, "the motion (--translate, --rotate, --scale, --origin)", "");

    if (o.look.tiltDeg == 0.0) return "";
    const std::string tilt = "--tilt " + Figure(o.look.tiltDeg);
    for (const Quad *pose : {&plane, &moved}) {
        const std::string where = pose == &plane ? " at the base pose" : " at the target pose";
        // The depth is affine along the plane, so corners in front keep the whole outline in front.
        for (const Vec2 &p : *pose)
            if (!(TiltDepth(o.look, p) > 0.0)) return tilt + " turns the object behind the camera" + where;
        const PoseFault fault = CheckPose(TiltQuad(o.look, *pose));
        if (fault != PoseFault::kNone) return Describe(fault, tilt, " in the picture" + where);
    }
    return "";
}

}  // namespace scene
