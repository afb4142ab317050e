// Vectors and matrices: the value types of all geometry, in single and double precision.
//
// Plain structs, copied by value, kept in registers; the arithmetic is inline, text forms and
// the larger routines (determinants, inverses, parsing) live in TavrelVectors.cpp.
//
// Conventions:
// - Matrices are column-major: Data[Column][Row], flat index 4 * Column + Row (3 * Column + Row
//   for 3x3). An affine TMatrix4 keeps its translation in elements 12, 13, 14 and has the bottom
//   row (0, 0, 0, 1).
// - Vectors are columns: a matrix multiplies a vector from the left; in A * B applied to a vector,
//   B acts first.
// - A TVector4 also holds a plane (A, B, C, D with A x + B y + C z + D = 0), an axis-angle
//   rotation (axis in X, Y, Z, angle in radians in W) or an RGBA colour.
// - Tolerances: a float is zero when |x| <= 1e-4, two floats are equal when
//   |a - b| <= max(1e-4 * min(|a|, |b|), 1e-4); for doubles the same with 1e-12.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Tolerances

inline constexpr float SingleEpsilon = 1e-4f;
// The double overloads use this much tighter limit, so moving a value from float to double also
// changes which numbers count as zero or equal.
inline constexpr double DoubleEpsilon = 1e-12;

// The bound is inclusive and absolute, whatever scale the caller works in. NaN gives false,
// because a comparison with NaN is false.
inline bool FloatIsZero(float V) { return std::fabs(V) <= SingleEpsilon; }
// The argument type picks the tolerance: 0.00005f is zero in the float overload, while 0.00005 as
// a double is not. An integer argument matches neither overload better, so the call does not
// compile.
inline bool FloatIsZero(double V) { return std::fabs(V) <= DoubleEpsilon; }

// The tolerance grows with the smaller magnitude but has a floor. For 20000 and 20001 it is 20000
// * 1e-4 = 2, so a difference of 1 is equal; for 0.5 and 0.6 it would be 0.00005, is raised to
// 0.0001, and the difference of 0.1 is not equal.
inline bool FloatsEqual(float A, float B) {
  const float AbsA = std::fabs(A), AbsB = std::fabs(B);
  float E = (AbsA < AbsB ? AbsA : AbsB) * SingleEpsilon;
  // Written as a negated test so that a NaN tolerance also falls back to the floor. The result is
  // still false for NaN input, because the difference below is NaN as well.
  if (!(E > SingleEpsilon)) E = SingleEpsilon;
  // The relation is not transitive: 0 equals 0.00008 and 0.00008 equals 0.00016, yet 0 does not
  // equal 0.00016. Sorting or grouping by it can therefore depend on the order of the input.
  return std::fabs(A - B) <= E;
}
// Both arguments must have the same type: a float together with a double is ambiguous between the
// two overloads and does not compile, so convert one side explicitly and thereby choose the
// tolerance.
inline bool FloatsEqual(double A, double B) {
  const double AbsA = std::fabs(A), AbsB = std::fabs(B);
  double E = (AbsA < AbsB ? AbsA : AbsB) * DoubleEpsilon;
  if (!(E > DoubleEpsilon)) E = DoubleEpsilon;
  return std::fabs(A - B) <= E;
}

// Determinant of the rows (A B), (C D): for 1, 2, 3, 4 it is 1 * 4 - 2 * 3 = -2. Swapping the two
// rows flips the sign.
inline float Determinant2x2(float A, float B, float C, float D) { return A * D - B * C; }
inline double Determinant2x2Double(double A, double B, double C, double D) { return A * D - B * C; }
// Determinant of the rows (A1 A2 A3), (B1 B2 B3), (C1 C2 C3), expanded along the first column.
inline float Determinant3x3(float A1, float A2, float A3, float B1, float B2, float B3, float C1, float C2,
                            float C3) {
  // The signs run +, -, + down the first column, and each minor keeps the two rows other than its
  // own. For the rows (2 0 0), (0 3 0), (0 0 4) the first term is 2 * (3 * 4 - 0 * 0) = 24 and the
  // others are 0.
  return A1 * Determinant2x2(B2, B3, C2, C3) - B1 * Determinant2x2(A2, A3, C2, C3) +
         C1 * Determinant2x2(A2, A3, B2, B3);
}
inline double Determinant3x3Double(double A1, double A2, double A3, double B1, double B2, double B3, double C1,
                                   double C2, double C3) {
  // Same expansion as the single-precision version; a change of argument order or sign has to be
  // made in both.
  return A1 * Determinant2x2Double(B2, B3, C2, C3) - B1 * Determinant2x2Double(A2, A3, C2, C3) +
         C1 * Determinant2x2Double(A2, A3, B2, B3);
}

// ---------------------------------------------------------------------------------------------
// Single-precision vectors

struct TVector2 {
  // The fields stand in index order, since operator[] counts from X: 0 is X, 1 is Y. The struct
  // stays an aggregate, which is what lets the code below build it as {X, Y}; a user-written
  // constructor would end that.
  float X = 0, Y = 0;

