/*
 * Implements text output, parsing, byte conversion and matrix arithmetic for the vector and matrix
 * records. Templates over the element type do much of the work, so that single and double
 * precision share one formula, and many methods only pass their Data to them. Matrices are stored
 * by column, Data[column][row], whereas their text is written by row. A 4x4 inverse passes through
 * Cofactors4, then a determinant that is either given by the caller or computed from those
 * cofactors, and then ScaleAdjugate.
 */
#include "math/TavrelVectors.h"

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelSets.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"

namespace tavrel {

namespace {

// Applies to every ToString of float vectors and matrices, and through TMatrix4::ToString also to
// the messages of the transformation errors.
constexpr int VectorTextDigits = 5;

std::string Trimmed(double V) { return FloatToStrTrimmed(V, VectorTextDigits); }
std::string Raw(std::string_view FloatFormat, double V) { return FormatWithDot(FloatFormat, V); }

// Components joined by one space.
template <class TVec, int N, class TFn>
std::string JoinComponents(const TVec& V, TFn&& Fn) {
  // The first component is added outside the loop so that spaces stand only between components. N
  // must be at least 1.
  std::string S = Fn(V[0]);
  for (int I = 1; I < N; ++I) {
    S += ' ';
    S += Fn(V[I]);
  }
  return S;
}

// A matrix row by row: LineIndent + the row's elements joined by one space; rows joined by CR LF.
template <class T, int N, class TFn>
std::string MatrixText(const T (&Data)[N][N], std::string_view LineIndent, TFn&& Fn) {
  std::string S;
  for (int R = 0; R < N; ++R) {
    if (R > 0) S += "\r\n";
    S += LineIndent;
    for (int C = 0; C < N; ++C) {
      if (C > 0) S += ' ';
      // The indices are swapped against the loops because storage is by column: in a 4x4 matrix
      // the first line of text shows Data[0][0], Data[1][0], Data[2][0], Data[3][0].
      S += Fn(Data[C][R]);
    }
  }
  return S;
}

// Equality element by element in memory order, stopping at the first difference.
template <class T, int N>
bool MatrixEquals(const T (&A)[N][N], const T (&B)[N][N]) {
  // The N rows of the array lie in memory without gaps, so one running index covers them all; for
  // N = 4, element 7 is A[1][3].
  const T* PA = &A[0][0];
  const T* PB = &B[0][0];
  for (int I = 0; I < N * N; ++I)
    if (!FloatsEqual(PA[I], PB[I])) return false;
  return true;
}

// Blends each element separately. A Fraction outside 0 to 1 extrapolates, and at 1 rounding may
// leave a result slightly off B. Two rotations do not in general blend into a rotation: halfway
// between the identity and a half turn about Z, the X and Y columns become zero.
template <class T, int N>
void MatrixLerp(T Fraction, const T (&A)[N][N], const T (&B)[N][N], T (&R)[N][N]) {
  for (int C = 0; C < N; ++C)
    for (int Row = 0; Row < N; ++Row) R[C][Row] = A[C][Row] + (B[C][Row] - A[C][Row]) * Fraction;
}

// R must not be the same array as A, because elements overwritten early would be read again later
// as their mirror elements. The callers pass a fresh local.
template <class T, int N>
void MatrixTranspose(const T (&A)[N][N], T (&R)[N][N]) {
  for (int C = 0; C < N; ++C)
    for (int Row = 0; Row < N; ++Row) R[C][Row] = A[Row][C];
}

// Column C of the result is A applied to column C of B, so the product applied to a vector acts as
// B first and then A. R must not be A, whose elements are needed again for every column.
template <class T>
void Matrix3Product(const T (&A)[3][3], const T (&B)[3][3], T (&R)[3][3]) {
  for (int C = 0; C < 3; ++C) {
    const T B0 = B[C][0], B1 = B[C][1], B2 = B[C][2];
    R[C][0] = A[0][0] * B0 + A[1][0] * B1 + A[2][0] * B2;
    R[C][1] = A[0][1] * B0 + A[1][1] * B1 + A[2][1] * B2;
    R[C][2] = A[0][2] * B0 + A[1][2] * B1 + A[2][2] * B2;
  }
}

// The cofactors of a 4x4 matrix (Cof[c][r] belongs to element (c, r)), through the 2x2
// determinants of columns 2, 3 and of columns 0, 1, each computed once. The cofactors of
// column 0 are exactly the signed minors of the expansion in Determinant, so the determinant
// computed from them matches Determinant bit for bit.
template <class T>
void Cofactors4(const T (&m)[4][4], T (&Cof)[4][4]) {
  // S23(i, j) = m(2,i) m(3,j) - m(3,i) m(2,j); S01 likewise over columns 0 and 1.
  const T S23_01 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  // Each suffix names the two rows used, the smaller first. Six row pairs in two column pairs make
  // 12 determinants; each of the 16 cofactors takes three of them, so each one is used four times.
  const T S23_02 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  const T S23_03 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  const T S23_12 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  const T S23_13 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  const T S23_23 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  const T S01_01 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  const T S01_02 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  const T S01_03 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  const T S01_12 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  const T S01_13 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  const T S01_23 = m[0][2] * m[1][3] - m[1][2] * m[0][3];

  // Column 0: minors over columns 1, 2, 3, expanded along column 1.
  Cof[0][0] = m[1][1] * S23_23 - m[1][2] * S23_13 + m[1][3] * S23_12;
  // The sign is negative when column + row is odd. This cofactor leaves out row 1, so only the
  // pairs among rows 0, 2 and 3 appear: 23, 03 and 02. The other entries follow the same pattern.
  Cof[0][1] = -(m[1][0] * S23_23 - m[1][2] * S23_03 + m[1][3] * S23_02);
  Cof[0][2] = m[1][0] * S23_13 - m[1][1] * S23_03 + m[1][3] * S23_01;
  Cof[0][3] = -(m[1][0] * S23_12 - m[1][1] * S23_02 + m[1][2] * S23_01);
  // Column 1: minors over columns 0, 2, 3, expanded along column 0.
  Cof[1][0] = -(m[0][1] * S23_23 - m[0][2] * S23_13 + m[0][3] * S23_12);
  Cof[1][1] = m[0][0] * S23_23 - m[0][2] * S23_03 + m[0][3] * S23_02;
  Cof[1][2] = -(m[0][0] * S23_13 - m[0][1] * S23_03 + m[0][3] * S23_01);
  Cof[1][3] = m[0][0] * S23_12 - m[0][1] * S23_02 + m[0][2] * S23_01;
  // Column 2: minors over columns 0, 1, 3, expanded along column 3.
  Cof[2][0] = m[3][1] * S01_23 - m[3][2] * S01_13 + m[3][3] * S01_12;
  // For columns 2 and 3 the roles turn round: the pairs come from columns 0 and 1, and the single
  // factor comes from whichever of columns 2 and 3 is not left out, here column 3.
  Cof[2][1] = -(m[3][0] * S01_23 - m[3][2] * S01_03 + m[3][3] * S01_02);
  Cof[2][2] = m[3][0] * S01_13 - m[3][1] * S01_03 + m[3][3] * S01_01;
  Cof[2][3] = -(m[3][0] * S01_12 - m[3][1] * S01_02 + m[3][2] * S01_01);
  // Column 3: minors over columns 0, 1, 2, expanded along column 2.
  Cof[3][0] = -(m[2][1] * S01_23 - m[2][2] * S01_13 + m[2][3] * S01_12);
  Cof[3][1] = m[2][0] * S01_23 - m[2][2] * S01_03 + m[2][3] * S01_02;
  Cof[3][2] = -(m[2][0] * S01_13 - m[2][1] * S01_03 + m[2][3] * S01_01);
  Cof[3][3] = m[2][0] * S01_12 - m[2][1] * S01_02 + m[2][2] * S01_01;
}

// Expands along column 0, so only the first four cofactors are used. Cof must have been computed
// from this same m.
template <class T>
T DeterminantFromCofactors(const T (&m)[4][4], const T (&Cof)[4][4]) {
  return m[0][0] * Cof[0][0] + m[0][1] * Cof[0][1] + m[0][2] * Cof[0][2] + m[0][3] * Cof[0][3];
}

// Inverse = adjugate (the transposed cofactors) times 1 / Determinant.
template <class T>
void ScaleAdjugate(const T (&Cof)[4][4], T Determinant, T (&R)[4][4]) {
  // One division serves all 16 elements. Determinant must not be zero: TryInverse tests for that
  // beforehand, while Inverse leaves it to its caller.
  const T Inv = 1 / Determinant;
  for (int C = 0; C < 4; ++C)
    for (int Row = 0; Row < 4; ++Row) R[C][Row] = Cof[Row][C] * Inv;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text forms

std::string TVector2::ToString() const { return JoinComponents<TVector2, 2>(*this, Trimmed); }
// F formats a single number and is applied to each component in turn, so it describes one
// component and not the whole vector. The same holds for the other raw forms, matrices included.
std::string TVector2::ToRawString(std::string_view F) const {
  return JoinComponents<TVector2, 2>(*this, [&](double V) { return Raw(F, V); });
}
std::string TVector3::ToString() const { return JoinComponents<TVector3, 3>(*this, Trimmed); }
std::string TVector3::ToRawString(std::string_view F) const {
  return JoinComponents<TVector3, 3>(*this, [&](double V) { return Raw(F, V); });
}
std::string TVector4::ToString() const { return JoinComponents<TVector4, 4>(*this, Trimmed); }
std::string TVector4::ToRawString(std::string_view F) const {
  return JoinComponents<TVector4, 4>(*this, [&](double V) { return Raw(F, V); });
}
std::string TVector2Double::ToRawString(std::string_view F) const {
  return JoinComponents<TVector2Double, 2>(*this, [&](double V) { return Raw(F, V); });
}
std::string TVector3Double::ToRawString(std::string_view F) const {
  return JoinComponents<TVector3Double, 3>(*this, [&](double V) { return Raw(F, V); });
}
std::string TVector4Double::ToRawString(std::string_view F) const {
  return JoinComponents<TVector4Double, 4>(*this, [&](double V) { return Raw(F, V); });
}
std::string TVector2Integer::ToString() const { return Format("%d %d", X, Y); }
std::string TVector3Integer::ToString() const { return Format("%d %d %d", X, Y, Z); }

// LineIndent precedes every row, the first included, and no line break follows the last row.
std::string TMatrix3::ToString(std::string_view LineIndent) const { return MatrixText(Data, LineIndent, Trimmed); }
std::string TMatrix3::ToRawString(std::string_view LineIndent, std::string_view F) const {
  return MatrixText(Data, LineIndent, [&](double V) { return Raw(F, V); });
}
std::string TMatrix4::ToString(std::string_view LineIndent) const { return MatrixText(Data, LineIndent, Trimmed); }
std::string TMatrix4::ToRawString(std::string_view LineIndent, std::string_view F) const {
  return MatrixText(Data, LineIndent, [&](double V) { return Raw(F, V); });
}
std::string TMatrix3Double::ToRawString(std::string_view LineIndent, std::string_view F) const {
  return MatrixText(Data, LineIndent, [&](double V) { return Raw(F, V); });
}
std::string TMatrix4Double::ToRawString(std::string_view LineIndent, std::string_view F) const {
  return MatrixText(Data, LineIndent, [&](double V) { return Raw(F, V); });
}

// ---------------------------------------------------------------------------------------------
// Parsing and byte conversion

namespace {

constexpr TSetOfChars VectorDelimiters{'\t', '\n', '\r', ' '};

// Reads exactly N numbers separated by blanks, tabs or line breaks. For N = 3, "1 2 3" gives (1,
// 2, 3), while "1 2 3 4" raises EConvertError because a token is left over.
template <class TVec, int N>
TVec VectorFromStr(std::string_view S) {
  TVec Result;
  // One position is shared by all the calls of TakeNextToken, so each continues where the one
  // before stopped, and the last call can look for leftover text.
  int64_t Position = 1;
  for (int I = 0; I < N; ++I)
    Result[I] = static_cast<float>(StrToFloatWithDot(TakeNextToken(S, Position, VectorDelimiters)));
  if (!TakeNextToken(S, Position, VectorDelimiters).empty())
    throw EConvertError("Expected end of data when reading vector from string");
  return Result;
}

// Maps 0..1 to 0..255 with rounding to nearest and clamps what lies outside: 0.5 gives 127.5 and,
// in the default rounding mode, 128; 1.2 gives 306 and so 255; -0.1 gives 0.
uint8_t ComponentToByte(float C) {
  const float R = std::nearbyint(C * 255.0f);
  // The limits are applied before the cast, since converting a float outside the range of uint8_t
  // is undefined in C++. The negated test is what catches NaN, for which R <= 0 would be false.
  if (!(R > 0)) return 0;  // also NaN
  if (R >= 255) return 255;
  return static_cast<uint8_t>(R);
}

}  // namespace

TVector3 Vector3FromStr(std::string_view S) { return VectorFromStr<TVector3, 3>(S); }
TVector4 Vector4FromStr(std::string_view S) { return VectorFromStr<TVector4, 4>(S); }

TVector3Byte Vector3ToBytes(const TVector3& V) {
  return {ComponentToByte(V.X), ComponentToByte(V.Y), ComponentToByte(V.Z)};
}

// Divides in double and rounds once to float, so 255 gives exactly 1. Vector3ToBytes restores the
// original bytes: 128 becomes about 0.50196, which times 255 rounds to 128 again.
TVector3 BytesToVector3(const TVector3Byte& B) {
  return {static_cast<float>(B.X / 255.0), static_cast<float>(B.Y / 255.0), static_cast<float>(B.Z / 255.0)};
}

// ---------------------------------------------------------------------------------------------
// TMatrix3

TMatrix3 TMatrix3::Multiply(const TMatrix3& A, const TMatrix3& B) {
  TMatrix3 R;
  Matrix3Product(A.Data, B.Data, R.Data);
  return R;
}

TMatrix3 TMatrix3::Inverse(float Determinant) const {
  const auto& m = Data;
  // The caller supplies the determinant of this very matrix, and it must not be zero. For a
  // diagonal of 2, 4, 5 it is 40, and the first element becomes 4 * 5 / 40 = 0.5.
  const float Inv = 1 / Determinant;
  TMatrix3 R;
  // R(c, r) = cofactor of element (r, c) / Determinant.
  R.Data[0][0] = (m[1][1] * m[2][2] - m[2][1] * m[1][2]) * Inv;
  R.Data[0][1] = -(m[0][1] * m[2][2] - m[2][1] * m[0][2]) * Inv;
  R.Data[0][2] = (m[0][1] * m[1][2] - m[1][1] * m[0][2]) * Inv;
  R.Data[1][0] = -(m[1][0] * m[2][2] - m[2][0] * m[1][2]) * Inv;
  R.Data[1][1] = (m[0][0] * m[2][2] - m[2][0] * m[0][2]) * Inv;
  R.Data[1][2] = -(m[0][0] * m[1][2] - m[1][0] * m[0][2]) * Inv;
  R.Data[2][0] = (m[1][0] * m[2][1] - m[2][0] * m[1][1]) * Inv;
  R.Data[2][1] = -(m[0][0] * m[2][1] - m[2][0] * m[0][1]) * Inv;
  R.Data[2][2] = (m[0][0] * m[1][1] - m[1][0] * m[0][1]) * Inv;
  return R;
}

TMatrix3 TMatrix3::Transpose() const {
  TMatrix3 R;
  MatrixTranspose(Data, R.Data);
  return R;
}

bool TMatrix3::Equals(const TMatrix3& A, const TMatrix3& B) { return MatrixEquals(A.Data, B.Data); }

TMatrix3 TMatrix3::Lerp(float T, const TMatrix3& A, const TMatrix3& B) {
  TMatrix3 R;
  MatrixLerp(T, A.Data, B.Data, R.Data);
  return R;
}

// ---------------------------------------------------------------------------------------------
// TMatrix4

TMatrix4 TMatrix4::Add(const TMatrix4& A, const TMatrix4& B) {
  TMatrix4 R;
  for (int C = 0; C < 4; ++C)
    for (int Row = 0; Row < 4; ++Row) R.Data[C][Row] = A.Data[C][Row] + B.Data[C][Row];
  return R;
}

TMatrix4 TMatrix4::MultiplyScalar(const TMatrix4& M, float S) {
  TMatrix4 R;
  for (int C = 0; C < 4; ++C)
    for (int Row = 0; Row < 4; ++Row) R.Data[C][Row] = M.Data[C][Row] * S;
  return R;
}

float TMatrix4::Determinant() const {
  const auto& m = Data;
  // Minor of row r: rows other than r, columns 1, 2, 3.
  const float D0 = Determinant3x3(m[1][1], m[2][1], m[3][1], m[1][2], m[2][2], m[3][2], m[1][3], m[2][3], m[3][3]);
  const float D1 = Determinant3x3(m[1][0], m[2][0], m[3][0], m[1][2], m[2][2], m[3][2], m[1][3], m[2][3], m[3][3]);
  const float D2 = Determinant3x3(m[1][0], m[2][0], m[3][0], m[1][1], m[2][1], m[3][1], m[1][3], m[2][3], m[3][3]);
  const float D3 = Determinant3x3(m[1][0], m[2][0], m[3][0], m[1][1], m[2][1], m[3][1], m[1][2], m[2][2], m[3][2]);
  // Expansion along column 0, where the signs alternate with the row. DeterminantFromCofactors
  // adds the same four terms in the same order, so a change here has to be made there too for the
  // two to keep agreeing.
  return m[0][0] * D0 + m[0][1] * -D1 + m[0][2] * D2 + m[0][3] * -D3;
}

// Uses the given determinant as it is and does not test it; TryInverse is the form for a matrix
// that may have no inverse.
TMatrix4 TMatrix4::Inverse(float Determinant) const {
  float Cof[4][4];
  Cofactors4(Data, Cof);
  TMatrix4 R;
  ScaleAdjugate(Cof, Determinant, R.Data);
  return R;
}

// Computes the cofactors once and uses them for both the determinant and the inverse. They are
// complete in a local array before anything is written, so Inverse may be this matrix itself.
bool TMatrix4::TryInverse(TMatrix4& Inverse) const {
  float Cof[4][4];
  Cofactors4(Data, Cof);
  const float Det = DeterminantFromCofactors(Data, Cof);
  // Leaves before ScaleAdjugate divides by the determinant; Inverse keeps its former value.
  if (FloatIsZero(Det)) return false;
  ScaleAdjugate(Cof, Det, Inverse.Data);
  return true;
}

TMatrix4 TMatrix4::Transpose() const {
  TMatrix4 R;
  MatrixTranspose(Data, R.Data);
  return R;
}

bool TMatrix4::Equals(const TMatrix4& A, const TMatrix4& B) { return MatrixEquals(A.Data, B.Data); }

TMatrix4 TMatrix4::Lerp(float T, const TMatrix4& A, const TMatrix4& B) {
  TMatrix4 R;
  MatrixLerp(T, A.Data, B.Data, R.Data);
  return R;
}

// Always throws. The divisor is printed in two forms because %f alone hides small values: 1e-9
// shows as 0.000000, but as 1e-09 with %g. The matrix follows on lines of its own, without indent.
void TMatrix4::RaisePointInvalid(float W) const {
  throw ETransformedResultInvalid(
      Format("3D point transformed by 4x4 matrix to a direction, with divisor = %f (%g), with matrix:", W, W) +
      "\r\n" + ToString(""));
}

// The opposite case to RaisePointInvalid: a direction came out as a point. It always throws too,
// with the divisor and the matrix in the message.
void TMatrix4::RaiseDirectionInvalid(float W) const {
  throw ETransformedResultInvalid(
      Format("3D direction transformed by 4x4 matrix to a point, with divisor = %f (%g), with matrix:", W, W) +
      "\r\n" + ToString(""));
}

// ---------------------------------------------------------------------------------------------
// Double precision

TMatrix3Double TMatrix3Double::Multiply(const TMatrix3Double& A, const TMatrix3Double& B) {
  TMatrix3Double R;
  Matrix3Product(A.Data, B.Data, R.Data);
  return R;
}

TMatrix3Double TMatrix3Double::Transpose() const {
  TMatrix3Double R;
  MatrixTranspose(Data, R.Data);
  return R;
}

bool TMatrix3Double::Equals(const TMatrix3Double& A, const TMatrix3Double& B) { return MatrixEquals(A.Data, B.Data); }

TMatrix3Double TMatrix3Double::Lerp(double T, const TMatrix3Double& A, const TMatrix3Double& B) {
  TMatrix3Double R;
  MatrixLerp(T, A.Data, B.Data, R.Data);
  return R;
}

// As with the 3x3 product, B acts first on a vector and A second. The result is built in a local,
// so A and B may be the same matrix.
TMatrix4Double TMatrix4Double::Multiply(const TMatrix4Double& A, const TMatrix4Double& B) {
  TMatrix4Double R;
  for (int C = 0; C < 4; ++C) {
    const double B0 = B.Data[C][0], B1 = B.Data[C][1], B2 = B.Data[C][2], B3 = B.Data[C][3];
    for (int Row = 0; Row < 4; ++Row)
      R.Data[C][Row] = A.Data[0][Row] * B0 + A.Data[1][Row] * B1 + A.Data[2][Row] * B2 + A.Data[3][Row] * B3;
  }
  return R;
}

TMatrix4Double TMatrix4Double::Transpose() const {
  TMatrix4Double R;
  MatrixTranspose(Data, R.Data);
  return R;
}

// The same expansion along column 0 as in TMatrix4::Determinant: D0 to D3 are the minors that
// leave out rows 0 to 3, each taken over columns 1, 2 and 3.
double TMatrix4Double::Determinant() const {
  const auto& m = Data;
  const double D0 =
      Determinant3x3Double(m[1][1], m[2][1], m[3][1], m[1][2], m[2][2], m[3][2], m[1][3], m[2][3], m[3][3]);
  const double D1 =
      Determinant3x3Double(m[1][0], m[2][0], m[3][0], m[1][2], m[2][2], m[3][2], m[1][3], m[2][3], m[3][3]);
  const double D2 =
      Determinant3x3Double(m[1][0], m[2][0], m[3][0], m[1][1], m[2][1], m[3][1], m[1][3], m[2][3], m[3][3]);
  const double D3 =
      Determinant3x3Double(m[1][0], m[2][0], m[3][0], m[1][1], m[2][1], m[3][1], m[1][2], m[2][2], m[3][2]);
  return m[0][0] * D0 + m[0][1] * -D1 + m[0][2] * D2 + m[0][3] * -D3;
}

// Determinant must be that of this matrix and not zero, as nothing here tests it.
TMatrix4Double TMatrix4Double::Inverse(double Determinant) const {
  double Cof[4][4];
  Cofactors4(Data, Cof);
  TMatrix4Double R;
  ScaleAdjugate(Cof, Determinant, R.Data);
  return R;
}

// Works as the single-precision form does: false leaves Inverse unwritten, and Inverse may be this
// matrix, since the cofactors are held apart.
bool TMatrix4Double::TryInverse(TMatrix4Double& Inverse) const {
  double Cof[4][4];
  Cofactors4(Data, Cof);
  const double Det = DeterminantFromCofactors(Data, Cof);
  if (FloatIsZero(Det)) return false;
  ScaleAdjugate(Cof, Det, Inverse.Data);
  return true;
}

bool TMatrix4Double::Equals(const TMatrix4Double& A, const TMatrix4Double& B) { return MatrixEquals(A.Data, B.Data); }

TMatrix4Double TMatrix4Double::Lerp(double T, const TMatrix4Double& A, const TMatrix4Double& B) {
  TMatrix4Double R;
  MatrixLerp(T, A.Data, B.Data, R.Data);
  return R;
}

// Each element is rounded to a 32-bit float, so converting back does not in general restore the
// double matrix.
TMatrix3 Matrix3DoubleToSingle(const TMatrix3Double& M) {
  TMatrix3 R;
  for (int C = 0; C < 3; ++C)
    for (int Row = 0; Row < 3; ++Row) R.Data[C][Row] = static_cast<float>(M.Data[C][Row]);
  return R;
}

TMatrix4 Matrix4DoubleToSingle(const TMatrix4Double& M) {
  TMatrix4 R;
  for (int C = 0; C < 4; ++C)
    for (int Row = 0; Row < 4; ++Row) R.Data[C][Row] = static_cast<float>(M.Data[C][Row]);
  return R;
}

// Every float has an exact double, so nothing is lost here, and Matrix4DoubleToSingle turns the
// result back into the same finite values.
TMatrix4Double Matrix4SingleToDouble(const TMatrix4& M) {
  TMatrix4Double R;
  for (int C = 0; C < 4; ++C)
    for (int Row = 0; Row < 4; ++Row) R.Data[C][Row] = M.Data[C][Row];
  return R;
}

}  // namespace tavrel
