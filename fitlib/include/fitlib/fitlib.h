/* fitlib.h - the fitting library's one public header: geometric fits (lines, circles, conics,
 * quadrics, 3-D lines and planes) with robust reweighting, small dense linear algebra, solvers and
 * plane geometry. Plain C interface, usable from C and C++.
 *
 * Conventions of the whole library:
 * - Point arrays are interleaved doubles (x0, y0, x1, y1, ... in 2-D; x, y, z triples in 3-D) passed
 *   as a pointer and a count of points, never a count of doubles.
 * - Matrices at the interface are flat row-major arrays of doubles owned by the caller.
 * - Every routine that needs working memory takes it from malloc on entry and releases all of it on
 *   every way out; nothing is cached and there is no global state, so calls on separate data may run
 *   on different threads at once.
 * - Routines return 0 or a negative status (below); results go to out-parameters. After a failure an
 *   output may hold partial values unless the routine's contract says it is left untouched.
 * - Fits share one calling form, fit(count, points, method, tuning, out): method 0 is plain least
 *   squares, method 1 robust (Tukey-biweight reweighting with cut-off tuning x 1.4826 x the median
 *   absolute residual); tuning must be > 0 with method 1 and is ignored with method 0.
 *
 * C code that includes <complex.h> as well must #undef I before this header: QuadricCoef has a
 * field named I. */
#ifndef FITLIB_FITLIB_H
#define FITLIB_FITLIB_H

/* The records and declarations are kept one to a line and aligned by hand, so that the header
 * reads as a table of the library. */
/* clang-format off */

#define FITLIB_VERSION_MAJOR 1
#define FITLIB_VERSION_MINOR 0
#define FITLIB_VERSION_PATCH 0
/* The version as one number, major x 10000 + minor x 100 + patch, as GetFitlibVersion returns it. */
#define FITLIB_VERSION (FITLIB_VERSION_MAJOR * 10000 + FITLIB_VERSION_MINOR * 100 + FITLIB_VERSION_PATCH)

/* FITLIB_API marks the routines that a shared build of the library exports; everything else is
 * hidden. */
#if defined(_WIN32)
#if defined(FITLIB_BUILDING_SHARED)
#define FITLIB_API __declspec(dllexport)
#elif defined(FITLIB_USING_SHARED)
#define FITLIB_API __declspec(dllimport)
#else
#define FITLIB_API
#endif
#elif defined(__GNUC__)
#define FITLIB_API __attribute__((visibility("default")))
#else
#define FITLIB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Status codes ==== */
enum {
    FITLIB_OK = 0,                      /* success */
    FITLIB_CONVERGED = 1,               /* CalcRobustWeights only: the weights have settled */
    FITLIB_NO_MEMORY = -1,              /* an allocation failed; everything taken was released */
    FITLIB_BAD_ARGUMENT = -2,           /* count below the minimum, null pointer, bad method/tuning */
    FITLIB_DEGENERATE = -100,           /* degenerate geometry or inconsistent sizes */
    FITLIB_SINGULAR = -110,             /* singular matrix */
    FITLIB_NO_CONVERGENCE = -111,       /* eigenvalue iteration limit reached */
    FITLIB_SVD_FAILED = -112,           /* decomposition not possible */
    FITLIB_NOT_POSITIVE_DEFINITE = -113, /* Cholesky: matrix not positive definite */
    FITLIB_WEIGHTS_FAILED = -130,       /* robust weighting failed */
    FITLIB_ELLIPSE_CONSTRAINT = -131,   /* ellipse constraint not met */
    FITLIB_ELLIPSOID_CONSTRAINT = -132, /* ellipsoid constraint not met */
    FITLIB_QUADRIC_CLASS = -133         /* quadric classification test failed */
};

/* Fit methods. */
enum { FITLIB_METHOD_LEAST_SQUARES = 0, FITLIB_METHOD_ROBUST = 1 };

/* ==== Version ==== */
/* Returns the version of the library the program runs with, packed as FITLIB_VERSION, and writes
 * its parts to major, minor and patch where they are not NULL. A program compiled against this
 * header works with any library of the same major version. */
FITLIB_API int GetFitlibVersion(int *major, int *minor, int *patch);

/* ==== Records ==== */
typedef struct PointXY  { double x; double y; } PointXY;
typedef struct LineCoef { double a; double b; double c; } LineCoef;
typedef struct PointXYZ     { double x; double y; double z; } PointXYZ;
typedef struct CircleParam  { double cx; double cy; double r; } CircleParam;
typedef struct ParabolaCoef { double a; double b; double c; } ParabolaCoef;
typedef struct Line3DParam  { double px; double py; double pz; double dx; double dy; double dz; } Line3DParam;
typedef struct PlaneCoef    { double a; double b; double c; double d; } PlaneCoef;
typedef struct QRFactor {
    int rows, cols, rank;
    double **columns;   /* cols pointers to rows doubles of the work copy; pivoting swaps them */
    double *R;          /* upper triangle packed by rows, cols (cols + 1) / 2 doubles */
    int *perm;          /* perm[k]: input index of the column now in position k */
} QRFactor;
typedef struct ConicCoef    { double a, b, c, d, e, f; } ConicCoef;
typedef struct EllipseParam { double cx, cy, semiMajor, semiMinor, angle; } EllipseParam;
typedef struct QuadricCoef  { double A, B, C, D, E, F, G, H, I, J; } QuadricCoef;
typedef struct EllipsoidParam {
    double cx, cy, cz, semiMajor, semiMiddle, semiMinor, azimuth, elevation, roll;
} EllipsoidParam;

/* ==== Matrix and vector storage ==== */
/* Allocates a rows x cols working matrix: a table of rows pointers into one contiguous row-major
 * block (m[0] is the flat array; contents undefined). Returns NULL when either allocation fails,
 * leaving nothing allocated, and NULL without allocating when rows or cols is 0 or below or the
 * block's size in bytes does not fit in a size_t. */
FITLIB_API double **AllocMatrix(int rows, int cols);
/* Releases a matrix from AllocMatrix (block, then table); NULL does nothing. */
FITLIB_API void     FreeMatrix(double **m);
/* Copies rows x cols doubles from the flat array src to the flat array dst (pass m[0] for a
 * working matrix); the arrays may overlap. Does nothing when rows or cols is 0 or below. */