  float& operator[](int Index) { return (&X)[Index]; }
  const float& operator[](int Index) const { return (&X)[Index]; }

  TVector2 MultiplyScalar(float S) const { return {X * S, Y * S}; }
  float LengthSqr() const { return X * X + Y * Y; }
  float Length() const { return std::sqrt(LengthSqr()); }
  // For (3, 4) the length is 5, Inv is 0.2 and the result is (0.6, 0.8).
  TVector2 Normalize() const {
    const float L = Length();
    // An exact test, not FloatIsZero, so a very short but non-zero vector is still scaled up to
    // length 1. Without the test a zero vector would give 0 * infinity, which is NaN.
    if (L == 0) return *this;
    const float Inv = 1 / L;
    return {X * Inv, Y * Inv};
  }
  // Tests the components one by one, not the length: (0.00009, 0.00009) is zero here although its
  // length is about 0.000127.
  bool IsZero() const { return FloatIsZero(X) && FloatIsZero(Y); }
  // Exact comparison, in which -0 also counts as 0.
  bool IsPerfectlyZero() const { return X == 0 && Y == 0; }
  static float DotProduct(const TVector2& A, const TVector2& B) { return A.X * B.X + A.Y * B.Y; }
  static bool Equals(const TVector2& A, const TVector2& B) { return FloatsEqual(A.X, B.X) && FloatsEqual(A.Y, B.Y); }
  static bool PerfectlyEquals(const TVector2& A, const TVector2& B) { return A.X == B.X && A.Y == B.Y; }
  // T is not clamped: 0 gives A, 1 gives B up to rounding, and values outside 0..1 extrapolate
  // along the same line. From (0, 10) to (4, 20) with T = 0.25 the result is (1, 12.5).
  static TVector2 Lerp(float T, const TVector2& A, const TVector2& B) {
    return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y)};
  }

  std::string ToString() const;
  std::string ToRawString(std::string_view FloatFormat) const;
};

// The static functions and the operators further down give the same arithmetic in two spellings,
// so a change to one needs the same change in the other; only operator/ calls its static twin.
struct TVector3 {
  float X = 0, Y = 0, Z = 0;

  float& operator[](int Index) { return (&X)[Index]; }
  const float& operator[](int Index) const { return (&X)[Index]; }
  TVector2 XY() const { return {X, Y}; }

  static TVector3 Add(const TVector3& A, const TVector3& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
  static TVector3 Subtract(const TVector3& A, const TVector3& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
  static TVector3 MultiplyScalar(const TVector3& V, float S) { return {V.X * S, V.Y * S, V.Z * S}; }
  // One division, three multiplications.
  static TVector3 DivideScalar(const TVector3& V, float S) {
    // S is not checked. For S = 0 the reciprocal is infinite, so non-zero components become
    // infinite and zero components become NaN. The two roundings can also make the last bit differ
    // from a direct V.X / S.
    const float Inv = 1 / S;
    return {V.X * Inv, V.Y * Inv, V.Z * Inv};
  }
  // The order of the operands matters: (1, 0, 0) x (0, 1, 0) is (0, 0, 1), and swapping them
  // negates the result. Parallel vectors, or a zero vector, give a zero result, so test it before
  // using it as a normal.
  static TVector3 CrossProduct(const TVector3& A, const TVector3& B) {
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
  }
  static float DotProduct(const TVector3& A, const TVector3& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
  static bool Equals(const TVector3& A, const TVector3& B) {
    return FloatsEqual(A.X, B.X) && FloatsEqual(A.Y, B.Y) && FloatsEqual(A.Z, B.Z);
  }
  static bool PerfectlyEquals(const TVector3& A, const TVector3& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }
  static TVector3 Lerp(float T, const TVector3& A, const TVector3& B) {
    return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y), A.Z + T * (B.Z - A.Z)};
  }

  float LengthSqr() const { return X * X + Y * Y + Z * Z; }
  float Length() const { return std::sqrt(LengthSqr()); }
  // This vector times 1 / Length; a vector of length exactly 0 comes back unchanged.
  TVector3 Normalize() const {
    const float L = Length();
    if (L == 0) return *this;
    const float Inv = 1 / L;
    return {X * Inv, Y * Inv, Z * Inv};
  }
  // Compares signed values, not magnitudes: for (-5, 1, 2) Min is -5 and Max is 2.
  float Min() const { return X <= Y ? (X <= Z ? X : Z) : (Y <= Z ? Y : Z); }
  float Max() const { return X >= Y ? (X >= Z ? X : Z) : (Y >= Z ? Y : Z); }
  bool IsZero() const { return FloatIsZero(X) && FloatIsZero(Y) && FloatIsZero(Z); }
  bool IsPerfectlyZero() const { return X == 0 && Y == 0 && Z == 0; }

  std::string ToString() const;
  std::string ToRawString(std::string_view FloatFormat) const;
};

struct TVector4 {
  float X = 0, Y = 0, Z = 0, W = 0;

