// fitlib_sort_with_index_test.cpp - the heap sort into non-increasing order: the fixed order of
// equal values, the carried index, agreement with std::sort, and non-finite values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "fitlib/fitlib.h"

namespace {

// Fills the identity permutation 0..n-1. A sort that moves this array along with the values leaves
// index[k] holding the original position of the value now at k.
std::vector<int> Iota(int n) {
    std::vector<int> index(n);
    for (int i = 0; i < n; ++i) index[i] = i;
    return index;
}

TEST(SortWithIndex, WorkedOrders) {
    struct Case {
        const char *name;
        std::vector<double> values;
        std::vector<double> sorted;
        std::vector<int> index;
    };
    // The heap sort is not stable, so the index column pins one exact order for ties: four equal
    // values give 1, 3, 0, 2, not 0, 1, 2, 3. The SVD tests rely on that same order for equal
    // singular values.
    const Case cases[] = {
        {"mixed with a tie", {3, 1, 4, 1, 5}, {5, 4, 3, 1, 1}, {4, 2, 0, 1, 3}},
        {"four equal values", {2, 2, 2, 2}, {2, 2, 2, 2}, {1, 3, 0, 2}},
        {"three equal values", {2, 2, 2}, {2, 2, 2}, {0, 1, 2}},
        {"two equal values", {2, 2}, {2, 2}, {0, 1}},
        {"already non-increasing", {3, 2, 1}, {3, 2, 1}, {0, 1, 2}},
        {"increasing", {1, 2, 3, 4}, {4, 3, 2, 1}, {3, 2, 1, 0}},
        {"one value", {7}, {7}, {0}},
        {"negative and zero", {-1, 0, -3, 2}, {2, 0, -1, -3}, {3, 1, 0, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.values.size());
        // The sort works in place, so it gets a copy; c.values is needed unsorted again for the
        // run without an index.
        std::vector<double> values = c.values;
        std::vector<int> index = Iota(n);
        SortWithIndex(n, values.data(), index.data());
        EXPECT_EQ(values, c.sorted);
        EXPECT_EQ(index, c.index);

        std::vector<double> alone = c.values;
        SortWithIndex(n, alone.data(), nullptr);
        EXPECT_EQ(alone, c.sorted) << "without an index the values sort the same way";
    }
}

// A count of zero or below must leave both arrays untouched; 9 could not be a position in a
// one-element array, so a stray write would show.
TEST(SortWithIndex, NothingToSort) {
    double value = 1;
    int index = 9;
    SortWithIndex(0, &value, &index);
    SortWithIndex(-3, &value, &index);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(index, 9);
}

// Against std::sort on random arrays with many ties: the same values, and an index that names
// where each sorted value came from, using every position once.
TEST(SortWithIndex, AgreesWithStdSort) {
    std::mt19937 rng(31);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 1 + trial % 50;
        // Odd trials draw from only 11 integers, so an array longer than 11 must contain ties. The
        // drawn integers are exact as doubles, which allows exact comparison below.
        std::uniform_int_distribution<int> pick(-5, trial % 2 ? 5 : 10000);
        std::vector<double> original(n);
        for (double &v : original) v = pick(rng);
        std::vector<double> values = original;
        std::vector<int> index = Iota(n);
        SortWithIndex(n, values.data(), index.data());
        std::vector<double> expected = original;
        std::sort(expected.begin(), expected.end(), std::greater<double>());
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        EXPECT_EQ(values, expected);
        std::vector<int> seen(n, 0);
        for (int k = 0; k < n; ++k) {
            // These bounds checks are fatal because index[k] is used as a subscript just below.
            ASSERT_GE(index[k], 0);
            ASSERT_LT(index[k], n);
            EXPECT_EQ(values[k], original[index[k]]);
            seen[index[k]]++;
        }
        // Comparing values alone would accept one position named twice among ties; a count of one
        // everywhere rules that out.
        EXPECT_EQ(seen, std::vector<int>(n, 1));
    }
}

// NaN compares false with every number, so no sorted order is expected here. Only the index is
// checked: sorted, it must be 0..7 again.
TEST(SortWithIndex, NonFiniteValuesKeepTheIndexAPermutation) {
    const double nan = std::nan("");
    std::vector<double> values = {1, nan, HUGE_VAL, -HUGE_VAL, nan, 3, 0, nan};
    const int n = static_cast<int>(values.size());
    std::vector<int> index = Iota(n);
    SortWithIndex(n, values.data(), index.data());
    std::vector<int> sorted = index;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, Iota(n));
}

}  // namespace
