// The allocation-failure sweep over the whole of fitlib: every public routine has a representative
// call here; each call that allocates is run once with each of its heap allocations failing in
// turn, and must then report the status its contract gives, leak nothing and leave untouched the
// outputs that its contract keeps on failure. A second check keeps the table complete against the
// routines that fitlib/fitlib.h declares.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fitlib/fitlib.h"
#include "support/alloc_watch.h"

namespace {

// ---- fixtures: well-posed inputs, built once ----
struct Samples {
    // Points lie flat and interleaved, x y or x y z, so line2 holds 48 doubles for 24 points.
    // Table() entries keep references to these vectors, so they must not be resized or destroyed
    // while an entry exists.
    std::vector<double> line2, ellipse2, parabola2, line3, plane3, ellipsoid3, values1;
    Samples() {
        for (int i = 0; i < 24; ++i) {
            // t runs from -11.5 to 11.5 in steps of 1, symmetric about zero. The wobble of at most
            // 0.01 keeps the points slightly off the exact shape, so the fits have residuals that
            // are not all zero.
            const double t = i - 11.5, wobble = 0.01 * std::sin(1.7 * i);
            // A line through (3, -1) along the unit direction (0.8, 0.6). The wobble is applied
            // along the normal (-0.6, 0.8), so it is a true distance from the line.
            line2.insert(line2.end(), {0.8 * t + 3.0 - 0.6 * wobble, 0.6 * t - 1.0 + 0.8 * wobble});
            // An ellipse with semi-axes 5 and 2, turned by 0.3 rad and moved to the centre (3,
            // -2); the 24 points go round it exactly once.
            const double u = 2.0 * M_PI * i / 24.0, ex = 5.0 * std::cos(u), ey = 2.0 * std::sin(u);
            const double c = std::cos(0.3), s = std::sin(0.3);
            ellipse2.insert(ellipse2.end(),
                            {3.0 + c * ex - s * ey + wobble, -2.0 + s * ex + c * ey - wobble});
            // With x = 0.5 t this is y = 0.5 x^2 - x + 2 plus the wobble; the factor 0.25 is the
            // square of 0.5.
            parabola2.insert(parabola2.end(), {0.5 * t, 0.5 * 0.25 * t * t - 0.5 * t + 2.0 + wobble});
            line3.insert(line3.end(), {1.0 + 0.5 * t, 2.0 - 0.2 * t + wobble, 0.3 * t - wobble});
            // The plane is z = 2 + 0.1 x - 0.2 y with y = 0.3 (i % 5) t. The changing factor i % 5
            // spreads the points over the plane; with a constant factor they would all lie near
            // one line and the plane would be poorly determined.
            plane3.insert(plane3.end(),
                          {t, 0.3 * (i % 5) * t, 2.0 + 0.1 * t - 0.2 * 0.3 * (i % 5) * t + wobble});
            // The values swing around 4, the centre that the CalcRobustWeights and AbsDeviations1D
            // entries use.
            values1.push_back(4.0 + std::sin(2.3 * i));
        }
        for (int i = 0; i < 40; ++i) {
            // An ellipsoid about (1, -1, 2) with semi-axes 4, 3 and 2. While u goes round once, v
            // sweeps almost 7 pi, so the points wind over the whole surface. Where sin(v) is
            // negative the point lands on the opposite side, still on the ellipsoid.
            const double u = 2.0 * M_PI * i / 40.0, v = M_PI * (i + 0.5) / 40.0 * 7.0;
            const double sv = std::sin(v), wobble = 0.005 * std::cos(3.1 * i);
            ellipsoid3.insert(ellipsoid3.end(),
                              {1.0 + 4.0 * std::cos(u) * sv + wobble, -1.0 + 3.0 * std::sin(u) * sv,
                               2.0 + 2.0 * std::cos(v) - wobble});
        }
    }
    int Count2(const std::vector<double> &p) const { return static_cast<int>(p.size() / 2); }
    int Count3(const std::vector<double> &p) const { return static_cast<int>(p.size() / 3); }
};
// Built on the first call and kept until the program ends, which is what lets entries hold
// references into it. Table() calls this before any watch begins, so building the samples is not
// counted as a routine's allocation.
const Samples &S() {
    static const Samples s;
    return s;
}

// Symmetric, with each diagonal element larger than the sum of the others in its row (4 > 1.5, 3 >
// 1.25, 2 > 0.75), hence positive definite.
const double kSym3[9] = {4, 1, 0.5, 1, 3, 0.25, 0.5, 0.25, 2};
// Not symmetric, with determinant 8.6 + 1.15 + 1.08 = 10.83, so factoring, solving and inverting
// it succeed when no allocation fails.
const double kGeneral3[9] = {2, -1, 0.5, 0.3, 3, 1, -0.7, 0.2, 1.5};
double kSym6[36];
double kRect[30];  // 10 x 3, row-major
double kRhs10[10];
// Only the side effect matters: initialising this constant runs the lambda, which fills the three
// arrays above during the start-up of this file's globals. Code that reads them earlier would see
// zeros.
const int kSymInit = [] {
    // The diagonal runs from 6 to 11, while the off-diagonal elements of the first row sum to only
    // 1.45 and those of later rows to less. The matrix is therefore positive definite, as the
    // Cholesky entry needs.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) kSym6[i * 6 + j] = (i == j) ? 6.0 + i : 1.0 / (1.0 + i + j);
    // The columns 1, i and 0.1 i^2 + sin(i) are independent, so the system has full rank 3. The
    // right-hand side is not an exact combination of them, which leaves a residual for the solvers
    // to minimise.
    for (int i = 0; i < 10; ++i) {
        kRect[i * 3 + 0] = 1.0;
        kRect[i * 3 + 1] = i;
        kRect[i * 3 + 2] = i * i * 0.1 + std::sin(i);
        kRhs10[i] = 2.0 + 0.5 * i - 0.3 * std::sin(i) + 0.01 * std::cos(5.0 * i);
    }
    return 0;
}();

// Recognisable contents that no routine writes by accident.
constexpr double kSentinel = -12345.678;
// Treats the record as a plain run of doubles, so T must consist of doubles throughout. Trailing
// bytes that do not make up a whole double would be neither filled here nor checked by Untouched.
template <class T>
void Fill(T &record) {
    double *d = reinterpret_cast<double *>(&record);
    for (size_t i = 0; i < sizeof(T) / sizeof(double); ++i) d[i] = kSentinel;
}
// The partner of Fill: one changed double is enough to return false, so a half-written record is
// caught too. Exact comparison is right here, because an untouched sentinel still has the very
// bits that were stored.
template <class T>
bool Untouched(const T &record) {
    const double *d = reinterpret_cast<const double *>(&record);
    for (size_t i = 0; i < sizeof(T) / sizeof(double); ++i)
        if (d[i] != kSentinel) return false;
    return true;
}

// One routine's representative call. call() prepares its outputs (sentinels), runs the routine
// and returns its status (0 for routines without one). untouched(), when given, tells after a
// failed run whether the outputs the contract keeps on failure still hold their sentinels.
struct Entry {
    // Must match the name in the header, since the coverage check compares the two. Several
    // entries may share a name when different arguments take a routine along different paths.
    std::string routine;
    // Runs once to count allocations and once more for each of them, so it has to restore its own
    // inputs and outputs and allocate in the same order each time. A negative result in the
    // counting run stops the test.
    std::function<int()> call;
    // The statuses accepted when an allocation fails; entries whose routine reports such a failure
    // in another way replace the set.
    std::set<int> failStatuses = {FITLIB_NO_MEMORY};
    // Left empty when the contract does not keep the output; the sweep tests for that before
    // calling it.
    std::function<bool()> untouched = {};
};

// Wraps a routine without a status.
template <class F>
std::function<int()> Void(F f) {
    // Any return value of f is dropped and 0 reported, which passes the counting run. Should the
    // routine begin to allocate, this constant 0 would not match the default FITLIB_NO_MEMORY, so
    // the entry would then need its own set of failure statuses.
    return [f] {
        f();
        return 0;
    };
}

// A fit routine "f(count, points, method, tuning, out)" on a sample, output kept on failure or not.
template <class Out, class Fit>
Entry FitEntry(const std::string &name, Fit fit, const std::vector<double> &pts, int dim, unsigned method,
               bool keepsOutput, std::set<int> fails = {FITLIB_NO_MEMORY}) {
    // The record is shared by the call and the untouched check, and it stays alive as long as any
    // copy of the entry does.
    auto out = std::make_shared<Out>();
    Entry e;
    e.routine = name;
    // The points are captured by reference, so pts must outlive the entry; the static samples do.
    // The sentinels are laid afresh on each run, because the successful counting run has already
    // overwritten them.
    e.call = [fit, &pts, dim, method, out] {
        Fill(*out);
        // The count is derived from the flat length: 48 doubles with dim 2 give 24 points, 120
        // with dim 3 give 40.
        return fit(static_cast<int>(pts.size() / dim), pts.data(), method, 2.7, out.get());
    };
    e.failStatuses = fails;
    // Without this the check stays empty and the sweep makes no statement about the output after a
    // failure.
    if (keepsOutput) e.untouched = [out] { return Untouched(*out); };
    return e;
}

template <class Out, class Solve>
Entry WeightedEntry(const std::string &name, Solve solve, const std::vector<double> &pts, int dim) {
    auto out = std::make_shared<Out>();
    // One weight per point, all 1 except the second, which is 0.5 so that the weights are not
    // uniform. They are made once, while the table is built, and not inside the swept call.
    auto w = std::make_shared<std::vector<double>>(pts.size() / dim, 1.0);
    (*w)[1] = 0.5;
    // Only the first two members are given; failStatuses and untouched keep their defaults, so a
    // weighted solver must report FITLIB_NO_MEMORY and its output is not checked after a failure.
    return Entry{name, [solve, &pts, w, out] {
                     Fill(*out);
                     return solve(static_cast<int>(w->size()), w->data(), pts.data(), out.get());
                 }};
}

// A column-array view of the 10 x 3 system, with its pointer table.
struct Columns {
    std::vector<double> block;
    std::vector<double *> table;
    // table[j] points at the start of column j inside block: offsets 0, 10 and 20. These are raw
    // pointers into the object's own storage, so a copied Columns would still point into the block
    // of the one it was copied from.
    Columns() : block(30), table(3) {
        TransposeToColumns(10, 3, kRect, block.data());
        for (int j = 0; j < 3; ++j) table[j] = block.data() + 10 * j;
    }
    const double *const *get() const { return table.data(); }
};

// A factored 10 x 3 system, set up unwatched for the routines that take a factor.
struct Factored {
    Columns work;
    // Six doubles, the number of elements in a triangle of order 3: 3 * 4 / 2.
    std::vector<double> R = std::vector<double>(6, 0.0);
    std::vector<int> perm = {0, 1, 2};
    QRFactor qr{};
    // Must run before qr is used, since until then its pointers are null. Afterwards qr points
    // into this object's own vectors, so a Factored has to be used in place or through a pointer
    // and not copied.
    void Reset() {
        // This is a move: the vectors hand over their buffers, so the new table still points at
        // the block it came with. A copy would leave the pointers aimed at the destroyed
        // temporary.
        work = Columns();
        std::fill(R.begin(), R.end(), 0.0);
        perm = {0, 1, 2};
        qr.rows = 10;
        qr.cols = 3;
        qr.rank = 0;
        qr.columns = work.table.data();
        qr.R = R.data();
        qr.perm = perm.data();
    }
};

// Each call builds a fresh list, but always in the same order and length. Tests pick their entry
// by index from separate calls, so nothing here may depend on changing state. Locals of this
// function must be captured by value, because the entries outlive it; only the static samples may
// be held by reference.
std::vector<Entry> Table() {
    const Samples &s = S();
    std::vector<Entry> t;
    auto add = [&t](Entry e) { t.push_back(std::move(e)); };

    // A positive return counts as success and is mapped to 0; anything else becomes -1, which the
    // counting run rejects.
    add({"GetFitlibVersion", [] {
             int major, minor, patch;
             return GetFitlibVersion(&major, &minor, &patch) > 0 ? 0 : -1;
         }});

    // -- storage, normalisation, weights, median, sort --
    add({"AllocMatrix", [] {
             // A null result is turned into a status the sweep understands. The matrix is released
             // within the call, because the sweep expects nothing to be left live once it returns.
             double **m = AllocMatrix(3, 4);
             if (!m) return int(FITLIB_NO_MEMORY);
             FreeMatrix(m);
             return 0;
         }});
    add({"AllocVector", [] {
             double *v = AllocVector(7);
             if (!v) return int(FITLIB_NO_MEMORY);
             FreeVector(v);
             return 0;
         }});
    // The two release routines are entered with null so that they appear in the table; releasing
    // real storage is exercised by the two entries above.
    add({"FreeMatrix", Void([] { FreeMatrix(nullptr); })});
    add({"FreeVector", Void([] { FreeVector(nullptr); })});
    add({"CopyMatrix", Void([] {
             double out[9];
             CopyMatrix(3, 3, kSym3, out);
         })});
    add({"NormalizePoints", Void([&s] {
             std::vector<double> out(s.ellipse2.size());
             double centre[2], scale;
             NormalizePoints(2, s.Count2(s.ellipse2), s.ellipse2.data(), out.data(), centre, &scale);
         })});
    {
        auto w = std::make_shared<std::vector<double>>();
        // The residuals are the values less 4, that is sin(2.3 i). The weight vector lives outside
        // the call so that the check can read it afterwards, and it is refilled with sentinels on
        // each run.
        Entry e{"CalcRobustWeights", [w, &s] {
                    std::vector<double> r(s.values1);
                    for (double &v : r) v -= 4.0;
                    w->assign(r.size(), kSentinel);
                    return CalcRobustWeights(1, static_cast<int>(r.size()), r.data(), w->data(), 2.7);
                }};
        // All 24 weights are examined, so a routine that fills some of them before failing is
        // caught as well.
        e.untouched = [w] {
            for (double v : *w)
                if (v != kSentinel) return false;
            return true;
        };
        add(e);
    }
    // Works on a copy, since the routine takes a writable array and the samples are shared with
    // other entries.
    add({"MedianSelect", Void([&s] {
             std::vector<double> v(s.values1);
             MedianSelect(static_cast<int>(v.size()), v.data());
         })});
    // Three entries carry this name because null outputs change which scratch arrays are needed,
    // and so which allocations there are to fail. The index in the test name keeps them apart.
    add({"EigenSymmetric", [] {
             double w[6], v[36];
             return EigenSymmetric(6, kSym6, w, v);
         }});
    add({"EigenSymmetric", [] {  // eigenvalues only: a scratch set without the index array
             double w[6];
             return EigenSymmetric(6, kSym6, w, nullptr);
         }});
    add({"EigenSymmetric", [] {  // eigenvectors only: scratch eigenvalues
             double v[36];
             return EigenSymmetric(6, kSym6, nullptr, v);
         }});
    add({"SortWithIndex", Void([] {
             double v[5] = {3, 1, 4, 1, 5};
             int idx[5] = {0, 1, 2, 3, 4};
             SortWithIndex(5, v, idx);
         })});

    // -- line fit, LU, intersection --
    add(WeightedEntry<LineCoef>("SolveLineWeighted", SolveLineWeighted, s.line2, 2));
    add(FitEntry<LineCoef>("FitLine2D", FitLine2D, s.line2, 2, FITLIB_METHOD_LEAST_SQUARES, false));
    add(FitEntry<LineCoef>("FitLine2D", FitLine2D, s.line2, 2, FITLIB_METHOD_ROBUST, false));
    {
        auto det = std::make_shared<double>();
        // The matrix is copied in on each run, as FactorLU takes it writable. Only the determinant
        // is watched for being kept; the matrix and the permutation are not checked after a
        // failure.
        Entry e{"FactorLU", [det] {
                    double a[9];
                    int perm[3];
                    std::memcpy(a, kGeneral3, sizeof a);
                    *det = kSentinel;
                    return FactorLU(3, a, perm, det.get());
                }};
        e.untouched = [det] { return *det == kSentinel; };
        add(e);
    }
    add({"SolveLinear", [] {
             const double rhs[3] = {1, 2, 3};
             double x[3];
             return SolveLinear(3, kGeneral3, rhs, x);
         }});
    {
        auto p = std::make_shared<PointXY>();
        Entry e{"IntersectLine2D", [p] {
                    // The leading coefficients (1, 0) and (0, 1) have determinant 1, so the lines
                    // do meet. FITLIB_DEGENERATE can then only stem from the failed allocation.
                    const LineCoef l1{1, 0, -2}, l2{0, 1, -3};
                    Fill(*p);
                    return IntersectLine2D(&l1, &l2, p.get());
                }};
        e.failStatuses = {FITLIB_DEGENERATE};  // every failure, memory too, reads as no meeting point
        e.untouched = [p] { return Untouched(*p); };
        add(e);
    }

    // -- least squares by pivoted QR --
    add({"SolveLeastSquares", [] {
             double b[10], x[3];
             std::memcpy(b, kRhs10, sizeof b);
             return SolveLeastSquares(10, 3, kRect, b, x);
         }});
    add({"SolveLeastSquaresQR", [] {
             Columns c;
             double b[10], x[3];
             std::memcpy(b, kRhs10, sizeof b);
             return SolveLeastSquaresQR(3, 10, c.get(), b, x);
         }});
    {
        Entry e{"SolveLeastSquaresRobust", [] {
                    Columns c;
                    // The starting solution is set again on each run because x is also the output.
                    // It does not solve the system: at i = 9 it leaves a residual of 0.03 * 81 =
                    // 2.43, give or take 0.01.
                    double x[3] = {2.0, 0.5, -0.3};
                    return SolveLeastSquaresRobust(3, 10, c.get(), kRhs10, 2.7 * 1.4826, x);
                }};
        // Its own arrays report memory; a failure inside the weighting or the inner solve is
        // reported as a failed weighting.
        e.failStatuses = {FITLIB_NO_MEMORY, FITLIB_WEIGHTS_FAILED};
        add(e);
    }
    // The system is built anew inside the call, so each run factors the same unfactored matrix.
    add({"FactorQRPivoted", [] {
             Factored f;
             f.Reset();
             return FactorQRPivoted(&f.qr);
         }});
    {
        // Factored once while the table is built, outside any watch, so the sweep sees only the
        // allocations of the routines that use the factor. The shared pointer keeps it alive for
        // both this entry and RefineLeastSquares.
        auto f = std::make_shared<Factored>();
        f->Reset();
        FactorQRPivoted(&f->qr);
        auto x = std::make_shared<std::vector<double>>(3);
        Entry e{"SolveQRFactored", [f, x] {
                    x->assign(3, kSentinel);
                    return SolveQRFactored(&f->qr, kRhs10, x->data());
                }};
        e.untouched = [x] { return (*x)[0] == kSentinel && (*x)[1] == kSentinel && (*x)[2] == kSentinel; };
        add(e);
        add({"RefineLeastSquares", [f] {
                 // A fresh Columns supplies the matrix itself beside its factor, and x and b are
                 // restored as well, so a run does not begin from the previous run's results.
                 Columns c;
                 double b[10], x[3] = {2.0, 0.5, -0.3};
                 std::memcpy(b, kRhs10, sizeof b);
                 return RefineLeastSquares(c.get(), &f->qr, x, b);
             }});
    }
    add({"LinearResidual", Void([] {
             Columns c;
             const double x[3] = {1, 2, 3};
             double r[10];
             LinearResidual(3, 10, c.get(), x, kRhs10, r);
         })});
    add({"TransposeToColumns", Void([] {
             double out[30];
             TransposeToColumns(10, 3, kRect, out);
         })});

    // -- robust fit family --
    const std::set<int> memOrWeights = {FITLIB_NO_MEMORY, FITLIB_WEIGHTS_FAILED};
    // Adds twelve entries for each method, since least squares and robust weighting need not
    // allocate the same arrays.
    for (unsigned m : {FITLIB_METHOD_LEAST_SQUARES, FITLIB_METHOD_ROBUST}) {
        // Only the circle and parabola fits get the wider set, and only with the robust method.
        // The other fits must report FITLIB_NO_MEMORY under both methods.
        const std::set<int> viaRobustSolve =
            m == FITLIB_METHOD_ROBUST ? memOrWeights : std::set<int>{FITLIB_NO_MEMORY};
        // The points lie on an ellipse of 5 by 2, far from any circle. That does not matter here,
        // because the sweep judges status, leaks and kept outputs and not the quality of the fit.
        add(FitEntry<CircleParam>("FitCircle2D", FitCircle2D, s.ellipse2, 2, m, true, viaRobustSolve));
        add(FitEntry<ParabolaCoef>("FitParabola2D", FitParabola2D, s.parabola2, 2, m, true, viaRobustSolve));
        add(FitEntry<Line3DParam>("FitLine3D", FitLine3D, s.line3, 3, m, false));
        add(FitEntry<PlaneCoef>("FitPlane3D", FitPlane3D, s.plane3, 3, m, false));
        add(FitEntry<PointXY>("FitCenter2D", FitCenter2D, s.ellipse2, 2, m, false));
        add(FitEntry<PointXYZ>("FitCenter3D", FitCenter3D, s.line3, 3, m, false));
        add({"FitCenter1D", [&s, m] {
                 double out;
                 return FitCenter1D(static_cast<int>(s.values1.size()), s.values1.data(), m, 2.7, &out);
             }});
        add(FitEntry<ConicCoef>("FitConic2D", FitConic2D, s.ellipse2, 2, m, true));
        add(FitEntry<ConicCoef>("FitEllipseConic2D", FitEllipseConic2D, s.ellipse2, 2, m, true));
        add(FitEntry<EllipseParam>("FitEllipse2D", FitEllipse2D, s.ellipse2, 2, m, true));
        add(FitEntry<QuadricCoef>("FitQuadric3D", FitQuadric3D, s.ellipsoid3, 3, m, false));
        add(FitEntry<EllipsoidParam>("FitEllipsoid3D", FitEllipsoid3D, s.ellipsoid3, 3, m, true));
    }
    add(WeightedEntry<Line3DParam>("SolveLine3DWeighted", SolveLine3DWeighted, s.line3, 3));
    add(WeightedEntry<PlaneCoef>("SolvePlaneWeighted", SolvePlaneWeighted, s.plane3, 3));
    add(WeightedEntry<ConicCoef>("SolveConicWeighted", SolveConicWeighted, s.ellipse2, 2));
    add(WeightedEntry<ConicCoef>("SolveEllipseConicWeighted", SolveEllipseConicWeighted, s.ellipse2, 2));
    add(WeightedEntry<QuadricCoef>("SolveQuadricWeighted", SolveQuadricWeighted, s.ellipsoid3, 3));
    add(WeightedEntry<QuadricCoef>("SolveEllipsoidQuadricWeighted", SolveEllipsoidQuadricWeighted,
                                   s.ellipsoid3, 3));

    // -- residuals, distances, centroids --
    add({"LineDistances2D", Void([&s] {
             const LineCoef l{0.6, -0.8, 1.0};
             std::vector<double> out(s.line2.size() / 2);
             LineDistances2D(static_cast<int>(out.size()), s.line2.data(), &l, out.data());
         })});
    add({"LineDistances3D", Void([&s] {
             const Line3DParam l{0, 0, 0, 1, 0, 0};
             std::vector<double> out(s.line3.size() / 3);
             LineDistances3D(static_cast<int>(out.size()), s.line3.data(), &l, out.data());
         })});
    add({"PlaneDistances3D", Void([&s] {
             const PlaneCoef p{0, 0, 1, -2};
             std::vector<double> out(s.plane3.size() / 3);
             PlaneDistances3D(static_cast<int>(out.size()), s.plane3.data(), &p, out.data());
         })});
    add({"PointDistances2D", Void([&s] {
             const PointXY p{1, 2};
             std::vector<double> out(s.line2.size() / 2);
             PointDistances2D(static_cast<int>(out.size()), s.line2.data(), &p, out.data());
         })});
    add({"PointDistances3D", Void([&s] {
             const PointXYZ p{1, 2, 3};
             std::vector<double> out(s.line3.size() / 3);
             PointDistances3D(static_cast<int>(out.size()), s.line3.data(), &p, out.data());
         })});
    // The centre goes in by address, in the same place where the distance routines above take
    // their line, plane or point.
    add({"AbsDeviations1D", Void([&s] {
             const double m = 4.0;
             std::vector<double> out(s.values1.size());
             AbsDeviations1D(static_cast<int>(out.size()), s.values1.data(), &m, out.data());
         })});
    // Unit weights sum to 24, so the mean has a divisor other than zero.
    add({"WeightedMean1D", [&s] {
             std::vector<double> w(s.values1.size(), 1.0);
             double out;
             return WeightedMean1D(static_cast<int>(w.size()), w.data(), s.values1.data(), &out);
         }});
    add({"WeightedCentroid2D", [&s] {
             std::vector<double> w(s.line2.size() / 2, 1.0);
             PointXY out;
             return WeightedCentroid2D(static_cast<int>(w.size()), w.data(), s.line2.data(), &out);
         }});
    add({"WeightedCentroid3D", [&s] {
             std::vector<double> w(s.line3.size() / 3, 1.0);
             PointXYZ out;
             return WeightedCentroid3D(static_cast<int>(w.size()), w.data(), s.line3.data(), &out);
         }});

    // -- dense matrix operations --
    add({"AddMatrix", Void([] {
             double c[9];
             AddMatrix(3, 3, kSym3, kGeneral3, c);
         })});
    add({"SubtractMatrix", Void([] {
             double c[9];
             SubtractMatrix(3, 3, kSym3, kGeneral3, c);
         })});
    add({"ScaleMatrix", Void([] {
             double b[9];
             ScaleMatrix(2.0, 3, 3, kSym3, b);
         })});
    add({"ZeroMatrix", Void([] {
             double a[9];
             ZeroMatrix(3, 3, a);
         })});
    add({"SetScaledIdentity", Void([] {
             double a[9];
             SetScaledIdentity(2.0, 3, a);
         })});
    add({"MatrixTrace", Void([] { MatrixTrace(3, kSym3); })});
    add({"MultiplyMatrix", [] {
             double r[9];
             return MultiplyMatrix(3, 3, kSym3, 3, 3, kGeneral3, r);
         }});
    add({"MultiplyMatrixScaledAdd", [] {
             double out[9];
             return MultiplyMatrixScaledAdd(2.0, 3, 3, kSym3, 3, 3, kGeneral3, 0.5, kSym3, out);
         }});
    // With 3 x 3 operands the inner sizes agree whichever factor is transposed, so the call is
    // well formed in either case.
    add({"MultiplyTransposed", [] {
             double r[9];
             return MultiplyTransposed(1, 3, 3, kSym3, 3, 3, kGeneral3, r);
         }});
    add({"GramMatrix", Void([] {
             double g[9];
             GramMatrix(1, 3, 3, kGeneral3, g);
         })});
    add({"Invert3x3", Void([] {
             double b[9];
             Invert3x3(kGeneral3, b);
         })});
    add({"Determinant", [] {
             double det;
             return Determinant(3, kGeneral3, &det);
         }});
    add({"InvertMatrix", [] {
             double b[36];
             return InvertMatrix(6, kSym6, b);
         }});
    add({"FactorCholesky", [] {
             double u[36];
             return FactorCholesky(6, kSym6, u);
         }});

    // -- vectors and sample statistics --
    const double p3[3] = {1, 2, 3}, q3[3] = {-1, 0.5, 2};
    add({"DotProduct", Void([p3, q3] { DotProduct(3, p3, q3); })});
    add({"VectorNorm", Void([p3] { VectorNorm(3, p3); })});
    add({"CrossProduct3", Void([p3, q3] {
             double c[3];
             CrossProduct3(p3, q3, c);
         })});
    add({"AngleBetweenVectors", [p3, q3] {
             double a;
             return AngleBetweenVectors(3, p3, q3, &a);
         }});
    add({"CosineSimilarity", Void([p3, q3] { CosineSimilarity(3, p3, q3); })});
    add({"NormalizeVector", [p3] {
             // A local copy, because the routine normalises in place and the captured array is
             // const.
             double v[3] = {p3[0], p3[1], p3[2]};
             return NormalizeVector(3, v);
         }});
    add({"CircularAutocorrelation", [&s] {
             double r[5];
             return CircularAutocorrelation(static_cast<int>(s.values1.size()), s.values1.data(), 5, r);
         }});
    add({"NormalizedCircularAutocorrelation", [&s] {
             double r[5];
             return NormalizedCircularAutocorrelation(static_cast<int>(s.values1.size()), s.values1.data(), 5,
                                                      r);
         }});
    // The pattern is elements 4 to 6 of the series itself, so an exact match exists at offset 4.
    // The entry uses only the status and does not check the offset found.
    add({"BestCorrelationOffset", [&s] {
             int offset;
             double score;
             return BestCorrelationOffset(static_cast<int>(s.values1.size()), s.values1.data(), 3,
                                          s.values1.data() + 4, &offset, &score);
         }});
    add({"MeanVarianceStd", [&s] {
             double m, v, d;
             return MeanVarianceStd(static_cast<int>(s.values1.size()), s.values1.data(), &m, &v, &d);
         }});
    add({"MedianInt", Void([] {
             int v[6] = {5, 1, 4, 2, 8, 3};
             MedianInt(6, v);
         })});
    {
        auto thr = std::make_shared<double>();
        Entry e{"SplitThreshold", [thr, &s] {
                    *thr = kSentinel;
                    return SplitThreshold(static_cast<int>(s.values1.size()), s.values1.data(), thr.get());
                }};
        e.failStatuses = {FITLIB_DEGENERATE};  // its scratch copy failing reads as no threshold
        e.untouched = [thr] { return *thr == kSentinel; };
        add(e);
    }
    add({"CompareDoubles", Void([] {
             const double a = 1, b = 2;
             CompareDoubles(&a, &b);
         })});
    add({"ConicResiduals", Void([&s] {
             const ConicCoef c{1, 0, 1, 0, 0, -1};
             std::vector<double> out(s.ellipse2.size() / 2);
             ConicResiduals(static_cast<int>(out.size()), s.ellipse2.data(), &c, out.data());
         })});
    add({"QuadricResiduals", Void([&s] {
             const QuadricCoef q{1, 1, 1, 0, 0, 0, 0, 0, 0, -1};
             std::vector<double> out(s.ellipsoid3.size() / 3);
             QuadricResiduals(static_cast<int>(out.size()), s.ellipsoid3.data(), &q, out.data());
         })});

    // -- plane geometry on records --
    const PointXY a{0, 0}, b{4, 0}, c{1, 3}, far{10, 1};
    const LineCoef lx{0, 1, -1}, ly{1, 0, -2};
    // Read as centre (1, 1) and radius 2, the circle leaves the point (10, 1) well outside at
    // distance 9, so tangents from that point exist.
    const CircleParam circ{1, 1, 2};
    add({"AngleBetweenLines2D", [lx, ly] {
             double v;
             return AngleBetweenLines2D(&lx, &ly, &v);
         }});
    add({"TriangleArea2D", Void([a, b, c] {
             double v;
             TriangleArea2D(&a, &b, &c, &v);
         })});
    add({"SignedTriangleArea2D", Void([a, b, c] {
             double v;
             SignedTriangleArea2D(&a, &b, &c, &v);
         })});
    add({"BisectLines2D", [lx, ly] {
             LineCoef v;
             return BisectLines2D(&lx, &ly, &v);
         }});
    add({"Midpoint2D", Void([a, b] {
             PointXY v;
             Midpoint2D(&a, &b, &v);
         })});
    // The constructions that meet lines through IntersectLine2D report its failures, lack of
    // memory included, as no solution and write nothing then.
    {
        auto out = std::make_shared<CircleParam>();
        Entry e{"CircleFrom3Points2D", [a, b, c, out] {
                    Fill(*out);
                    return CircleFrom3Points2D(&a, &b, &c, out.get());
                }};
        e.failStatuses = {FITLIB_DEGENERATE};
        e.untouched = [out] { return Untouched(*out); };
        add(e);
    }
    add({"CircleFromDiameter2D", Void([a, b] {
             CircleParam v;
             CircleFromDiameter2D(&a, &b, &v);
         })});
    add({"NearestPointOnCircle2D", [far, circ] {
             PointXY v;
             double d;
             return NearestPointOnCircle2D(&far, &circ, &v, &d);
         }});
    add({"PointLineDistance2D", [far, lx] {
             double d;
             return PointLineDistance2D(&far, &lx, &d);
         }});
    add({"PointDistance2D", Void([a, b] {
             double d;
             PointDistance2D(&a, &b, &d);
         })});
    {
        auto out = std::make_shared<PointXY>();
        Entry e{"FootOfPerpendicular2D", [far, lx, out] {
                    Fill(*out);
                    return FootOfPerpendicular2D(&far, &lx, out.get());
                }};
        e.failStatuses = {FITLIB_DEGENERATE};
        e.untouched = [out] { return Untouched(*out); };
        add(e);
    }
    {
        // Both points sit in one array so that Fill and Untouched treat them as a single block;
        // writing just the first before failing would be noticed.
        auto out = std::make_shared<std::array<PointXY, 2>>();
        Entry e{"IntersectLineCircle2D", [lx, circ, out] {
                    Fill(*out);
                    return IntersectLineCircle2D(&lx, &circ, &(*out)[0], &(*out)[1]);
                }};
        e.failStatuses = {FITLIB_DEGENERATE};
        e.untouched = [out] { return Untouched(*out); };
        add(e);
    }
    add({"LineFromPointAngle2D", Void([a] {
             LineCoef v;
             LineFromPointAngle2D(&a, 0.5, &v);
         })});
    add({"LineThroughPoints2D", [a, c] {
             LineCoef v;
             return LineThroughPoints2D(&a, &c, &v);
         }});
    add({"PerpendicularBisector2D", [a, c] {
             LineCoef v;
             return PerpendicularBisector2D(&a, &c, &v);
         }});
    {
        // Gathers the four outputs in one record, so a single Fill and a single Untouched cover
        // them all. It must hold nothing but doubles for that to work.
        struct Tangents {
            LineCoef l1;
            PointXY t1;
            LineCoef l2;
            PointXY t2;
        };
        auto out = std::make_shared<Tangents>();
        Entry e{"TangentsFromPoint2D", [far, circ, out] {
                    Fill(*out);
                    return TangentsFromPoint2D(&far, &circ, &out->l1, &out->t1, &out->l2, &out->t2);
                }};
        e.failStatuses = {FITLIB_DEGENERATE};
        e.untouched = [out] { return Untouched(*out); };
        add(e);
    }
    add({"TranslateLine2D", [lx, c] {
             LineCoef v;
             return TranslateLine2D(&lx, &c, &v);
         }});
    add({"LineThroughPointDirection2D", [a, c] {
             LineCoef v;
             return LineThroughPointDirection2D(&a, &c, &v);
         }});

    // -- angles, poses and scalar plane geometry --
    add({"AddAngles", Void([] { AddAngles(0, 0, 3.0, 1.0); })});
    add({"WrapAngle", Void([] { WrapAngle(0, 0, 7.0); })});
    // The two angles lie on either side of the full turn: 0.1 + (6.283 - 6.2) is about 0.183,
    // within the tolerance of 0.2. The answer is dropped, as it is not a status.
    add({"AngleWithinTolerance", [] {
             AngleWithinTolerance(0.1, 6.2, 0.2);
             return 0;
         }});
    add({"ComposePose2D", Void([] {
             double x, y, th;
             ComposePose2D(1, 2, 0.3, 0.5, -1, 0.2, &x, &y, &th);
         })});
    add({"InvertPose2D", Void([] {
             double x, y, th;
             InvertPose2D(1, 2, 0.3, &x, &y, &th);
         })});
    add({"WorldToPose2D", Void([] {
             double x, y;
             WorldToPose2D(1, 2, 0.3, 4, 5, &x, &y);
         })});
    add({"PoseToWorld2D", Void([] {
             double x, y;
             PoseToWorld2D(1, 2, 0.3, 4, 5, &x, &y);
         })});
    add({"TransformPointByPose2D", Void([] {
             double x, y;
             TransformPointByPose2D(1, 2, 0.3, 4, 5, &x, &y);
         })});
    add({"RotateAboutPoint2D", Void([] {
             double x, y;
             RotateAboutPoint2D(1, 2, 0.3, 4, 5, &x, &y);
         })});
    add({"SegmentPointAngle2D", Void([] {
             double x, y, th;
             SegmentPointAngle2D(0, 0, 0, 3, 4, &x, &y, &th);
         })});
    add({"VectorAngle2D", Void([] {
             const double v[2] = {1, 1};
             VectorAngle2D(v);
         })});
    add({"AcuteLineAngle2D", Void([] { AcuteLineAngle2D(1, 0, 0, 1, 1, 0); })});
    // The same two lines as in the IntersectLine2D entry, passed as scalars. The default failure
    // set applies, and it is consulted only if the routine allocates.
    add({"LineIntersectionPoint2D", [] {
             double x, y;
             return LineIntersectionPoint2D(1, 0, -2, 0, 1, -3, &x, &y);
         }});
    add({"ParabolaVertex", Void([] {
             double x;
             ParabolaVertex(1, -2, 3, &x);
         })});
    add({"ConicCenter2D", Void([] {
             double x, y;
             ConicCenter2D(1, 0, 2, -2, 4, -1, &x, &y);
         })});
    add({"PointToLineFoot2D", Void([] {
             double x, y;
             PointToLineFoot2D(1, 1, -1, 3, 3, &x, &y);
         })});
    add({"CirclePointDistance2D", Void([] {
             double x, y;
             CirclePointDistance2D(0, 0, 1, 3, 4, &x, &y);
         })});
    add({"LinePointDistance2D", Void([] { LinePointDistance2D(1, 1, -1, 3, 3); })});
    add({"TwoPointDistance2D", Void([] { TwoPointDistance2D(0, 0, 3, 4); })});
    add({"LineFromTwoPoints2D", [] {
             double la, lb, lc;
             return LineFromTwoPoints2D(0, 0, 3, 4, &la, &lb, &lc);
         }});
    add({"LineFromDirection2D", Void([] {
             double la, lb, lc;
             LineFromDirection2D(1, 2, 3, 4, &la, &lb, &lc);
         })});
    add({"LineInterceptAngle2D", Void([] {
             double ic, an;
             LineInterceptAngle2D(1, -1, 2, &ic, &an);
         })});
    add({"TriangleAreaXY", Void([] { TriangleAreaXY(0, 0, 4, 0, 1, 3); })});
    add({"SignedTriangleAreaXY", Void([] { SignedTriangleAreaXY(0, 0, 4, 0, 1, 3); })});

    // -- polynomials and the nearest point on an ellipse --
    add({"SolveQuadratic", [] {
             const double coef[3] = {1, -3, 2};
             double roots[2];
             return SolveQuadratic(coef, roots);
         }});
    add({"SolveCubic", [] {
             const double coef[4] = {1, -6, 11, -6};
             double roots[3];
             return SolveCubic(coef, roots);
         }});
    // The product (x - 1)(x - 2)(x - 3)(x - 4), so there are four distinct real roots; the cubic
    // above is the same product without the last factor.
    add({"SolveQuartic", [] {
             const double coef[5] = {1, -10, 35, -50, 24};
             double roots[4];
             return SolveQuartic(coef, roots);
         }});
    add({"EvaluatePolynomial", Void([] {
             const double coef[4] = {1, -6, 11, -6};
             EvaluatePolynomial(3, coef, 0.5);
         })});
    // Read as centre (1, 2) and semi-axes 5 and 2, the ellipse leaves the point (8, 6) outside: it
    // is about 8.06 from the centre.
    add({"NearestPointOnEllipse2D", [] {
             double x, y, d;
             return NearestPointOnEllipse2D(1, 2, 5, 2, 0.3, 8, 6, &x, &y, &d);
         }});

    // -- SVD and its uses, QL eigen solver --
    add({"SvdDecompose", [] {
             // The outputs are sized for the thin form: 10 x 3 for u, 3 values for w and 3 x 3 for
             // vt.
             double u[30], w[3], vt[9];
             return SvdDecompose(10, 3, kRect, u, w, vt);
         }});
    add({"SvdDecompose", [] {  // no U and no w: work copies stand in for them
             double vt[9];
             return SvdDecompose(10, 3, kRect, nullptr, nullptr, vt);
         }});
    add({"SolveLeastSquaresSVD", [] {
             double x[3];
             return SolveLeastSquaresSVD(10, 3, kRect, kRhs10, x);
         }});
    add({"SolveLeastSquaresSVD", [] {  // fewer equations than unknowns: the transposed copy
             double x[3];
             // Uses only the first two rows of kGeneral3 and the first two right-hand values: two
             // independent equations in three unknowns.
             return SolveLeastSquaresSVD(2, 3, kGeneral3, kRhs10, x);
         }});
    add({"NearestRotation3x3", [] {
             double r[9];
             return NearestRotation3x3(kGeneral3, r);
         }});
    add({"EigenSymmetricQL", [] {
             double w[6], v[36];
             return EigenSymmetricQL(6, kSym6, w, v);
         }});
    add({"EigenSymmetricQL", [] {
             double w[6];
             return EigenSymmetricQL(6, kSym6, w, nullptr);
         }});
    add({"EigenSymmetricQL", [] {
             double v[36];
             return EigenSymmetricQL(6, kSym6, nullptr, v);
         }});
    return t;
}

// The names of the routines that the public header declares.
std::set<std::string> DeclaredRoutines() {
    // Reads the header from the source tree when the test runs, so the tree must still be at the
    // path compiled in. If the file cannot be opened the text is empty and so is the set, which
    // the caller guards against.
    std::ifstream in(std::string(POLYREG_SOURCE_DIR) + "/fitlib/include/fitlib/fitlib.h");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::set<std::string> names;
    // After FITLIB_API comes a return type, which may contain spaces, stars and line breaks, and
    // then the last identifier before the opening bracket is captured: "FITLIB_API double
    // **AllocMatrix(" yields AllocMatrix. Brackets are not allowed in the type part, so a match
    // cannot run on into a later declaration.
    const std::regex decl(R"(FITLIB_API\s+[A-Za-z_][\w\s\*]*?\b([A-Za-z_]\w*)\s*\()");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), decl); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// The parameter is an index into Table(), so each entry becomes a test of its own and a failure in
