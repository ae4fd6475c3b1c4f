/*
 * Declares the BLAS and LAPACK Fortran entry points directly, together with the complex type and
 * the pointer cast that bring complex data to them. Declarations are grouped by matrix structure.
 * Each factorisation family has a factor (trf), solve (trs), refine (rfs), condition estimate
 * (con) and inverse (tri) routine: d for real double and z for complex double. A typical solve
 * calls trf once, then trs with the same ipiv for each right-hand side; rfs and con also need the
 * unfactored matrix or its norm. Errors come back through info: negative for the index of a bad
 * argument, positive for a numeric failure.
 */
#pragma once
// The LAPACK and BLAS routines the numeric core calls, declared by their standard Fortran symbols
// (lower case with a trailing underscore), as Debian's liblapack and OpenBLAS export them.
//
// Binding rules, shared by every declaration below:
// - Every argument is passed by pointer, scalars included; INTEGER is a 32-bit `int` (the LP64
//   builds Debian ships).
// - Matrices are column-major with a leading dimension.
// - Each CHARACTER argument is followed, after all the ordinary arguments and in the same order,
//   by its hidden length of type `size_t` (gfortran 8 and later). Callers pass 1 for each letter.
// - Complex values are `lapack_cplx`, two adjacent doubles (re, im): the same layout as the
//   core's `TCplx` and as an interleaved complex vector, so a `TCplx*` or an interleaved
//   `double*` goes in through `LapackCplx`. This layer keeps no dependency on the core.
// - Complex functions (`zdotc_`) return their value in registers, like a C struct of two doubles.

#include <cstddef>
#include <type_traits>

// A plain aggregate, so it matches a C struct of two doubles both in memory and in the register
// return of zdotc_.
struct lapack_cplx {
  double re;
  double im;
};
// Holds the layout that the casts in LapackCplx and Fortran's COMPLEX*16 rely on: no padding and
// no hidden members.
static_assert(sizeof(lapack_cplx) == 2 * sizeof(double) && std::is_standard_layout_v<lapack_cplx>,
              "lapack_cplx must be two adjacent doubles");

// Views an array of interleaved (re, im) doubles, or of any two-double complex struct, as the
// complex array a Z routine takes. The routines are opaque to the compiler, so no C++ access
// through the other type happens.
template <class T>
auto LapackCplx(T* p) {
  using Plain = std::remove_cv_t<T>;
  // Accepts double, for an interleaved array of 2n doubles holding n values, or any
  // standard-layout type of the same size; 6 doubles give a 3-element complex array.
  static_assert(std::is_same_v<Plain, double> ||
                    (sizeof(Plain) == sizeof(lapack_cplx) && std::is_standard_layout_v<Plain>),
                "LapackCplx takes interleaved doubles or a two-double complex struct");
  // Keeps const, so a const input becomes const lapack_cplx* and can only reach const parameters.
  if constexpr (std::is_const_v<T>)
    return reinterpret_cast<const lapack_cplx*>(p);
  else
    return reinterpret_cast<lapack_cplx*>(p);
}

extern "C" {

// ---- BLAS level 1 ----
void daxpy_(const int* n, const double* alpha, const double* x, const int* incx, double* y,
            const int* incy);
// Complex form of y := alpha * x + y. Alpha is passed by pointer like every scalar, and only y is
// overwritten.
void zaxpy_(const int* n, const lapack_cplx* alpha, const lapack_cplx* x, const int* incx,
            lapack_cplx* y, const int* incy);
// Sum of the absolute values; a real Fortran function, so the double comes back directly.
double dasum_(const int* n, const double* x, const int* incx);
// Copies n elements with strides; a negative increment walks the vector from its far end.
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
void zcopy_(const int* n, const lapack_cplx* x, const int* incx, lapack_cplx* y, const int* incy);
// Real dot product: no conjugation, and the result is a plain double.
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
// Sum of conj(x[i]) * y[i].
lapack_cplx zdotc_(const int* n, const lapack_cplx* x, const int* incx, const lapack_cplx* y,
                   const int* incy);

// ---- BLAS level 2 ----
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy, size_t trans_len);
// y := alpha * op(A) * x + beta * y for an m x n A. trans is 'N', 'T' or 'C' (conjugate
// transpose); pass 1 as its length.
void zgemv_(const char* trans, const int* m, const int* n, const lapack_cplx* alpha,
            const lapack_cplx* a, const int* lda, const lapack_cplx* x, const int* incx,
            const lapack_cplx* beta, lapack_cplx* y, const int* incy, size_t trans_len);