  float& operator[](int Index) { return (&X)[Index]; }
  const float& operator[](int Index) const { return (&X)[Index]; }
  TVector2 XY() const { return {X, Y}; }
  TVector2 ZW() const { return {Z, W}; }
  // Drops W without dividing by it, so this is not the way to turn a homogeneous result with W
  // other than 1 back into a point.
  TVector3 XYZ() const { return {X, Y, Z}; }

  // W is scaled too. A plane stays the same plane for a non-zero S, but an axis-angle rotation
  // would have its angle changed along with its axis.
  TVector4 MultiplyScalar(float S) const { return {X * S, Y * S, Z * S, W * S}; }
  float LengthSqr() const { return X * X + Y * Y + Z * Z + W * W; }
  float Length() const { return std::sqrt(LengthSqr()); }
  bool IsZero() const { return FloatIsZero(X) && FloatIsZero(Y) && FloatIsZero(Z) && FloatIsZero(W); }
  bool IsPerfectlyZero() const { return X == 0 && Y == 0 && Z == 0 && W == 0; }
  // With a plane in A and a point (x, y, z, 1) in B this is the left side of the plane equation: 0
  // on the plane, and its sign tells the side.
  static float DotProduct(const TVector4& A, const TVector4& B) {
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
  }
  static bool Equals(const TVector4& A, const TVector4& B) {
    return FloatsEqual(A.X, B.X) && FloatsEqual(A.Y, B.Y) && FloatsEqual(A.Z, B.Z) && FloatsEqual(A.W, B.W);
  }
  static bool PerfectlyEquals(const TVector4& A, const TVector4& B) {
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W;
  }
  // Interpolates four independent numbers. For an axis-angle value the resulting axis is in
  // general not of unit length, even when both inputs are.
  static TVector4 Lerp(float T, const TVector4& A, const TVector4& B) {
    return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y), A.Z + T * (B.Z - A.Z), A.W + T * (B.W - A.W)};
  }

  std::string ToString() const;
  std::string ToRawString(std::string_view FloatFormat) const;
};

inline TVector2 operator+(const TVector2& A, const TVector2& B) { return {A.X + B.X, A.Y + B.Y}; }
inline TVector2 operator-(const TVector2& A, const TVector2& B) { return {A.X - B.X, A.Y - B.Y}; }
inline TVector2 operator-(const TVector2& V) { return {-V.X, -V.Y}; }
inline TVector2 operator*(const TVector2& V, float S) { return {V.X * S, V.Y * S}; }
inline TVector2 operator*(float S, const TVector2& V) { return {V.X * S, V.Y * S}; }
// Multiplies by the reciprocal as TVector3::DivideScalar does, with the same outcome for S = 0.
inline TVector2 operator/(const TVector2& V, float S) { const float I = 1 / S; return {V.X * I, V.Y * I}; }
inline TVector2& operator+=(TVector2& A, const TVector2& B) { A.X += B.X; A.Y += B.Y; return A; }
inline TVector2& operator-=(TVector2& A, const TVector2& B) { A.X -= B.X; A.Y -= B.Y; return A; }
// S is passed by value, so V *= V.X scales both components by the old X. With a reference, Y would
// be multiplied by the already changed X.
inline TVector2& operator*=(TVector2& A, float S) { A.X *= S; A.Y *= S; return A; }