// one does not hide the others.
class AllocationSweep : public ::testing::TestWithParam<size_t> {};

TEST(AllocationSweepTable, EveryDeclaredRoutineHasAnEntry) {
    const std::set<std::string> declared = DeclaredRoutines();
    // Stops here if the scan failed; with an empty set the first loop below would pass without
    // having checked anything.
    ASSERT_GT(declared.size(), 100u) << "the header scan found too few declarations";
    std::set<std::string> covered;
    for (const Entry &e : Table()) covered.insert(e.routine);
    // Compared in both directions: this loop finds routines that lack an entry, the next finds
    // entries that are misspelt or whose routine has left the header.
    for (const std::string &name : declared)
        EXPECT_TRUE(covered.count(name)) << name << " is declared but has no entry in the sweep";
    for (const std::string &name : covered)
        EXPECT_TRUE(declared.count(name)) << name << " has an entry but is not declared";
}

// Every entry is run under the watch: one that allocates is swept, allocation by allocation.
// (A routine that starts to allocate is therefore swept without further ado, and one without an
// entry is caught above.)
TEST_P(AllocationSweep, EachAllocationFailingInTurnIsReportedAndLeaksNothing) {
    // A table of its own for each test, so no output record is shared with another. The vector
    // must stay in scope because e refers into it.
    const std::vector<Entry> table = Table();
    const Entry &e = table[GetParam()];
    SCOPED_TRACE(e.routine);

    // With 0 no allocation is made to fail: this run counts the allocations and shows that the
    // inputs are good. An entry needing three allocations is thus called four times in all.
    AllocWatchBegin(0);
    const int okStatus = e.call();
    const long allocations = AllocWatchEnd();
    // These two are assertions that end the test, since a count taken from a failed or leaking run
    // would be no sound basis for the sweep.
    ASSERT_GE(okStatus, 0) << e.routine << " fails without any allocation failing";
    ASSERT_EQ(AllocWatchLive(), 0) << e.routine << " leaks on success";

    // Allocations are numbered from 1. A routine that makes none skips the loop and is judged by
    // the first run alone.
    for (long k = 1; k <= allocations; ++k) {
        AllocWatchBegin(k);
        const int status = e.call();
        AllocWatchEnd();
        // Confirms that allocation k was really reached and refused. Without it, a call that
        // allocated less than in the counting run would appear to have been tested.
        EXPECT_EQ(AllocWatchFailed(), 1);
        EXPECT_TRUE(e.failStatuses.count(status))
            << e.routine << " returned " << status << " with allocation " << k << " of " << allocations
            << " failing";
        EXPECT_EQ(AllocWatchLive(), 0) << e.routine << " leaks with allocation " << k << " failing";
        // Calling an empty std::function would throw, so entries that make no promise about their
        // output are skipped.
        if (e.untouched) {
            EXPECT_TRUE(e.untouched())
                << e.routine << " wrote an output it keeps on failure (allocation " << k << ")";
        }
    }
}

// The index makes the name unique, which GoogleTest requires, because several entries share a
// routine; the first becomes GetFitlibVersion_0. The table is kept static so that it is not
// rebuilt for each name.
std::string EntryName(const ::testing::TestParamInfo<size_t> &info) {
    static const std::vector<Entry> table = Table();
    return table[info.param].routine + "_" + std::to_string(info.param);
}

// The range is half open, 0 to size - 1, so each index is valid in the table that the test builds
// for itself. New entries are picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Fitlib, AllocationSweep, ::testing::Range<size_t>(0, Table().size()), EntryName);

}  // namespace