// Reads only the triangle named by uplo ('U' or 'L'); the other triangle may hold anything.
void dsymv_(const char* uplo, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy,
            size_t uplo_len);
// Hermitian: only the named triangle is read, and the imaginary parts of the diagonal are taken as
// zero.
void zhemv_(const char* uplo, const int* n, const lapack_cplx* alpha, const lapack_cplx* a,
            const int* lda, const lapack_cplx* x, const int* incx, const lapack_cplx* beta,
            lapack_cplx* y, const int* incy, size_t uplo_len);
// x := op(A) * x in place for triangular A. diag 'U' assumes ones on the diagonal without reading
// it. Three letters mean three hidden lengths, in the order uplo, trans, diag.
void dtrmv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* a,
            const int* lda, double* x, const int* incx, size_t uplo_len, size_t trans_len,
            size_t diag_len);
void ztrmv_(const char* uplo, const char* trans, const char* diag, const int* n,
            const lapack_cplx* a, const int* lda, lapack_cplx* x, const int* incx,
            size_t uplo_len, size_t trans_len, size_t diag_len);

// ---- BLAS level 3 ----
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc, size_t transa_len, size_t transb_len);
// C := alpha * op(A) * op(B) + beta * C, with op(A) m x k and op(B) k x n. When beta is zero, C
// need not hold valid values on entry.
void zgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const lapack_cplx* alpha, const lapack_cplx* a, const int* lda, const lapack_cplx* b,
            const int* ldb, const lapack_cplx* beta, lapack_cplx* c, const int* ldc,
            size_t transa_len, size_t transb_len);
// side 'L' gives C := alpha * A * B + beta * C with A m x m; side 'R' gives alpha * B * A with A n
// x n.
void dsymm_(const char* side, const char* uplo, const int* m, const int* n, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta,
            double* c, const int* ldc, size_t side_len, size_t uplo_len);
void zhemm_(const char* side, const char* uplo, const int* m, const int* n,
            const lapack_cplx* alpha, const lapack_cplx* a, const int* lda, const lapack_cplx* b,
            const int* ldb, const lapack_cplx* beta, lapack_cplx* c, const int* ldc,
            size_t side_len, size_t uplo_len);
// B := alpha * op(A) * B, or alpha * B * op(A), in place. Four letters are followed by four hidden
// lengths in the same order.
void dtrmm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const double* alpha, const double* a, const int* lda, double* b,
            const int* ldb, size_t side_len, size_t uplo_len, size_t transa_len, size_t diag_len);
void ztrmm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const lapack_cplx* alpha, const lapack_cplx* a, const int* lda,
            lapack_cplx* b, const int* ldb, size_t side_len, size_t uplo_len, size_t transa_len,
            size_t diag_len);

// ---- Cholesky: symmetric / Hermitian positive definite ----
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t uplo_len);
// Overwrites the uplo triangle with U^H * U or L * L^H. info > 0 gives the order of the first
// leading minor that is not positive definite, and the factor is then incomplete.
void zpotrf_(const char* uplo, const int* n, lapack_cplx* a, const int* lda, int* info,
             size_t uplo_len);
// Solves with the factor from dpotrf, using the same uplo. B, n x nrhs, is overwritten by X.
void dpotrs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda,
             double* b, const int* ldb, int* info, size_t uplo_len);
void zpotrs_(const char* uplo, const int* n, const int* nrhs, const lapack_cplx* a, const int* lda,
             lapack_cplx* b, const int* ldb, int* info, size_t uplo_len);
// Improves X by iterative refinement and needs the original A, its factor AF and the unchanged B.
// ferr and berr get one bound per right-hand side; work holds 3n doubles and iwork n ints.
void dporfs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda,
             const double* af, const int* ldaf, const double* b, const int* ldb, double* x,
             const int* ldx, double* ferr, double* berr, double* work, int* iwork, int* info,
             size_t uplo_len);
// Complex form: work holds 2n complex values and rwork n doubles.
void zporfs_(const char* uplo, const int* n, const int* nrhs, const lapack_cplx* a, const int* lda,
             const lapack_cplx* af, const int* ldaf, const lapack_cplx* b, const int* ldb,
             lapack_cplx* x, const int* ldx, double* ferr, double* berr, lapack_cplx* work,
             double* rwork, int* info, size_t uplo_len);
