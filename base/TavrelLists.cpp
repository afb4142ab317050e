/*
 * Implements the out-of-line part of the lists: the raisers that the TStructList template calls,
 * and the bulk operations of the numeric lists. Results are sized with SetCount and then filled
 * through raw pointers, without a check per item. Non-const access first gives a list on shared
 * storage its own copy, so writes here never reach another holder. Float lists compare with a
 * tolerance, the Int32 and Boolean ones byte for byte.
 */
#include "base/TavrelLists.h"

#include <cstdint>

#include "base/TavrelInternalPlatform.h"

#include "base/TavrelFormat.h"

namespace tavrel {

void RaiseArgumentOutOfRange() { throw EArgumentOutOfRange("Argument out of range"); }

void RaiseLerpNotImplemented(const char* ClassName) {
  throw Exception(std::string("AssignLerpRange not implemented for ") + ClassName);
}

// Lets the header's Reallocate reach the platform layer without including its header.
void AdviseLargeBlock(void* Block, size_t Bytes) { platform::AdviseLargeBlock(Block, Bytes); }

void RaiseListsDifferentCount(int64_t Count1, int64_t Count2) {
  throw EListsDifferentCount(
      Format("Different lists length: %d and %d, cannot do AssignLerp on the lists", Count1, Count2));
}

namespace {

// The tolerance is R times the smaller magnitude, but at least R itself. With R = 1e-4, 1000 and
// 1000.05 match (tolerance 0.1), and so do 0 and 0.00005 (tolerance 1e-4).
template <class T>
bool SameFloat(T A, T B, T R) {
  const T Smaller = std::fabs(A) < std::fabs(B) ? std::fabs(A) : std::fabs(B);
  T E = Smaller * R;
  if (E < R) E = R;
  return std::fabs(A - B) <= E;  // false whenever a NaN is involved
}

// Two empty lists are equal; a list holding a NaN does not even equal itself.
template <class TList, class T>
bool EqualFloatLists(const TList& This, const TAbstractStructList& Other, T R) {
  const auto* O = dynamic_cast<const TList*>(&Other);
  if (!O || O->Count() != This.Count()) return false;
  const T* A = This.ItemsPointer();
  const T* B = O->ItemsPointer();
  for (int64_t I = 0; I < This.Count(); ++I)
    if (!SameFloat(A[I], B[I], R)) return false;
  return true;
}

}  // namespace

// TSingleList

void TSingleList::AssignLerpRange(float Fraction, const TStructList<float>& V1, const TStructList<float>& V2,
                                  int64_t Index1, int64_t Index2, int64_t N) {
  // Comes before the pointers are taken, as it may move this list's block, and V1 or V2 may be
  // this list. The ranges in V1 and V2 are not checked.
  SetCount(N);
  float* Dest = ItemsPointer();
  const float* A = V1.ItemPointer(Index1);
  const float* B = V2.ItemPointer(Index2);
  for (int64_t I = 0; I < N; ++I) Dest[I] = A[I] + Fraction * (B[I] - A[I]);
}

bool TSingleList::Equals(const TAbstractStructList& Other) const {
  return EqualFloatLists<TSingleList, float>(*this, Other, 1e-4f);
}

void TSingleList::MultiplyAll(float Factor) {
  for (float& V : *this) V *= Factor;
}

void TSingleList::SortUnique() {
  // Without this, SetCount(W + 1) would give an empty list one zero item.
  if (Count() == 0) return;
  Sort();
  float* P = ItemsPointer();
  // W is the last kept item and stays below I, so P[I - 1] is still the sorted value: 1 1 2 2 3
  // becomes 1 2 3 with W = 2. NaNs, sorted last, are all kept, as none equals another.
  int64_t W = 0;
  for (int64_t I = 1; I < Count(); ++I)
    if (!(P[I] == P[I - 1])) P[++W] = P[I];
  SetCount(W + 1);
}

// TDoubleList

void TDoubleList::AssignLerpRange(float Fraction, const TStructList<double>& V1, const TStructList<double>& V2,
                                  int64_t Index1, int64_t Index2, int64_t N) {
  SetCount(N);
  // Widening is exact, so a Fraction of 0.1f keeps its float rounding, about 0.1000000015.
  const double F = Fraction;
  double* Dest = ItemsPointer();
  const double* A = V1.ItemPointer(Index1);
  const double* B = V2.ItemPointer(Index2);
  for (int64_t I = 0; I < N; ++I) Dest[I] = A[I] + F * (B[I] - A[I]);
}

bool TDoubleList::Equals(const TAbstractStructList& Other) const {
  return EqualFloatLists<TDoubleList, double>(*this, Other, 1e-12);
}

std::unique_ptr<TSingleList> TDoubleList::ToSingle() const {
  auto Result = std::make_unique<TSingleList>();
  Result->SetCount(Count());
  float* Dest = Result->ItemsPointer();
  const double* Source = ItemsPointer();
  for (int64_t I = 0; I < Count(); ++I) Dest[I] = static_cast<float>(Source[I]);
  return Result;
}

// TInt32List

bool TInt32List::Equals(const TAbstractStructList& Other) const {
  const auto* O = dynamic_cast<const TInt32List*>(&Other);
  return O && PerfectlyEquals(*O);
}

int32_t TInt32List::Sum() const {
  // Unsigned addition wraps where signed overflow would be undefined: 2147483647 + 1 gives
  // -2147483648.
  uint32_t Result = 0;
  for (int32_t V : *this) Result += static_cast<uint32_t>(V);
  return static_cast<int32_t>(Result);
}

void TInt32List::AddRepeated(int32_t Value, int64_t N) {
  // A negative N would otherwise make SetCount drop items from the end.
  if (N < 0) RaiseArgumentOutOfRange();
  const int64_t Start = Count();
  SetCount(Start + N);
  int32_t* P = ItemsPointer();
  for (int64_t I = Start; I < Start + N; ++I) P[I] = Value;
}

// TUInt32List

uint32_t TUInt32List::Max() const {
  uint32_t Result = 0;
  for (uint32_t V : *this)
    if (V > Result) Result = V;
  return Result;
}

void TUInt32List::AssignCheckUnsigned(const TStructList<int32_t>& Source) {
  const int32_t* S = Source.ItemsPointer();
  for (int64_t I = 0; I < Source.Count(); ++I)
    if (S[I] < 0)
      throw Exception(Format("TUInt32List.AssignCheckUnsigned: Source[%d] = %d is negative", I, S[I]));
  SetCount(Source.Count());
  // Non-negative values have the same bits in both types, so a block copy converts them; an empty
  // Source may have a null pointer, which memcpy must not get.
  if (Source.Count() > 0)
    std::memcpy(ItemsPointer(), S, static_cast<size_t>(Source.Count()) * sizeof(uint32_t));
}

// TBooleanList

bool TBooleanList::Equals(const TAbstractStructList& Other) const {
  const auto* O = dynamic_cast<const TBooleanList*>(&Other);
  return O && PerfectlyEquals(*O);
}

std::unique_ptr<TInt32List> TBooleanList::ToInt32() const {
  auto Result = std::make_unique<TInt32List>();
  Result->SetCount(Count());
  int32_t* Dest = Result->ItemsPointer();
  const bool* Source = ItemsPointer();
  for (int64_t I = 0; I < Count(); ++I) Dest[I] = Source[I] ? 1 : 0;
  return Result;
}

}  // namespace tavrel
