// Comparisons and printing of math values for the tests.
#pragma once

#include <gtest/gtest.h>

#include <numbers>
#include <ostream>
#include <string>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "math/TavrelQuaternions.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to live in
// namespace tavrel beside the types they print.
inline void PrintTo(const TVector2& V, std::ostream* O) { *O << "(" << V.ToRawString("%g") << ")"; }
inline void PrintTo(const TVector3& V, std::ostream* O) { *O << "(" << V.ToRawString("%g") << ")"; }
inline void PrintTo(const TVector4& V, std::ostream* O) { *O << "(" << V.ToRawString("%g") << ")"; }
inline void PrintTo(const TVector3Double& V, std::ostream* O) { *O << "(" << V.ToRawString("%g") << ")"; }
inline void PrintTo(const TMatrix4& M, std::ostream* O) { *O << "\n" << M.ToRawString("  ", "%g"); }
inline void PrintTo(const TQuaternion& Q, std::ostream* O) { *O << "(" << Q.AsVector4().ToRawString("%g") << ")"; }

}  // namespace tavrel

namespace mathtest {

using namespace tavrel;

inline constexpr float Pi = std::numbers::pi_v<float>;

// Reads N floats from each pointer and stops at the first component that differs by more than
// Tolerance. The negated <= makes a NaN difference fail, while a Tolerance of 0 demands equal
// values.
inline ::testing::AssertionResult Near(const float* A, const float* B, int N, float Tolerance) {
  for (int I = 0; I < N; ++I)
    if (!(std::fabs(A[I] - B[I]) <= Tolerance))
      return ::testing::AssertionFailure() << "component " << I << ": " << A[I] << " vs " << B[I];
  return ::testing::AssertionSuccess();
}
// Passes the address of X and so relies on the components lying next to each other in memory.
inline ::testing::AssertionResult Near(const TVector2& A, const TVector2& B, float T = 1e-5f) { return Near(&A.X, &B.X, 2, T); }
inline ::testing::AssertionResult Near(const TVector3& A, const TVector3& B, float T = 1e-5f) { return Near(&A.X, &B.X, 3, T); }
inline ::testing::AssertionResult Near(const TVector4& A, const TVector4& B, float T = 1e-5f) { return Near(&A.X, &B.X, 4, T); }
inline ::testing::AssertionResult Near(const TQuaternion& A, const TQuaternion& B, float T = 1e-5f) {
  return Near(&A.X, &B.X, 4, T);
}
inline ::testing::AssertionResult Near(const TMatrix4& A, const TMatrix4& B, float T = 1e-5f) {
  return Near(A.Ptr(), B.Ptr(), 16, T);
}

// Runs F, which must throw E, and returns the message ("" when it did not throw).
template <class E, class F>
std::string ThrownMessage(F&& Fn) {
  // An exception of a type other than E is not caught here and reaches the calling test.
  try {
    Fn();
  } catch (const E& Ex) {
    return Ex.Message();
  }
  // Differs from the messages the tests expect, so a missing throw fails their comparison.
  return "<nothing thrown>";
}

// Writes a marker line to the log; LinesSinceMarker counts the lines written after it.
inline void LogMarker() { LogWrite("test", "marker"); }
// Index 0 is the newest line, so the index of the latest marker equals the number of lines written
// after it. Returns -1 when the ring holds no marker.
inline int LinesSinceMarker() {
  for (int I = 0; I < LogRingCount(); ++I)
    if (LogRingLine(I) == "test: marker\r\n") return I;
  return -1;
}

}  // namespace mathtest
