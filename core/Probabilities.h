#pragma once
// Unit Probabilities: the normal distribution for the peak statistics of the spectral routines.
// The standard deviation counts by its magnitude. For a standard deviation of 0 both give their
// limits: NormalCDF 0 below the mean, 1 above it and 1/2 at it; NormalPDF 0 away from the mean and
// INF at it. NaN arguments give NaN; nothing is raised.

// P(X <= x) for X normal with the given mean and standard deviation.
double NormalCDF(double x, double Mean, double StdDev);
// The density of that distribution at x.
double NormalPDF(double x, double Mean, double StdDev);
