// fitlib_matrix_storage_test.cpp - the working-matrix form (row table over one block), plain
// vectors, sizes of zero or below, and the release of the table when the block cannot be had.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

TEST(AllocMatrix, RowsShareOneRowMajorBlock) {
    double **m = AllocMatrix(3, 4);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m[i], m[0] + 4 * i);
    for (int k = 0; k < 12; ++k) m[0][k] = k;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], 4 * i + j);
    FreeMatrix(m);
}

TEST(AllocMatrix, MakesExactlyTwoAllocationsAndReleasesBoth) {
    AllocWatchBegin(0);
    double **m = AllocMatrix(5, 2);
    EXPECT_EQ(AllocWatchLive(), 2);
    FreeMatrix(m);
    EXPECT_EQ(AllocWatchEnd(), 2);
    EXPECT_EQ(AllocWatchLive(), 0);
}

TEST(AllocMatrix, ReleasesTheTableWhenTheBlockFails) {
    AllocWatchBegin(2);  // the table is the first allocation, the block the second
    double **m = AllocMatrix(4, 4);
    AllocWatchEnd();
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(AllocWatchFailed(), 1);
    EXPECT_EQ(AllocWatchLive(), 0);
}

TEST(AllocMatrix, EveryAllocationFailureGivesNullWithoutLeak) {
    const long allocations = SweepAllocationFailures(
        [] {
            double **m = AllocMatrix(3, 7);
            const int status = (m != nullptr) ? FITLIB_OK : FITLIB_NO_MEMORY;
            FreeMatrix(m);
            return status;
        },
        FITLIB_NO_MEMORY);
    EXPECT_EQ(allocations, 2);
    const long vectorAllocations = SweepAllocationFailures(
        [] {
            double *v = AllocVector(9);
            const int status = (v != nullptr) ? FITLIB_OK : FITLIB_NO_MEMORY;
            FreeVector(v);
            return status;
        },
        FITLIB_NO_MEMORY);
    EXPECT_EQ(vectorAllocations, 1);
}

TEST(StorageSizes, ZeroOrBelowAllocatesNothing) {
    struct Case {
        const char *name;
        int rows, cols;
    };
    const Case cases[] = {
        {"no rows", 0, 3},           {"no columns", 3, 0}, {"negative rows", -1, 2},
        {"negative columns", 2, -5}, {"both 0", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AllocWatchBegin(0);
        EXPECT_EQ(AllocMatrix(c.rows, c.cols), nullptr);
        EXPECT_EQ(AllocWatchEnd(), 0);
    }
}

// rows x cols doubles beyond what a size in bytes can express: refused before the table is
// taken, instead of a wrapped (far too small) block behind valid-looking row pointers.
TEST(StorageSizes, BlockTooLargeToSizeGivesNullWithoutAllocating) {
    AllocWatchBegin(0);
    EXPECT_EQ(AllocMatrix(INT_MAX, INT_MAX), nullptr);
    EXPECT_EQ(AllocWatchEnd(), 0);
}

TEST(StorageSizes, NonPositiveVectorLengthGivesNull) {
    for (int n : {0, -1, -1000}) {
        SCOPED_TRACE(n);
        AllocWatchBegin(0);
        EXPECT_EQ(AllocVector(n), nullptr);
        EXPECT_EQ(AllocWatchEnd(), 0);
    }
}

TEST(CopyMatrix, CopiesExactlyRowsTimesCols) {
    const std::vector<double> src = {1, 2, 3, 4, 5, 6, 7};
    std::vector<double> dst(7, -1.0);
    CopyMatrix(2, 3, src.data(), dst.data());
    EXPECT_EQ(dst, (std::vector<double>{1, 2, 3, 4, 5, 6, -1}));
}

TEST(CopyMatrix, ZeroOrBelowDoesNothing) {
    struct Case {
        const char *name;
        int rows, cols;
    };
    const Case cases[] = {
        {"no rows", 0, 3}, {"no columns", 3, 0}, {"negative", -2, 4}, {"both negative", -1, -1}};
    const std::vector<double> src = {1, 2, 3, 4};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> dst(4, -1.0);
        CopyMatrix(c.rows, c.cols, src.data(), dst.data());
        EXPECT_EQ(dst, std::vector<double>(4, -1.0));
        CopyMatrix(c.rows, c.cols, nullptr, nullptr);  // nothing is read or written
    }
}

TEST(StorageRelease, NullIsAccepted) {
    AllocWatchBegin(0);
    FreeMatrix(nullptr);
    FreeVector(nullptr);
    EXPECT_EQ(AllocWatchEnd(), 0);
}

}  // namespace
