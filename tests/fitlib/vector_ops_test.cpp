// fitlib_vector_ops_test.cpp - vector routines and the correlation searches: the worked examples
// as one table, the refusals of vectors without length, the autocorrelations against a direct
// rotation, the template search against a brute force on random data, and allocation failures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fitlib/fitlib.h"
#include "support/alloc_sweep.h"

namespace {

// Outputs are preloaded with this value, so an element a routine never wrote shows up as a
// mismatch, and an output that must survive a refused call can be compared exactly. It lies far
// outside the results expected here, such as angles from 0 to pi and scores up to 1.
const double kSentinel = -777.0;

// Each worked example runs one routine and returns its status followed by its outputs.
TEST(VectorRoutines, WorkedExamples) {
    using Run = std::function<std::vector<double>()>;
    // A row passes only if run returns as many values as expected holds. Where the routine reports
    // a status, that comes first, so the leading 0 in those rows is the status and not a result.
    struct Case {
        std::string name;
        Run run;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"autocorrelation of an impulse",
         [] {
             const double seq[] = {1, 0, 0, 0};
             std::vector<double> r(4, kSentinel);
             const int status = CircularAutocorrelation(4, seq, 4, r.data());
             // The status goes in front only after the call has filled r, which turns four lags
             // into five values.
             r.insert(r.begin(), status);
             return r;
         },
         {0, 1, 0, 0, 0}},
        {"autocorrelation of (1, 2, 3)",
         [] {
             // Lag 0 is 1 + 4 + 9 = 14, lag 1 is 1*2 + 2*3 + 3*1 = 11 and lag 2 is 1*3 + 2*1 + 3*2
             // = 11. Lags k and n - k agree because the rotation is circular.
             const double seq[] = {1, 2, 3};
             std::vector<double> r(3, kSentinel);
             const int status = CircularAutocorrelation(3, seq, 3, r.data());
             r.insert(r.begin(), status);
             return r;
         },
         {0, 14, 11, 11}},
        {"normalised autocorrelation of (1, 2, 3)",
         [] {
             // The normalised form divides each lag by the value at lag 0, here 14.
             const double seq[] = {1, 2, 3};
             std::vector<double> r(3, kSentinel);
             const int status = NormalizedCircularAutocorrelation(3, seq, 3, r.data());
             r.insert(r.begin(), status);
             return r;
         },
         {0, 1, 11.0 / 14, 11.0 / 14}},
        {"template (1, 2) in (0, 0, 1, 2, 0)",
         [] {
             // The window at offset 0 is all zeros and must not disturb the search. Offset 1
             // scores 2/sqrt(5), about 0.894, offset 2 matches exactly with 5/5 = 1, and offset 3
             // scores about 0.447.
             const double seq[] = {0, 0, 1, 2, 0}, pattern[] = {1, 2};
             int offset = -1;
             double score = kSentinel;
             const int status = BestCorrelationOffset(5, seq, 2, pattern, &offset, &score);
             return std::vector<double>{(double)status, (double)offset, score};
         },
         {0, 2, 1}},
        {"no positive score: offset 0, score 0",
         [] {
             // The window sums are -3, -2 and -3, so each score is negative. Starting offset at -1
             // proves that the routine itself stores the 0.
             const double seq[] = {-1, -2, 0, -3}, pattern[] = {1, 1};
             int offset = -1;
             double score = kSentinel;
             const int status = BestCorrelationOffset(4, seq, 2, pattern, &offset, &score);
             return std::vector<double>{(double)status, (double)offset, score};
         },
         {0, 0, 0}},
        {"angle between the axes",
         [] {
             const double p[] = {1, 0}, q[] = {0, 1};
             double angle = kSentinel;
             const int status = AngleBetweenVectors(2, p, q, &angle);
             return std::vector<double>{(double)status, angle};
         },
         {0, M_PI / 2}},
        {"angle of antiparallel vectors",
         [] {
             // Here q is -3 times p, so the cosine sits at -1, where rounding can push it just
             // outside the domain of acos. A NaN angle would fail the comparison.
             const double p[] = {0.1, 0.2, 0.3}, q[] = {-0.3, -0.6, -0.9};
             double angle = kSentinel;
             const int status = AngleBetweenVectors(3, p, q, &angle);
             return std::vector<double>{(double)status, angle};
         },
         {0, M_PI}},
        {"cross product of x and y",
         [] {
             const double a[] = {1, 0, 0}, b[] = {0, 1, 0};
             std::vector<double> c(3);
             CrossProduct3(a, b, c.data());
             return c;
         },
         {0, 0, 1}},
        {"dot, norm and cosine",
         [] {
             const double p[] = {3, 4}, q[] = {4, 3};
             // The dot product is 12 + 12 = 24 and both lengths are 5, giving a cosine of 24/25.
             // The last call passes a count of 0, for which the empty sum is 0.
             return std::vector<double>{DotProduct(2, p, q), VectorNorm(2, p), CosineSimilarity(2, p, q),
                                        DotProduct(0, p, q)};
         },
         {24, 5, 24.0 / 25, 0}},
        {"normalise (3, 0, 4)",
         [] {
             std::vector<double> v = {3, 0, 4};
             const int status = NormalizeVector(3, v.data());
             v.insert(v.begin(), status);
             return v;
         },
         {0, 0.6, 0, 0.8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> got = c.run();
        // This has to stop the test on a mismatch, since the loop below indexes expected with the
        // size of got.
        ASSERT_EQ(got.size(), c.expected.size());
        // The tolerance is loose because acos is steep near -1: a cosine error of 1e-16 already
        // moves the angle by about 1e-8.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-7) << "element " << i;
    }
}

TEST(VectorRoutines, VectorsWithoutLengthAreRefused) {
    // The vector tiny is not zero, yet it must be refused too, so the length test is a threshold
    // above 1e-10 and not a comparison with 0.
    const double zero[3] = {0, 0, 0}, tiny[3] = {1e-10, 0, 0}, x[3] = {1, 0, 0};
    double angle = kSentinel;
    EXPECT_EQ(AngleBetweenVectors(3, zero, x, &angle), FITLIB_DEGENERATE);
    EXPECT_EQ(AngleBetweenVectors(3, x, tiny, &angle), FITLIB_DEGENERATE);
    EXPECT_EQ(angle, kSentinel);
    // The cosine has no status to return, so a vector without length yields exactly 0 instead of a
    // division by zero.
    EXPECT_EQ(CosineSimilarity(3, zero, x), 0.0);
    double v[3] = {1e-10, -1e-10, 0};
    EXPECT_EQ(NormalizeVector(3, v), FITLIB_DEGENERATE);
    EXPECT_EQ(v[0], 1e-10);
    EXPECT_EQ(v[1], -1e-10);
    // The cross product may overwrite one of its factors.
    double a[3] = {0, 1, 0};
    const double b[3] = {0, 0, 1};
    // The result must not depend on factors already overwritten. The second element is a[2]*b[0] -
    // a[0]*b[2]; with the new a[0] = 1 it would become -1 instead of 0.
    CrossProduct3(a, b, a);
    EXPECT_EQ(a[0], 1.0);
    EXPECT_EQ(a[1], 0.0);
    EXPECT_EQ(a[2], 0.0);
}

TEST(Autocorrelation, LagChecksLeaveOutputUntouched) {
    const double seq[3] = {1, 2, 3};
    struct Case {
        int n, lags;
    };
    // The rows cover an empty sequence, no lags, more lags than elements, and negative counts. In
    // the last row lags does not exceed n, so comparing the two alone would let it through.
    const Case bad[] = {{0, 1}, {3, 0}, {3, 4}, {-1, -1}};
    for (const Case &c : bad) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " lags " << c.lags);
        std::vector<double> r(5, kSentinel);
        EXPECT_EQ(CircularAutocorrelation(c.n, seq, c.lags, r.data()), FITLIB_DEGENERATE);
        EXPECT_EQ(NormalizedCircularAutocorrelation(c.n, seq, c.lags, r.data()), FITLIB_DEGENERATE);
        for (double v : r) EXPECT_EQ(v, kSentinel);
    }
    // A template of four elements cannot fit into three, so there is no offset to try and both
    // outputs must keep their starting values.
    int offset = -1;
    double score = kSentinel;
    const double pattern[4] = {1, 1, 1, 1};
    EXPECT_EQ(BestCorrelationOffset(3, seq, 4, pattern, &offset, &score), FITLIB_DEGENERATE);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(score, kSentinel);
}

