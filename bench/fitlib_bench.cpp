// Timings of fitlib's solvers and fits and of the similarity estimate against Eigen, LAPACK and
// OpenCV on the same inputs in one run. Every benchmark is named "group/size/implementation";
// bench/ratios.py turns the medians of a repeated, interleaved run into our time divided by each
// peer's.
#include <benchmark/benchmark.h>
#include <lapacke.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <Eigen/SVD>
#include <cmath>
#include <functional>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "fitlib/fitlib.h"
#include "register/register.h"

namespace {

// Builds inputs from a fixed seed shifted by the problem size, so a rerun with the same standard
// library times the same numbers. Each registering function makes its inputs once, holds them in
// shared pointers and registers the competing implementations as lambdas that capture those
// pointers. Nothing is timed at that stage: main registers all groups first and Google Benchmark
// calls the lambdas later. Inside a lambda, what stands before the "for (auto _ : s)" loop is
// untimed setup, and the loop body is what gets measured.
constexpr unsigned kSeed = 20261231u;

// A random symmetric n x n matrix, row-major, entries uniform in [-1, 1].
std::vector<double> RandomSymmetric(int n, std::mt19937 &rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<size_t>(n) * n);
    // Draws the upper triangle and mirrors it, so both halves hold the identical double and the
    // symmetry is exact. For n = 3 that takes 6 draws for 9 entries.
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) a[i * n + j] = a[j * n + i] = u(rng);
    return a;
}

// Fills in storage order, so the shape does not affect which numbers are drawn. The callers read
// the result as row-major, and cols = 1 gives a right-hand side vector.
std::vector<double> RandomMatrix(int rows, int cols, std::mt19937 &rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<size_t>(rows) * cols);
    for (double &v : a) v = u(rng);
    return a;
}

// The inner lambda holds its own copy of body, and with it the captured shared pointers. This
// keeps the inputs alive after the registering function has returned.
void Register(const std::string &name, std::function<void(benchmark::State &)> body) {
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State &s) { body(s); });
}

// ---- symmetric eigen problems ----
void RegisterEigen(int n) {
    std::mt19937 rng(kSeed + n);
    auto a = std::make_shared<std::vector<double>>(RandomSymmetric(n, rng));
    const std::string g = "eigen_symmetric/" + std::to_string(n) + "/";
    Register(g + "fitlib_jacobi", [a, n](benchmark::State &s) {
        // The outputs are allocated outside the loop, so fitlib is timed without the cost of these
        // two buffers.
        std::vector<double> w(n), v(static_cast<size_t>(n) * n);
        for (auto _ : s) {
            benchmark::DoNotOptimize(EigenSymmetric(n, a->data(), w.data(), v.data()));
            // DoNotOptimize covers the return value alone; the clobber makes the compiler treat
            // the writes to w and v as observed, so they cannot be dropped.
            benchmark::ClobberMemory();
        }
    });
    Register(g + "fitlib_ql", [a, n](benchmark::State &s) {
        std::vector<double> w(n), v(static_cast<size_t>(n) * n);
        for (auto _ : s) {
            benchmark::DoNotOptimize(EigenSymmetricQL(n, a->data(), w.data(), v.data()));
            benchmark::ClobberMemory();
        }
    });
    Register(g + "eigen_selfadjoint", [a, n](benchmark::State &s) {
        Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> m(a->data(),
                                                                                                   n, n);
        // Copies the row-major view into Eigen's default column-major layout before timing starts,
        // so the conversion is not charged to Eigen.
        Eigen::MatrixXd mm = m;
        for (auto _ : s) {
            // The constructor does the whole decomposition, eigenvectors included by default. The
            // solver is rebuilt each time round, so its own allocations are part of the timing.
            Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(mm);
            benchmark::DoNotOptimize(es.eigenvalues().data());
        }
    });
    Register(g + "lapack_dsyev", [a, n](benchmark::State &s) {
        std::vector<double> work(*a), w(n);
        for (auto _ : s) {
            // dsyev overwrites its input with the eigenvectors, so without this copy the second
            // iteration would decompose a different matrix. The copy is timed, but the sizes match
            // and nothing is reallocated.
            work = *a;
            benchmark::DoNotOptimize(LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'V', 'U', n, work.data(), n, w.data()));
            benchmark::ClobberMemory();
        }
    });
    Register(g + "opencv_eigen", [a, n](benchmark::State &s) {
        // A header over the shared data, not a copy; the vector must outlive m, which the captured
        // pointer ensures.
        cv::Mat m(n, n, CV_64F, a->data());
        cv::Mat w, v;
        for (auto _ : s) {
            benchmark::DoNotOptimize(cv::eigen(m, w, v));
        }
    });
}

