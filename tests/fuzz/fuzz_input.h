// fuzz_input.h - decoding helpers shared by the fuzz harnesses: doubles that favour the values
// that break numerical code (NaN, infinities, denormals, huge, tiny, coincident), and the check
// that a status is one of the library's documented codes.
#ifndef POLYREG_FUZZ_INPUT_H
#define POLYREG_FUZZ_INPUT_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fitlib/fitlib.h"

// A double drawn from the input: mostly special or small-integer values, so that coincident
// points, exact zeros and non-finite numbers occur often.
inline double HostileDouble(FuzzedDataProvider &in) {
    static const double kSpecial[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        2.0,
        1e-300,
        4.9e-324,
        2.2e-308,
        1e-12,
        1e12,
        1e300,
        -1e300,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return kSpecial[in.ConsumeIntegralInRange<size_t>(0, sizeof kSpecial / sizeof kSpecial[0] - 1)];
        case 1:
            return in.ConsumeIntegralInRange<int>(-8, 8);
        case 2:
            return in.ConsumeFloatingPointInRange<double>(-1000.0, 1000.0);
        default: {
            double raw;
            const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(sizeof raw);
            std::memset(&raw, 0, sizeof raw);
            if (!bytes.empty()) std::memcpy(&raw, bytes.data(), bytes.size());
            return raw;
        }
    }
}

inline std::vector<double> HostileDoubles(FuzzedDataProvider &in, size_t n) {
    std::vector<double> v(n);
    for (double &x : v) x = HostileDouble(in);
    return v;
}

// The library's status codes; a status outside them is a fault.
inline bool IsDocumentedStatus(int status) {
    switch (status) {
        case FITLIB_OK:
        case FITLIB_NO_MEMORY:
        case FITLIB_BAD_ARGUMENT:
        case FITLIB_DEGENERATE:
        case FITLIB_SINGULAR:
        case FITLIB_NO_CONVERGENCE:
        case FITLIB_SVD_FAILED:
        case FITLIB_NOT_POSITIVE_DEFINITE:
        case FITLIB_WEIGHTS_FAILED:
        case FITLIB_ELLIPSE_CONSTRAINT:
        case FITLIB_ELLIPSOID_CONSTRAINT:
        case FITLIB_QUADRIC_CLASS:
            return true;
        default:
            return false;
    }
}

// Aborts the run (a crash the fuzzer reports) when a contract is broken.
#define FUZZ_REQUIRE(cond)                                                                \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            __builtin_printf("contract broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

#endif
