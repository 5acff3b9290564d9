/* qr_pivoted.c - linear least squares A x = b by QR factorisation with column pivoting (modified
 * Gram-Schmidt), followed by iterative refinement; reports the numerical rank. The matrix is
 * taken as column arrays, one per unknown; SolveLeastSquares is the entry for a row-major matrix. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "fitlib/fitlib.h"

/* A column whose remaining norm, relative to its norm before the first step, falls below this is
 * numerically dependent on the columns already chosen. */
static const double PIVOT_TINY = 1e-12;
/* Refinement stops when the correction is this small relative to the solution. */
static const double REFINE_TOLERANCE = 1e-12;
enum { REFINE_MAX_PASSES = 10 };

/* Position of element (r, c), c >= r, of the packed upper triangle. */
static int PackedIndex(int cols, int r, int c) {
    return r * cols - r * (r - 1) / 2 + (c - r);
}

static double Dot(int n, const double *p, const double *q) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += p[i] * q[i];
    return sum;
}

static double Norm(int n, const double *p) {
    return sqrt(Dot(n, p, p));
}

void TransposeToColumns(int rows, int cols, const double *a, double *out) {
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) out[i + rows * j] = a[i * cols + j];
}

void LinearResidual(int cols, int rows, const double *const *columns, const double *x, const double *b,
                    double *r) {
    for (int i = 0; i < rows; ++i) {
        double s = b[i];
        for (int j = 0; j < cols; ++j) s -= columns[j][i] * x[j];
        r[i] = s;
    }
}

/* Exchanges positions i and p (p > i) of the factorisation in progress. */
static void SwapPivot(QRFactor *qr, double *norms, double *firstNorms, int i, int p) {
    int t = qr->perm[i];
    qr->perm[i] = qr->perm[p];
    qr->perm[p] = t;
    double d = norms[i];
    norms[i] = norms[p];
    norms[p] = d;
    d = firstNorms[i];
    firstNorms[i] = firstNorms[p];
    firstNorms[p] = d;
    double *column = qr->columns[i];
    qr->columns[i] = qr->columns[p];
    qr->columns[p] = column;
    for (int r = 0; r < i; ++r) {
        double *ri = qr->R + PackedIndex(qr->cols, r, i);
        double *rp = qr->R + PackedIndex(qr->cols, r, p);
        d = *ri;
        *ri = *rp;
        *rp = d;
    }
}

/* Clears what lies beyond the rank, so that the rejected columns contribute nothing. */
static void ClearBeyondRank(QRFactor *qr) {
    for (int c = qr->rank; c < qr->cols; ++c) {
        for (int r = 0; r <= c; ++r) qr->R[PackedIndex(qr->cols, r, c)] = 0.0;
        if (qr->rows > 0) memset(qr->columns[c], 0, (size_t)qr->rows * sizeof(double));
    }
}

int FactorQRPivoted(QRFactor *qr) {
    const int rows = qr->rows, cols = qr->cols;
    qr->rank = 0;
    if (cols <= 0) return FITLIB_OK;
    if (rows <= 0) {
        ClearBeyondRank(qr);
        return FITLIB_OK;
    }
    double *norms = (double *)malloc((size_t)cols * sizeof(double));
    double *firstNorms = (double *)malloc((size_t)cols * sizeof(double));
    if (norms == NULL || firstNorms == NULL) {
        free(norms);
        free(firstNorms);
        return FITLIB_NO_MEMORY;
    }

    for (int i = 0; i < cols; ++i) {
        /* The pivot is the remaining column with the largest norm relative to its first norm:
         * absolute at the first step, then the share of each column not yet explained. A zero
         * column gets the first norm -1 so that it never becomes a candidate. */
        int pick = -1;
        double best = 0.0;
        for (int j = i; j < cols; ++j) {
            double n = Norm(rows, qr->columns[j]);
            double candidate;
            if (i == 0) {
                if (n == 0.0) n = -1.0;
                firstNorms[j] = n;
                candidate = n;
            } else {
                candidate = n / firstNorms[j];
            }
            norms[j] = n;
            if (candidate > best) {
                best = candidate;
                pick = j;
            }
        }
        if (best < PIVOT_TINY) break;
        qr->rank = i + 1;
        if (pick != i) SwapPivot(qr, norms, firstNorms, i, pick);

        double *q = qr->columns[i];
        const double diagonal = norms[i];
        qr->R[PackedIndex(cols, i, i)] = diagonal;
        for (int k = 0; k < rows; ++k) q[k] /= diagonal;
        /* Modified Gram-Schmidt: remove the new direction from every later column at once. */
        for (int l = i + 1; l < cols; ++l) {
            double *column = qr->columns[l];
            const double r = Dot(rows, q, column);
            qr->R[PackedIndex(cols, i, l)] = r;
            for (int k = 0; k < rows; ++k) column[k] -= r * q[k];
        }
    }
    if (qr->rank < cols) ClearBeyondRank(qr);
    free(norms);
    free(firstNorms);
    return FITLIB_OK;
}

