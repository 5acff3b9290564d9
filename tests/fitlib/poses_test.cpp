// fitlib_poses_test.cpp - rigid plane poses: composition (and the wrapping of its heading),
// inversion, carrying points between a pose's frame and the world, and rotation about a point.
// Poses composed with their inverses give the identity; rotations are checked against OpenCV's
// rotation matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <opencv2/imgproc.hpp>

#include "fitlib/fitlib.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Pose {
    double x, y, t;
};

Pose Compose(const Pose &p, const Pose &q) {
    Pose r;
    ComposePose2D(p.x, p.y, p.t, q.x, q.y, q.t, &r.x, &r.y, &r.t);
    return r;
}
Pose Invert(const Pose &p) {
    Pose r;
    InvertPose2D(p.x, p.y, p.t, &r.x, &r.y, &r.t);
    return r;
}
cv::Point2d ToWorld(const Pose &p, cv::Point2d q) {
    cv::Point2d r;
    PoseToWorld2D(p.x, p.y, p.t, q.x, q.y, &r.x, &r.y);
    return r;
}

class RandomPoses : public ::testing::Test {
  protected:
    Pose Next() { return Pose{coord(rng), coord(rng), angle(rng)}; }
    cv::Point2d NextPoint() { return cv::Point2d(coord(rng), coord(rng)); }
    std::mt19937 rng{19};
    std::uniform_real_distribution<double> coord{-100.0, 100.0}, angle{-4.0, 4.0};
};

TEST_F(RandomPoses, ComposingWithTheInverseGivesTheIdentity) {
    for (int trial = 0; trial < 500; ++trial) {
        const Pose p = Next();
        for (const Pose &id : {Compose(p, Invert(p)), Compose(Invert(p), p)}) {
            EXPECT_NEAR(id.x, 0.0, 1e-12);
            EXPECT_NEAR(id.y, 0.0, 1e-12);
            EXPECT_NEAR(id.t, 0.0, 1e-15);
        }
    }
}

// The composed pose carries a local point as the two poses one after the other do, and its
// heading is wrapped into [-pi, pi].
TEST_F(RandomPoses, CompositionActsAsTheTwoPosesInTurn) {
    for (int trial = 0; trial < 500; ++trial) {
        const Pose p = Next(), q = Next();
        const cv::Point2d local = NextPoint();
        const Pose pq = Compose(p, q);
        const cv::Point2d once = ToWorld(pq, local), twice = ToWorld(p, ToWorld(q, local));
        EXPECT_NEAR(once.x, twice.x, 1e-10);
        EXPECT_NEAR(once.y, twice.y, 1e-10);
        EXPECT_GE(pq.t, -kPi);
        EXPECT_LE(pq.t, kPi);
        EXPECT_NEAR(std::remainder(pq.t - (p.t + q.t), 2 * kPi), 0.0, 1e-12);
    }
}

TEST(ComposePose2D, HeadingWrapping) {
    struct Case {
        const char *name;
        double t, dt, expected;
    };
    const Case cases[] = {
        {"3 + 1 leaves the range", 3.0, 1.0, 4.0 - 2 * kPi},
        {"pi + pi is a whole turn", kPi, kPi, 0.0},
        {"-pi/2 - pi/2 ends on the closed lower end", -kPi / 2, -kPi / 2, -kPi},
        {"t = -pi is turned to pi first", -kPi, 0.0, kPi},
        {"dt = -pi is kept", 0.0, -kPi, -kPi},
        {"far headings", 20 * kPi + 0.25, -14 * kPi + 0.5, 0.75},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double x, y, t;
        ComposePose2D(1, 2, c.t, 0, 0, c.dt, &x, &y, &t);
        EXPECT_NEAR(t, c.expected, 1e-12);
        EXPECT_EQ(x, 1.0);
        EXPECT_EQ(y, 2.0);
    }
    double x, y, t;
    ComposePose2D(1, 2, kPi / 2, 3, 0, 0, &x, &y, &t);  // a step of 3 along the heading
    EXPECT_NEAR(x, 1.0, 1e-15);
    EXPECT_NEAR(y, 5.0, 1e-15);
}

TEST(InvertPose2D, HeadingIsNegatedWithoutWrapping) {
    double x, y, t;
    InvertPose2D(3, 4, 10.0, &x, &y, &t);
    EXPECT_EQ(t, -10.0);
    InvertPose2D(3, 4, kPi / 2, &x, &y, &t);  // -R(-pi/2) (3, 4) = -(4, -3)
    EXPECT_NEAR(x, -4.0, 1e-15);
    EXPECT_NEAR(y, 3.0, 1e-15);
}

TEST_F(RandomPoses, WorldAndLocalFramesAreInverse) {
    for (int trial = 0; trial < 500; ++trial) {
        const Pose p = Next();
        const cv::Point2d world = NextPoint();
        double lx, ly, wx, wy, tx, ty;
        WorldToPose2D(p.x, p.y, p.t, world.x, world.y, &lx, &ly);
        PoseToWorld2D(p.x, p.y, p.t, lx, ly, &wx, &wy);
        EXPECT_NEAR(wx, world.x, 1e-11);
        EXPECT_NEAR(wy, world.y, 1e-11);
        TransformPointByPose2D(p.x, p.y, p.t, lx, ly, &tx, &ty);
        EXPECT_EQ(tx, wx);
        EXPECT_EQ(ty, wy);
        // The local frame is the world seen from the inverse pose.
        const cv::Point2d viaInverse = ToWorld(Invert(p), world);
        EXPECT_NEAR(viaInverse.x, lx, 1e-11);
        EXPECT_NEAR(viaInverse.y, ly, 1e-11);
    }
}

// cv::getRotationMatrix2D turns by +angle in the image's y-down frame, that is by -angle in the
// y-up frame of the library, so our t matches OpenCV's -t (in degrees).
TEST_F(RandomPoses, RotationAboutAPointAgreesWithOpenCv) {
    for (int trial = 0; trial < 300; ++trial) {
        const cv::Point2d centre = NextPoint(), p = NextPoint();
        const double t = angle(rng);
        double x, y;
        RotateAboutPoint2D(centre.x, centre.y, t, p.x, p.y, &x, &y);
        const cv::Mat m =
            cv::getRotationMatrix2D(cv::Point2f((float)centre.x, (float)centre.y), -t * 180 / kPi, 1.0);
        // OpenCV takes the centre as floats; rebuild its offset from the exact centre.
        const double a = m.at<double>(0, 0), b = m.at<double>(0, 1);
        const double ex = a * p.x + b * p.y + (1 - a) * centre.x - b * centre.y;
        const double ey = -b * p.x + a * p.y + b * centre.x + (1 - a) * centre.y;
        EXPECT_NEAR(x, ex, 1e-11);
        EXPECT_NEAR(y, ey, 1e-11);
        EXPECT_NEAR(std::hypot(x - centre.x, y - centre.y), std::hypot(p.x - centre.x, p.y - centre.y),
                    1e-11);
    }
    double x, y;
    RotateAboutPoint2D(1, 1, kPi / 2, 2, 1, &x, &y);
    EXPECT_NEAR(x, 1.0, 1e-15);
    EXPECT_NEAR(y, 2.0, 1e-15);
}

}  // namespace