FITLIB_API void     CopyMatrix(int rows, int cols, const double *src, double *dst);
/* Allocates n doubles (contents undefined); NULL when the allocation fails, and NULL without
 * allocating when n is 0 or below. */
FITLIB_API double  *AllocVector(int n);
/* Releases a vector from AllocVector; NULL does nothing. */
FITLIB_API void     FreeVector(double *v);

/* ==== Point normalisation ==== */
/* Writes to out the count points of dimension dim (1, 2 or 3) moved to their mean (written to
 * centre, dim doubles) and scaled by *scale = sqrt(dim) / mean distance from it (1 when all points
 * coincide), so that p = q / scale + centre maps back. out may be in; centre and scale must not lie
 * in out. Any other dim writes nothing; count must be at least 1. */
FITLIB_API void     NormalizePoints(int dim, int count, const double *in, double *out, double *centre, double *scale);

/* ==== Robust weights and the median ==== */
/* One reweighting step: the cut-off is tuning x the median |residual|; type 1 gives Tukey's biweight
 * (1 - (r/c)^2)^2 below it, type 0 its square root, 0 at and beyond it. weights holds the previous
 * pass's weights on entry and the new ones on return. Returns FITLIB_OK, FITLIB_CONVERGED when the
 * weights moved by less than 2% of their total or the cut-off is below 1e-12 (weights untouched
 * then), FITLIB_NO_MEMORY (also for count below 1; weights untouched), or FITLIB_WEIGHTS_FAILED for
 * another type (weights untouched) or new weights totalling below 1e-12 (weights overwritten). */
FITLIB_API int      CalcRobustWeights(int type, int count, const double *residuals, double *weights, double tuning);
/* Returns the median of count values (the mean of the two middle ones for an even count),
 * reordering the array in place when count is above 2. Returns NaN for count below 1. */
FITLIB_API double   MedianSelect(int count, double *values);

/* ==== Symmetric eigen solver (cyclic Jacobi) and the heap sort ==== */
/* Eigen decomposition of the symmetric n x n matrix (row-major, read only; only the diagonal and
 * the upper part are used): values gets the eigenvalues largest first, vectors (n x n) the unit
 * eigenvectors as rows in the same order; either may be NULL, and both NULL returns FITLIB_OK at
 * once. Returns FITLIB_OK, FITLIB_NO_MEMORY (also for n below 1), or FITLIB_NO_CONVERGENCE after 50
 * sweeps; on failure the outputs may hold partial values. */
FITLIB_API int      EigenSymmetric(int n, const double *matrix, double *values, double *vectors);
/* Heap-sorts n values in place into non-increasing order; when index (n ints) is not NULL its
 * entries move with the values. The order of equal values is fixed (deterministic), not stable. */
FITLIB_API void     SortWithIndex(int n, double *values, int *index);

/* ==== Two-dimensional line fit ==== */
/* One weighted orthogonal line fit of count points: out gets the line a x + b y + c = 0 through the
 * weighted centroid with unit normal (a, b) along the direction of least weighted spread (the
 * closed form of the 2 x 2 eigenproblem; nothing is allocated). The weights must add up to more
 * than 0. Returns FITLIB_OK, or FITLIB_NO_CONVERGENCE with out untouched when a weighted moment is
 * not finite (a NaN or infinite point or weight). */
FITLIB_API int      SolveLineWeighted(int count, const double *weights, const double *points, LineCoef *out);
/* Orthogonal least-squares line through count >= 2 points: method 0 plain, method 1 robust (up to 20
 * Tukey-biweight passes with cut-off tuning x 1.4826 x the median residual, tuning > 0; a NaN
 * tuning passes the check and ends in FITLIB_WEIGHTS_FAILED when there are more than 2 points).
 * out gets a x + b y + c = 0 with a^2 + b^2 = 1, the normal's sign as the Jacobi eigen solver gives
 * it for the scatter: b > 0 when the points spread more along x than along y, otherwise a > 0 (the
 * diagonal y = x gives (sqrt(1/2), -sqrt(1/2), 0)). The plain fit allocates nothing. Returns
 * FITLIB_OK; FITLIB_BAD_ARGUMENT with nothing allocated and out untouched; or FITLIB_NO_MEMORY
 * (also for count above INT_MAX / 2), FITLIB_NO_CONVERGENCE (a point that is not finite),
 * FITLIB_WEIGHTS_FAILED with out possibly holding intermediate values. */
FITLIB_API int      FitLine2D(int count, const double *points, unsigned int method, double tuning, LineCoef *out);

/* ==== LU factorisation, square solver and line intersection ==== */
/* Factorises the n x n row-major matrix a in place with scaled partial pivoting; rows are not
 * moved: perm[j] is the row at elimination position j, holding L's multipliers left of column j and
 * U from column j on. A column's first candidate is taken unless a later one is strictly larger
 * (relative to its row's largest element), so ties keep the earlier row and a column of NaNs still
 * picks one. *det gets the determinant. Returns FITLIB_OK, FITLIB_NO_MEMORY (det not written; also
 * for n below 1), or FITLIB_SINGULAR (det 0, a partly factorised) for a zero row, a zero pivot or a
 * determinant that underflows to 0. */
FITLIB_API int      FactorLU(int n, double *a, int *perm, double *det);
/* Solves the n x n system matrix x = rhs (both read only) by LU factorisation of a copy; x must not
 * overlap them. Returns FITLIB_OK, FITLIB_NO_MEMORY (also for n below 1) or FITLIB_SINGULAR; x is
 * written only on success. */
FITLIB_API int      SolveLinear(int n, const double *matrix, const double *rhs, double *x);
/* Writes to point the meeting point of the lines a x + b y + c = 0 (normals need not be unit).
 * Returns FITLIB_OK, or FITLIB_DEGENERATE with point untouched for a normal shorter than 1e-14,
 * parallel or coincident lines, and lack of memory. */
FITLIB_API int      IntersectLine2D(const LineCoef *line1, const LineCoef *line2, PointXY *point);

/* ==== Linear least squares by pivoted QR ==== */
/* The column-array routines take the matrix as cols arrays of rows doubles (one per unknown); they
 * never write the caller's columns or their pointer table and do not check their pointers. */