// Estimates the reciprocal condition number from the factor. anorm must be the 1-norm of the
// original A, taken before factoring overwrote it. work holds 3n and iwork n.
void dpocon_(const char* uplo, const int* n, const double* a, const int* lda, const double* anorm,
             double* rcond, double* work, int* iwork, int* info, size_t uplo_len);
// work holds 2n complex values and rwork n doubles.
void zpocon_(const char* uplo, const int* n, const lapack_cplx* a, const int* lda,
             const double* anorm, double* rcond, lapack_cplx* work, double* rwork, int* info,
             size_t uplo_len);
// Turns the factor into the inverse within the same triangle; the other triangle is left as it
// was.
void dpotri_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t uplo_len);
void zpotri_(const char* uplo, const int* n, lapack_cplx* a, const int* lda, int* info,
             size_t uplo_len);

// ---- Bunch-Kaufman: symmetric (real and complex) and Hermitian ----
void dsytrf_(const char* uplo, const int* n, double* a, const int* lda, int* ipiv, double* work,
             const int* lwork, int* info, size_t uplo_len);
// Complex symmetric (A = A^T, no conjugation), unlike zhetrf. lwork = -1 is a workspace query: the
// best size comes back in work[0] and nothing is factored. ipiv records 1x1 and 2x2 pivot blocks,
// with negative entries marking the 2x2 ones.
void zsytrf_(const char* uplo, const int* n, lapack_cplx* a, const int* lda, int* ipiv,
             lapack_cplx* work, const int* lwork, int* info, size_t uplo_len);
// Hermitian factor; its result and ipiv belong with zhetrs, zherfs, zhecon and zhetri.
void zhetrf_(const char* uplo, const int* n, lapack_cplx* a, const int* lda, int* ipiv,
             lapack_cplx* work, const int* lwork, int* info, size_t uplo_len);
// Takes the factor and ipiv from dsytrf unchanged, with the same uplo.
void dsytrs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, size_t uplo_len);
void zsytrs_(const char* uplo, const int* n, const int* nrhs, const lapack_cplx* a, const int* lda,
             const int* ipiv, lapack_cplx* b, const int* ldb, int* info, size_t uplo_len);
void zhetrs_(const char* uplo, const int* n, const int* nrhs, const lapack_cplx* a, const int* lda,
             const int* ipiv, lapack_cplx* b, const int* ldb, int* info, size_t uplo_len);
// Needs A, the factor, ipiv and the unchanged B; work holds 3n doubles and iwork n ints.
void dsyrfs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda,
             const double* af, const int* ldaf, const int* ipiv, const double* b, const int* ldb,
             double* x, const int* ldx, double* ferr, double* berr, double* work, int* iwork,
             int* info, size_t uplo_len);
// work holds 2n complex values and rwork n doubles.
void zsyrfs_(const char* uplo, const int* n, const int* nrhs, const lapack_cplx* a, const int* lda,
             const lapack_cplx* af, const int* ldaf, const int* ipiv, const lapack_cplx* b,
             const int* ldb, lapack_cplx* x, const int* ldx, double* ferr, double* berr,
             lapack_cplx* work, double* rwork, int* info, size_t uplo_len);
void zherfs_(const char* uplo, const int* n, const int* nrhs, const lapack_cplx* a, const int* lda,
             const lapack_cplx* af, const int* ldaf, const int* ipiv, const lapack_cplx* b,
             const int* ldb, lapack_cplx* x, const int* ldx, double* ferr, double* berr,
             lapack_cplx* work, double* rwork, int* info, size_t uplo_len);
// anorm is the 1-norm of the original matrix; work holds 2n doubles and iwork n ints.
void dsycon_(const char* uplo, const int* n, const double* a, const int* lda, const int* ipiv,
             const double* anorm, double* rcond, double* work, int* iwork, int* info,
             size_t uplo_len);
// No rwork here, unlike zpocon; work holds 2n complex values.
void zsycon_(const char* uplo, const int* n, const lapack_cplx* a, const int* lda, const int* ipiv,
             const double* anorm, double* rcond, lapack_cplx* work, int* info, size_t uplo_len);
void zhecon_(const char* uplo, const int* n, const lapack_cplx* a, const int* lda, const int* ipiv,
             const double* anorm, double* rcond, lapack_cplx* work, int* info, size_t uplo_len);
// No lwork, unlike dsytrf: work must hold n elements.
void dsytri_(const char* uplo, const int* n, double* a, const int* lda, const int* ipiv,
             double* work, int* info, size_t uplo_len);
