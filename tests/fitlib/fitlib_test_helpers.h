// fitlib_test_helpers.h - small helpers shared by the fitlib tests of the least-squares solvers
// and the robust fit family: column-array views, seeded samples and allocation counting.
#ifndef POLYREG_TESTS_FITLIB_TEST_HELPERS_H
#define POLYREG_TESTS_FITLIB_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"
#include "support/alloc_watch.h"

// A matrix held as column arrays (one per unknown), the layout of the least-squares solvers.
struct Columns {
    int rows = 0, cols = 0;
    std::vector<std::vector<double>> data;
    std::vector<const double *> pointers;

    Columns(int r, int c) : rows(r), cols(c), data(c, std::vector<double>(r, 0.0)) { Bind(); }
    Columns(const Columns &other) : rows(other.rows), cols(other.cols), data(other.data) { Bind(); }
    Columns &operator=(const Columns &) = delete;

    double &at(int row, int col) { return data[col][row]; }
    double at(int row, int col) const { return data[col][row]; }
    const double *const *table() const { return pointers.data(); }

    // b = A x
    std::vector<double> Apply(const std::vector<double> &x) const {
        std::vector<double> b(rows, 0.0);
        for (int j = 0; j < cols; ++j)
            for (int i = 0; i < rows; ++i) b[i] += data[j][i] * x[j];
        return b;
    }

  private:
    void Bind() {
        pointers.clear();
        for (auto &column : data) pointers.push_back(column.data());
    }
};

inline Columns RandomColumns(int rows, int cols, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Columns a(rows, cols);
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) a.at(i, j) = uniform(rng);
    return a;
}

// Number of heap allocations the call makes (through the project libraries' malloc).
inline long CountAllocations(const std::function<void()> &call) {
    AllocWatchBegin(0);
    call();
    return AllocWatchEnd();
}

#endif