/* Least-squares solution x (cols) of the row-major rows x cols system A x = b. Returns FITLIB_OK;
 * FITLIB_BAD_ARGUMENT (nothing allocated, x untouched) for a null pointer, rows or cols <= 0 or
 * rows < cols, and also when the rank is below cols; FITLIB_NO_MEMORY. b is scratch, restored. */
FITLIB_API int  SolveLeastSquares(int rows, int cols, const double *a, double *b, double *x);
/* Least squares by QR with column pivoting and iterative refinement. Returns the numerical rank
 * (the unknowns of rejected columns are 0), rows when 0 < rows < cols and 0 when rows or cols is
 * <= 0 (in both cases x untouched, nothing allocated), or FITLIB_NO_MEMORY. b is restored. */
FITLIB_API int  SolveLeastSquaresQR(int cols, int rows, const double *const *columns, double *b, double *x);
/* Iteratively reweighted correction of the start x (at most 10 passes; rows multiplied by the
 * square-root biweight with cut-off scale x median absolute residual). Returns FITLIB_OK (also when
 * cols <= 0), FITLIB_NO_MEMORY for its own allocations, FITLIB_WEIGHTS_FAILED when the weighting
 * or the inner solve fails (including its allocations, and rows <= 0); x keeps the last pass. */
FITLIB_API int  SolveLeastSquaresRobust(int cols, int rows, const double *const *columns, const double *b, double scale, double *x);
/* Modified Gram-Schmidt with column pivoting of qr->columns in place (rows, cols, columns, a zeroed
 * R and perm = identity set by the caller): sets rank, R and perm; columns beyond the rank and
 * their R entries are cleared. Returns FITLIB_OK or FITLIB_NO_MEMORY (factor unusable). */
FITLIB_API int  FactorQRPivoted(QRFactor *qr);
/* Solves R x = Q^T b for a factored system, unknowns beyond the rank 0; b is read only. Returns
 * FITLIB_OK or FITLIB_NO_MEMORY (x untouched). */
FITLIB_API int  SolveQRFactored(const QRFactor *qr, const double *b, double *x);
/* Refines x (at most 10 passes, until the correction is below 1e-12 of |x|) with the residuals of
 * the caller's columns; b serves as scratch and is restored on every path. Returns FITLIB_OK or
 * FITLIB_NO_MEMORY (x then holds the last completed pass). */
FITLIB_API int  RefineLeastSquares(const double *const *columns, const QRFactor *qr, double *x, double *b);
/* r = b - A x (rows doubles); r may be b itself. No checks. */
FITLIB_API void LinearResidual(int cols, int rows, const double *const *columns, const double *x, const double *b, double *r);
/* Writes the row-major rows x cols matrix a as column arrays: out[i + rows j] = a[i cols + j]. */
FITLIB_API void TransposeToColumns(int rows, int cols, const double *a, double *out);

/* ==== Robust fit family: circle, parabola, 3-D line, plane, centres ==== */
/* All fits return FITLIB_BAD_ARGUMENT before allocating and without writing out when points or out
 * is null, count is below the fit's minimum, method > 1, or method is 1 and tuning <= 0 (NaN
 * passes); FITLIB_NO_MEMORY when an allocation fails. The robust passes run only above the
 * minimum count; running out of them is not a failure. */

/* Algebraic circle fit, at least 3 points. Returns FITLIB_OK; FITLIB_BAD_ARGUMENT also for collinear
 * or coincident points; FITLIB_WEIGHTS_FAILED from the robust solve (which reports a lack of memory
 * in its weighting or inner solve so too). out written only on success. */
FITLIB_API int  FitCircle2D(int count, const double *points, unsigned int method, double tuning, CircleParam *out);
/* Fit of y = a x^2 + b x + c, at least 3 points. Returns FITLIB_OK; FITLIB_BAD_ARGUMENT also for
 * fewer than three distinct x; FITLIB_WEIGHTS_FAILED from the robust solve, as for FitCircle2D. out
 * written only on success. */
FITLIB_API int  FitParabola2D(int count, const double *points, unsigned int method, double tuning, ParabolaCoef *out);
/* Orthogonal 3-D line fit, at least 2 points: the weighted centroid and the unit direction of
 * greatest spread. Passes on FITLIB_NO_CONVERGENCE and FITLIB_WEIGHTS_FAILED; after a failure out
 * may hold an intermediate model. */
FITLIB_API int  FitLine3D(int count, const double *points, unsigned int method, double tuning, Line3DParam *out);
/* Orthogonal plane fit, at least 3 points: unit normal (a, b, c) of least spread and d. Statuses as
 * FitLine3D; after a failure out may hold an intermediate model. */
FITLIB_API int  FitPlane3D(int count, const double *points, unsigned int method, double tuning, PlaneCoef *out);
/* Robust centres (weighted means reweighted by the distance from the current centre), at least 2
 * values or points. Pass on FITLIB_WEIGHTS_FAILED; after a failure out may hold an intermediate. */
FITLIB_API int  FitCenter1D(int count, const double *values, unsigned int method, double tuning, double *out);
FITLIB_API int  FitCenter2D(int count, const double *points, unsigned int method, double tuning, PointXY *out);
FITLIB_API int  FitCenter3D(int count, const double *points, unsigned int method, double tuning, PointXYZ *out);
/* One weighted orthogonal line fit in the points' own coordinates: point = weighted centroid,
 * direction = unit eigenvector of the largest scatter eigenvalue. The weights must have a positive
 * sum (not checked). Returns FITLIB_OK or the eigen solver's FITLIB_NO_MEMORY or
 * FITLIB_NO_CONVERGENCE. */
FITLIB_API int  SolveLine3DWeighted(int count, const double *weights, const double *points, Line3DParam *out);
/* One weighted plane fit: normal = eigenvector of the smallest scatter eigenvalue, through the
 * weighted centroid. Weights and statuses as SolveLine3DWeighted. */
FITLIB_API int  SolvePlaneWeighted(int count, const double *weights, const double *points, PlaneCoef *out);

/* ==== Residuals, distances and weighted centroids ==== */
/* None of these checks its arguments: pointers must be valid, a line's normal or direction and a
 * plane's normal must be non-zero, and the weights of the centroids must have a non-zero sum. */