// work must hold 2n complex values.
void zsytri_(const char* uplo, const int* n, lapack_cplx* a, const int* lda, const int* ipiv,
             lapack_cplx* work, int* info, size_t uplo_len);
void zhetri_(const char* uplo, const int* n, lapack_cplx* a, const int* lda, const int* ipiv,
             lapack_cplx* work, int* info, size_t uplo_len);

// ---- Triangular ----
void dtrtrs_(const char* uplo, const char* trans, const char* diag, const int* n, const int* nrhs,
             const double* a, const int* lda, double* b, const int* ldb, int* info,
             size_t uplo_len, size_t trans_len, size_t diag_len);
// Solves op(A) * X = B for triangular A. info > 0 names an exactly zero diagonal element, and in
// that case B is left unsolved.
void ztrtrs_(const char* uplo, const char* trans, const char* diag, const int* n, const int* nrhs,
             const lapack_cplx* a, const int* lda, lapack_cplx* b, const int* ldb, int* info,
             size_t uplo_len, size_t trans_len, size_t diag_len);
// Bounds only: X is read and not changed, unlike in the other rfs routines.
void dtrrfs_(const char* uplo, const char* trans, const char* diag, const int* n, const int* nrhs,
             const double* a, const int* lda, const double* b, const int* ldb, const double* x,
             const int* ldx, double* ferr, double* berr, double* work, int* iwork, int* info,
             size_t uplo_len, size_t trans_len, size_t diag_len);
void ztrrfs_(const char* uplo, const char* trans, const char* diag, const int* n, const int* nrhs,
             const lapack_cplx* a, const int* lda, const lapack_cplx* b, const int* ldb,
             const lapack_cplx* x, const int* ldx, double* ferr, double* berr, lapack_cplx* work,
             double* rwork, int* info, size_t uplo_len, size_t trans_len, size_t diag_len);
// norm '1' or 'O' selects the 1-norm and 'I' the infinity norm. The routine computes the norm
// itself, so it takes no anorm; work holds 3n and iwork n.
void dtrcon_(const char* norm, const char* uplo, const char* diag, const int* n, const double* a,
             const int* lda, double* rcond, double* work, int* iwork, int* info, size_t norm_len,
             size_t uplo_len, size_t diag_len);
// work holds 2n complex values and rwork n doubles.
void ztrcon_(const char* norm, const char* uplo, const char* diag, const int* n,
             const lapack_cplx* a, const int* lda, double* rcond, lapack_cplx* work, double* rwork,
             int* info, size_t norm_len, size_t uplo_len, size_t diag_len);
// Inverts the triangle in place; info > 0 marks a zero diagonal element.
void dtrtri_(const char* uplo, const char* diag, const int* n, double* a, const int* lda, int* info,
             size_t uplo_len, size_t diag_len);
void ztrtri_(const char* uplo, const char* diag, const int* n, lapack_cplx* a, const int* lda,
             int* info, size_t uplo_len, size_t diag_len);

// ---- LU with partial pivoting: general ----
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// PA = LU for an m x n matrix. ipiv holds min(m, n) one-based row swaps. info > 0 marks an exactly
// zero U(i,i): the factor is complete but singular.
void zgetrf_(const int* m, const int* n, lapack_cplx* a, const int* lda, int* ipiv, int* info);
// trans 'N', 'T' or 'C' selects A, A^T or A^H; uses the ipiv from dgetrf.
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, size_t trans_len);
void zgetrs_(const char* trans, const int* n, const int* nrhs, const lapack_cplx* a,
             const int* lda, const int* ipiv, lapack_cplx* b, const int* ldb, int* info,
             size_t trans_len);
// Needs A, the LU factor, ipiv and the unchanged B; work holds 3n doubles and iwork n ints.
void dgerfs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const double* af, const int* ldaf, const int* ipiv, const double* b, const int* ldb,
             double* x, const int* ldx, double* ferr, double* berr, double* work, int* iwork,
             int* info, size_t trans_len);
// work holds 2n complex values and rwork 2n doubles.
void zgerfs_(const char* trans, const int* n, const int* nrhs, const lapack_cplx* a,
             const int* lda, const lapack_cplx* af, const int* ldaf, const int* ipiv,
             const lapack_cplx* b, const int* ldb, lapack_cplx* x, const int* ldx, double* ferr,
             double* berr, lapack_cplx* work, double* rwork, int* info, size_t trans_len);
// anorm must match the norm letter: the 1-norm for '1' or 'O', the infinity norm for 'I'. work
// holds 4n doubles and iwork n ints.
void dgecon_(const char* norm, const int* n, const double* a, const int* lda, const double* anorm,
             double* rcond, double* work, int* iwork, int* info, size_t norm_len);
