// edge_support_test.cpp - the edge-support check on small constructed edge images, where the share
// of backed samples follows from the construction: the side from (-0.5, 10) to (99.5, 10) is 100 px
// long, so with a tenth left out at either end its 80 samples fall exactly on the pixel centres
// x = 10 .. 89 of row 10, and a sample is backed when row 9, 10 or 11 is set within one column of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "detect/detect.h"
#include "support/edge_buffer.h"

namespace {

constexpr int32_t kWidth = 120, kHeight = 120;
const PointXY kFrom = {-0.5, 10.0}, kTo = {99.5, 10.0};
constexpr int kSamples = 80;  // samples on the side from kFrom to kTo, at x = 10 .. 89

// An edge image whose samples along a side are counted.
struct Edges : EdgeBuffer {
    using EdgeBuffer::EdgeBuffer;
    double Support(PointXY from, PointXY to) const {
        return SideEdgeSupport(bytes.data(), width, height, stride, from, to);
    }
};

TEST(EdgeSupport, ShareOfBackedSamplesAlongOneSide) {
    struct Case {
        const char *name;
        int32_t runRow;                            // a run of set pixels along this row, x = 0 .. 119
        std::vector<std::pair<int, int>> cleared;  // stretches of it cleared again, inclusive
        int step;                                  // only every step-th pixel of the run is set
        int unbacked;                              // samples left without a set pixel near them
    };
    const Case cases[] = {
        {"the whole run", 10, {}, 1, 0},
        {"run one row below", 11, {}, 1, 0},
        {"run one row above", 9, {}, 1, 0},
        {"run two rows off: not within a pixel", 12, {}, 1, kSamples},
        // A gap of n pixels leaves n - 2 samples unbacked: the outer two still see its rims.
        {"a gap of 20 pixels in the middle", 10, {{40, 59}}, 1, 18},
        {"gaps confined to the ends that are left out", 10, {{0, 10}, {89, 119}}, 1, 0},
        {"a gap reaching two pixels into the judged part", 10, {{0, 12}}, 1, 2},
        {"every other pixel: one-pixel gaps are bridged", 10, {}, 2, 0},
        {"every fourth pixel: samples at x = 2 mod 4 unbacked", 10, {}, 4, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Edges e(kWidth, kHeight, kWidth);
        for (int32_t x = 0; x < kWidth; x += c.step) e.Set(x, c.runRow);
        for (const auto &gap : c.cleared) e.Row(c.runRow, gap.first, gap.second, 0);
        EXPECT_DOUBLE_EQ(e.Support(kFrom, kTo), static_cast<double>(kSamples - c.unbacked) / kSamples);
        // The check does not depend on the direction in which the side is walked.
        EXPECT_DOUBLE_EQ(e.Support(kTo, kFrom), e.Support(kFrom, kTo));
    }
}

TEST(EdgeSupport, AnyNonZeroByteIsSetAndDiagonalRunsBack) {
    Edges e(kWidth, kHeight, kWidth);
    for (int32_t k = 0; k < 100; ++k) e.Set(k, k, static_cast<uint8_t>(1 + k % 200));
    EXPECT_DOUBLE_EQ(e.Support({0.0, 0.0}, {99.0, 99.0}), 1.0);
    // The anti-diagonal crosses the run once: only the samples near the crossing are backed.
    EXPECT_LT(e.Support({0.0, 99.0}, {99.0, 0.0}), 0.05);
}

// The buffer's rows may be padded; the padding is not part of the picture even when it is set, and
// neither is anything beyond the picture's border.
TEST(EdgeSupport, RowPaddingAndThePictureBorder) {
    Edges padded(100, 100, 128, 255);
    EXPECT_DOUBLE_EQ(padded.Support({99.0, -0.5}, {99.0, 99.5}), 0.0);
    padded.Column(99, 0, 99);
    EXPECT_DOUBLE_EQ(padded.Support({99.0, -0.5}, {99.0, 99.5}), 1.0);

    // A picture 50 pixels wide ends under the side: samples x = 10 .. 50 see the run, the rest lies
    // outside.
    Edges narrow(50, 20, 50);
    narrow.Row(10, 0, 49);
    EXPECT_DOUBLE_EQ(narrow.Support(kFrom, kTo), 41.0 / kSamples);
    EXPECT_DOUBLE_EQ(narrow.Support({-200.0, 10.0}, {-100.0, 10.0}), 0.0);
}

TEST(EdgeSupport, SidesThatAreNotNumbersOrFarTooLong) {
    Edges e(kWidth, kHeight, kWidth);
    e.Row(10, 0, kWidth - 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(e.Support({nan, 10.0}, kTo), 0.0);
    EXPECT_EQ(e.Support(kFrom, {inf, 10.0}), 0.0);
    EXPECT_EQ(e.Support({-inf, 10.0}, {inf, 10.0}), 0.0);
    // Along the run on a line 2e12 pixels long, samples a pixel apart: only those near the picture
    // are walked, and every one whose nearest pixel lies in the run or next to its ends is found.
    const double share = e.Support({-1e12, 10.0}, {1e12, 10.0});
    EXPECT_NEAR(share * 1.6e12, kWidth + 2.0, 1.0);
}

// A square outline drawn along rows 10 and 110 and columns 10 and 110 (the left and right sides lie
// at x = 9.5 and 109.5, whose nearest pixels are in columns 10 and 110); its top side is the side of
// the single-side cases, moved by 10 px, with samples at x = 20 .. 99.
class SquareOutline : public ::testing::Test {
  protected:
    void SetUp() override {
        const PointXY corners[4] = {{9.5, 10.0}, {109.5, 10.0}, {109.5, 110.0}, {9.5, 110.0}};
        for (int i = 0; i < 4; ++i) {
            LineListEntry side{};
            side.tpStart = corners[i];
            side.tpEnd = corners[(i + 1) % 4];
            sides.push_back(side);
        }
        edges.Row(10, 0, kWidth - 1);
        edges.Row(110, 0, kWidth - 1);
        edges.Column(10, 0, kHeight - 1);
        edges.Column(110, 0, kHeight - 1);
    }
    bool Supported() const {
        return IsEdgeSupported(edges.bytes.data(), edges.width, edges.height, edges.stride, sides);
    }
    Edges edges{kWidth, kHeight, kWidth};
    std::vector<LineListEntry> sides;
};

TEST_F(SquareOutline, WholeOutlineIsSupported) {
    EXPECT_TRUE(Supported());
}

// A gap in the middle of the top side, just as long as the required share allows, and one pixel
// longer.
TEST_F(SquareOutline, GapInTheMiddleOfOneSideAtTheRequiredShare) {
    const int allowed = static_cast<int>(std::floor((1.0 - kMinEdgeSupport) * kSamples + 1e-9));
    edges.Row(10, 50, 50 + allowed + 1, 0);  // allowed + 2 pixels: allowed samples unbacked
    EXPECT_TRUE(Supported());
    edges.Set(50 + allowed + 2, 10, 0);
    EXPECT_FALSE(Supported());
}

TEST_F(SquareOutline, SideWithoutEdgesOrCornerNotANumber) {
    for (int32_t y = 0; y < kHeight; ++y) edges.Set(110, y, 0);
    EXPECT_FALSE(Supported());
    edges.Column(110, 0, kHeight - 1);
    ASSERT_TRUE(Supported());
    sides[2].tpStart.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(Supported());
    EXPECT_FALSE(IsEdgeSupported(edges.bytes.data(), kWidth, kHeight, kWidth, {}));
}

}  // namespace
