// Proves the Fortran binding of Lapack.h: symbols resolve, INTEGER width, hidden string lengths
// and the complex return convention all match the linked LAPACK/BLAS.
#include "platform/lapack/Lapack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Column-major 3x3: A = [[2, 1, 1], [1, 3, 2], [1, 0, 0]]; A*(1, 2, 3) = (7, 13, 1) and
// A^T*(1, 2, 3) = (7, 7, 5), worked by hand.
const std::vector<double> kA3 = {2, 1, 1, 1, 3, 0, 1, 2, 0};

// Factors a fresh copy of kA3 with dgetrf_ and then solves with dgetrs_: trans "N" solves A x = b
// and "T" solves A^T x = b. b is taken by value and returned holding the solution; the last
// argument, 1, is the hidden length of trans.
std::vector<double> SolveLu(const char* trans, std::vector<double> b) {
  // dgetrf_ overwrites its matrix with the LU factors, so each call starts from a copy.
  std::vector<double> a = kA3;
  std::vector<int> ipiv(3);
  const int n = 3, nrhs = 1;
  // Starting at -1 means a call that never sets info fails the check.
  int info = -1;
  dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  EXPECT_EQ(info, 0);
  dgetrs_(trans, &n, &nrhs, a.data(), &n, ipiv.data(), b.data(), &n, &info, 1);
  EXPECT_EQ(info, 0);
  return b;
}

}  // namespace

TEST(LapackBinding, LuFactorAndSolveHonourTheTransposeLetter) {
  struct Case {
    const char* trans;
    std::vector<double> b;
  };
  // Each right side is A or A^T times (1, 2, 3), from kA3's comment, so both solves should give
  // (1, 2, 3).
  for (const Case& c : {Case{"N", {7, 13, 1}}, Case{"T", {7, 7, 5}}}) {
    SCOPED_TRACE(c.trans);
    const std::vector<double> x = SolveLu(c.trans, c.b);
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_NEAR(x[1], 2.0, 1e-14);
    EXPECT_NEAR(x[2], 3.0, 1e-14);
  }
}

TEST(LapackBinding, SingularLuReportsThePivotPosition) {
  // [[1, 2], [2, 4]] column-major: U(2,2) = 0.
  std::vector<double> a = {1, 2, 2, 4};
  std::vector<int> ipiv(2);
  const int n = 2;
  int info = 0;
  dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  // Pivoting swaps in the row (2, 4); eliminating the first row, which is half of it, leaves
  // U(2,2) = 0, and info gives that position, 2.
  EXPECT_EQ(info, 2);
}

TEST(LapackBinding, ComplexDotConjugatesTheFirstVector) {
  // conj(1+2i)(2-i) + conj(3-i)(1+4i) = -5i + (-1+13i) = -1+8i, by hand.
  const std::vector<double> x = {1, 2, 3, -1};
  const std::vector<double> y = {2, -1, 1, 4};
  const int n = 2, inc = 1;
  const lapack_cplx z = zdotc_(&n, LapackCplx(x.data()), &inc, LapackCplx(y.data()), &inc);
  EXPECT_DOUBLE_EQ(z.re, -1.0);
  EXPECT_DOUBLE_EQ(z.im, 8.0);
}

TEST(LapackBinding, RealLevelOneRoutines) {
  const std::vector<double> x = {1, -2, 3, -4};
  std::vector<double> y = {1, 1, 1, 1};
  const int n = 4, inc = 1, inc2 = 2, half = 2;
  EXPECT_DOUBLE_EQ(ddot_(&n, x.data(), &inc, y.data(), &inc), -2.0);
  EXPECT_DOUBLE_EQ(dasum_(&n, x.data(), &inc), 10.0);
  // n = 2 with stride 2 reads x[0] and x[2].
  EXPECT_DOUBLE_EQ(dasum_(&half, x.data(), &inc2), 4.0);  // 1 and 3
  const double alpha = 2;
  // y becomes 2x + y: (2+1, -4+1, 6+1, -8+1).
  daxpy_(&n, &alpha, x.data(), &inc, y.data(), &inc);
  EXPECT_EQ(y, (std::vector<double>{3, -3, 7, -7}));
}

TEST(LapackBinding, MatrixProductWithTwoLetters) {
  // A is 3x2, B is 3x2 (column-major); C = A^T * B is 2x2.
  const std::vector<double> a = {1, 2, 3, 4, 5, 6};   // [[1,4],[2,5],[3,6]]
  const std::vector<double> b = {1, 0, 1, 0, 1, 1};   // [[1,0],[0,1],[1,1]]
  std::vector<double> c(4, -1);
  const int m = 2, n = 2, k = 3;
  const double one = 1, zero = 0;
  // The leading dimensions are the stored row count k = 3 for A and B and m for C; the two
  // trailing 1s are the hidden lengths of "T" and "N".
  dgemm_("T", "N", &m, &n, &k, &one, a.data(), &k, b.data(), &k, &zero, c.data(), &m, 1, 1);
  // A^T*B = [[1+3, 2+3], [4+6, 5+6]] column-major.
  EXPECT_EQ(c, (std::vector<double>{4, 10, 5, 11}));
}

TEST(LapackBinding, LeastSquaresWithWorkspaceQuery) {
  // [[1, 0], [0, 1], [1, 1]] x = (1, 1, 0): normal equations give x = (1/3, 1/3).
  std::vector<double> a = {1, 0, 1, 0, 1, 1};
  std::vector<double> b = {1, 1, 0};
  const int m = 3, n = 2, nrhs = 1;
  int lwork = -1, info = -1;
  double query = 0;
  // lwork = -1 asks only for the best workspace size, which is written to query; nothing is
  // solved.
  dgels_("N", &m, &n, &nrhs, a.data(), &m, b.data(), &m, &query, &lwork, &info, 1);
  ASSERT_EQ(info, 0);
  lwork = static_cast<int>(query);
  ASSERT_GE(lwork, 1);
  std::vector<double> work(lwork);
  dgels_("N", &m, &n, &nrhs, a.data(), &m, b.data(), &m, work.data(), &lwork, &info, 1);
  ASSERT_EQ(info, 0);
  // The first n = 2 entries of b now hold the least-squares solution.
  EXPECT_NEAR(b[0], 1.0 / 3, 1e-14);
  EXPECT_NEAR(b[1], 1.0 / 3, 1e-14);
}
