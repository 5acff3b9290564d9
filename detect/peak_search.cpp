// peak_search.cpp - chooses the strongest Hough cells one pass at a time, each choice hiding its
// neighbourhood from the later passes.
//
// The result is that of visiting every cell in the order theta outer, rho inner, and taking a cell
// that is not suppressed and holds strictly more votes than the candidate so far. A row (one theta) is
// scanned once up front for its largest count and the first rho that holds it. A pass then needs to
// look inside a row only when that largest count could beat the candidate and an earlier peak lies
// within the angular window; otherwise the row's first maximum is exactly what the visit would take.
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "detect/hough.h"

namespace {

struct RowMaximum {
    int32_t iVotes;  // 0 for a row without votes
    int32_t iRho;    // first rho holding iVotes
};

// The largest count of a row and the first rho holding it.
template <typename Count>
RowMaximum RowMax(const Count *row, int32_t iRhoMax) {
    Count best = 0;
    for (int32_t rho = 0; rho < iRhoMax; ++rho) best = row[rho] > best ? row[rho] : best;
    if (best == 0) return RowMaximum{0, 0};
    int32_t rho = 0;
    while (row[rho] != best) ++rho;
    return RowMaximum{static_cast<int32_t>(best), rho};
}

#if defined(__SSE2__)
// The 16-bit rows, eight cells at a time. SSE2 compares only signed 16-bit values, so the counts are
// shifted by 0x8000 first, which keeps their order.
template <>
RowMaximum RowMax<uint16_t>(const uint16_t *row, int32_t iRhoMax) {
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    __m128i acc = bias;
    int32_t rho = 0;
    for (; rho + 8 <= iRhoMax; rho += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + rho));
        acc = _mm_max_epi16(acc, _mm_xor_si128(v, bias));
    }
    acc = _mm_max_epi16(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_max_epi16(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    acc = _mm_max_epi16(acc, _mm_shufflelo_epi16(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    uint16_t best = static_cast<uint16_t>(_mm_extract_epi16(acc, 0) ^ 0x8000);
    for (; rho < iRhoMax; ++rho) best = row[rho] > best ? row[rho] : best;
    if (best == 0) return RowMaximum{0, 0};
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(best));
    rho = 0;
    for (; rho + 8 <= iRhoMax; rho += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + rho));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted));
        if (mask != 0) return RowMaximum{best, rho + __builtin_ctz(static_cast<unsigned>(mask)) / 2};
    }
    while (row[rho] != best) ++rho;
    return RowMaximum{best, rho};
}
#endif

template <typename Count>
std::vector<RowMaximum> FindRowMaxima(const Count *cells, int32_t iRhoMax) {
    std::vector<RowMaximum> maxima(HOUGH_ANGLES);
    for (int32_t theta = 0; theta < HOUGH_ANGLES; ++theta) {
        maxima[theta] = RowMax(cells + static_cast<size_t>(theta) * iRhoMax, iRhoMax);
    }
    return maxima;
}

bool RowNearAPeak(const std::vector<HoughPeak> &peaks, int32_t iTheta) {
    for (const HoughPeak &peak : peaks) {
        if (HoughThetaDistance(iTheta, peak.iTheta) < HOUGH_SUPPRESS_THETA) return true;
    }
    return false;
}

template <typename Count>
std::vector<HoughPeak> Search(const Count *cells, int32_t iRhoMax, int32_t iLineNum) {
    std::vector<HoughPeak> peaks;
    if (iLineNum <= 0 || iRhoMax <= 0) return peaks;
    const std::vector<RowMaximum> maxima = FindRowMaxima(cells, iRhoMax);
    for (int32_t pass = 0; pass < iLineNum; ++pass) {
        // Every non-empty cell beats the least int32, so "no candidate yet" is a count of 0.
        HoughPeak candidate{0, 0, 0};
        for (int32_t theta = 0; theta < HOUGH_ANGLES; ++theta) {
            const RowMaximum &rowMax = maxima[theta];
            if (rowMax.iVotes <= candidate.iVotes) continue;
            if (!RowNearAPeak(peaks, theta)) {
                candidate = HoughPeak{rowMax.iVotes, theta, rowMax.iRho};
                continue;
            }
            const Count *row = cells + static_cast<size_t>(theta) * iRhoMax;
            for (int32_t rho = 0; rho < iRhoMax; ++rho) {
                const int32_t votes = row[rho];
                if (votes > candidate.iVotes && !IsSuppressed(peaks, rho, theta)) {
                    candidate = HoughPeak{votes, theta, rho};
                }
            }
        }
        if (candidate.iVotes == 0) break;  // every remaining cell is empty or suppressed
        peaks.push_back(candidate);
    }
    return peaks;
}

}  // namespace

std::vector<HoughPeak> SearchHoughPeaks(const HoughCountTable &table, int32_t iLineNum) {
    if (!table.narrow.empty()) return Search(table.narrow.data(), table.iRhoMax, iLineNum);
    if (!table.wide.empty()) return Search(table.wide.data(), table.iRhoMax, iLineNum);
    return {};
}