// ---- singular value decomposition ----
void RegisterSvd(int rows, int cols) {
    // Weighting rows by 100 keeps the registered shapes on different seeds: 3x3 adds 303, 10x6
    // adds 1006 and 100x10 adds 10010.
    std::mt19937 rng(kSeed + rows * 100 + cols);
    auto a = std::make_shared<std::vector<double>>(RandomMatrix(rows, cols, rng));
    const std::string g = "svd/" + std::to_string(rows) + "x" + std::to_string(cols) + "/";
    Register(g + "fitlib", [a, rows, cols](benchmark::State &s) {
        // These are the sizes of a thin decomposition: u is rows x cols and vt is cols x cols.
        // That presumes rows >= cols, which holds for the shapes main registers.
        std::vector<double> u(static_cast<size_t>(rows) * cols), w(cols),
            vt(static_cast<size_t>(cols) * cols);
        for (auto _ : s) {
            benchmark::DoNotOptimize(SvdDecompose(rows, cols, a->data(), u.data(), w.data(), vt.data()));
            benchmark::ClobberMemory();
        }
    });
    using RowMat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    Register(g + "eigen_jacobisvd", [a, rows, cols](benchmark::State &s) {
        Eigen::MatrixXd m = Eigen::Map<const RowMat>(a->data(), rows, cols);
        for (auto _ : s) {
            // The thin factors match the buffers of the fitlib run: for 100x10, U has 10 columns
            // instead of 100.
            Eigen::JacobiSVD<Eigen::MatrixXd> svd(m, Eigen::ComputeThinU | Eigen::ComputeThinV);
            benchmark::DoNotOptimize(svd.singularValues().data());
        }
    });
    Register(g + "eigen_bdcsvd", [a, rows, cols](benchmark::State &s) {
        Eigen::MatrixXd m = Eigen::Map<const RowMat>(a->data(), rows, cols);
        for (auto _ : s) {
            Eigen::BDCSVD<Eigen::MatrixXd> svd(m, Eigen::ComputeThinU | Eigen::ComputeThinV);
            benchmark::DoNotOptimize(svd.singularValues().data());
        }
    });
    Register(g + "lapack_dgesvd", [a, rows, cols](benchmark::State &s) {
        std::vector<double> work(*a), u(static_cast<size_t>(rows) * cols), w(cols),
            vt(static_cast<size_t>(cols) * cols), superb(cols);
        for (auto _ : s) {
            // dgesvd destroys its input, so the matrix is restored before each call, inside the
            // timed region.
            work = *a;
            // 'S' asks for the thin factors. In row-major order the leading dimension is the row
            // length, hence cols for the input, U and VT alike. superb needs min(rows, cols) - 1
            // entries, so cols is enough.
            benchmark::DoNotOptimize(LAPACKE_dgesvd(LAPACK_ROW_MAJOR, 'S', 'S', rows, cols, work.data(), cols,
                                                    w.data(), u.data(), cols, vt.data(), cols,
                                                    superb.data()));
            benchmark::ClobberMemory();
        }
    });
    Register(g + "opencv_svd", [a, rows, cols](benchmark::State &s) {
        cv::Mat m(rows, cols, CV_64F, a->data());
        cv::Mat w, u, vt;
        for (auto _ : s) {
            cv::SVD::compute(m, w, u, vt);
            benchmark::DoNotOptimize(w.data);
        }
    });
}