/* out[i] = |a x + b y + c| / sqrt(a^2 + b^2) for each 2-D point. */
FITLIB_API void LineDistances2D(int count, const double *points, const LineCoef *line, double *out);
/* out[i] = distance of each 3-D point from the line (direction of any non-zero length); points on
 * the line give exactly 0 even when rounding would make the squared distance negative. */
FITLIB_API void LineDistances3D(int count, const double *points, const Line3DParam *line, double *out);
/* out[i] = |a x + b y + c z + d| / sqrt(a^2 + b^2 + c^2) for each 3-D point. */
FITLIB_API void PlaneDistances3D(int count, const double *points, const PlaneCoef *plane, double *out);
/* out[i] = Euclidean distance of each point from the given point. */
FITLIB_API void PointDistances2D(int count, const double *points, const PointXY *point, double *out);
FITLIB_API void PointDistances3D(int count, const double *points, const PointXYZ *point, double *out);
/* out[i] = |values[i] - *m|. */
FITLIB_API void AbsDeviations1D(int count, const double *values, const double *m, double *out);
/* Weighted mean sum(w x) / sum(w) (per coordinate for the centroids) into out; always FITLIB_OK,
 * a zero weight sum is not guarded (it gives NaN or infinity). */
FITLIB_API int  WeightedMean1D(int count, const double *weights, const double *values, double *out);
FITLIB_API int  WeightedCentroid2D(int count, const double *weights, const double *points, PointXY *out);
FITLIB_API int  WeightedCentroid3D(int count, const double *weights, const double *points, PointXYZ *out);

/* ==== Dense matrix operations ==== */
/* Matrices are flat row-major arrays; sizes of zero or below make the element-wise routines do
 * nothing. Products sum over the inner index in increasing order from 0, write every element of
 * their output, and their output must not overlap a factor. */

/* c = a + b, element by element (c may be a or b). */
FITLIB_API void   AddMatrix(int rows, int cols, const double *a, const double *b, double *c);
/* c = a - b, element by element (c may be a or b). */
FITLIB_API void   SubtractMatrix(int rows, int cols, const double *a, const double *b, double *c);
/* b = x a, element by element (b may be a). */
FITLIB_API void   ScaleMatrix(double x, int rows, int cols, const double *a, double *b);
/* Sets the rows x cols doubles of a to 0. */
FITLIB_API void   ZeroMatrix(int rows, int cols, double *a);
/* a = x I, an n x n matrix. */
FITLIB_API void   SetScaledIdentity(double x, int n, double *a);
/* Returns the sum of the diagonal of the n x n matrix a; 0 for n of 0 or below. */
FITLIB_API double MatrixTrace(int n, const double *a);
/* r = p q (rP x cQ). Returns FITLIB_OK, or FITLIB_DEGENERATE with r untouched when cP != rQ. */
FITLIB_API int    MultiplyMatrix(int rP, int cP, const double *p, int rQ, int cQ, const double *q, double *r);
/* s = alpha p q + beta r (rP x cQ; r of that size too; s may be r). Returns FITLIB_OK, or
 * FITLIB_DEGENERATE with s untouched when cP != rQ. */
FITLIB_API int    MultiplyMatrixScaledAdd(double alpha, int rP, int cP, const double *p, int rQ, int cQ, const double *q,
                               double beta, const double *r, double *s);
/* flag non-zero: r = p^T q (cP x cQ, needs rP == rQ); flag 0: r = p q^T (rP x rQ, needs
 * cP == cQ). Returns FITLIB_OK, or FITLIB_DEGENERATE with r untouched on a size mismatch. */
FITLIB_API int    MultiplyTransposed(int flag, int rP, int cP, const double *p, int rQ, int cQ, const double *q, double *r);
/* flag non-zero: g = p^T p (cols x cols); flag 0: g = p p^T (rows x rows). */
FITLIB_API void   GramMatrix(int flag, int rows, int cols, const double *p, double *g);
/* Returns the determinant of the 3 x 3 matrix a and, when its magnitude exceeds 1e-9, writes the
 * inverse (adjugate / determinant) to b (not overlapping a); otherwise b is left untouched. */
FITLIB_API double Invert3x3(const double *a, double *b);
/* *det = determinant of the n x n matrix a (read only) by LU factorisation of a copy; a singular
 * matrix gives FITLIB_OK and 0. Returns FITLIB_NO_MEMORY (also for n below 1) with det untouched. */
FITLIB_API int    Determinant(int n, const double *a, double *det);
/* b = inverse of the n x n matrix a (read only; b must not overlap it). Returns FITLIB_OK,
 * FITLIB_NO_MEMORY (also for n below 1) or FITLIB_SINGULAR, b untouched on failure. */
FITLIB_API int    InvertMatrix(int n, const double *a, double *b);
/* Upper-triangular u with a = u^T u for the symmetric n x n matrix a, of which only the upper
 * triangle is read; u's strict lower triangle is set to 0. Returns FITLIB_OK, or
 * FITLIB_NOT_POSITIVE_DEFINITE when a remaining pivot falls below 1e-11 (u then holds the rows
 * completed before it). */
FITLIB_API int    FactorCholesky(int n, const double *a, double *u);

/* ==== Vector routines and sample statistics ==== */
/* Returns the sum of p[i] q[i] over i = 0 .. n-1, in that order; 0 for n of 0 or below. */
FITLIB_API double DotProduct(int n, const double *p, const double *q);
/* Returns the Euclidean length sqrt(DotProduct(n, p, p)). */
FITLIB_API double VectorNorm(int n, const double *p);
/* c = a x b for 3-vectors (c may be a or b). */
FITLIB_API void   CrossProduct3(const double *a, const double *b, double *c);
/* *angle = the angle between p and q in [0, pi]. Returns FITLIB_OK, or FITLIB_DEGENERATE with angle
 * untouched when either vector is no longer than 1e-9. */
FITLIB_API int    AngleBetweenVectors(int n, const double *p, const double *q, double *angle);
/* Returns p.q / (|p| |q|), or 0 when |p| |q| is below 1e-9. */
FITLIB_API double CosineSimilarity(int n, const double *p, const double *q);
/* Divides v by its length in place. Returns FITLIB_OK, or FITLIB_DEGENERATE with v unchanged when
 * the length is no greater than 1e-9. */
