// hough_vote.cpp - counts the votes of every pixel at every whole angle.
//
// Per pixel the distances are computed two at a time (SSE2) into a small buffer, then each in-range
// one increments its cell. The arithmetic is the scalar one, bit for bit: the same two products summed
// in the same order without contraction, then round-half-away done as truncation plus a correction by
// the exact fractional part (v - trunc(v) is always representable). A distance beyond the int32 range
// truncates to INT32_MIN and stays out of range after the correction, as it should.
//
// About half of the angles cannot give a pixel a vote: its distance there is below -0.5 and rounds to
// a negative rho. Those angles are skipped. For a pixel at radius R and polar angle phi the exact
// distance is R cos(theta - phi), which rounds to a non-negative rho only where
// |theta - phi| <= 90 + asin(0.5 / R) degrees; asin(u) <= (pi / 2) u bounds that by 90 + 45 / R, and
// one more degree of margin keeps the distance at least 0.015 R below -0.5 outside the window, far more
// than the few ulps by which the computed distance can differ from the exact one. Pixels within two
// pixels of the origin, where the window is wide anyway, are voted at every angle.
#include <cmath>
#include <cstring>
#include <limits>

#include "detect/hough.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const double kDegreesPerRadian = 180.0 / 3.141592653589793;
const double kWindowMarginDegrees = 1.0;      // beyond the bound 90 + 45 / R, see above
const double kFullWindowRadiusSquared = 4.0;  // nearer the origin than 2 pixels: every angle

// The angles at which a pixel can vote, as up to two half-open spans [from, to) with even ends (the
// distances are computed in pairs); returns the number of spans.
int VotingSpans(PixelPoint pixel, int32_t from[2], int32_t to[2]) {
    const double x = static_cast<double>(pixel.x);
    const double y = static_cast<double>(pixel.y);
    const double r2 = x * x + y * y;
    from[0] = 0;
    to[0] = HOUGH_ANGLES;
    if (r2 < kFullWindowRadiusSquared) return 1;
    const double r = std::sqrt(r2);
    const double phi = std::atan2(y, x) * kDegreesPerRadian;
    const double half = 90.0 + 45.0 / r + kWindowMarginDegrees;
    int32_t lo = static_cast<int32_t>(std::floor(phi - half));
    int32_t hi = static_cast<int32_t>(std::ceil(phi + half)) + 1;  // exclusive
    lo -= ((lo % 2) + 2) % 2;                                      // down to even
    hi += ((hi % 2) + 2) % 2;                                      // up to even
    if (hi - lo >= HOUGH_ANGLES) return 1;
    while (lo < 0) {
        lo += HOUGH_ANGLES;
        hi += HOUGH_ANGLES;
    }
    if (hi <= HOUGH_ANGLES) {
        from[0] = lo;
        to[0] = hi;
        return 1;
    }
    from[0] = lo;
    to[0] = HOUGH_ANGLES;
    from[1] = 0;
    to[1] = hi - HOUGH_ANGLES;
    return 2;
}

// Rounded distances of one pixel at the angles from..to-1 (both even), stored at rho[theta];
// out-of-range values are left to the caller's range test (any value outside 0..iRhoMax-1 there is
// correctly refused).
void PixelDistances(const HoughAngles &angles, PixelPoint pixel, int32_t from, int32_t to, int32_t *rho) {
    const double x = static_cast<double>(pixel.x);
    const double y = static_cast<double>(pixel.y);
#if defined(__SSE2__)
    const __m128d vx = _mm_set1_pd(x);
    const __m128d vy = _mm_set1_pd(y);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d minusHalf = _mm_set1_pd(-0.5);
    for (int32_t theta = from; theta < to; theta += 2) {
        const __m128d v = _mm_add_pd(_mm_mul_pd(vx, _mm_loadu_pd(angles.cosTable + theta)),
                                     _mm_mul_pd(vy, _mm_loadu_pd(angles.sinTable + theta)));
        const __m128i whole = _mm_cvttpd_epi32(v);
        const __m128d frac = _mm_sub_pd(v, _mm_cvtepi32_pd(whole));
        // Each comparison gives an all-ones 64-bit lane; its low 32 bits (-1) are moved into the two
        // int32 lanes that hold the truncated values.
        const __m128i up =
            _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(frac, half)), _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i down =
            _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(frac, minusHalf)), _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i rounded = _mm_add_epi32(_mm_sub_epi32(whole, up), down);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(rho + theta), rounded);
    }
#else
    for (int32_t theta = from; theta < to; ++theta) {
        const double r = RoundHalfAway(x * angles.cosTable[theta] + y * angles.sinTable[theta]);
        rho[theta] = (r >= 0.0 && r < 2147483647.0) ? static_cast<int32_t>(r) : -1;
    }
#endif
}

template <typename Count>
void CountVotes(const HoughAngles &angles, int32_t iRhoMax, const std::vector<PixelPoint> &pixels,
                std::vector<Count> *cells) {
    cells->assign(static_cast<size_t>(iRhoMax) * HOUGH_ANGLES, 0);
    if (iRhoMax == 0) return;
    Count *table = cells->data();
    const uint32_t range = static_cast<uint32_t>(iRhoMax);
    alignas(16) int32_t rho[HOUGH_ANGLES];
    for (const PixelPoint &pixel : pixels) {
        int32_t from[2], to[2];
        const int spans = VotingSpans(pixel, from, to);
        for (int span = 0; span < spans; ++span) {
            PixelDistances(angles, pixel, from[span], to[span], rho);
            // A range test per vote: sending refused votes to a spare cell would chain every one of
            // them through the same counter.
            Count *row = table + static_cast<size_t>(from[span]) * iRhoMax;
            for (int32_t theta = from[span]; theta < to[span]; ++theta, row += iRhoMax) {
                const uint32_t r = static_cast<uint32_t>(rho[theta]);
                if (r < range) ++row[r];
            }
        }
    }
}

}  // namespace

void VoteHoughCounts(const HoughAngles &angles, int32_t iRhoMax, const std::vector<PixelPoint> &pixels,
                     HoughCountTable *table) {
    table->iRhoMax = iRhoMax;
    table->narrow.clear();
    table->wide.clear();
    if (pixels.size() <= std::numeric_limits<uint16_t>::max()) {
        CountVotes(angles, iRhoMax, pixels, &table->narrow);
    } else {
        CountVotes(angles, iRhoMax, pixels, &table->wide);
    }
}