// Random sequences: each lag equals the dot product with an explicitly rotated copy, the
// normalised form is 1 at lag 0 and within [-1, 1] everywhere.
TEST(Autocorrelation, MatchesExplicitRotation) {
    std::mt19937 rng(31);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int n : {1, 2, 7, 64}) {
        std::vector<double> seq(n);
        for (double &v : seq) v = normal(rng);
        std::vector<double> r(n), rn(n);
        ASSERT_EQ(CircularAutocorrelation(n, seq.data(), n, r.data()), FITLIB_OK);
        ASSERT_EQ(NormalizedCircularAutocorrelation(n, seq.data(), n, rn.data()), FITLIB_OK);
        // The energy is the lag 0 sum and bounds the magnitude of every other lag, which makes it
        // the right scale for the tolerance below.
        double energy = 0.0;
        for (double v : seq) energy += v * v;
        for (int lag = 0; lag < n; ++lag) {
            double expected = 0.0;
            for (int k = 0; k < n; ++k) expected += seq[k] * seq[(k + lag) % n];
            EXPECT_NEAR(r[lag], expected, 1e-12 * energy);
            EXPECT_NEAR(rn[lag], expected / energy, 1e-12);
        }
        EXPECT_NEAR(rn[0], 1.0, 1e-15);
    }
    // A sequence without energy gives 0 at every lag of the normalised form.
    const double silent[4] = {0, 0, 0, 0};
    double out[4];
    // Zero energy counts as success here, unlike the angle of a zero vector, and the output must
    // be 0 and not the NaN of 0/0.
    ASSERT_EQ(NormalizedCircularAutocorrelation(4, silent, 4, out), FITLIB_OK);
    for (double v : out) EXPECT_EQ(v, 0.0);
}