inline TVector3 operator+(const TVector3& A, const TVector3& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
inline TVector3 operator-(const TVector3& A, const TVector3& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
inline TVector3 operator-(const TVector3& V) { return {-V.X, -V.Y, -V.Z}; }
inline TVector3 operator*(const TVector3& V, float S) { return {V.X * S, V.Y * S, V.Z * S}; }
inline TVector3 operator*(float S, const TVector3& V) { return {V.X * S, V.Y * S, V.Z * S}; }
inline TVector3 operator/(const TVector3& V, float S) { return TVector3::DivideScalar(V, S); }
inline TVector3& operator+=(TVector3& A, const TVector3& B) { A.X += B.X; A.Y += B.Y; A.Z += B.Z; return A; }
inline TVector3& operator-=(TVector3& A, const TVector3& B) { A.X -= B.X; A.Y -= B.Y; A.Z -= B.Z; return A; }
// As with TVector2, the by-value S keeps V *= V.X correct for the later components.
inline TVector3& operator*=(TVector3& A, float S) { A.X *= S; A.Y *= S; A.Z *= S; return A; }

inline TVector4 operator+(const TVector4& A, const TVector4& B) {
  return {A.X + B.X, A.Y + B.Y, A.Z + B.Z, A.W + B.W};
}
inline TVector4 operator-(const TVector4& A, const TVector4& B) {
  return {A.X - B.X, A.Y - B.Y, A.Z - B.Z, A.W - B.W};
}
inline TVector4 operator-(const TVector4& V) { return {-V.X, -V.Y, -V.Z, -V.W}; }
inline TVector4 operator*(const TVector4& V, float S) { return {V.X * S, V.Y * S, V.Z * S, V.W * S}; }
inline TVector4 operator*(float S, const TVector4& V) { return {V.X * S, V.Y * S, V.Z * S, V.W * S}; }
inline TVector4& operator+=(TVector4& A, const TVector4& B) {
  A.X += B.X; A.Y += B.Y; A.Z += B.Z; A.W += B.W;
  return A;
}

// ---------------------------------------------------------------------------------------------
// Integer, cardinal and byte vectors

struct TVector2Integer {
  // Signed, so negative coordinates and offsets are representable; the Cardinal types below hold 0
  // and up.
  int32_t X = 0, Y = 0;
  int32_t& operator[](int Index) { return (&X)[Index]; }
  const int32_t& operator[](int Index) const { return (&X)[Index]; }
  // "X Y" as decimal integers.
  std::string ToString() const;
};

struct TVector3Integer {
  int32_t X = 0, Y = 0, Z = 0;
  int32_t& operator[](int Index) { return (&X)[Index]; }
  const int32_t& operator[](int Index) const { return (&X)[Index]; }
  TVector2Integer XY() const { return {X, Y}; }
  std::string ToString() const;
};

struct TVector2Cardinal {
  uint32_t X = 0, Y = 0;
  uint32_t& operator[](int Index) { return (&X)[Index]; }
  const uint32_t& operator[](int Index) const { return (&X)[Index]; }
};

struct TVector3Cardinal {
  uint32_t X = 0, Y = 0, Z = 0;
  uint32_t& operator[](int Index) { return (&X)[Index]; }
  const uint32_t& operator[](int Index) const { return (&X)[Index]; }
  TVector2Cardinal XY() const { return {X, Y}; }
};

// Two bytes (for example luminance and alpha).
struct TVector2Byte {
  uint8_t X = 0, Y = 0;
  uint8_t& operator[](int Index) { return (&X)[Index]; }
  const uint8_t& operator[](int Index) const { return (&X)[Index]; }
};

// Red, green, blue bytes.
struct TVector3Byte {
  uint8_t X = 0, Y = 0, Z = 0;
  uint8_t& operator[](int Index) { return (&X)[Index]; }
  const uint8_t& operator[](int Index) const { return (&X)[Index]; }
};

// Red, green, blue, alpha bytes.
struct TVector4Byte {
  uint8_t X = 0, Y = 0, Z = 0, W = 0;
  uint8_t& operator[](int Index) { return (&X)[Index]; }
  const uint8_t& operator[](int Index) const { return (&X)[Index]; }
  // Drops alpha and leaves the colour bytes as they are; they are not multiplied by it.
  TVector3Byte XYZ() const { return {X, Y, Z}; }
};

// This header defines == for the integer, cardinal and byte vectors, where exact comparison is
// unambiguous. For the floating-point types the caller picks Equals (with tolerance) or
// PerfectlyEquals.
inline bool operator==(const TVector2Integer& A, const TVector2Integer& B) { return A.X == B.X && A.Y == B.Y; }
inline bool operator==(const TVector3Integer& A, const TVector3Integer& B) {
  return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
}
inline bool operator==(const TVector2Cardinal& A, const TVector2Cardinal& B) { return A.X == B.X && A.Y == B.Y; }
inline bool operator==(const TVector3Cardinal& A, const TVector3Cardinal& B) {
  return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
}
inline bool operator==(const TVector2Byte& A, const TVector2Byte& B) { return A.X == B.X && A.Y == B.Y; }
inline bool operator==(const TVector3Byte& A, const TVector3Byte& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }
inline bool operator==(const TVector4Byte& A, const TVector4Byte& B) {
  return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W;
}

// A camera's placement.
struct TViewVectors {
  // A default-constructed value has all three at (0, 0, 0), so Direction and Up point nowhere
  // until they are set. Nothing here normalises them or makes them perpendicular.
  TVector3 Position, Direction, Up;
};

// ---------------------------------------------------------------------------------------------
// Single-precision matrices

struct TMatrix3 {
  // A default-constructed matrix is all zeros, not the identity. The element in row 0, column 2 is
  // Data[2][0], flat index 6.
  float Data[3][3] = {};  // [Column][Row]

  // Returns a copy, so changing the result does not change the matrix; write it back with
  // SetColumn.
  TVector3 Column(int C) const { return {Data[C][0], Data[C][1], Data[C][2]}; }
  void SetColumn(int C, const TVector3& V) { Data[C][0] = V.X; Data[C][1] = V.Y; Data[C][2] = V.Z; }
  TVector3 Row(int R) const { return {Data[0][R], Data[1][R], Data[2][R]}; }
  // Points at the nine elements inside this matrix, in column order; the pointer is good only
  // while the matrix lives.
  float* Ptr() { return &Data[0][0]; }
  const float* Ptr() const { return &Data[0][0]; }

  static TMatrix3 Multiply(const TMatrix3& A, const TMatrix3& B);
  // M * V.
  TVector3 MultiplyVector(const TVector3& V) const {
    // The result is V.X times column 0 plus V.Y times column 1 plus V.Z times column 2, so each
    // column is the image of one axis: V = (1, 0, 0) gives back column 0.
    return {Data[0][0] * V.X + Data[1][0] * V.Y + Data[2][0] * V.Z,
            Data[0][1] * V.X + Data[1][1] * V.Y + Data[2][1] * V.Z,
            Data[0][2] * V.X + Data[1][2] * V.Y + Data[2][2] * V.Z};
  }
  float Determinant() const {
    // The helper takes rows while Data is indexed by column first, hence the first index runs 0,
    // 1, 2 within each row. The value is what Inverse expects as its argument, and the caller has
    // to test it for zero before passing it on.
    return Determinant3x3(Data[0][0], Data[1][0], Data[2][0], Data[0][1], Data[1][1], Data[2][1], Data[0][2],
                          Data[1][2], Data[2][2]);
  }
  // The adjugate times 1 / Determinant; the caller passes a non-zero determinant.
  TMatrix3 Inverse(float Determinant) const;
  TMatrix3 Transpose() const;
  static bool Equals(const TMatrix3& A, const TMatrix3& B);
  static bool PerfectlyEquals(const TMatrix3& A, const TMatrix3& B) {
    // Compares bits, not numbers: 0 and -0 differ here, although the vectors' PerfectlyEquals
    // treats them as equal, and a NaN matches a NaN with the same bits.
    return &A == &B || std::memcmp(&A, &B, sizeof(TMatrix3)) == 0;
  }
  static TMatrix3 Lerp(float T, const TMatrix3& A, const TMatrix3& B);
  static TMatrix3 Identity() {
    TMatrix3 M;
    // Only the diagonal needs writing, because M starts out as all zeros.
    M.Data[0][0] = M.Data[1][1] = M.Data[2][2] = 1;
    return M;
  }
  std::string ToString(std::string_view LineIndent = {}) const;
  std::string ToRawString(std::string_view LineIndent, std::string_view FloatFormat) const;
};

struct TMatrix4 {
  float Data[4][4] = {};  // [Column][Row]

  TVector4 Column(int C) const { return {Data[C][0], Data[C][1], Data[C][2], Data[C][3]}; }
  void SetColumn(int C, const TVector4& V) {
    Data[C][0] = V.X; Data[C][1] = V.Y; Data[C][2] = V.Z; Data[C][3] = V.W;
  }
  TVector4 Row(int R) const { return {Data[0][R], Data[1][R], Data[2][R], Data[3][R]}; }
  // Sixteen elements in column order, the layout OpenGL reads without a transpose. The translation
  // of an affine matrix is at Ptr()[12] to Ptr()[14].
  float* Ptr() { return &Data[0][0]; }
  const float* Ptr() const { return &Data[0][0]; }

  static TMatrix4 Add(const TMatrix4& A, const TMatrix4& B);
  static TMatrix4 MultiplyScalar(const TMatrix4& M, float S);
  // The product A * B: element (c, r) is the sum over k of A(k, r) * B(c, k).
  static TMatrix4 Multiply(const TMatrix4& A, const TMatrix4& B) {
    TMatrix4 R;
    // Each column of the result is A applied to the same column of B. With A a translation by (5,
    // 0, 0) and B a scale by 2, column 3 of B is (0, 0, 0, 1), so the result keeps (5, 0, 0, 1);
    // in the order B * A it would be (10, 0, 0, 1). Writing into the local R lets the caller
    // assign the product back to A or B.
    for (int C = 0; C < 4; ++C) {
      const float B0 = B.Data[C][0], B1 = B.Data[C][1], B2 = B.Data[C][2], B3 = B.Data[C][3];
      R.Data[C][0] = A.Data[0][0] * B0 + A.Data[1][0] * B1 + A.Data[2][0] * B2 + A.Data[3][0] * B3;
      R.Data[C][1] = A.Data[0][1] * B0 + A.Data[1][1] * B1 + A.Data[2][1] * B2 + A.Data[3][1] * B3;
      R.Data[C][2] = A.Data[0][2] * B0 + A.Data[1][2] * B1 + A.Data[2][2] * B2 + A.Data[3][2] * B3;
      R.Data[C][3] = A.Data[0][3] * B0 + A.Data[1][3] * B1 + A.Data[2][3] * B2 + A.Data[3][3] * B3;
    }
    return R;
  }
  // M * V.
  TVector4 MultiplyVector(const TVector4& V) const {
    // W takes part as given and the result is not divided by its W, unlike TransformPoint: W = 1
    // picks up the translation in column 3, W = 0 ignores it.
    return {Data[0][0] * V.X + Data[1][0] * V.Y + Data[2][0] * V.Z + Data[3][0] * V.W,
            Data[0][1] * V.X + Data[1][1] * V.Y + Data[2][1] * V.Z + Data[3][1] * V.W,
            Data[0][2] * V.X + Data[1][2] * V.Y + Data[2][2] * V.Z + Data[3][2] * V.W,
            Data[0][3] * V.X + Data[1][3] * V.Y + Data[2][3] * V.Z + Data[3][3] * V.W};
  }

  // Cofactor expansion along the first column.
  float Determinant() const;
  // The adjugate times 1 / Determinant; the caller passes a non-zero determinant.
  TMatrix4 Inverse(float Determinant) const;
  // False, leaving Inverse untouched, when the determinant is zero within 1e-4.
  bool TryInverse(TMatrix4& Inverse) const;
  TMatrix4 Transpose() const;

  // Transforms a point (w = 1). A matrix whose bottom row is not (0, 0, 0, 1) divides by the
  // resulting w; a w that is zero within 1e-4 raises ETransformedResultInvalid.
  TVector3 TransformPoint(const TVector3& P) const {
    // The last term has no factor because the point's w is 1; this is where the translation
    // enters.
    const float RX = Data[0][0] * P.X + Data[1][0] * P.Y + Data[2][0] * P.Z + Data[3][0];
    const float RY = Data[0][1] * P.X + Data[1][1] * P.Y + Data[2][1] * P.Z + Data[3][1];
    const float RZ = Data[0][2] * P.X + Data[1][2] * P.Y + Data[2][2] * P.Z + Data[3][2];
    // One loop-invariant condition (no short circuit), so that loops over points get unswitched
    // and vectorised for affine matrices.
    const bool Affine = (Data[0][3] == 0) & (Data[1][3] == 0) & (Data[2][3] == 0) & (Data[3][3] == 1);
    // The bottom row is compared exactly, so a matrix that is affine only up to rounding takes the
    // division path below.
    if (Affine) return {RX, RY, RZ};
    const float W = Data[0][3] * P.X + Data[1][3] * P.Y + Data[2][3] * P.Z + Data[3][3];
    // Has to come before the division. The call does not return, so the code after it can rely on
    // W being outside the tolerance. A negative W is accepted and flips the signs of the result.
    if (FloatIsZero(W)) RaisePointInvalid(W);
    // For an identity matrix with Data[3][3] set to 2, the point (4, 6, 8) gives W = 2 and Inv =
    // 0.5, so the result is (2, 3, 4).
    const float Inv = 1 / W;
    return {RX * Inv, RY * Inv, RZ * Inv};
  }
  // X, Y of TransformPoint((P.X, P.Y, 0)).
  TVector2 MultPoint2D(const TVector2& P) const { return TransformPoint(TVector3{P.X, P.Y, 0}).XY(); }
  // Transforms a direction (w = 0, no translation). A projection matrix raises
  // ETransformedResultInvalid unless the direction stays a direction.
  TVector3 TransformDirection(const TVector3& D) const {
    // No column 3 here, so moving an object leaves its directions alone. The length is not
    // restored: a scale by 2 doubles it, and the caller normalises if a unit vector is needed.
    const float RX = Data[0][0] * D.X + Data[1][0] * D.Y + Data[2][0] * D.Z;
    const float RY = Data[0][1] * D.X + Data[1][1] * D.Y + Data[2][1] * D.Z;
    const float RZ = Data[0][2] * D.X + Data[1][2] * D.Y + Data[2][2] * D.Z;
    // Data[3][3] is left out, unlike in TransformPoint, because a direction's w of 0 would cancel
    // it anyway.
    const bool Affine = (Data[0][3] == 0) & (Data[1][3] == 0) & (Data[2][3] == 0);
    if (Affine) return {RX, RY, RZ};
    const float W = Data[0][3] * D.X + Data[1][3] * D.Y + Data[2][3] * D.Z;
    // With Data[2][3] = -1 and the rest of the bottom row 0, the direction (0, 0, 1) gets W = -1
    // and raises, while (1, 0, 0) gets W = 0 and passes. A NaN W raises too, since FloatIsZero is
    // false for it.
    if (!FloatIsZero(W)) RaiseDirectionInvalid(W);
    return {RX, RY, RZ};
  }

  static bool Equals(const TMatrix4& A, const TMatrix4& B);
  static bool PerfectlyEquals(const TMatrix4& A, const TMatrix4& B) {
    // Bitwise like TMatrix3::PerfectlyEquals, so 0 and -0 differ; use Equals for computed
    // matrices.
    return &A == &B || std::memcmp(&A, &B, sizeof(TMatrix4)) == 0;
  }
  static TMatrix4 Lerp(float T, const TMatrix4& A, const TMatrix4& B);
  static TMatrix4 Zero() { return TMatrix4{}; }
  static TMatrix4 Identity() {
    TMatrix4 M;
    M.Data[0][0] = M.Data[1][1] = M.Data[2][2] = M.Data[3][3] = 1;
    return M;
  }

  // Row by row, each row LineIndent then its elements trimmed to 5 decimals; rows joined by CR LF.
  std::string ToString(std::string_view LineIndent = {}) const;
  std::string ToRawString(std::string_view LineIndent, std::string_view FloatFormat) const;

 private:
  // Out of line and never returning, so that the transforms stay small and loops keep the
  // matrix in registers.
  [[noreturn]] void RaisePointInvalid(float W) const;
  [[noreturn]] void RaiseDirectionInvalid(float W) const;
};

inline TMatrix3 operator*(const TMatrix3& A, const TMatrix3& B) { return TMatrix3::Multiply(A, B); }
inline TVector3 operator*(const TMatrix3& M, const TVector3& V) { return M.MultiplyVector(V); }
// Chains group from the left, so A * B * V first builds a whole matrix; A * (B * V) gives the same
// vector, up to rounding, with two matrix-vector products.
inline TMatrix4 operator*(const TMatrix4& A, const TMatrix4& B) { return TMatrix4::Multiply(A, B); }
inline TVector4 operator*(const TMatrix4& M, const TVector4& V) { return M.MultiplyVector(V); }
inline TMatrix4 operator+(const TMatrix4& A, const TMatrix4& B) { return TMatrix4::Add(A, B); }

// ---------------------------------------------------------------------------------------------
// Double-precision vectors and matrices

struct TVector2Double {
  // The double types mirror the single ones with fewer operations; there is no implicit conversion
  // between the two families, so mixing them in one expression does not compile.
  double X = 0, Y = 0;
  double& operator[](int Index) { return (&X)[Index]; }
  const double& operator[](int Index) const { return (&X)[Index]; }
  static TVector2Double Lerp(double T, const TVector2Double& A, const TVector2Double& B) {
    return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y)};
  }
  static bool Equals(const TVector2Double& A, const TVector2Double& B) {
    // The components are doubles, so this resolves to the FloatsEqual overload with the 1e-12
    // tolerance.
    return FloatsEqual(A.X, B.X) && FloatsEqual(A.Y, B.Y);
  }
  std::string ToRawString(std::string_view FloatFormat) const;
};

