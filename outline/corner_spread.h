// corner_spread.h - how a corner of the object appears in the picture. Near a corner a pixel's
// blurred share is not that of either side alone: with u1 and u2 the shares of the blur and the
// pixel square that fall outside each of the two sides, the share outside both is what the sides'
// shares count twice. It is the upper orthant probability of two correlated normal scores (the
// correlation that of the sides' normals), exact for a Gaussian blur and, with each side's exact
// share turned into its normal score, exact along both sides and for right-angled corners.
#ifndef POLYREG_OUTLINE_CORNER_SPREAD_H
#define POLYREG_OUTLINE_CORNER_SPREAD_H

// 1 - Phi(x), the upper tail of the standard normal distribution.
double NormalTail(double x);

// The probability that two standard normal variables of correlation rho both exceed their limits h
// and k, less the product NormalTail(h) NormalTail(k) that it equals for rho = 0:
// (1 / 2 pi) times the integral from 0 to asin(rho) of exp(-(h^2 + k^2 - 2 h k sin t) / (2 cos^2 t)).
// |rho| is held within kMaxCorrelation (corners between about 6 and 174 degrees are exact).
double OrthantDependence(double h, double k, double rho);

constexpr double kMaxCorrelation = 0.995;

#endif  // POLYREG_OUTLINE_CORNER_SPREAD_H