FITLIB_API int    NormalizeVector(int n, double *v);
/* r[i] = dot product of seq with seq rotated by i, for i = 0 .. lags-1. Returns FITLIB_OK,
 * FITLIB_DEGENERATE unless n > 0 and 0 < lags <= n, or FITLIB_NO_MEMORY; r is untouched on
 * failure. */
FITLIB_API int    CircularAutocorrelation(int n, const double *seq, int lags, double *r);
/* As CircularAutocorrelation, each lag divided by the product of the norms of the two windows (0
 * where that product is below 1e-9), so lag 0 of a non-zero sequence is 1. */
FITLIB_API int    NormalizedCircularAutocorrelation(int n, const double *seq, int lags, double *r);
/* Slides pattern (m values) along seq (n values) and reports the offset 0 .. n-m with the highest
 * normalised correlation score (0 for a window or pattern of norm product below 1e-9); the first of
 * equal maxima wins, and offset 0 with score 0 when no score is positive. Returns FITLIB_OK, or
 * FITLIB_DEGENERATE with offset and score untouched when n < m. */
FITLIB_API int    BestCorrelationOffset(int n, const double *seq, int m, const double *pattern, int *offset, double *score);
/* Mean, population variance (divided by n) and standard deviation of n values. Returns FITLIB_OK,
 * or FITLIB_DEGENERATE with the outputs untouched when n < 2. */
FITLIB_API int    MeanVarianceStd(int n, const double *values, double *mean, double *variance, double *deviation);
/* Returns the median of n ints (the mean of the two middle ones for an even n, added in 64 bits so
 * nothing overflows), reordering values in place when n is above 2. Returns NaN, reading nothing,
 * for n of 0 or below. */
FITLIB_API double MedianInt(int n, int *values);
/* *threshold = the midpoint between the two sorted neighbours that split the n values into the two
 * classes of greatest between-class variance (Otsu's criterion). Returns FITLIB_OK;
 * FITLIB_DEGENERATE, threshold untouched, for n below 2, a null pointer or a scratch copy that
 * cannot be allocated. */
FITLIB_API int    SplitThreshold(int n, const double *values, double *threshold);
/* qsort comparison of two doubles: -1 when the first is smaller, 1 when the second is, else 0. */
FITLIB_API int    CompareDoubles(const void *p, const void *q);

/* ==== Conic and ellipse fits ==== */
/* The conic a x^2 + b x y + c y^2 + d x + e y + f = 0. The three fits need at least 5 points, run
 * the robust passes only above 5, return FITLIB_BAD_ARGUMENT (nothing allocated) on a failed check
 * and write out only on success; otherwise they return FITLIB_NO_MEMORY, FITLIB_WEIGHTS_FAILED
 * (fewer than 5 points keep a non-zero weight, or all weights vanish), FITLIB_ELLIPSE_CONSTRAINT
 * (ellipse fits: no acceptable ellipse), or FITLIB_NO_CONVERGENCE / FITLIB_SINGULAR from the eigen
 * and linear solvers. The weighted solvers work on normalised points and use only the points of
 * non-zero weight. */

/* Algebraic conic fit: out gets the conic of least algebraic error, of unit Euclidean norm (its
 * sign is arbitrary); it may be of any type. */
FITLIB_API int  FitConic2D(int count, const double *points, unsigned int method, double tuning, ConicCoef *out);
/* Direct ellipse fit (the algebraic error minimised under 4 a c - b^2 > 0): out gets an ellipse's
 * conic of unit norm. Points of another conic give an ellipse or FITLIB_ELLIPSE_CONSTRAINT. */
FITLIB_API int  FitEllipseConic2D(int count, const double *points, unsigned int method, double tuning, ConicCoef *out);
/* The direct ellipse fit as centre, semi-axes (semiMajor along angle) and the angle of the major
 * axis against the x axis in [-pi/2, pi/2]. */
FITLIB_API int  FitEllipse2D(int count, const double *points, unsigned int method, double tuning, EllipseParam *out);
/* One weighted algebraic conic fit: out gets the unit eigenvector of the smallest eigenvalue of the
 * weighted scatter. Returns FITLIB_OK; FITLIB_WEIGHTS_FAILED (out untouched) when fewer than 5
 * weights are non-zero; FITLIB_NO_MEMORY or the eigen solver's status. */
FITLIB_API int  SolveConicWeighted(int count, const double *weights, const double *points, ConicCoef *out);
/* One weighted direct ellipse fit, scaled so that 4 a c - b^2 is 1 for an exact fit and the
 * weighted algebraic error is 1 otherwise. Returns FITLIB_OK; FITLIB_WEIGHTS_FAILED as
 * SolveConicWeighted; FITLIB_ELLIPSE_CONSTRAINT when no candidate is an ellipse (out then holds the
 * rejected conic if the regular case produced one, else is untouched); FITLIB_NO_MEMORY or the
 * status of the eigen solver or the inverse. */
FITLIB_API int  SolveEllipseConicWeighted(int count, const double *weights, const double *points, ConicCoef *out);
/* out[i] = a x^2 + b x y + c y^2 + d x + e y + f of each point (signed). */
FITLIB_API void ConicResiduals(int count, const double *points, const ConicCoef *conic, double *out);

/* ==== Quadric and ellipsoid fits ==== */
/* The quadric A x^2 + B y^2 + C z^2 + D x y + E x z + F y z + G x + H y + I z + J = 0 (C code
 * that includes <complex.h> must #undef I before this header). Both fits need at least 9 points,
 * run the robust passes only above 9, and return FITLIB_BAD_ARGUMENT (nothing allocated, out
 * untouched) on a failed check; otherwise FITLIB_NO_MEMORY, FITLIB_WEIGHTS_FAILED (fewer than 9
 * non-zero weights), FITLIB_NO_CONVERGENCE or FITLIB_SINGULAR from the solvers. */

