// The text report stream: texts exactly as a reader of the report sees them.

#include "core/QuorbelReport.h"

#include <gtest/gtest.h>

// Values beyond the supplied names get "Var", or "CplxVar" when complex. Each line ends in CRLF, a
// blank line closes the block, and non-negative numbers keep a space where the sign would go.
TEST(QuorbelReport, RealAndComplexVariables) {
  TQuorbelReport r;
  r.WriteRealValues({1.5, 2}, {"x"});
  EXPECT_EQ(r.DataString(), "x =  1.5000\r\nVar =  2.0000\r\n\r\n");
  TQuorbelReport c;
  c.WriteComplexValues({{1, -2}, {0, 3}, {-4, 0}}, {"z"});
  // A zero real part is dropped, leaving "+3.0000i", and a zero imaginary part leaves only the
  // real text.
  EXPECT_EQ(c.DataString(), "z =  1.0000-2.0000i\r\nCplxVar = +3.0000i\r\nCplxVar = -4.0000\r\n\r\n");
}

TEST(QuorbelReport, Vectors) {
  TVec empty, v;
  v.SetIt(false, {1, -0.5});
  TQuorbelReport r;
  // With no names the header says "Vec". The shape is rows x 1, so an empty vector prints as 0x1.
  r.WriteVectors({&empty, &v}, {});
  EXPECT_EQ(r.DataString(),
            "Vec (0x1) =  \r\n\r\n\r\n"
            "Vec (2x1) =  \r\n\r\n 1.0000\r\n-0.5000\r\n\r\n"
            "\r\n");
  TQuorbelReport named;
  named.WriteVectors({&v}, {"a"});
  EXPECT_EQ(named.DataString().substr(0, 15), "a (2x1) =  \r\n\r\n");
  // A null vector in the list raises an Exception.
  EXPECT_THROW(named.WriteVectors({nullptr}, {}), Exception);
}

// Columns of a row are joined by a tab unless a delimiter is set.
TEST(QuorbelReport, MatricesJoinRowsByTabs) {
  TZundra m;
  m.SetIt(1, 2, true, {1, 2, 3, -4});
  TQuorbelReport r;
  r.WriteMatrices({&m}, {"M"});
  EXPECT_EQ(r.DataString(), "M (1x2) =  \r\n\r\n 1.0000+2.0000i\t 3.0000-4.0000i\r\n\r\n\r\n");
  TQuorbelReport d;
  d.SetDelimiter(";");
  d.SetReFormat("0");
  TZundra n;
  n.SetIt(2, 1, false, {1, 2});
  d.WriteMatrices({&n}, {});
  // The 2x1 matrix has a single column, so the ';' never appears. The "0" format drops both the
  // decimals and the sign space.
  EXPECT_EQ(d.DataString(), "Zundra (2x1) =  \r\n\r\n1\r\n2\r\n\r\n\r\n");
}

TEST(QuorbelReport, Arrays) {
  TQuorbelReport r;
  r.WriteRealArray({1, -2, 3}, "");
  r.WriteComplexArray({{0, -1}}, "Z");
  EXPECT_EQ(r.DataString(), "Array (1x3)\r\n 1.0000\r\n-2.0000\r\n 3.0000\r\n\r\nZ\r\n-1.0000i\r\n\r\n");
}

TEST(QuorbelReport, TheUnitsReportObject) {
  // QuorbelReport() returns one shared report whose text accumulates across calls.
  QuorbelReport().WriteRealArray({}, "t");
  EXPECT_NE(QuorbelReport().DataString().find("t\r\n\r\n"), std::string::npos);
}

TEST(QuorbelReport, ShutDownFreesTheUnitsReport) {
  QuorbelReport().WriteRealArray({}, "t");
  // Shutting the unit down frees the shared report.
  QuorbelFinalize();
  EXPECT_EQ(QuorbelReport().DataString(), "");  // a fresh one with the next start-up
}