// ---- linear least squares ----
void RegisterLeastSquares(int rows, int cols) {
    std::mt19937 rng(kSeed + 7 * rows + cols);
    auto a = std::make_shared<std::vector<double>>(RandomMatrix(rows, cols, rng));
    // Drawn independently of a, so with more rows than columns the system generally has no exact
    // solution and the solvers face a real residual.
    auto b = std::make_shared<std::vector<double>>(RandomMatrix(rows, 1, rng));
    const std::string g = "least_squares/" + std::to_string(rows) + "x" + std::to_string(cols) + "/";
    Register(g + "fitlib_qr", [a, b, rows, cols](benchmark::State &s) {
        std::vector<double> rhs(*b), x(cols);
        for (auto _ : s) {
            // The solver gets a working copy of b, refreshed so that each iteration starts from
            // the same right-hand side; a is passed directly.
            rhs = *b;
            benchmark::DoNotOptimize(SolveLeastSquares(rows, cols, a->data(), rhs.data(), x.data()));
            benchmark::ClobberMemory();
        }
    });
    using RowMat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    Register(g + "eigen_colpivqr", [a, b, rows, cols](benchmark::State &s) {
        Eigen::MatrixXd m = Eigen::Map<const RowMat>(a->data(), rows, cols);
        Eigen::VectorXd rhs = Eigen::Map<const Eigen::VectorXd>(b->data(), rows);
        for (auto _ : s) {
            // Factorisation and solve are both repeated per iteration, as in the peers, and the
            // allocation of x is timed too.
            Eigen::VectorXd x = m.colPivHouseholderQr().solve(rhs);
            benchmark::DoNotOptimize(x.data());
        }
    });
    Register(g + "lapack_dgelsy", [a, b, rows, cols](benchmark::State &s) {
        std::vector<double> work(*a), rhs(*b);
        std::vector<lapack_int> jpvt(cols);
        lapack_int rank = 0;
        for (auto _ : s) {
            work = *a;
            rhs = *b;
            // On entry a nonzero jpvt marks a column to be moved to the front, and on return
            // dgelsy stores its permutation there. Without the reset, the second call would treat
            // every column as fixed and lose the free pivoting.
            std::fill(jpvt.begin(), jpvt.end(), 0);
            // The row-major right-hand side has one column, hence its leading dimension of 1. The
            // solution replaces the first cols entries of rhs, and 1e-12 is the reciprocal
            // condition threshold for deciding the rank.
            benchmark::DoNotOptimize(LAPACKE_dgelsy(LAPACK_ROW_MAJOR, rows, cols, 1, work.data(), cols,
                                                    rhs.data(), 1, jpvt.data(), 1e-12, &rank));
            benchmark::ClobberMemory();
        }
    });
}

// ---- point fits ----
struct PointCloud {
    std::vector<double> xy;  // interleaved x, y
    // The same points in the same order, rounded to float here once so that OpenCV's runs do not
    // time the conversion.
    std::vector<cv::Point2f> cv;
};

