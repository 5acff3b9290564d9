// fitlib_median_select_test.cpp - the median by Hoare-partition selection: worked values, the
// arrays left in order, agreement with a full sort and the partition it leaves, and NaN values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "fitlib/fitlib.h"

namespace {

TEST(MedianSelect, WorkedCases) {
    struct Case {
        const char *name;
        std::vector<double> values;
        double median;
    };
    const Case cases[] = {
        {"odd", {5, 1, 4, 2, 3}, 3},
        {"even", {4, 1, 3, 2}, 2.5},
        {"two", {1, 4}, 2.5},
        {"repeated", {9, 9, 1}, 9},
        {"single", {7}, 7},
        {"descending", {6, 5, 4, 3, 2, 1}, 3.5},
        {"all equal", {2, 2, 2, 2}, 2},
        {"negative", {-3, -1, -2}, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values = c.values;
        EXPECT_EQ(MedianSelect(static_cast<int>(values.size()), values.data()), c.median);
        std::vector<double> a = values, b = c.values;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << "the values are only reordered";
    }
}

TEST(MedianSelect, OneOrTwoValuesKeepTheirOrder) {
    std::vector<double> one = {7}, two = {4, 1};
    EXPECT_EQ(MedianSelect(1, one.data()), 7);
    EXPECT_EQ(MedianSelect(2, two.data()), 2.5);
    EXPECT_EQ(two, (std::vector<double>{4, 1}));
}

TEST(MedianSelect, NoValuesGiveNaN) {
    double value = 3;
    EXPECT_TRUE(std::isnan(MedianSelect(0, &value)));
    EXPECT_TRUE(std::isnan(MedianSelect(-4, &value)));
    EXPECT_EQ(value, 3);
}

// Against a full sort on random arrays with many ties, and the partition property around k.
TEST(MedianSelect, AgreesWithSortingOnRandomArrays) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 400; ++trial) {
        const int count = 1 + trial % 41;
        std::uniform_int_distribution<int> pick(0, trial % 3 == 0 ? 3 : 1000);
        std::vector<double> values(count);
        for (double &v : values) v = pick(rng) * 0.5;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const int k = count / 2;
        const double expected = (count % 2 == 1) ? sorted[k] : (sorted[k - 1] + sorted[k]) * 0.5;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " count " << count);
        EXPECT_EQ(MedianSelect(count, values.data()), expected);
        if (count > 2) {
            EXPECT_EQ(values[k], sorted[k]);
            for (int i = 0; i < k; ++i) EXPECT_LE(values[i], values[k]);
            for (int i = k + 1; i < count; ++i) EXPECT_GE(values[i], values[k]);
        }
    }
}

// NaNs break the order the partition relies on; the selection must still stay inside the array
// and end (run under the address sanitizer).
TEST(MedianSelect, NaNValuesStayInBoundsAndEnd) {
    const double nan = std::nan("");
    std::mt19937 rng(11);
    for (int trial = 0; trial < 300; ++trial) {
        const int count = 3 + trial % 30;
        std::vector<double> values(count);
        std::uniform_real_distribution<double> u(-1, 1);
        for (double &v : values) v = (rng() % 3 == 0) ? nan : u(rng);
        if (trial % 10 == 0) std::fill(values.begin(), values.end(), nan);
        // Heap copy of exactly count values, so that the sanitizer sees any stray access.
        std::vector<double> exact(values.begin(), values.end());
        exact.shrink_to_fit();
        (void)MedianSelect(count, exact.data());
    }
}

}  // namespace
