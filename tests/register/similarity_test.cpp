// similarity_test.cpp - the least-squares similarity: argument checks, exact similarities recovered
// through round trips, the degenerate sums, in-place application, and agreement with OpenCV's
// partial-affine estimate on noisy pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "register/register.h"

namespace {

const double kPi = 3.141592653589793;

// Reference model for the fitted motion, computed apart from ApplyMatchParam so that the two can
// check each other. The offset from o is turned by dAngle, scaled by dScale and then placed at
// (dX, dY), so dX and dY are where o itself lands, not a shift. With o = (10, 10) and t = {10, 10,
// kPi / 2, 2}, the point (50, 12) has offset (40, 2) and lands on (6, 90).
std::vector<PointXY> Carry(const std::vector<PointXY> &pts, const PointXY &o, const MatchParam &t) {
    std::vector<PointXY> out(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        const double dx = pts[i].x - o.x, dy = pts[i].y - o.y;
        out[i].x = t.dX + t.dScale * (dx * std::cos(t.dAngle) - dy * std::sin(t.dAngle));
        out[i].y = t.dY + t.dScale * (dx * std::sin(t.dAngle) + dy * std::cos(t.dAngle));
    }
    return out;
}

// A true square of side about 40.05, turned roughly 2.9 degrees off the axes. Its centre is (29,
// 31), so an origin at a corner or elsewhere makes dX and dY depend on the fitted angle and scale
// as well.
const std::vector<PointXY> kSquare = {{10, 10}, {50, 12}, {48, 52}, {8, 50}};

TEST(CalcMatchParam, RejectsBadArgumentsWithoutWriting) {
    const MatchParam sentinel = {7, 7, 7, 7};
    const PointXY o = {0, 0};
    struct Case {
        const char *name;
        int32_t count;
        bool nullDst, nullSrc, nullOrigin, nullOut;
    };
    // Each row breaks exactly one argument, so a rejection can be traced to that argument alone.
    const Case cases[] = {
        {"count 1", 1, false, false, false, false},         {"count 0", 0, false, false, false, false},
        {"null destination", 4, true, false, false, false}, {"null source", 4, false, true, false, false},
        {"null origin", 4, false, false, true, false},      {"null result", 4, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatchParam out = sentinel;
        EXPECT_EQ(CalcMatchParam(c.count, c.nullDst ? nullptr : kSquare.data(),
                                 c.nullSrc ? nullptr : kSquare.data(), c.nullOrigin ? nullptr : &o,
                                 c.nullOut ? nullptr : &out),
                  REGISTER_BAD_ARGUMENT);
        // The sentinel must survive a refused call. In the null result row out is never passed, so
        // there only the status says anything.
        EXPECT_EQ(out.dX, 7);
        EXPECT_EQ(out.dScale, 7);
        std::vector<PointXY> pts = kSquare;
        // A motion that really moves the points: it would take x = 10 of the first corner to about
        // 8.96, so a stray write shows up below.
        MatchParam t = {1, 2, 0.5, 2};
        // The same rows serve here with nullDst standing for the null motion. The count 1 row also
        // pins down that a single point is refused.
        EXPECT_EQ(ApplyMatchParam(c.count, c.nullSrc ? nullptr : kSquare.data(), c.nullOrigin ? nullptr : &o,
                                  c.nullDst ? nullptr : &t, c.nullOut ? nullptr : pts.data()),
                  REGISTER_BAD_ARGUMENT);
        EXPECT_EQ(pts[0].x, kSquare[0].x);
    }
}

TEST(CalcMatchParam, RecoversConstructedMotions) {
    struct Case {
        const char *name;
        double tx, ty, angle, scale;
        PointXY origin;
    };
    const Case cases[] = {
        {"identity, origin elsewhere", 0, 0, 0, 1, {-30, 400}},
        {"translation", 12.5, -7.25, 0, 1, {10, 10}},
        {"quarter turn doubled", 0, 0, kPi / 2, 2, {10, 10}},
        {"turn past 90 degrees, shrink", 3, 4, 1.9, 0.8, {10, 10}},
        {"negative angle", -40, 2, -0.3, 1.25, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Build the destination from the motion about the origin: (origin + t) is the carried origin.
        const MatchParam truth = {c.origin.x + c.tx, c.origin.y + c.ty, c.angle, c.scale};
        const std::vector<PointXY> dst = Carry(kSquare, c.origin, truth);
        MatchParam est;
        // The destination comes before the source. Swapped, the fit would be the inverse motion,
        // for example scale 0.5 in the doubled case.
        ASSERT_EQ(CalcMatchParam(4, dst.data(), kSquare.data(), &c.origin, &est), REGISTER_OK);
        // Angles can be compared without wrapping because all the cases lie within half a turn.
        // The 1.9 radian case, about 109 degrees, has a negative cosine, so it fails if the angle
        // is recovered without regard to its quadrant.
        EXPECT_NEAR(est.dAngle, c.angle, 1e-12);
        EXPECT_NEAR(est.dScale, c.scale, 1e-12);
        EXPECT_NEAR(est.dX, truth.dX, 1e-9);
        EXPECT_NEAR(est.dY, truth.dY, 1e-9);
        std::vector<PointXY> back(4);
        ASSERT_EQ(ApplyMatchParam(4, kSquare.data(), &c.origin, &est, back.data()), REGISTER_OK);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(back[i].x, dst[i].x, 1e-9);
            EXPECT_NEAR(back[i].y, dst[i].y, 1e-9);
        }
    }
}

TEST(CalcMatchParam, RandomExactSimilaritiesRoundTrip) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> coord(-500, 500), angle(-kPi, kPi), scale(0.2, 5);
    for (int trial = 0; trial < 200; ++trial) {
        // Sizes run from 2, the smallest count accepted, to 8.
        std::vector<PointXY> src(2 + trial % 7);
        for (PointXY &p : src) p = {coord(rng), coord(rng)};
        const PointXY origin = src[0];
        const MatchParam truth = {coord(rng), coord(rng), angle(rng), scale(rng)};
        const std::vector<PointXY> dst = Carry(src, origin, truth);
        MatchParam est;
        ASSERT_EQ(CalcMatchParam((int32_t)src.size(), dst.data(), src.data(), &origin, &est), REGISTER_OK);
        // The estimate may differ from the truth by a full turn near the ends of the range. For
        // 3.1415 against -3.1415 the plain difference is 6.283, while the remainder is about
        // -0.0002.
        EXPECT_NEAR(std::remainder(est.dAngle - truth.dAngle, 2 * kPi), 0.0, 1e-9);
        // The ratio makes the tolerance relative, since the scales span 0.2 to 5.
        EXPECT_NEAR(est.dScale / truth.dScale, 1.0, 1e-9);
        EXPECT_NEAR(est.dX, truth.dX, 1e-6);
        EXPECT_NEAR(est.dY, truth.dY, 1e-6);
    }
}

TEST(CalcMatchParam, AgreesWithOpenCvPartialAffineOnNoisyPairs) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(0, 640);
    std::normal_distribution<double> noise(0, 1.5);
    for (int trial = 0; trial < 50; ++trial) {
        const int n = 4 + trial % 20;
        std::vector<PointXY> src(n), dst;
        for (PointXY &p : src) p = {coord(rng), coord(rng)};
        const MatchParam truth = {300, 200, 0.4 - 0.02 * trial, 1.1};
        dst = Carry(src, src[0], truth);
        // Noise also moves the image of src[0], so dst[0] is no longer exactly where the fit
        // carries the origin. From here on truth is not compared with anything; only the two fits
        // are.
        for (PointXY &p : dst) p = {p.x + noise(rng), p.y + noise(rng)};
        MatchParam est;
        ASSERT_EQ(CalcMatchParam(n, dst.data(), src.data(), &src[0], &est), REGISTER_OK);
        std::vector<PointXY> ours(n);
        ASSERT_EQ(ApplyMatchParam(n, src.data(), &src[0], &est, ours.data()), REGISTER_OK);

        std::vector<cv::Point2d> from, to;
        for (int i = 0; i < n; ++i) {
            from.emplace_back(src[i].x, src[i].y);
            to.emplace_back(dst[i].x, dst[i].y);
        }
        // Every pair an inlier: a huge reprojection threshold turns RANSAC's final refit into the
        // plain least-squares similarity over all pairs.
        const cv::Mat affine =
            cv::estimateAffinePartial2D(from, to, cv::noArray(), cv::RANSAC, 1e9, 2000, 0.99, 100);
        ASSERT_FALSE(affine.empty());
        // Carried points are compared rather than parameters, because OpenCV's translation belongs
        // to the frame's (0, 0) while dX and dY belong to src[0].
        for (int i = 0; i < n; ++i) {
            const double x = affine.at<double>(0, 0) * src[i].x + affine.at<double>(0, 1) * src[i].y +
                             affine.at<double>(0, 2);
            const double y = affine.at<double>(1, 0) * src[i].x + affine.at<double>(1, 1) * src[i].y +
                             affine.at<double>(1, 2);
            EXPECT_NEAR(ours[i].x, x, 1e-3);
            EXPECT_NEAR(ours[i].y, y, 1e-3);
        }
    }
}

