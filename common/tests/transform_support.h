/*
 * Gives gtest assertion results comparing two CdMatrix values column by column, or two points
 * coordinate by coordinate, within an absolute tolerance, and prints both sides when they differ.
 */
#pragma once
// Comparisons of matrices and points within a tolerance, for the tests of
// the transforms and their builders.
#include <gtest/gtest.h>

#include <cmath>

#include "pellax/transform.h"

namespace pellax_test {

inline testing::AssertionResult NearMatrix(const CdMatrix& got, const CdMatrix& want, double tol) {
  CdSize d[] = {got.GetU() - want.GetU(), got.GetV() - want.GetV()};
  // The test is written as a negated <= so that a NaN difference fails: with tol 0 only exact
  // equality passes, and a matrix with a NaN entry never matches, not even itself.
  for (const CdSize& e : d)
    if (!(std::fabs(e.cx) <= tol && std::fabs(e.cy) <= tol))
      return testing::AssertionFailure() << "got ((" << got.GetU().cx << ", " << got.GetU().cy << "), ("
                                         << got.GetV().cx << ", " << got.GetV().cy << ")), want (("
                                         << want.GetU().cx << ", " << want.GetU().cy << "), (" << want.GetV().cx
                                         << ", " << want.GetV().cy << "))";
  return testing::AssertionSuccess();
}

inline testing::AssertionResult NearPoint(tagDPOINT got, tagDPOINT want, double tol) {
  if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got (" << got.x << ", " << got.y << "), want (" << want.x << ", " << want.y
                                     << ")";
}

}  // namespace pellax_test