int SolveQRFactored(const QRFactor *qr, const double *b, double *x) {
    const int rows = qr->rows, cols = qr->cols, rank = qr->rank;
    double *scratch = NULL;
    if (rows > 0) {
        scratch = (double *)malloc((size_t)rows * sizeof(double));
        if (scratch == NULL) return FITLIB_NO_MEMORY;
        memcpy(scratch, b, (size_t)rows * sizeof(double));
    }
    /* Q^T b by modified Gram-Schmidt: project out one direction at a time. */
    for (int k = 0; k < rank; ++k) {
        const double *q = qr->columns[k];
        const double d = Dot(rows, q, scratch);
        x[qr->perm[k]] = d;
        for (int i = 0; i < rows; ++i) scratch[i] -= d * q[i];
    }
    for (int k = rank; k < cols; ++k) x[qr->perm[k]] = 0.0;
    for (int k = rank - 1; k >= 0; --k) {
        double s = x[qr->perm[k]];
        for (int j = k + 1; j < rank; ++j) s -= qr->R[PackedIndex(cols, k, j)] * x[qr->perm[j]];
        x[qr->perm[k]] = s / qr->R[PackedIndex(cols, k, k)];
    }
    free(scratch);
    return FITLIB_OK;
}

int RefineLeastSquares(const double *const *columns, const QRFactor *qr, double *x, double *b) {
    const int rows = qr->rows, cols = qr->cols;
    if (rows <= 0 || cols <= 0) return FITLIB_OK;
    double *savedB = (double *)malloc((size_t)rows * sizeof(double));
    double *previous = (double *)malloc((size_t)cols * sizeof(double));
    if (savedB == NULL || previous == NULL) {
        free(savedB);
        free(previous);
        return FITLIB_NO_MEMORY;
    }
    memcpy(savedB, b, (size_t)rows * sizeof(double));

    int status = FITLIB_OK;
    for (int pass = 0; pass < REFINE_MAX_PASSES; ++pass) {
        memcpy(previous, x, (size_t)cols * sizeof(double));
        const double size = Norm(cols, previous);
        /* The correction solves the same least-squares problem with the residual as its
         * right-hand side; b serves as the scratch for that residual. */
        LinearResidual(cols, rows, columns, previous, savedB, b);
        status = SolveQRFactored(qr, b, x);
        memcpy(b, savedB, (size_t)rows * sizeof(double));
        if (status < 0) {
            memcpy(x, previous, (size_t)cols * sizeof(double));
            break;
        }
        const double change = Norm(cols, x);
        for (int j = 0; j < cols; ++j) x[j] += previous[j];
        /* A NaN ratio (a zero solution) compares false and ends the passes as well. */
        if (!(change / size > REFINE_TOLERANCE)) break;
    }
    free(savedB);
    free(previous);
    return status;
}

int SolveLeastSquaresQR(int cols, int rows, const double *const *columns, double *b, double *x) {
    /* An empty system accepts no column; a negative size is treated alike rather than returned,
     * where it would read as a status. */
    if (cols <= 0 || rows <= 0) return 0;
    if (rows < cols) return rows;

    double **work = AllocMatrix(cols, rows);
    double *R = (double *)malloc((size_t)cols * (size_t)(cols + 1) / 2 * sizeof(double));
    int *perm = (int *)malloc((size_t)cols * sizeof(int));
    if (work == NULL || R == NULL || perm == NULL) {
        FreeMatrix(work);
        free(R);
        free(perm);
        return FITLIB_NO_MEMORY;
    }
    /* Pivoting reorders the table; the block must go back to its first entry to be released. */
    double *block = work[0];
    memset(R, 0, (size_t)cols * (size_t)(cols + 1) / 2 * sizeof(double));
    for (int j = 0; j < cols; ++j) {
        memcpy(work[j], columns[j], (size_t)rows * sizeof(double));
        perm[j] = j;
        x[j] = 0.0;
    }

    QRFactor qr = {rows, cols, 0, work, R, perm};
    int status = FactorQRPivoted(&qr);
    if (status == FITLIB_OK) status = SolveQRFactored(&qr, b, x);
    if (status == FITLIB_OK) status = RefineLeastSquares(columns, &qr, x, b);

    work[0] = block;
    FreeMatrix(work);
    free(R);
    free(perm);
    return status < 0 ? status : qr.rank;
}

int SolveLeastSquares(int rows, int cols, const double *a, double *b, double *x) {
    if (a == NULL || b == NULL || x == NULL) return FITLIB_BAD_ARGUMENT;
    if (rows <= 0 || cols <= 0 || rows < cols) return FITLIB_BAD_ARGUMENT;
    double **columns = AllocMatrix(cols, rows);
    if (columns == NULL) return FITLIB_NO_MEMORY;
    TransposeToColumns(rows, cols, a, columns[0]);
    const int rank = SolveLeastSquaresQR(cols, rows, (const double *const *)columns, b, x);
    FreeMatrix(columns);
    if (rank < 0) return FITLIB_NO_MEMORY;
    if (rank < cols) return FITLIB_BAD_ARGUMENT;
    return FITLIB_OK;
}