struct TVector3Double {
  double X = 0, Y = 0, Z = 0;
  double& operator[](int Index) { return (&X)[Index]; }
  const double& operator[](int Index) const { return (&X)[Index]; }
  TVector2Double XY() const { return {X, Y}; }
  static TVector3Double CrossProduct(const TVector3Double& A, const TVector3Double& B) {
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
  }
  static double DotProduct(const TVector3Double& A, const TVector3Double& B) {
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
  }
  static TVector3Double Lerp(double T, const TVector3Double& A, const TVector3Double& B) {
    return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y), A.Z + T * (B.Z - A.Z)};
  }
  static bool Equals(const TVector3Double& A, const TVector3Double& B) {
    return FloatsEqual(A.X, B.X) && FloatsEqual(A.Y, B.Y) && FloatsEqual(A.Z, B.Z);
  }
  // Squares are summed in double, so lengths whose squares would overflow a float, such as 1e20,
  // still come out finite.
  double Length() const { return std::sqrt(X * X + Y * Y + Z * Z); }
  std::string ToRawString(std::string_view FloatFormat) const;
};

struct TVector4Double {
  double X = 0, Y = 0, Z = 0, W = 0;
  double& operator[](int Index) { return (&X)[Index]; }
  const double& operator[](int Index) const { return (&X)[Index]; }
  TVector2Double XY() const { return {X, Y}; }
  TVector2Double ZW() const { return {Z, W}; }
  TVector3Double XYZ() const { return {X, Y, Z}; }
  static TVector4Double Lerp(double T, const TVector4Double& A, const TVector4Double& B) {
    return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y), A.Z + T * (B.Z - A.Z), A.W + T * (B.W - A.W)};
  }
  static bool Equals(const TVector4Double& A, const TVector4Double& B) {
    return FloatsEqual(A.X, B.X) && FloatsEqual(A.Y, B.Y) && FloatsEqual(A.Z, B.Z) && FloatsEqual(A.W, B.W);
  }
  std::string ToRawString(std::string_view FloatFormat) const;
};

