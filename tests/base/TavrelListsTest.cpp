/*
 * Checks the typed lists item by item: growth and zero filling, storage shared until a write,
 * editing, interpolation, equality and the numeric helpers. Many cases aim at memory that is
 * reused or aliased, such as dropped items that come back into range or a list appended to itself.
 * Operations that raise are followed, where a target exists, by a check that it still holds its
 * old items.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "base/TavrelLists.h"

using namespace tavrel;

namespace {

// Copies the items into a vector, so that a whole list is compared in one expectation. The const
// reference selects the reading iterators.
template <class TList>
std::vector<typename TList::TItem> Items(const TList& L) {
  return std::vector<typename TList::TItem>(L.begin(), L.end());
}

struct TRecord {
  int32_t A;
  float B;
};

}  // namespace

TEST(StructList, CountCapacityAndRange) {
  TInt32List L;
  EXPECT_THROW(L.SetCount(-1), EArgumentOutOfRange);
  L.SetCount(3);
  EXPECT_EQ(Items(L), (std::vector<int32_t>{0, 0, 0}));  // growth gives zero-filled items
  L[1] = 5;
  L.SetCount(1);
  // Index 1 held 5 before the list shrank, and growing back over that place must clear it.
  L.SetCount(2);
  EXPECT_EQ(Items(L), (std::vector<int32_t>{0, 0}));  // not the old 5
  try {
    (void)L[2];
    FAIL();
  } catch (const EArgumentOutOfRange& E) {
    EXPECT_EQ(E.Message(), "Argument out of range");
  }
  EXPECT_THROW((void)L[-1], EArgumentOutOfRange);
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
  // Clear gives up the storage as well as the items, unlike SetCount, which can shrink a list and
  // keep its room.
  EXPECT_EQ(L.Capacity(), 0);
  EXPECT_EQ(L.ItemsPointer(), nullptr);
}

TEST(StructList, AddNewAfterDeleteIsZeroFilled) {
  TStructList<TRecord> L;
  L.Add({1, 1.5f});
  L.Add({2, 2.5f});
  L.Add({3, 3.5f});
  L.Delete(2);
  L.Delete(1);
  // The new record takes index 1, where {2, 2.5} was stored before the deletes.
  TRecord* R = L.AddNew();
  EXPECT_EQ(R->A, 0);
  EXPECT_EQ(R->B, 0.0f);
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(L.ItemSize(), 8);
  // The record is two 4-byte fields without padding, so equal fields mean equal bytes.
  EXPECT_EQ(L.IndexOf(TRecord{1, 1.5f}), 0);  // records without == compare by bytes
  // AssignLerp of a record list that cannot interpolate.
  try {
    L.AssignLerp(0.5f, L, L);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "AssignLerpRange not implemented for TStructList");
  }
}

// Reserved room is not written ahead, so every way of growing Count must zero the new items
// itself: within the capacity over items that were dropped, and over fresh storage that malloc
// hands back from an earlier block full of other bytes.
TEST(StructList, GrowthZeroesNewItemsOverOldBytes) {
  constexpr int64_t N = 100000;
  {
    TInt32List Dirty;
    // A value of -1 sets each bit of the block, so any item left uncleared in reused memory shows
    // up as nonzero.
    Dirty.AddRepeated(-1, N);
  }
  TInt32List L;
  L.SetCapacity(N);
  EXPECT_EQ(L.Count(), 0);
  L.SetCount(N);
  int64_t NonZero = 0;
  for (int32_t V : L) NonZero += V != 0;
  EXPECT_EQ(NonZero, 0);
  for (int32_t& V : L) V = 7;
  L.SetCount(10);
  // Ten items less the five from index 5 leave five 7s. The next growth must therefore keep
  // indexes 0 to 4 and clear all from 5 on.
  L.DeleteRange(5, 5);
  L.SetCount(N);
  NonZero = 0;
  for (int64_t I = 5; I < N; ++I) NonZero += L[I] != 0;
  EXPECT_EQ(NonZero, 0);
  EXPECT_EQ(L[4], 7);
  L.SetCount(3);
  EXPECT_EQ(*L.AddNew(), 0);
  TStructList<TRecord> R;
  R.Reserve(8);
  R.Add({1, 1.5f});
  R.Delete(0);
  EXPECT_EQ(R.AddNew()->A, 0);
  // The one growth that does not zero: the caller fills the new items.
  int32_t* Fill = L.AddUninitialized(2);
  // Three items and the one from AddNew come first, so the uninitialized pair starts at index 4.
  EXPECT_EQ(Fill, L.ItemPointer(4));
  Fill[0] = 8;
  Fill[1] = 9;
  EXPECT_EQ(Items(L), (std::vector<int32_t>{7, 7, 7, 0, 8, 9}));
  EXPECT_THROW(L.AddUninitialized(-1), EArgumentOutOfRange);
}

// Lists sharing storage read the same items without a copy; a write through any of them (each
// kind of writing access) changes that list only; the storage outlives the list it came from.
TEST(StructList, SharedStorageCopiesOnWrite) {
  auto Source = std::make_unique<TInt32List>(std::initializer_list<int32_t>{1, 2, 3});
  TInt32List A, B, C, D;
  A.ShareStorage(*Source);
  B.ShareStorage(*Source);
  C.ShareStorage(A);
  D.ShareStorage(A);
  // Both pointers are read through const lists, so that the comparison itself asks for no writable
  // access, which could separate the storage.
  const TInt32List& ReadA = A;
  EXPECT_EQ(ReadA.ItemsPointer(), std::as_const(*Source).ItemsPointer());
  EXPECT_TRUE(A.StorageShared());
  EXPECT_EQ(A.Capacity(), 3);
  Source.reset();  // the others keep the items
  // Each list writes in a different way: by index, by appending, by sorting and by shrinking. Each
  // must take its own copy first, or the change would show in the lists that still share the
  // items.
  A[0] = 10;
  B.Add(4);
  C.Sort([](int32_t X, int32_t Y) { return X > Y; });
  D.SetCount(1);
  EXPECT_FALSE(A.StorageShared());
  EXPECT_EQ(Items(A), (std::vector<int32_t>{10, 2, 3}));
  EXPECT_EQ(Items(B), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Items(C), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(Items(D), (std::vector<int32_t>{1}));
  // Appending a list's own shared items to itself, and sharing an empty list.
  TInt32List E, F;
  E.ShareStorage(B);
  // The source pointer lies in the storage that E shares with B. Those items must stay readable
  // while E moves to storage of its own, and B must not grow.
  E.AddArray(std::as_const(E).ItemsPointer() + 1, 2);
  EXPECT_EQ(Items(E), (std::vector<int32_t>{1, 2, 3, 4, 2, 3}));
  EXPECT_EQ(Items(B), (std::vector<int32_t>{1, 2, 3, 4}));
  // Sharing an empty list drops the six items E held and leaves no storage to share.
  E.ShareStorage(F);
  EXPECT_EQ(E.Count(), 0);
  EXPECT_FALSE(E.StorageShared());
}

TEST(StructList, BaseListOperations) {
  TInt32List L{5, 3, 9};
  L.Insert(0, 7);
  EXPECT_EQ(Items(L), (std::vector<int32_t>{7, 5, 3, 9}));
  L.Exchange(0, 3);
  EXPECT_EQ(L.IndexOf(7), 3);
  EXPECT_EQ(L.IndexOf(42), -1);
  L.Sort();
  EXPECT_EQ(Items(L), (std::vector<int32_t>{3, 5, 7, 9}));
  // The argument refers into the list's own storage, which may move when the list grows, so the
  // value must survive that move.
  L.Add(L[0]);  // an item of the list itself
  // The number of items to add has to be fixed before the list grows: 5 items become 10.
  L.AddRange(L);  // the list itself
  EXPECT_EQ(Items(L), (std::vector<int32_t>{3, 5, 7, 9, 3, 3, 5, 7, 9, 3}));
  TInt32List Source{1, 2, 3, 4};
  L.Assign(Source);
  // The arguments are a start index and a count: from index 1, two items, which are 2 and 3.
  L.AddSubRange(Source, 1, 2);
  EXPECT_EQ(Items(L), (std::vector<int32_t>{1, 2, 3, 4, 2, 3}));
  L.AssignArray({8});
  L.AddList(Source);
  EXPECT_EQ(Items(L), (std::vector<int32_t>{8, 1, 2, 3, 4}));
  L.DeleteRange(1, 3);
  EXPECT_EQ(Items(L), (std::vector<int32_t>{8, 4}));
  // The list has two items, so index 3 lies beyond even the place just after the last one.
  EXPECT_THROW(L.Insert(3, 1), EArgumentOutOfRange);
  EXPECT_EQ(*L.ItemPointer(1), 4);
  int64_t Sum = 0;
  for (int32_t V : L) Sum += V;
  EXPECT_EQ(Sum, 12);
  TInt32List Copy(L);
  EXPECT_TRUE(Copy.PerfectlyEquals(L));
  // A copy made by the constructor has its own items, in contrast to ShareStorage.
  EXPECT_NE(Copy.ItemsPointer(), L.ItemsPointer());
}

TEST(StructList, AssignLerp) {
  TSingleList V1{0.0f, 10.0f, -4.0f};
  TSingleList V2{1.0f, 20.0f, 4.0f};
  TSingleList R;
  R.AssignLerp(0.0f, V1, V2);
  EXPECT_TRUE(R.PerfectlyEquals(V1));
  R.AssignLerp(1.0f, V1, V2);
  EXPECT_TRUE(R.PerfectlyEquals(V2));
  R.AssignLerp(0.5f, V1, V2);
  EXPECT_EQ(Items(R), (std::vector<float>{0.5f, 15.0f, 0.0f}));
  // The range starts at index 1 in V1 and at index 0 in V2, for two items: halfway from 10 to 1 is
  // 5.5, and from -4 to 20 is 8. The target shrinks from three items to those two.
  R.AssignLerpRange(0.5f, V1, V2, 1, 0, 2);
  EXPECT_EQ(Items(R), (std::vector<float>{5.5f, 8.0f}));
  TSingleList E1, E2;
  R.AssignLerp(0.5f, E1, E2);
  EXPECT_EQ(R.Count(), 0);

  TDoubleList D1{0.0, 1.0}, D2{1.0, 3.0}, D;
  D.AssignLerp(0.1f, D1, D2);
  // 0.1f widened to double is not the double 0.1, so the expected value has to be built from the
  // float for an exact match.
  EXPECT_EQ(D[0], static_cast<double>(0.1f));  // the fraction widened, computed in double
  EXPECT_EQ(D[1], 1.0 + static_cast<double>(0.1f) * 2.0);
}

TEST(StructList, AssignLerpErrorsLeaveTheTarget) {
  TSingleList A{1, 2, 3}, B{1, 2, 3, 4}, Target{9};
  try {
    Target.AssignLerp(0.5f, A, B);
    FAIL();
  } catch (const EListsDifferentCount& E) {
    EXPECT_EQ(E.Message(), "Different lists length: 3 and 4, cannot do AssignLerp on the lists");
  }
  // The counts are compared before the target is resized or written.
  EXPECT_EQ(Items(Target), std::vector<float>{9});

  TInt32List I1{1}, I2{2}, IT{5};
  try {
    IT.AssignLerp(0.5f, I1, I2);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "AssignLerpRange not implemented for TInt32List");
  }
  EXPECT_EQ(Items(IT), std::vector<int32_t>{5});
  TWordList W1, W2, WT;
  try {
    // Even two empty lists raise, so the missing support does not depend on there being items to
    // interpolate.
    WT.AssignLerp(0.5f, W1, W2);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "AssignLerpRange not implemented for TWordList");
  }
}

TEST(StructList, Equality) {
  TSingleList Zero{0.0f}, MinusZero{-0.0f};
  EXPECT_TRUE(Zero.PerfectlyEquals(Zero));
  // The two zeros are equal as values but differ in the sign bit, which the bitwise comparison
  // sees.
  EXPECT_FALSE(Zero.PerfectlyEquals(MinusZero));
  EXPECT_TRUE(Zero.Equals(MinusZero));

  TSingleList One{1.0f};
  // For floats a difference of 0.00005 near 1 is within the tolerance and 0.001 is not. For
  // doubles, below, the limit lies between 1e-13 and 1e-11.
  EXPECT_TRUE(One.Equals(TSingleList{1.00005f}));
  EXPECT_FALSE(One.Equals(TSingleList{1.001f}));
  EXPECT_FALSE(One.Equals(TSingleList{1.0f, 1.0f}));
  // The item type must match too, even where the values are the same.
  EXPECT_FALSE(One.Equals(TDoubleList{1.0}));
  const float NaN = std::nanf("");
  TSingleList N1{NaN}, N2{NaN};
  EXPECT_TRUE(N1.PerfectlyEquals(N2));  // same bits
  EXPECT_FALSE(N1.Equals(N2));          // a NaN never equals

  TDoubleList DOne{1.0};
  EXPECT_TRUE(DOne.Equals(TDoubleList{1.0 + 1e-13}));
  EXPECT_FALSE(DOne.Equals(TDoubleList{1.0 + 1e-11}));
  EXPECT_TRUE(TDoubleList{0.0}.Equals(TDoubleList{1e-13}));  // near zero the absolute tolerance

  EXPECT_TRUE(TInt32List({1, 2}).Equals(TInt32List{1, 2}));
  EXPECT_FALSE(TInt32List({1, 2}).Equals(TIntegerList{1, 2}));  // another class
  EXPECT_TRUE(TBooleanList({true}).Equals(TBooleanList{true}));
  EXPECT_FALSE(TBooleanList({true}).Equals(TBooleanList{false}));
  TIntegerList IL{1};
  EXPECT_TRUE(IL.Equals(IL));                // the base equality is the identity
  EXPECT_FALSE(IL.Equals(TIntegerList{1}));
}

TEST(StructList, NumericOperations) {
  TSingleList S{3, 1, 3, 2, 1};
  S.SortUnique();
  EXPECT_EQ(Items(S), (std::vector<float>{1, 2, 3}));
  TSingleList Empty;
  Empty.SortUnique();
  EXPECT_EQ(Empty.Count(), 0);
  TSingleList Five{5};
  Five.SortUnique();
  EXPECT_EQ(Items(Five), std::vector<float>{5});
  const float NaN = std::nanf("");
  TSingleList WithNaN{2, NaN, 1, NaN, 2};
  WithNaN.SortUnique();  // NaNs sort last and never count as repeats
  // Of the five items only the second 2 is dropped.
  ASSERT_EQ(WithNaN.Count(), 4);
  EXPECT_EQ(WithNaN[0], 1);
  EXPECT_EQ(WithNaN[1], 2);
  EXPECT_TRUE(std::isnan(WithNaN[2]) && std::isnan(WithNaN[3]));

  TSingleList M{1, -2};
  M.MultiplyAll(2.5f);
  EXPECT_EQ(Items(M), (std::vector<float>{2.5f, -5}));

  TDoubleList D{0.1, 1e300};
  const std::unique_ptr<TSingleList> Single = D.ToSingle();
  EXPECT_EQ((*Single)[0], 0.1f);
  // 1e300 is beyond the range of float and becomes infinity instead of raising.
  EXPECT_TRUE(std::isinf((*Single)[1]));

  // The sum is kept in 32 bits and wraps: 2147483647 + 1 gives -2147483648.
  EXPECT_EQ(TInt32List({2147483647, 1}).Sum(), -2147483648);
  EXPECT_EQ(TInt32List().Sum(), 0);
  TInt32List R{1};
  R.AddRepeated(7, 3);
  EXPECT_EQ(Items(R), (std::vector<int32_t>{1, 7, 7, 7}));
  EXPECT_THROW(R.AddRepeated(7, -1), EArgumentOutOfRange);

  EXPECT_EQ(TUInt32List().Max(), 0u);
  // The items must be compared as unsigned; as a signed number 4294967295 would be -1 and lose to
  // 1.
  EXPECT_EQ(TUInt32List({1, 4294967295u}).Max(), 4294967295u);

  TBooleanList B{true, false, true};
  EXPECT_EQ(Items(*B.ToInt32()), (std::vector<int32_t>{1, 0, 1}));
}

TEST(StructList, AssignCheckUnsigned) {
  TUInt32List Target{10, 20};
  try {
    Target.AssignCheckUnsigned(TInt32List{1, -2, -3});
    FAIL();
  } catch (const Exception& E) {
    // The first negative item is the one reported, with its index. The whole source is checked
    // before any write, so the target keeps 10 and 20.
    EXPECT_EQ(E.Message(), "TUInt32List.AssignCheckUnsigned: Source[1] = -2 is negative");
  }
  EXPECT_EQ(Items(Target), (std::vector<uint32_t>{10, 20}));
  Target.AssignCheckUnsigned(TInt32List{0, 2147483647});
  EXPECT_EQ(Items(Target), (std::vector<uint32_t>{0, 2147483647u}));
}
