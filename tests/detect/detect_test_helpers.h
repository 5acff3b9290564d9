// detect_test_helpers.h - what the detector's tests share: comparing published side lists exactly.
#ifndef POLYREG_TESTS_DETECT_TEST_HELPERS_H
#define POLYREG_TESTS_DETECT_TEST_HELPERS_H

#include <cstring>
#include <vector>

#include "detect/detect.h"

namespace detect_test {

// Field by field, every double to the bit (the record's padding bytes are not part of its value).
inline bool SameSides(const std::vector<LineListEntry> &a, const std::vector<LineListEntry> &b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        const LineListEntry &x = a[k], &y = b[k];
        const double dx[] = {x.dAngle,   x.tpCenter.x, x.tpCenter.y, x.tpCoef.a, x.tpCoef.b,
                             x.tpCoef.c, x.tpStart.x,  x.tpStart.y,  x.tpEnd.x,  x.tpEnd.y};
        const double dy[] = {y.dAngle,   y.tpCenter.x, y.tpCenter.y, y.tpCoef.a, y.tpCoef.b,
                             y.tpCoef.c, y.tpStart.x,  y.tpStart.y,  y.tpEnd.x,  y.tpEnd.y};
        if (x.iVotes != y.iVotes || x.iTheta != y.iTheta || x.iRho != y.iRho ||
            std::memcmp(dx, dy, sizeof(dx)) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace detect_test

#endif  // POLYREG_TESTS_DETECT_TEST_HELPERS_H