// work holds 2n complex values and rwork 2n doubles.
void zgecon_(const char* norm, const int* n, const lapack_cplx* a, const int* lda,
             const double* anorm, double* rcond, lapack_cplx* work, double* rwork, int* info,
             size_t norm_len);
// Replaces the LU factor with the inverse. lwork = -1 returns the best size in work[0], and n is
// the least it accepts.
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
             const int* lwork, int* info);
void zgetri_(const int* n, lapack_cplx* a, const int* lda, const int* ipiv, lapack_cplx* work,
             const int* lwork, int* info);

// ---- Band Cholesky: band symmetric / Hermitian positive definite ----
void dpbtrf_(const char* uplo, const int* n, const int* kd, double* ab, const int* ldab, int* info,
             size_t uplo_len);
// Band storage: ab holds the kd off-diagonals plus the diagonal, one column per matrix column, so
// ldab is at least kd + 1; kd = 2 needs three rows.
void zpbtrf_(const char* uplo, const int* n, const int* kd, lapack_cplx* ab, const int* ldab,
             int* info, size_t uplo_len);
void dpbtrs_(const char* uplo, const int* n, const int* kd, const int* nrhs, const double* ab,
             const int* ldab, double* b, const int* ldb, int* info, size_t uplo_len);
void zpbtrs_(const char* uplo, const int* n, const int* kd, const int* nrhs, const lapack_cplx* ab,
             const int* ldab, lapack_cplx* b, const int* ldb, int* info, size_t uplo_len);
// Takes both the original band and its factor; work holds 3n doubles and iwork n ints.
void dpbrfs_(const char* uplo, const int* n, const int* kd, const int* nrhs, const double* ab,
             const int* ldab, const double* afb, const int* ldafb, const double* b, const int* ldb,
             double* x, const int* ldx, double* ferr, double* berr, double* work, int* iwork,
             int* info, size_t uplo_len);
void zpbrfs_(const char* uplo, const int* n, const int* kd, const int* nrhs, const lapack_cplx* ab,
             const int* ldab, const lapack_cplx* afb, const int* ldafb, const lapack_cplx* b,
             const int* ldb, lapack_cplx* x, const int* ldx, double* ferr, double* berr,
             lapack_cplx* work, double* rwork, int* info, size_t uplo_len);
// anorm is the 1-norm of the original band matrix; work holds 3n and iwork n.
void dpbcon_(const char* uplo, const int* n, const int* kd, const double* ab, const int* ldab,
             const double* anorm, double* rcond, double* work, int* iwork, int* info,
             size_t uplo_len);
// work holds 2n complex values and rwork n doubles.
void zpbcon_(const char* uplo, const int* n, const int* kd, const lapack_cplx* ab, const int* ldab,
             const double* anorm, double* rcond, lapack_cplx* work, double* rwork, int* info,
             size_t uplo_len);

// ---- Band LU: band general ----
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab, const int* ldab,
             int* ipiv, int* info);
// The factor needs kl extra rows for fill-in: ldab is at least 2 * kl + ku + 1, with the matrix
// starting at row kl + 1. kl = 1 and ku = 2 need 5 rows.
void zgbtrf_(const int* m, const int* n, const int* kl, const int* ku, lapack_cplx* ab,
             const int* ldab, int* ipiv, int* info);
// Uses the factored band and ipiv from dgbtrf with the same kl and ku.
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs,
             const double* ab, const int* ldab, const int* ipiv, double* b, const int* ldb,
             int* info, size_t trans_len);
void zgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs,
             const lapack_cplx* ab, const int* ldab, const int* ipiv, lapack_cplx* b,
             const int* ldb, int* info, size_t trans_len);
// ab is the original band in kl + ku + 1 rows, and afb the factored one in 2 * kl + ku + 1 rows.
void dgbrfs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs,
             const double* ab, const int* ldab, const double* afb, const int* ldafb,
             const int* ipiv, const double* b, const int* ldb, double* x, const int* ldx,
             double* ferr, double* berr, double* work, int* iwork, int* info, size_t trans_len);
void zgbrfs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs,
             const lapack_cplx* ab, const int* ldab, const lapack_cplx* afb, const int* ldafb,
             const int* ipiv, const lapack_cplx* b, const int* ldb, lapack_cplx* x, const int* ldx,
             double* ferr, double* berr, lapack_cplx* work, double* rwork, int* info,
             size_t trans_len);