/* Algebraic quadric fit of ellipsoid type: out gets the quadric of least algebraic error, of unit
 * norm (sign arbitrary). Returns FITLIB_QUADRIC_CLASS when its quadratic part is degenerate
 * (|determinant| < 1e-12 in the normalised frame) or indefinite, so points of a sphere or an
 * ellipsoid give FITLIB_OK and points of a hyperboloid, a cylinder or a plane give
 * FITLIB_QUADRIC_CLASS. out is working storage: after a failure it may hold an intermediate
 * quadric of the normalised frame. */
FITLIB_API int  FitQuadric3D(int count, const double *points, unsigned int method, double tuning, QuadricCoef *out);
/* Direct ellipsoid fit: out gets the centre, the semi-axes largest first, the azimuth and
 * elevation of the largest semi-axis (turned to y >= 0) and the roll of the smallest about it, in
 * radians; written only on success. Returns FITLIB_ELLIPSOID_CONSTRAINT when no acceptable
 * ellipsoid exists (e.g. coplanar points). */
FITLIB_API int  FitEllipsoid3D(int count, const double *points, unsigned int method, double tuning, EllipsoidParam *out);
/* One weighted algebraic quadric fit (unit eigenvector of the smallest scatter eigenvalue).
 * Returns FITLIB_OK; FITLIB_WEIGHTS_FAILED (out untouched) for fewer than 9 non-zero weights;
 * FITLIB_NO_MEMORY or the eigen solver's status. */
FITLIB_API int  SolveQuadricWeighted(int count, const double *weights, const double *points, QuadricCoef *out);
/* One weighted direct ellipsoid fit (least algebraic error with a positive sum of the principal
 * minors of the quadratic part). Returns FITLIB_OK; FITLIB_WEIGHTS_FAILED also for count <= 0;
 * FITLIB_ELLIPSOID_CONSTRAINT when no candidate is an ellipsoid (out then as for
 * SolveEllipseConicWeighted); FITLIB_NO_MEMORY or the status of the eigen solver or the inverse. */
FITLIB_API int  SolveEllipsoidQuadricWeighted(int count, const double *weights, const double *points, QuadricCoef *out);
/* out[i] = the quadric's value at each 3-D point (signed). */
FITLIB_API void QuadricResiduals(int count, const double *points, const QuadricCoef *quadric, double *out);

/* ==== Plane geometry on records ==== */
/* Angle in [0, pi/2] between the lines a x + b y + c = 0 (normals need not be unit). Returns FITLIB_OK,
 * also for coincident lines (angle 0), or FITLIB_DEGENERATE with angle untouched for a normal
 * shorter than 1e-14 or two distinct parallel lines (offsets differing by more than 1e-14). */
FITLIB_API int    AngleBetweenLines2D(const LineCoef *line1, const LineCoef *line2, double *angle);
/* Area of the triangle p1 p2 p3 (never negative). */
FITLIB_API void   TriangleArea2D(const PointXY *p1, const PointXY *p2, const PointXY *p3, double *area);
/* Signed area of the triangle p1 p2 p3: positive when the points turn counter-clockwise in a y-up
 * frame, negative when clockwise, 0 when collinear. */
FITLIB_API void   SignedTriangleArea2D(const PointXY *p1, const PointXY *p2, const PointXY *p3, double *area);
/* The bisector, with unit normal, of the angle enclosed by the two lines' normals once the second is
 * turned to agree with the first (non-negative dot product). Returns FITLIB_OK, or FITLIB_DEGENERATE
 * with bisector untouched for a normal shorter than 1e-14. */
FITLIB_API int    BisectLines2D(const LineCoef *line1, const LineCoef *line2, LineCoef *bisector);
/* The midpoint of p1 and p2; mid may be p1 or p2. */
FITLIB_API void   Midpoint2D(const PointXY *p1, const PointXY *p2, PointXY *mid);
/* The circle through p1, p2, p3 (a 3 x 3 solve). Returns FITLIB_OK, or FITLIB_DEGENERATE with circle
 * untouched for collinear (or coincident) points and when the solver cannot allocate. */
FITLIB_API int    CircleFrom3Points2D(const PointXY *p1, const PointXY *p2, const PointXY *p3, CircleParam *circle);
/* The circle with the segment p1 p2 as a diameter. */
FITLIB_API void   CircleFromDiameter2D(const PointXY *p1, const PointXY *p2, CircleParam *circle);
/* The circle point nearest to point and its distance |f - r| (f the distance from the centre); a point
 * exactly at the centre gets the circle point at angle 0, centre + (r, 0), and distance r. Returns
 * FITLIB_OK, or FITLIB_DEGENERATE with nothing written for a radius below 1e-14. */
FITLIB_API int    NearestPointOnCircle2D(const PointXY *point, const CircleParam *circle, PointXY *nearest, double *distance);
/* Distance |a x + b y + c| / sqrt(a^2 + b^2) from point to the line. Returns FITLIB_OK, or
 * FITLIB_DEGENERATE with distance untouched for a normal shorter than 1e-14. */
FITLIB_API int    PointLineDistance2D(const PointXY *point, const LineCoef *line, double *distance);
/* Euclidean distance between p1 and p2. */
FITLIB_API void   PointDistance2D(const PointXY *p1, const PointXY *p2, double *distance);
/* The foot of the perpendicular from point onto the line (a 2 x 2 solve). Returns FITLIB_OK, or
 * FITLIB_DEGENERATE with foot untouched for a normal shorter than 1e-14 and when the solver cannot
 * allocate; foot may be point. */
FITLIB_API int    FootOfPerpendicular2D(const PointXY *point, const LineCoef *line, PointXY *foot);
/* The two meeting points of the line and the circle: foot F of the centre's perpendicular plus and
 * minus the half chord along the line's direction (-b, a)/n, in this order; a line within 1e-14 of
 * tangency gives two equal points. Returns FITLIB_OK, or FITLIB_DEGENERATE with nothing written for a
 * normal or radius below 1e-14, a line that misses the circle, and when the solver cannot allocate. */
FITLIB_API int    IntersectLineCircle2D(const LineCoef *line, const CircleParam *circle, PointXY *point1, PointXY *point2);
/* The line through point along the direction angle (radians): (-sin, cos, c), unit normal. */
FITLIB_API void   LineFromPointAngle2D(const PointXY *point, double angle, LineCoef *line);
/* The line through p1 and p2 with unit normal (-dy, dx)/|d|, d = p2 - p1. Returns FITLIB_OK, or
 * FITLIB_DEGENERATE with line untouched when |d| is below 1e-14. */
