// The glTF containers: growth by doubling, the range error, freeing the last item first, and the
// string hash map (xxHash32 with its seed, cell counts, insertion order after growth).
#include <xxhash.h>

#include "GltfTestUtils.h"
#include "loaders/gltf/TavrelGltfContainers.h"

namespace gltftest {
namespace {

// Records the order in which items are freed.
struct TFreedItem {
  int Id;
  // The destructor writes through this pointer, so the vector must outlive the item. The test
  // below declares it outside the block that holds the list.
  std::vector<int>* Freed;
  ~TFreedItem() { Freed->push_back(Id); }
};

TEST(GltfObjectList, GrowsByDoublingChecksIndicesAndFreesTheLastItemFirst) {
  std::vector<int> Freed;
  {
    TGltfObjectList<TFreedItem> List;
    EXPECT_TRUE(List.OwnsObjects);
    for (int I = 0; I < 3; ++I) EXPECT_EQ(List.Add(std::make_unique<TFreedItem>(I, &Freed)), I);
    EXPECT_EQ(List.Count(), 3);
    // Room runs out at the first and third item, and the new room is twice the count then needed:
    // 1 * 2 = 2, then 3 * 2 = 6.
    EXPECT_EQ(List.Allocated(), 6);
    EXPECT_EQ(List[2]->Id, 2);
    // Index 3 lies within the 6 allocated slots but equals the count, so the check has to use the
    // count and not the capacity.
    for (const int64_t Index : {int64_t(3), int64_t(-1)})
      EXPECT_EQ(ThrownMessage<ERangeError>([&] { List.GetItem(Index); }), "Out of index range") << Index;
    int Seen = 0;
    for (TFreedItem* Item : List) EXPECT_EQ(Item->Id, Seen++);
    EXPECT_EQ(Seen, 3);
    for (int I = 3; I < 7; ++I) List.Add(std::make_unique<TFreedItem>(I, &Freed));
    // The seventh item no longer fits in 6, which gives 7 * 2 = 14. Growth must move the items
    // without destroying them, hence the empty Freed below.
    EXPECT_EQ(List.Allocated(), 14);
    EXPECT_TRUE(Freed.empty());
  }
  EXPECT_EQ(Freed, (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
}

TEST(GltfDynamicArray, AddRangeAppendsOnceAndEmptyRangeChangesNothing) {
  TGltfDynamicArray<int64_t> A;
  EXPECT_EQ(A.Add(7), 0);
  EXPECT_EQ(A.Allocated(), 2);
  const std::vector<int64_t> Values{1, 2, 3};
  // The result is the index of the first value added. The room is computed once for the whole
  // range: 1 + 3 = 4 items, doubled to 8.
  EXPECT_EQ(A.AddRange(Values), 1);
  EXPECT_EQ(A.Count(), 4);
  EXPECT_EQ(A.Allocated(), 8);
  // An empty range still returns the index where its first value would have gone, which is the
  // count.
  EXPECT_EQ(A.AddRange(std::span<const int64_t>()), 4);
  EXPECT_EQ(A.Count(), 4);
  EXPECT_EQ(std::vector<int64_t>(A.begin(), A.end()), (std::vector<int64_t>{7, 1, 2, 3}));
}

TEST(GltfStringHashMap, HashIsXxHash32WithTheSeedAndZeroIsReplaced) {
  for (const char* Key : {"POSITION", "NORMAL", "", "TEXCOORD_0"})
    EXPECT_EQ(TGltfAttributes::HashKey(Key), XXH32(Key, std::strlen(Key), 0x1337C0D3u)) << Key;
  // No key of a few letters hashes to 0 in practice; the rule is the replacement itself.
  EXPECT_NE(GltfHashKey("a"), 0u);
}

TEST(GltfStringHashMap, ValuesReplaceKeysAreExactAndTheTableGrowsAsTheEntriesDo) {
  // The constructor argument is what a lookup returns for a key the map does not hold.
  TGltfAttributes Map(-1);
  EXPECT_EQ(Map["POSITION"], -1);
  EXPECT_EQ(Map.CellCount(), 4);
  Map.Add("POSITION", 0);
  EXPECT_EQ(Map["POSITION"], 0);
  Map.Add("POSITION", 5);
  EXPECT_EQ(Map["POSITION"], 5);
  EXPECT_EQ(Map.Size(), 1);
  Map.Add("Position", 6);
  EXPECT_EQ(Map.Size(), 2);
  EXPECT_EQ(Map["Position"], 6);
  EXPECT_EQ(Map["POSITION"], 5);
  EXPECT_EQ(Map.CellCount(), 4);
  // The table doubles once the keys fill more than half of it: 3 keys exceed half of 4 cells, 5
  // keys exceed half of 8.
  Map.Add("NORMAL", 1);  // the third key
  EXPECT_EQ(Map.CellCount(), 8);
  Map.Add("A", 2);
  EXPECT_EQ(Map.CellCount(), 8);
  Map.Add("B", 3);  // the fifth
  EXPECT_EQ(Map.CellCount(), 16);
  Map.Clear();
  EXPECT_EQ(Map.Size(), 0);
  EXPECT_EQ(Map.CellCount(), 4);
  EXPECT_EQ(Map["NORMAL"], -1);
}

TEST(GltfStringHashMap, EntriesKeysAndValuesEnumerateInInsertionOrderAfterGrowth) {
  TGltfAttributes Map(-1);
  std::vector<std::string> Keys{"NORMAL", "POSITION", "TEXCOORD_0"};
  for (size_t I = 0; I < Keys.size(); ++I) Map.Add(Keys[I], static_cast<int64_t>(I));
  EXPECT_EQ(std::vector<std::string>(Map.Keys().begin(), Map.Keys().end()), Keys);
  // Past 8 and 16 cells.
  for (int I = 0; I < 10; ++I) {
    Keys.push_back("JOINTS_" + std::to_string(I));
    Map.Add(Keys.back(), static_cast<int64_t>(Keys.size() - 1));
  }
  // Of the 13 keys, the third, fifth and ninth each double the table: 4, 8, 16, 32. The next
  // doubling would need a seventeenth.
  EXPECT_EQ(Map.CellCount(), 32);
  std::vector<std::string> Seen;
  std::vector<int64_t> Values;
  for (const auto& E : Map) Seen.push_back(E.Key);
  for (int64_t V : Map.Values()) Values.push_back(V);
  EXPECT_EQ(Seen, Keys);
  // Each value was stored as its key's position, so values in insertion order count up from 0.
  for (size_t I = 0; I < Values.size(); ++I) EXPECT_EQ(Values[I], static_cast<int64_t>(I));
  for (size_t I = 0; I < Keys.size(); ++I) EXPECT_EQ(Map[Keys[I]], static_cast<int64_t>(I)) << Keys[I];
}

}  // namespace
}  // namespace gltftest
