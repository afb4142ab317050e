/*
 * Implements the vector and matrix lists by handing small per-item functions to a few shared
 * templates that loop over raw item storage. The single-precision lists interpolate a range
 * through LerpRangeInto, while the double-precision ones first demand equal counts and then run
 * the same loop over the whole lists. Comparison goes through ListsMatch, which checks class and
 * count before it looks at items; the integer list instead uses the exact comparison of its base.
 * Item pointers are taken after SetCount throughout, because resizing may move the storage they
 * point into.
 */
#include "math/TavrelVectorLists.h"

#include "math/TavrelColors.h"

namespace tavrel {

namespace {

// Count := N, then item i := Fn(V1 item Index1 + i, V2 item Index2 + i), straight into the storage.
template <class T, class TFn>
void LerpRangeInto(TStructList<T>& Target, const TStructList<T>& V1, const TStructList<T>& V2, int64_t Index1,
                   int64_t Index2, int64_t N, TFn&& Fn) {
  // Resizing comes first, as Target may also be V1 or V2 and its storage may move; pointers taken
  // earlier would then dangle.
  Target.SetCount(N);
  T* Dest = Target.ItemsPointer();
  const T* A = V1.ItemPointer(Index1);
  const T* B = V2.ItemPointer(Index2);
  for (int64_t I = 0; I < N; ++I) Dest[I] = Fn(A[I], B[I]);
}

// Other is a TList (or derived) with the same Count, and Same holds for every pair of items
// (also when Other is This: a NaN never matches).
template <class TList, class TSame>
bool ListsMatch(const TList& This, const TAbstractStructList& Other, TSame&& Same) {
  // The pointer form of dynamic_cast gives null for another class, so a list of unrelated items
  // compares as different instead of raising. A plain TStructList of the same item type is also
  // refused, since it is not a TList.
  const auto* O = dynamic_cast<const TList*>(&Other);
  if (!O || O->Count() != This.Count()) return false;
  const auto* A = This.ItemsPointer();
  const auto* B = O->ItemsPointer();
  for (int64_t I = 0; I < This.Count(); ++I)
    if (!Same(A[I], B[I])) return false;
  // Reached at once when both lists are empty, so two empty lists of the same class match.
  return true;
}

// Components of two records of N floats (or doubles) compared by Same.
template <int N, class T, class TSame>
bool ComponentsMatch(const T& A, const T& B, TSame&& Same) {
  for (int I = 0; I < N; ++I)
    if (!Same(A[I], B[I])) return false;
  return true;
}

// A tolerant comparison is not transitive. With the tolerance of 1e-4, X values 0, 0.00008 and
// 0.00016 match as neighbours, yet the first and last do not, so the result is no basis for
// sorting or hashing.
template <int N, class T>
bool ComponentsEqual(const T& A, const T& B) {
  return ComponentsMatch<N>(A, B, [](auto X, auto Y) { return FloatsEqual(X, Y); });
}

// Uses the == of the component type rather than a byte comparison, which would tell 0 from -0 and
// could match two NaNs.
template <int N, class T>
bool ComponentsIdentical(const T& A, const T& B) {
  return ComponentsMatch<N>(A, B, [](auto X, auto Y) { return X == Y; });
}

// The double list's AssignLerp: counts checked first, the target unchanged on failure.
template <class T, class TFn>
void AssignLerpDouble(TStructList<T>& Target, const TStructList<T>& V1, const TStructList<T>& V2, TFn&& Fn) {
  // LerpRangeInto reads V1.Count items from both sources, so a shorter V2 would be read past its
  // end without this check.
  if (V1.Count() != V2.Count()) RaiseListsDifferentCount(V1.Count(), V2.Count());
  LerpRangeInto(Target, V1, V2, 0, 0, V1.Count(), Fn);
}

// Builds a new list with one converted item per source item, in the same order, and hands
// ownership to the caller. The unique_ptr also frees the half-filled list if Convert throws.
template <class TSingle, class TSource, class TFn>
std::unique_ptr<TSingle> ToSingleList(const TSource& Source, TFn&& Convert) {
  auto Result = std::make_unique<TSingle>();
  Result->SetCount(Source.Count());
  auto* Dest = Result->ItemsPointer();
  const auto* From = Source.ItemsPointer();
  for (int64_t I = 0; I < Source.Count(); ++I) Dest[I] = Convert(From[I]);
  return Result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TVector2List

void TVector2List::AssignLerpRange(float Fraction, const TStructList<TVector2>& V1, const TStructList<TVector2>& V2,
                                   int64_t Index1, int64_t Index2, int64_t N) {
  LerpRangeInto(*this, V1, V2, Index1, Index2, N,
                [Fraction](const TVector2& A, const TVector2& B) { return TVector2::Lerp(Fraction, A, B); });
}

bool TVector2List::Equals(const TAbstractStructList& Other) const {
  return ListsMatch(*this, Other, ComponentsEqual<2, TVector2>);
}

// Both results start from item 0 and widen with each later item. For (3, 1), (1, 5), (2, 0) they
// start at (3, 1); the second item sets Min.X = 1 and Max.Y = 5, the third sets Min.Y = 0, which
// gives Min (1, 0) and Max (3, 5). On an empty list neither argument is written.
bool TVector2List::MinMax(TVector2& Min, TVector2& Max) const {
  if (Count() == 0) return false;
  const TVector2* P = ItemsPointer();
  Min = Max = P[0];
  for (int64_t I = 1; I < Count(); ++I)
    for (int C = 0; C < 2; ++C) {
      // Min never exceeds Max once both hold the first item, so a value that lowers Min cannot
      // also raise Max and one test can exclude the other.
      if (P[I][C] < Min[C])
        Min[C] = P[I][C];
      else if (P[I][C] > Max[C])
        Max[C] = P[I][C];
    }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TVector3List

void TVector3List::AssignLerpRange(float Fraction, const TStructList<TVector3>& V1, const TStructList<TVector3>& V2,
                                   int64_t Index1, int64_t Index2, int64_t N) {
  LerpRangeInto(*this, V1, V2, Index1, Index2, N,
                [Fraction](const TVector3& A, const TVector3& B) { return TVector3::Lerp(Fraction, A, B); });
}

void TVector3List::AssignNormalizedLerpRange(float Fraction, const TStructList<TVector3>& V1,
                                             const TStructList<TVector3>& V2, int64_t Index1, int64_t Index2,
                                             int64_t N) {
  LerpRangeInto(*this, V1, V2, Index1, Index2, N, [Fraction](const TVector3& A, const TVector3& B) {
    // A straight blend shortens unit vectors, so the length is restored afterwards. Halfway
    // between (1, 0, 0) and (0, 1, 0) the blend is (0.5, 0.5, 0), of length about 0.707, and
    // normalising makes it about (0.707, 0.707, 0).
    return TVector3::Lerp(Fraction, A, B).Normalize();
  });
}

void TVector3List::AssignLerpRgbInHsv(float Fraction, const TStructList<TVector3>& V1,
                                      const TStructList<TVector3>& V2, int64_t Index1, int64_t Index2, int64_t N) {
  LerpRangeInto(*this, V1, V2, Index1, Index2, N,
                [Fraction](const TVector3& A, const TVector3& B) { return LerpRgbInHsv(Fraction, A, B); });
}

bool TVector3List::Equals(const TAbstractStructList& Other) const {
  return ListsMatch(*this, Other, ComponentsEqual<3, TVector3>);
}

void TVector3List::Negate() {
  for (TVector3& V : *this) V = -V;
}

void TVector3List::Normalize() {
  for (TVector3& V : *this) V = V.Normalize();
}

void TVector3List::MultiplyComponents(const TVector3& V) {
  for (TVector3& P : *this) P = {P.X * V.X, P.Y * V.Y, P.Z * V.Z};
}

void TVector3List::AddTransformed(const TStructList<TVector3>& Source, const TMatrix4& M) {
  const int64_t OldCount = Count();
  // Taken before the list grows: when Source is this list, its Count doubles in SetCount, and a
  // later reading would make the loop write past the end. With 3 points appended to themselves, N
  // stays 3 and items 3 to 5 become the transformed items 0 to 2.
  const int64_t N = Source.Count();
  const TMatrix4 Matrix = M;  // M may live in storage that growing this list moves
  SetCount(OldCount + N);
  // Read the source after growing: when it is this list, its storage may have moved.
  const TVector3* From = Source.ItemsPointer();
  TVector3* Dest = ItemsPointer() + OldCount;
  try {
    for (int64_t I = 0; I < N; ++I) Dest[I] = Matrix.TransformPoint(From[I]);
  } catch (...) {
    // Shrinking to the old count drops the items written so far together with those not yet
    // reached. The old items were only read, so they still hold their values.
    SetCount(OldCount);
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
// TVector4List, TVector3IntegerList, matrix lists

void TVector4List::AssignLerpRange(float Fraction, const TStructList<TVector4>& V1, const TStructList<TVector4>& V2,
                                   int64_t Index1, int64_t Index2, int64_t N) {
  LerpRangeInto(*this, V1, V2, Index1, Index2, N,
                [Fraction](const TVector4& A, const TVector4& B) { return TVector4::Lerp(Fraction, A, B); });
}

bool TVector4List::Equals(const TAbstractStructList& Other) const {
  return ListsMatch(*this, Other, ComponentsEqual<4, TVector4>);
}

bool TVector3IntegerList::Equals(const TAbstractStructList& Other) const {
  const auto* O = dynamic_cast<const TVector3IntegerList*>(&Other);
  // Integers need no tolerance, so the exact comparison of the base class serves. The && keeps a
  // null O from being dereferenced.
  return O && TStructList<TVector3Integer>::PerfectlyEquals(*O);
}

void TMatrix3List::AssignLerpRange(float Fraction, const TStructList<TMatrix3>& V1, const TStructList<TMatrix3>& V2,
                                   int64_t Index1, int64_t Index2, int64_t N) {
  LerpRangeInto(*this, V1, V2, Index1, Index2, N,
                [Fraction](const TMatrix3& A, const TMatrix3& B) { return TMatrix3::Lerp(Fraction, A, B); });
}

bool TMatrix3List::Equals(const TAbstractStructList& Other) const {
  return ListsMatch(*this, Other, TMatrix3::Equals);
}

void TMatrix4List::AssignLerpRange(float Fraction, const TStructList<TMatrix4>& V1, const TStructList<TMatrix4>& V2,
                                   int64_t Index1, int64_t Index2, int64_t N) {
  LerpRangeInto(*this, V1, V2, Index1, Index2, N,
                [Fraction](const TMatrix4& A, const TMatrix4& B) { return TMatrix4::Lerp(Fraction, A, B); });
}

bool TMatrix4List::Equals(const TAbstractStructList& Other) const {
  return ListsMatch(*this, Other, TMatrix4::Equals);
}

// ---------------------------------------------------------------------------------------------
// Double-precision lists

#define TAVREL_DOUBLE_VECTOR_LIST(NAME, ITEM, N, SINGLE_LIST, SINGLE_ITEM)                                 \
  void NAME::AssignLerp(double Fraction, const TStructList<ITEM>& V1, const TStructList<ITEM>& V2) {        \
    AssignLerpDouble(*this, V1, V2, [Fraction](const ITEM& A, const ITEM& B) { return ITEM::Lerp(Fraction, A, B); }); \
  }                                                                                                          \
  bool NAME::Equals(const TAbstractStructList& Other) const {                                               \
    return ListsMatch(*this, Other, ComponentsEqual<N, ITEM>);                                               \
  }                                                                                                          \
  bool NAME::PerfectlyEquals(const TAbstractStructList& Other) const {                                      \
    return ListsMatch(*this, Other, ComponentsIdentical<N, ITEM>);                                           \
  }                                                                                                          \
  std::unique_ptr<SINGLE_LIST> NAME::ToSingle() const {                                                      \
    return ToSingleList<SINGLE_LIST>(*this, [](const ITEM& V) {                                              \
      SINGLE_ITEM R;                                                                                         \
      for (int I = 0; I < N; ++I) R[I] = static_cast<float>(V[I]);                                           \
      return R;                                                                                              \
    });                                                                                                      \
  }

// The number is the component count of the item type. It bounds the index loops in both
// comparisons and in ToSingle, so it must agree with the source and the single-precision type.
// ToSingle can merge distinct values: 16777217 has no 32-bit float and becomes 16777216.
TAVREL_DOUBLE_VECTOR_LIST(TVector2DoubleList, TVector2Double, 2, TVector2List, TVector2)
TAVREL_DOUBLE_VECTOR_LIST(TVector3DoubleList, TVector3Double, 3, TVector3List, TVector3)
TAVREL_DOUBLE_VECTOR_LIST(TVector4DoubleList, TVector4Double, 4, TVector4List, TVector4)

#undef TAVREL_DOUBLE_VECTOR_LIST

void TMatrix3DoubleList::AssignLerp(double Fraction, const TStructList<TMatrix3Double>& V1,
                                    const TStructList<TMatrix3Double>& V2) {
  // The matrix lists are written out instead of using the macro, because matrices compare and
  // convert through functions of their own rather than by component index.
  AssignLerpDouble(*this, V1, V2, [Fraction](const TMatrix3Double& A, const TMatrix3Double& B) {
    return TMatrix3Double::Lerp(Fraction, A, B);
  });
}

bool TMatrix3DoubleList::Equals(const TAbstractStructList& Other) const {
  return ListsMatch(*this, Other, TMatrix3Double::Equals);
}

bool TMatrix3DoubleList::PerfectlyEquals(const TAbstractStructList& Other) const {
  // Works on the bytes of each matrix, so 0 and -0 differ here although the double vector lists
  // count them as equal.
  return ListsMatch(*this, Other, TMatrix3Double::PerfectlyEquals);
}

std::unique_ptr<TMatrix3List> TMatrix3DoubleList::ToSingle() const {
  return ToSingleList<TMatrix3List>(*this, Matrix3DoubleToSingle);
}

void TMatrix4DoubleList::AssignLerp(double Fraction, const TStructList<TMatrix4Double>& V1,
                                    const TStructList<TMatrix4Double>& V2) {
  AssignLerpDouble(*this, V1, V2, [Fraction](const TMatrix4Double& A, const TMatrix4Double& B) {
    return TMatrix4Double::Lerp(Fraction, A, B);
  });
}

bool TMatrix4DoubleList::Equals(const TAbstractStructList& Other) const {
  return ListsMatch(*this, Other, TMatrix4Double::Equals);
}

bool TMatrix4DoubleList::PerfectlyEquals(const TAbstractStructList& Other) const {
  return ListsMatch(*this, Other, TMatrix4Double::PerfectlyEquals);
}

std::unique_ptr<TMatrix4List> TMatrix4DoubleList::ToSingle() const {
  // Every element is rounded on its own, so a matrix whose determinant is close to zero may invert
  // differently after the conversion.
  return ToSingleList<TMatrix4List>(*this, Matrix4DoubleToSingle);
}

}  // namespace tavrel