// Brute force in long double over every offset, with a planted copy of the template so that the
// maximum is clear; the planted copy is scaled, which normalised correlation must ignore.
TEST(BestCorrelationOffset, AgreesWithBruteForce) {
    std::mt19937 rng(47);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        const int m = 2 + trial % 6;
        // The length n runs from m to m + 39, so n - m + 1 is at least 1 and the modulus below is
        // never zero. When n equals m there is a single offset.
        const int n = m + (int)(rng() % 40);
        std::vector<double> seq(n), pattern(m);
        for (double &v : seq) v = normal(rng);
        for (double &v : pattern) v = normal(rng);
        if (trial % 2 == 0) {
            const int at = (int)(rng() % (unsigned)(n - m + 1));
            // With the factor 3.5 the score is still 3.5*|p|^2 / (3.5*|p| * |p|) = 1.
            for (int k = 0; k < m; ++k) seq[at + k] = 3.5 * pattern[k];
        }
        // Starting from offset 0 and score 0 follows the rule that a search without a positive
        // score reports exactly these.
        int bestOffset = 0;
        long double bestScore = 0;
        for (int i = 0; i + m <= n; ++i) {
            long double dot = 0, ws = 0, ps = 0;
            for (int k = 0; k < m; ++k) {
                dot += (long double)seq[i + k] * pattern[k];
                ws += (long double)seq[i + k] * seq[i + k];
                ps += (long double)pattern[k] * pattern[k];
            }
            const long double score = dot / std::sqrt(ws * ps);
            // A later offset has to win by more than rounding noise, so near ties keep the
            // earliest offset.
            if (score > bestScore + 1e-12L) {
                bestScore = score;
                bestOffset = i;
            }
        }
        int offset = -1;
        double score = kSentinel;
        SCOPED_TRACE(trial);
        ASSERT_EQ(BestCorrelationOffset(n, seq.data(), m, pattern.data(), &offset, &score), FITLIB_OK);
        EXPECT_EQ(offset, bestOffset);
        EXPECT_NEAR(score, (double)bestScore, 1e-12);
    }
}

TEST(Autocorrelation, AllocationFailureReportsNoMemory) {
    const double seq[5] = {1, -2, 3, 0.5, 4};
    std::vector<double> r(5, kSentinel);
    auto untouched = [&] {
        for (double v : r) EXPECT_EQ(v, kSentinel);
    };
    EXPECT_EQ(SweepAllocationFailures(
                  [&] {
                      // Each run starts again from sentinels; otherwise results of an earlier
                      // successful run would make the untouched check fail.
                      r.assign(5, kSentinel);
                      return CircularAutocorrelation(5, seq, 5, r.data());
                  },
                  FITLIB_NO_MEMORY, untouched),
              1);
    EXPECT_EQ(SweepAllocationFailures(
                  [&] {
                      r.assign(5, kSentinel);
                      return NormalizedCircularAutocorrelation(5, seq, 5, r.data());
                  },
                  FITLIB_NO_MEMORY, untouched),
              1);
}

}  // namespace
