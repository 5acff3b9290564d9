// alloc_sweep.h - runs a call once per allocation it makes, with that allocation failing, and
// checks the status, the leaks and (through a callback) the outputs promised untouched.
#ifndef POLYREG_TESTS_ALLOC_SWEEP_H
#define POLYREG_TESTS_ALLOC_SWEEP_H

#include <gtest/gtest.h>

#include <functional>

#include "support/alloc_watch.h"

// Runs call() once without failures to count its allocations (it must succeed and leak
// nothing), then once with each allocation k = 1..n failing in turn: every such run must return
// expected(k) and leak nothing, and afterFailure (if given) checks the outputs. Suits a routine
// whose status depends on which allocation fails (its own, or a callee's that it reports
// differently). Returns the allocation count.
inline long SweepAllocationFailuresExpecting(const std::function<int()> &call,
                                             const std::function<int(long)> &expected,
                                             const std::function<void()> &afterFailure = {}) {
    AllocWatchBegin(0);
    const int okStatus = call();
    const long allocations = AllocWatchEnd();
    EXPECT_GE(okStatus, 0) << "the call fails even without an allocation failure";
    EXPECT_EQ(AllocWatchLive(), 0) << "the successful call leaks";
    for (long k = 1; k <= allocations; ++k) {
        AllocWatchBegin(k);
        const int status = call();
        AllocWatchEnd();
        EXPECT_EQ(status, expected(k)) << "with allocation " << k << " of " << allocations << " failing";
        EXPECT_EQ(AllocWatchLive(), 0) << "leak with allocation " << k << " failing";
        if (afterFailure) afterFailure();
    }
    return allocations;
}

// The same for a routine that reports every allocation failure with one status, failStatus.
inline long SweepAllocationFailures(const std::function<int()> &call, int failStatus,
                                    const std::function<void()> &afterFailure = {}) {
    return SweepAllocationFailuresExpecting(
        call, [failStatus](long) { return failStatus; }, afterFailure);
}

#endif