TEST(CalcMatchParam, VanishingCorrelationGivesNoRotationAndNoNaN) {
    struct Case {
        const char *name;
        std::vector<PointXY> dst, src;
        PointXY origin;
        double scale;
    };
    const Case cases[] = {
        // Every source point on the origin: den is exactly 0, so the scale falls back to 1.
        {"source collapsed on the origin", {{1, 2}, {3, 5}, {-2, 0}}, {{4, 4}, {4, 4}, {4, 4}}, {4, 4}, 1.0},
        // Destination collapsed to one point: no rotation, scale 0, everything lands on that point.
        {"destination collapsed", {{9, 9}, {9, 9}, {9, 9}}, {{0, 0}, {5, 0}, {0, 5}}, {0, 0}, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatchParam est;
        ASSERT_EQ(CalcMatchParam(3, c.dst.data(), c.src.data(), &c.origin, &est), REGISTER_OK);
        // Exact comparison works because the coordinates are small integers and the sums cancel
        // completely. In the collapsed destination, the centred x sum is 3 * 45 - 5 * 27 = 0.
        EXPECT_EQ(est.dAngle, 0.0);
        EXPECT_EQ(est.dScale, c.scale);
        EXPECT_TRUE(std::isfinite(est.dX) && std::isfinite(est.dY));
        // The source mean is carried onto the destination mean.
        double mx = 0, my = 0, sx = 0, sy = 0;
        // A least-squares similarity carries mean to mean whatever its angle and scale, which
        // checks dX and dY even in these degenerate fits. The first case expects (2/3, 7/3), the
        // second (9, 9).
        for (int i = 0; i < 3; ++i) mx += c.dst[i].x, my += c.dst[i].y, sx += c.src[i].x, sy += c.src[i].y;
        const PointXY mean = {sx / 3, sy / 3};
        // The mean is passed twice because ApplyMatchParam refuses a count of 1.
        PointXY pair[2] = {mean, mean}, carried[2];
        ASSERT_EQ(ApplyMatchParam(2, pair, &c.origin, &est, carried), REGISTER_OK);
        EXPECT_NEAR(carried[0].x, mx / 3, 1e-12);
        EXPECT_NEAR(carried[0].y, my / 3, 1e-12);
    }
}

TEST(CalcMatchParam, SpreadThresholdIsStrict) {
    // Two source points 2e-7 apart along x: den = 2 * D - Su^2 = 2 * (4e-14) - (2e-7)^2 ... chosen so
    // that den lands near 1e-13; a spread just above the threshold uses the formula n r / den.
    const PointXY origin = {0, 0};
    const double h = std::sqrt(1e-13) / 2 * 1.01;  // den = 4 h^2 = 1.0201e-13
    const PointXY src[2] = {{-h, 0}, {h, 0}};
    // Twice the source, so the formula gives 2 and cannot be mistaken for the fallback scale of 1.
    const PointXY dst[2] = {{-2 * h, 0}, {2 * h, 0}};
    MatchParam est;
    ASSERT_EQ(CalcMatchParam(2, dst, src, &origin, &est), REGISTER_OK);
    EXPECT_NEAR(est.dScale, 2.0, 1e-9);
    // Halving the offsets quarters den to about 2.55e-14. The true ratio to dst is now 4 and est
    // still holds 2 from the first call, so a result of 1 can only come from the fallback.
    const PointXY tiny[2] = {{-h / 2, 0}, {h / 2, 0}};  // den below 1e-13: fallback scale
    ASSERT_EQ(CalcMatchParam(2, dst, tiny, &origin, &est), REGISTER_OK);
    EXPECT_EQ(est.dScale, 1.0);
}

// Both coordinates of a point must be read before either is written. For the first corner the
// offset is (2, 1) and the new x is about 98.6; computing y from that x would use an offset near
// 90.6 instead of 2.
TEST(ApplyMatchParam, InPlaceEqualsSeparateOutput) {
    const MatchParam t = {100, -50, 2.2, 0.7};
    const PointXY origin = {8, 9};
    std::vector<PointXY> separate(4), inPlace = kSquare;
    ASSERT_EQ(ApplyMatchParam(4, kSquare.data(), &origin, &t, separate.data()), REGISTER_OK);
    ASSERT_EQ(ApplyMatchParam(4, inPlace.data(), &origin, &t, inPlace.data()), REGISTER_OK);
    for (int i = 0; i < 4; ++i) {
        // Equality is exact because both calls do the same arithmetic on the same inputs.
        EXPECT_EQ(inPlace[i].x, separate[i].x);
        EXPECT_EQ(inPlace[i].y, separate[i].y);
    }
}

}  // namespace
