// fuzz_detect.cpp - the polygon detector on image sizes up to 8192 x 8192, side counts and pixel
// lists from the input, pixels far outside the image included. The status is 0 or -100; a failure
// leaves the published list as it was, and a success publishes a closed polygon.
#include <cstring>
#include <limits>
#include <vector>

#include "detect/detect.h"
#include "fuzz_input.h"

namespace {

bool SameEntries(const std::vector<LineListEntry> &a, const std::vector<LineListEntry> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

int32_t Coordinate(FuzzedDataProvider &in, int32_t extent) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            return in.ConsumeIntegral<int32_t>();  // anywhere, far outside included
        case 1:
            return in.ConsumeIntegralInRange<int32_t>(-3, 3);
        default:
            return in.ConsumeIntegralInRange<int32_t>(0, extent > 0 ? extent - 1 : 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t width = in.ConsumeIntegralInRange<int32_t>(0, 8192);
    const int32_t height = in.ConsumeIntegralInRange<int32_t>(0, 8192);
    const int32_t lineNum = in.ConsumeIntegralInRange<int32_t>(-2, 8);
    std::vector<PixelPoint> pixels(in.ConsumeIntegralInRange<size_t>(0, 400));
    for (PixelPoint &p : pixels) {
        p.x = Coordinate(in, width);
        p.y = Coordinate(in, height);
    }
    // A previous result that a failure must leave in place.
    tvLineList.assign(in.ConsumeIntegralInRange<size_t>(0, 3), LineListEntry{});
    for (size_t i = 0; i < tvLineList.size(); ++i) tvLineList[i].iVotes = static_cast<int32_t>(i) + 7;
    const std::vector<LineListEntry> before = tvLineList;

    const int32_t status = DetectPolygonLines(width, height, pixels, lineNum);
    FUZZ_REQUIRE(status == DETECT_OK || status == DETECT_FAILED);
    if (status == DETECT_FAILED) {
        FUZZ_REQUIRE(SameEntries(tvLineList, before));
    } else {
        FUZZ_REQUIRE(tvLineList.size() == static_cast<size_t>(lineNum));
        for (size_t i = 0; i < tvLineList.size(); ++i) {
            const LineListEntry &side = tvLineList[i], &next = tvLineList[(i + 1) % tvLineList.size()];
            FUZZ_REQUIRE(std::memcmp(&side.tpEnd, &next.tpStart, sizeof side.tpEnd) == 0);
        }
    }
    return 0;
}