// Takes the factored band and ipiv, plus anorm of the original; work holds 3n doubles and iwork n
// ints.
void dgbcon_(const char* norm, const int* n, const int* kl, const int* ku, const double* ab,
             const int* ldab, const int* ipiv, const double* anorm, double* rcond, double* work,
             int* iwork, int* info, size_t norm_len);
// work holds 2n complex values and rwork n doubles.
void zgbcon_(const char* norm, const int* n, const int* kl, const int* ku, const lapack_cplx* ab,
             const int* ldab, const int* ipiv, const double* anorm, double* rcond,
             lapack_cplx* work, double* rwork, int* info, size_t norm_len);

// ---- Eigenvalues: tridiagonal reduction and tridiagonal eigenvalues ----
void dsytrd_(const char* uplo, const int* n, double* a, const int* lda, double* d, double* e,
             double* tau, double* work, const int* lwork, int* info, size_t uplo_len);
// Reduces to a real symmetric tridiagonal matrix: d gets n diagonal values and e n - 1
// off-diagonal ones, both real even here. A and tau keep the reflectors.
void zhetrd_(const char* uplo, const int* n, lapack_cplx* a, const int* lda, double* d, double* e,
             lapack_cplx* tau, lapack_cplx* work, const int* lwork, int* info, size_t uplo_len);
// For a positive definite tridiagonal matrix. compz 'N' gives eigenvalues only, 'V' also updates
// Z, and 'I' starts Z from the identity.
void dpteqr_(const char* compz, const int* n, double* d, double* e, double* z, const int* ldz,
             double* work, int* info, size_t compz_len);
// d and e stay real; only Z is complex.
void zpteqr_(const char* compz, const int* n, double* d, double* e, lapack_cplx* z, const int* ldz,
             double* work, int* info, size_t compz_len);
// Eigenvalues only, sorted ascending into d; e is destroyed.
void dsterf_(const int* n, double* d, double* e, int* info);

// ---- Eigenvalues: balancing, Hessenberg reduction, Hessenberg QR ----
void dgebal_(const char* job, const int* n, double* a, const int* lda, int* ilo, int* ihi,
             double* scale, int* info, size_t job_len);
// job 'N', 'P', 'S' or 'B' selects no balancing, permuting, scaling or both. ilo and ihi bound the
// part later steps must treat, and scale records what was done.
void zgebal_(const char* job, const int* n, lapack_cplx* a, const int* lda, int* ilo, int* ihi,
             double* scale, int* info, size_t job_len);
// Reduces rows and columns ilo to ihi to upper Hessenberg form: pass ilo and ihi from dgebal, or 1
// and n without balancing.
void dgehrd_(const int* n, const int* ilo, const int* ihi, double* a, const int* lda, double* tau,
             double* work, const int* lwork, int* info);
// lwork = -1 returns the best workspace size in work[0] without reducing anything.
void zgehrd_(const int* n, const int* ilo, const int* ihi, lapack_cplx* a, const int* lda,
             lapack_cplx* tau, lapack_cplx* work, const int* lwork, int* info);
// Real eigenvalues go to wr and wi. Complex conjugate pairs sit in adjacent entries, the one with
// the positive imaginary part first.
void dhseqr_(const char* job, const char* compz, const int* n, const int* ilo, const int* ihi,
             double* h, const int* ldh, double* wr, double* wi, double* z, const int* ldz,
             double* work, const int* lwork, int* info, size_t job_len, size_t compz_len);
// Complex eigenvalues come back in the single array w.
void zhseqr_(const char* job, const char* compz, const int* n, const int* ilo, const int* ihi,
             lapack_cplx* h, const int* ldh, lapack_cplx* w, lapack_cplx* z, const int* ldz,
             lapack_cplx* work, const int* lwork, int* info, size_t job_len, size_t compz_len);

// ---- Least squares: QR / LQ ----
void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a,
            const int* lda, double* b, const int* ldb, double* work, const int* lwork, int* info,
            size_t trans_len);
// trans 'N' gives least squares for m >= n and the minimum-norm solution for m < n, assuming full
// rank. b needs max(m, n) rows. The complex form takes 'C' where the real one takes 'T'.
void zgels_(const char* trans, const int* m, const int* n, const int* nrhs, lapack_cplx* a,
            const int* lda, lapack_cplx* b, const int* ldb, lapack_cplx* work, const int* lwork,
            int* info, size_t trans_len);

}  // extern "C"