inline TVector3Double operator+(const TVector3Double& A, const TVector3Double& B) {
  return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}
inline TVector3Double operator-(const TVector3Double& A, const TVector3Double& B) {
  return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
inline TVector3Double operator*(const TVector3Double& V, double S) { return {V.X * S, V.Y * S, V.Z * S}; }

struct TMatrix3Double {
  // Same layout and all-zero default as TMatrix3.
  double Data[3][3] = {};  // [Column][Row]

  static TMatrix3Double Multiply(const TMatrix3Double& A, const TMatrix3Double& B);
  TMatrix3Double Transpose() const;
  static bool Equals(const TMatrix3Double& A, const TMatrix3Double& B);
  static bool PerfectlyEquals(const TMatrix3Double& A, const TMatrix3Double& B) {
    return &A == &B || std::memcmp(&A, &B, sizeof(TMatrix3Double)) == 0;
  }
  static TMatrix3Double Lerp(double T, const TMatrix3Double& A, const TMatrix3Double& B);
  static TMatrix3Double Identity() {
    TMatrix3Double M;
    M.Data[0][0] = M.Data[1][1] = M.Data[2][2] = 1;
    return M;
  }
  std::string ToRawString(std::string_view LineIndent, std::string_view FloatFormat) const;
};

struct TMatrix4Double {
  double Data[4][4] = {};  // [Column][Row]

  static TMatrix4Double Multiply(const TMatrix4Double& A, const TMatrix4Double& B);
  TMatrix4Double Transpose() const;
  double Determinant() const;
  TMatrix4Double Inverse(double Determinant) const;
  // False, leaving Inverse untouched, when the determinant is zero within 1e-12.
  bool TryInverse(TMatrix4Double& Inverse) const;
  static bool Equals(const TMatrix4Double& A, const TMatrix4Double& B);
  static bool PerfectlyEquals(const TMatrix4Double& A, const TMatrix4Double& B) {
    // Bitwise again: a matrix that went through single precision and back rarely matches its
    // source here, as the lost digits do not return.
    return &A == &B || std::memcmp(&A, &B, sizeof(TMatrix4Double)) == 0;
  }
  static TMatrix4Double Lerp(double T, const TMatrix4Double& A, const TMatrix4Double& B);
  static TMatrix4Double Identity() {
    TMatrix4Double M;
    M.Data[0][0] = M.Data[1][1] = M.Data[2][2] = M.Data[3][3] = 1;
    return M;
  }
  std::string ToRawString(std::string_view LineIndent, std::string_view FloatFormat) const;
};

// The results hold floats, so values keep about 7 significant digits and large coordinates lose
// their fine part. The opposite direction is exact, as a double can represent every float.
TMatrix3 Matrix3DoubleToSingle(const TMatrix3Double& M);
TMatrix4 Matrix4DoubleToSingle(const TMatrix4Double& M);
TMatrix4Double Matrix4SingleToDouble(const TMatrix4& M);

// ---------------------------------------------------------------------------------------------
// Constants and construction

inline constexpr TVector2 ZeroVector2{};
inline constexpr TVector3 ZeroVector3{};
inline constexpr TVector4 ZeroVector4{};
// The neutral scale (1, 1, 1).
inline constexpr TVector3 NoScale{1, 1, 1};
inline constexpr TMatrix4 ZeroMatrix4{};
inline constexpr TMatrix3 IdentityMatrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Each inner brace is a column, which the symmetric identity does not show. In a constant written
// this way a translation belongs in the last brace, as {X, Y, Z, 1}.
inline constexpr TMatrix4 IdentityMatrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

inline TVector2 Vector2(float X, float Y) { return {X, Y}; }
inline TVector3 Vector3(float X, float Y, float Z) { return {X, Y, Z}; }
inline TVector4 Vector4(float X, float Y, float Z, float W) { return {X, Y, Z, W}; }
// Pass W = 1 for a point and 0 for a direction, so that a matrix product applies or skips the
// translation.
inline TVector4 Vector4FromVector3(const TVector3& V, float W) { return {V.X, V.Y, V.Z, W}; }
inline TVector2Integer Vector2Integer(int32_t X, int32_t Y) { return {X, Y}; }
// Arguments are converted to bytes before the call, modulo 256: 300 arrives as 44. Clamp wider
// values first.
inline TVector3Byte Vector3Byte(uint8_t X, uint8_t Y, uint8_t Z) { return {X, Y, Z}; }
inline TVector4Byte Vector4Byte(uint8_t X, uint8_t Y, uint8_t Z, uint8_t W) { return {X, Y, Z, W}; }
inline TVector3Double Vector3Double(double X, double Y, double Z) { return {X, Y, Z}; }
inline TVector4Double Vector4Double(double X, double Y, double Z, double W) { return {X, Y, Z, W}; }

// Three (four) floats separated by whitespace (tab, LF, CR, space), "." as decimal separator;
// EConvertError for a bad or missing number or for anything after the last one.
TVector3 Vector3FromStr(std::string_view S);
TVector4 Vector4FromStr(std::string_view S);

// Each component times 255 (in single precision), rounded half to even, clamped to 0..255.
TVector3Byte Vector3ToBytes(const TVector3& V);
// Each byte / 255.
TVector3 BytesToVector3(const TVector3Byte& B);

// The copy T is needed because A is overwritten before B is. Passing the same vector twice leaves
// it unchanged.
inline void SwapValues(TVector2& A, TVector2& B) { const TVector2 T = A; A = B; B = T; }
inline void SwapValues(TVector3& A, TVector3& B) { const TVector3 T = A; A = B; B = T; }

}  // namespace tavrel
