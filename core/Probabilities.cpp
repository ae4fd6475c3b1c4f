/*
 * Evaluates the normal distribution with std::erfc and std::exp. A standard deviation of zero is
 * handled as the limit of an ever narrower distribution, so nothing is divided by zero.
 */
#include "core/Probabilities.h"

#include "core/ScalarMath.h"

#include <cmath>

double NormalCDF(double x, double Mean, double StdDev) {
  const double d = x - Mean;
  const double s = std::fabs(StdDev);
  // With s = 0 and x at the mean, -d/(s*SQRT2) would be 0/0, so that case returns 0.5 directly.
  // Elsewhere -d/0 is an infinity, and 0.5*erfc of it gives 1 above the mean and 0 below it.
  if (s == 0 && d == 0) return 0.5;
  // erfc keeps the lower tail accurate where 1 + erf would cancel.
  return 0.5 * std::erfc(-d / (s * SQRT2));
}

double NormalPDF(double x, double Mean, double StdDev) {
  const double d = x - Mean;
  const double s = std::fabs(StdDev);
  // A NaN difference gives NaN; otherwise the limit is INF at the mean and 0 everywhere else.
  if (s == 0) return d == 0 ? INF : (std::isnan(d) ? NAN : 0.0);
  const double z = d / s;
  return std::exp(-0.5 * z * z) / (s * std::sqrt(TWOPI));
}