FITLIB_API int    LineThroughPoints2D(const PointXY *p1, const PointXY *p2, LineCoef *line);
/* The perpendicular bisector of p1 p2, normal d/|d| (d = p2 - p1). Returns FITLIB_OK, or
 * FITLIB_DEGENERATE with line untouched when |d| is below 1e-14. */
FITLIB_API int    PerpendicularBisector2D(const PointXY *p1, const PointXY *p2, LineCoef *line);
/* The two tangents from point to the circle, each as a line through point with unit normal u and its
 * touching point centre + r u; a point within 1e-14 of the circle gives two equal tangents. Returns
 * FITLIB_OK, or FITLIB_DEGENERATE with nothing written for a radius below 1e-14, a point inside, and
 * when the solver cannot allocate. */
FITLIB_API int    TangentsFromPoint2D(const PointXY *point, const CircleParam *circle,
                           LineCoef *line1, PointXY *touch1, LineCoef *line2, PointXY *touch2);
/* The line moved by the vector shift: (a, b, c - a sx - b sy), normal not rescaled; moved may be line.
 * Returns FITLIB_OK, or FITLIB_DEGENERATE with moved untouched for a normal shorter than 1e-14. */
FITLIB_API int    TranslateLine2D(const LineCoef *line, const PointXY *shift, LineCoef *moved);
/* The line through point along direction, unit normal (dy, -dx)/|dir|. Returns FITLIB_OK, or
 * FITLIB_DEGENERATE with line untouched for a direction shorter than 1e-14. */
FITLIB_API int    LineThroughPointDirection2D(const PointXY *point, const PointXY *direction, LineCoef *line);

/* ==== Angles, poses and scalar plane geometry ==== */
/* a + b wrapped with range 0 (half range, limit L = pi/2 or 90) or non-zero (full, L = pi or 180), unit
 * 0 radians or non-zero degrees: a is first wrapped into (-L, L], b and the sum into [-L, L]. Values
 * far outside the range are reduced exactly first; an infinite angle gives NaN. */
FITLIB_API double AddAngles(int range, int unit, double a, double b);
/* x wrapped into (-L, L] by whole periods 2 L (range and unit as for AddAngles); far values are
 * reduced exactly, an infinite one gives NaN. */
FITLIB_API double WrapAngle(int range, int unit, double x);
/* 1 when the directions a and b (radians) are at most tol apart along the shorter arc, else 0. */
FITLIB_API int    AngleWithinTolerance(double a, double b, double tol);
/* The pose (x, y, t) followed by the relative pose (dx, dy, dt): position R(t) (dx, dy) + (x, y), heading
 * t + dt wrapped as AddAngles(1, 0, t, dt). */
FITLIB_API void   ComposePose2D(double x, double y, double t, double dx, double dy, double dt, double *outX, double *outY, double *outT);
/* The inverse pose: position -R(-t) (x, y), heading -t (not wrapped). */
FITLIB_API void   InvertPose2D(double x, double y, double t, double *outX, double *outY, double *outT);
/* The world point (px, py) in the local frame of the pose: R(-t) (p - (x, y)). */
FITLIB_API void   WorldToPose2D(double x, double y, double t, double px, double py, double *outX, double *outY);
/* The local point (px, py) of the pose carried to the world: R(t) p + (x, y). */
FITLIB_API void   PoseToWorld2D(double x, double y, double t, double px, double py, double *outX, double *outY);
/* The same as PoseToWorld2D. */
FITLIB_API void   TransformPointByPose2D(double x, double y, double t, double px, double py, double *outX, double *outY);
/* The point (px, py) rotated by t (radians, counter-clockwise) about the centre (cx, cy). */
FITLIB_API void   RotateAboutPoint2D(double cx, double cy, double t, double px, double py, double *outX, double *outY);
/* For the segment (x1, y1)-(x2, y2): its start (mode non-zero) or its midpoint (mode 0), and its
 * direction atan2(y2 - y1, x2 - x1). */
FITLIB_API void   SegmentPointAngle2D(int mode, double x1, double y1, double x2, double y2, double *outX, double *outY, double *outAngle);
/* Direction atan2(v[1], v[0]) of the vector v (2 doubles), in [-pi, pi]. */
FITLIB_API double VectorAngle2D(const double *v);
/* The acute angle in [0, pi/2] between the lines a1 x + b1 y + c1 = 0 and a2 x + b2 y + c2 = 0; the
 * offsets do not enter. A line with a = b = 0 gives NaN. */
FITLIB_API double AcuteLineAngle2D(double a1, double b1, double c1, double a2, double b2, double c2);
/* The meeting point of two lines. Returns FITLIB_OK, or FITLIB_DEGENERATE with nothing written when
 * |b1 a2 - a1 b2| <= 1e-9 (parallel or nearly so). */
FITLIB_API int    LineIntersectionPoint2D(double a1, double b1, double c1, double a2, double b2, double c2, double *outX, double *outY);
/* For y = a x^2 + b x + c: writes the vertex abscissa -b / (2 a) to outX and returns the value there.
 * Not guarded: with a = 0 both results are not finite. */
FITLIB_API double ParabolaVertex(double a, double b, double c, double *outX);
/* For the conic a x^2 + b x y + c y^2 + d x + e y + f = 0: writes its centre and returns the conic's
 * value there. Not guarded: with b^2 = 4 a c (no unique centre) the results are not finite. */
FITLIB_API double ConicCenter2D(double a, double b, double c, double d, double e, double f, double *outX, double *outY);
/* Returns the distance of (px, py) from the line and writes the foot of the perpendicular, but only
 * when a^2 + b^2 exceeds 1e-9; otherwise the outputs are untouched and the distance not finite for
 * a = b = 0. */
FITLIB_API double PointToLineFoot2D(double a, double b, double c, double px, double py, double *outX, double *outY);
/* Writes the circle point nearest to (px, py) and returns its distance; a point at the centre gets
 * the circle point at angle 0. */