PointCloud NoisyLine(int count, std::mt19937 &rng) {
    std::normal_distribution<double> noise(0.0, 0.5);
    std::uniform_real_distribution<double> t(-200.0, 200.0);
    PointCloud c;
    for (int i = 0; i < count; ++i) {
        const double u = t(rng);
        // (0.8, 0.6) has unit length, so u is the distance along the line from (320, 240). u = 200
        // gives (480, 360) before noise, which is added to x and y separately.
        const double x = 320.0 + 0.8 * u + noise(rng), y = 240.0 + 0.6 * u + noise(rng);
        c.xy.push_back(x);
        c.xy.push_back(y);
        c.cv.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    return c;
}

// Points are uniform in the ellipse parameter, not in arc length, so with a > b they crowd towards
// the ends of the long axis. Equal a and b give a circle, which is how RegisterFits gets one.
PointCloud NoisyEllipse(int count, double a, double b, std::mt19937 &rng) {
    std::normal_distribution<double> noise(0.0, 0.5);
    std::uniform_real_distribution<double> t(0.0, 2.0 * M_PI);
    const double c = std::cos(0.4), s = std::sin(0.4);
    PointCloud pc;
    for (int i = 0; i < count; ++i) {
        const double u = t(rng), ex = a * std::cos(u), ey = b * std::sin(u);
        // Turns the axis-aligned point by 0.4 rad and moves it to the centre. With a = 180 and u =
        // 0, (180, 0) lands near (485.8, 310.1) before noise.
        const double x = 320.0 + c * ex - s * ey + noise(rng);
        const double y = 240.0 + s * ex + c * ey + noise(rng);
        pc.xy.push_back(x);
        pc.xy.push_back(y);
        pc.cv.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    return pc;
}

void RegisterFits(int count) {
    std::mt19937 rng(kSeed + count);
    // The three clouds come from one generator in sequence, so changing the order or the number of
    // draws changes the later clouds. Both methods below share them.
    auto line = std::make_shared<PointCloud>(NoisyLine(count, rng));
    auto circle = std::make_shared<PointCloud>(NoisyEllipse(count, 150.0, 150.0, rng));
    auto ellipse = std::make_shared<PointCloud>(NoisyEllipse(count, 180.0, 90.0, rng));
    const std::string n = std::to_string(count);
    for (unsigned method : {FITLIB_METHOD_LEAST_SQUARES, FITLIB_METHOD_ROBUST}) {
        const std::string m = method == FITLIB_METHOD_ROBUST ? "robust" : "least_squares";
        // The method goes into the group part of the name, giving for example
        // "fit_line_robust/1000/fitlib", so the two methods form separate groups.
        Register("fit_line_" + m + "/" + n + "/fitlib", [line, count, method](benchmark::State &s) {
            LineCoef out;
            for (auto _ : s) benchmark::DoNotOptimize(FitLine2D(count, line->xy.data(), method, 2.7, &out));
        });
        Register("fit_circle_" + m + "/" + n + "/fitlib", [circle, count, method](benchmark::State &s) {
            CircleParam out;
            for (auto _ : s)
                benchmark::DoNotOptimize(FitCircle2D(count, circle->xy.data(), method, 2.7, &out));
        });
        Register("fit_ellipse_" + m + "/" + n + "/fitlib", [ellipse, count, method](benchmark::State &s) {
            EllipseParam out;
            for (auto _ : s)
                benchmark::DoNotOptimize(FitEllipse2D(count, ellipse->xy.data(), method, 2.7, &out));
        });
        // The peers: the least-squares fit of each group against OpenCV's L2 line fit and its
        // direct ellipse fit; the robust group against OpenCV's Huber-weighted line fit.
        const int dist = method == FITLIB_METHOD_ROBUST ? cv::DIST_HUBER : cv::DIST_L2;
        Register("fit_line_" + m + "/" + n + "/opencv_fitline", [line, dist](benchmark::State &s) {
            cv::Vec4f out;
            for (auto _ : s) {
                // A parameter of 0 lets OpenCV choose the constant of the distance function; the
                // last two arguments are its radius and angle accuracies.
                cv::fitLine(line->cv, out, dist, 0, 0.01, 0.01);
                benchmark::DoNotOptimize(out);
            }
        });
        // This call takes no weighting option, so the circle fit has the same peer in the
        // least-squares and robust groups.
        Register("fit_circle_" + m + "/" + n + "/opencv_fitellipsedirect", [circle](benchmark::State &s) {
            for (auto _ : s) benchmark::DoNotOptimize(cv::fitEllipseDirect(circle->cv));
        });
        Register("fit_ellipse_" + m + "/" + n + "/opencv_fitellipsedirect", [ellipse](benchmark::State &s) {
            for (auto _ : s) benchmark::DoNotOptimize(cv::fitEllipseDirect(ellipse->cv));
        });
    }
}

// ---- the similarity estimate ----
void RegisterSimilarity(int count) {
    std::mt19937 rng(kSeed + 3 * count);
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    std::normal_distribution<double> noise(0.0, 0.2);
    // c and s already contain the scale: about 1.0509 and 0.3251. The source point (100, 0)
    // therefore maps to about (117.1, 25.5) after the shift by (12, -7), before noise.
    const double angle = 0.3, scale = 1.1, c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    auto src = std::make_shared<std::vector<PointXY>>();
    auto dst = std::make_shared<std::vector<PointXY>>();
    for (int i = 0; i < count; ++i) {
        const double x = u(rng), y = u(rng);
        src->push_back({x, y});
        dst->push_back({c * x - s * y + 12.0 + noise(rng), s * x + c * y - 7.0 + noise(rng)});
    }
    const std::string g = "similarity/" + std::to_string(count) + "/";
    Register(g + "fitlib", [src, dst, count](benchmark::State &st) {
        // Reads the first source point, so count must be at least 1; main passes 4 and 1000.
        const PointXY origin = (*src)[0];
        MatchParam out;
        for (auto _ : st)
            benchmark::DoNotOptimize(CalcMatchParam(count, dst->data(), src->data(), &origin, &out));
    });
    Register(g + "eigen_umeyama", [src, dst, count](benchmark::State &st) {
        // Eigen's umeyama expects one point per column, so the pairs are rearranged here, outside
        // the timing.
        Eigen::Matrix2Xd a(2, count), b(2, count);
        for (int i = 0; i < count; ++i) {
            a.col(i) << (*src)[i].x, (*src)[i].y;
            b.col(i) << (*dst)[i].x, (*dst)[i].y;
        }
        for (auto _ : st) {
            // The last argument asks for the scale as well; without it the result would be a rigid
            // motion and not comparable with the similarity.
            Eigen::Matrix3d t = Eigen::umeyama(a, b, true);
            benchmark::DoNotOptimize(t.data());
        }
    });
    Register(g + "opencv_estimateaffinepartial2d", [src, dst, count](benchmark::State &st) {
        std::vector<cv::Point2f> a, b;
        for (int i = 0; i < count; ++i) {
            a.emplace_back(static_cast<float>((*src)[i].x), static_cast<float>((*src)[i].y));
            b.emplace_back(static_cast<float>((*dst)[i].x), static_cast<float>((*dst)[i].y));
        }
        // With a threshold far above the noise every pair is an inlier and the final
        // refinement is the least-squares similarity, the same estimate as ours.
        for (auto _ : st) {
            // The timing covers the robust sampling as well as the refinement. The inlier mask is
            // not requested.
            cv::Mat t = cv::estimateAffinePartial2D(a, b, cv::noArray(), cv::RANSAC, 1e6);
            benchmark::DoNotOptimize(t.data);
        }
    });
}

}  // namespace

int main(int argc, char **argv) {
    for (int n : {3, 6, 10, 50}) RegisterEigen(n);
    RegisterSvd(3, 3);
    RegisterSvd(10, 6);
    RegisterSvd(100, 10);
    RegisterLeastSquares(100, 3);
    RegisterLeastSquares(1000, 10);
    for (int n : {100, 1000, 10000}) RegisterFits(n);
    RegisterSimilarity(4);
    RegisterSimilarity(1000);
    // Keeps OpenCV's own parallel loops on one thread. It has to come before the benchmarks run,
    // not before they are registered.
    cv::setNumThreads(1);
    // Initialize removes the flags it recognises from argv, so whatever remains is unknown and
    // ends the program with status 1 before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
