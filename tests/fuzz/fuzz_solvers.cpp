// fuzz_solvers.cpp - the dense solvers and decompositions on sizes and entries from the input:
// least squares (QR and SVD), both symmetric eigen solvers, the SVD, Cholesky, inversion, LU.
// Every output buffer is exactly as large as the contract says, so overruns are caught.
#include <vector>

#include "fuzz_input.h"

// Each input drives one routine once. The selector, all sizes and the three flags are drawn before
// the switch, so they decode alike whichever routine is picked; only the matrix entries are drawn
// per case.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 6);
    const int rows = in.ConsumeIntegralInRange<int>(-1, 24);
    const int cols = in.ConsumeIntegralInRange<int>(-1, 12);
    const int n = in.ConsumeIntegralInRange<int>(-1, 12);
    // Sizes of -1 and 0 become length 0 here; casting -1 straight to size_t would ask for an
    // enormous vector.
    const size_t rc = rows > 0 && cols > 0 ? static_cast<size_t>(rows) * cols : 0;
    const size_t nn = n > 0 ? static_cast<size_t>(n) * n : 0;
    const size_t un = n > 0 ? static_cast<size_t>(n) : 0;
    const size_t uc = cols > 0 ? static_cast<size_t>(cols) : 0;
    const size_t ur = rows > 0 ? static_cast<size_t>(rows) : 0;
    const bool wantA = in.ConsumeBool(), wantB = in.ConsumeBool(), wantC = in.ConsumeBool();
    // Stays 0 when a case skips its call, so 0 has to pass the final status check.
    int status = 0;
    switch (which) {
        case 0: {
            // This case also passes sizes of 0 or less through: rows 3, cols 0 gives a null
            // matrix, three right-hand values and a one-element x, whose extra slot keeps x.data()
            // on real storage.
            std::vector<double> a = HostileDoubles(in, rc), b = HostileDoubles(in, ur), x(uc + 1);
            status =
                SolveLeastSquares(rows, cols, rc ? a.data() : nullptr, ur ? b.data() : nullptr, x.data());
            break;
        }
        case 1: {
            std::vector<double> a = HostileDoubles(in, rc), b = HostileDoubles(in, ur), x(uc + 1);
            if (rc && ur) status = SolveLeastSquaresSVD(rows, cols, a.data(), b.data(), x.data());
            break;
        }
        case 2: {
            // For 5 x 3, u holds 15 values, w 3 and vt 9. The flags null each output
            // independently, covering all eight combinations.
            std::vector<double> a = HostileDoubles(in, rc), u(rc), w(uc), vt(uc * uc);
            if (rc)
                status = SvdDecompose(rows, cols, a.data(), wantA ? u.data() : nullptr,
                                      wantB ? w.data() : nullptr, wantC ? vt.data() : nullptr);
            break;
        }
        case 3:
        case 4: {
            // The entries are not mirrored across the diagonal, so both eigen solvers also meet
            // asymmetric matrices.
            std::vector<double> m = HostileDoubles(in, nn), values(un), vectors(nn);
            if (nn) {
                double *v = wantA ? values.data() : nullptr, *e = wantB ? vectors.data() : nullptr;
                status = which == 3 ? EigenSymmetric(n, m.data(), v, e) : EigenSymmetricQL(n, m.data(), v, e);
            }
            break;
        }
        case 5: {
            std::vector<double> m = HostileDoubles(in, nn), out(nn);
            if (nn)
                status =
                    wantA ? FactorCholesky(n, m.data(), out.data()) : InvertMatrix(n, m.data(), out.data());
            break;
        }
        default: {
            std::vector<double> m = HostileDoubles(in, nn), rhs = HostileDoubles(in, un), x(un);
            std::vector<int> perm(un);
            // Left unset because its value is never read here.
            double det;
            if (nn)
                status = wantA ? FactorLU(n, m.data(), perm.data(), &det)
                               : SolveLinear(n, m.data(), rhs.data(), x.data());
            break;
        }
    }
    // Numerical failures pass if their code is documented; the computed values are not examined.
    FUZZ_REQUIRE(IsDocumentedStatus(status));
    return 0;
}