FITLIB_API double CirclePointDistance2D(double cx, double cy, double r, double px, double py, double *outX, double *outY);
/* Distance |a px + b py + c| / sqrt(a^2 + b^2); not finite for a = b = 0. */
FITLIB_API double LinePointDistance2D(double a, double b, double c, double px, double py);
/* Euclidean distance between (x1, y1) and (x2, y2). */
FITLIB_API double TwoPointDistance2D(double x1, double y1, double x2, double y2);
/* The line through two points with unit normal (dy, x1 - x2)/len, the opposite of the normal that
 * LineThroughPoints2D gives. Returns FITLIB_OK, or FITLIB_DEGENERATE with nothing written when the
 * points are not more than 1e-9 apart. */
FITLIB_API int    LineFromTwoPoints2D(double x1, double y1, double x2, double y2, double *outA, double *outB, double *outC);
/* The line through (px, py) along (dx, dy): (dy, -dx, dx py - dy px), not normalised. */
FITLIB_API void   LineFromDirection2D(double dx, double dy, double px, double py, double *outA, double *outB, double *outC);
/* With h the coefficient of larger magnitude among a and b: the intercept -c / h (on the x axis when
 * |a| >= |b|, else on the y axis) and the normal direction atan2(b/h, a/h), dominant part positive. */
FITLIB_API void   LineInterceptAngle2D(double a, double b, double c, double *outIntercept, double *outAngle);
/* Area of the triangle with the given corners (never negative). */
FITLIB_API double TriangleAreaXY(double x1, double y1, double x2, double y2, double x3, double y3);
/* Signed area of the triangle, positive for counter-clockwise corners in a y-up frame. */
FITLIB_API double SignedTriangleAreaXY(double x1, double y1, double x2, double y2, double x3, double y3);

/* ==== Polynomial roots and the nearest point on an ellipse ==== */
/* Real roots of A x^2 + B x + C (coef = A, B, C) into roots (2), cancellation-free: two roots as
 * q / A and then C / q with q = -(B + sign(B) sqrt(B^2 - 4 A C)) / 2, a double root once, and the
 * linear root -C / B when A is 0. Returns the number written: 0, 1 or 2. */
FITLIB_API int    SolveQuadratic(const double *coef, double *roots);
/* Real roots of a x^3 + b x^2 + c x + d (coef, 4) into roots (3). Returns 0 without writing when
 * |a| <= 1e-9; 3 for three real roots (repeated ones included, a triple root three times); or 1,
 * with roots[1] and roots[2] set to 0. Real finite coefficients never give a NaN root. */
FITLIB_API int    SolveCubic(const double *coef, double *roots);
/* Real roots of a x^4 + ... + e (coef, 5) into roots (4) by Ferrari's method, unsorted; a double
 * root may come out twice, once, or not at all when rounding makes its factor's discriminant
 * negative. Returns 0 when |a| <= 1e-9, else the number of roots written (0 to 4). */
FITLIB_API int    SolveQuartic(const double *coef, double *roots);
/* Value at x of the polynomial of the given degree (coef, degree + 1, highest first), by Horner's
 * scheme; 0 for a negative degree. */
FITLIB_API double EvaluatePolynomial(int degree, const double *coef, double x);
/* The point of the ellipse (centre (cx, cy), semi-axes sa along its own x axis and sb, axis angle t)
 * nearest to (px, py), and its distance; also for circles, points on the axes and points far away.
 * Returns FITLIB_OK, or FITLIB_DEGENERATE with nothing written for a semi-axis not above 0 or an
 * input that is not finite. */
FITLIB_API int    NearestPointOnEllipse2D(double cx, double cy, double sa, double sb, double t, double px, double py,
                               double *outX, double *outY, double *outDistance);

/* ==== Singular value decomposition and its uses ==== */
/* A = U diag(w) Vt for the rows x cols matrix a (row-major, read only, rows >= cols, entries of any
 * finite size) by Golub-Reinsch: u (rows x cols) gets the left singular vectors as columns, w (cols)
 * the singular values descending and non-negative, vt (cols x cols) the right ones as rows. Any
 * output may be NULL (all NULL: FITLIB_OK at once). Returns FITLIB_OK, FITLIB_NO_MEMORY, or
 * FITLIB_SVD_FAILED for rows < cols, cols < 1 or a value not converged in 30 passes (the outputs
 * then hold unusable partial values; a non-finite entry ends so or with non-finite values). */
FITLIB_API int    SvdDecompose(int rows, int cols, const double *a, double *u, double *w, double *vt);
/* The minimum-norm least-squares solution x (cols) of a x = b (a rows x cols, b rows), dropping
 * singular values below rows x 2^-52 relative to the largest; a wide system (rows < cols) is solved
 * through the decomposition of a^T, in working memory proportional to rows x cols; an all-zero
 * matrix and rows = 0 give x = 0. Returns FITLIB_OK, FITLIB_NO_MEMORY, or FITLIB_SVD_FAILED (also
 * for cols < 1 or rows < 0). */
FITLIB_API int    SolveLeastSquaresSVD(int rows, int cols, const double *a, const double *b, double *x);
/* The proper rotation r (3 x 3, determinant +1) nearest to the 3 x 3 matrix a in the Frobenius norm:
 * U D Vt with D = diag(1, 1, 1/det(U Vt)). Returns FITLIB_OK, a status of SvdDecompose or
 * Determinant, or FITLIB_SINGULAR when det(U Vt) is exactly 0. */
FITLIB_API int    NearestRotation3x3(const double *a, double *r);

/* ==== Symmetric eigen solver by tridiagonal QL ==== */
/* Eigen decomposition of the symmetric n x n matrix (row-major, read only; the diagonal and lower part
 * are used) by Householder tridiagonalisation and implicit QL: values largest first, vectors (n x n)
 * the unit eigenvectors as rows in the same order, as EigenSymmetric gives them; either may be NULL,
 * both NULL returns FITLIB_OK at once. Returns FITLIB_OK, FITLIB_NO_MEMORY (also for n below 1), or
 * FITLIB_NO_CONVERGENCE after 50 iterations on one value; the outputs may then hold partial values. */
FITLIB_API int    EigenSymmetricQL(int n, const double *matrix, double *values, double *vectors);

#ifdef __cplusplus
}
#endif

/* clang-format on */
#endif /* FITLIB_FITLIB_H */
