// Key-value metadata on nodes: one set per node, one metadata node per key.
#include "X3DNodesTestUtils.h"
#include "base/LogTestUtils.h"
#include "x3d/nodes/generated/X3DNodesCore.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace x3dtest {
namespace {

TEST(X3DMetadata, BooleanItemsGrowWithDefaults) {
  TGroupNode G;
  EXPECT_EQ(G.FindMetadata("k"), nullptr);
  // The index is 3 and the node is new, so the list grows to four items; those before the written
  // one get the default, false.
  G.SetMetadataBoolean("k", 3, true);
  auto* B = dynamic_cast<TMetadataBooleanNode*>(G.FindMetadata("k"));
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->FdValue->Count(), 4);
  EXPECT_FALSE(B->FdValue->Items()[0]);
  EXPECT_FALSE(B->FdValue->Items()[2]);
  EXPECT_TRUE(B->FdValue->Items()[3]);
  // A set is made even for a single key, and the node's metadata field points to that set, not to
  // the value.
  auto* Set = dynamic_cast<TMetadataSetNode*>(G.FdMetadata->Value());
  ASSERT_NE(Set, nullptr);
  EXPECT_EQ(Set->FdName->Value(), "ContainerForAllMetadataValues");
  // A second key joins the same set.
  G.SetMetadataString("s", "text");
  EXPECT_EQ(Set->FdValue->Count(), 2);
  EXPECT_EQ(G.MetadataString("s"), "text");
  // Reading does not raise: an index past the end, a key of another type and an unknown key all
  // give the empty string.
  EXPECT_EQ(G.MetadataString("s", 1), "");
  EXPECT_EQ(G.MetadataString("k"), "");
  EXPECT_EQ(G.MetadataString("none"), "");
}

TEST(X3DMetadata, AddMetadataKeepsTheEarlierNodeInTheNewSet) {
  TShapeNode S;
  auto* Old = new TMetadataStringNode();
  Old->FdName->SetValue("old");
  // Here the field holds a plain metadata node, with no set around it, as a loaded file may have
  // it.
  S.FdMetadata->SetValue(Old);
  auto* New = new TMetadataFloatNode();
  New->FdName->SetValue("new");
  // One field holds one node, so the new set takes that place; Old becomes its first item and New
  // the second.
  S.AddMetadata(New);
  auto* Set = dynamic_cast<TMetadataSetNode*>(S.FdMetadata->Value());
  ASSERT_NE(Set, nullptr);
  EXPECT_EQ(Set->FdName->Value(), "ContainerForAllMetadataValues");
  ASSERT_EQ(Set->FdValue->Count(), 2);
  EXPECT_EQ(Set->FdValue->Items(0), Old);
  EXPECT_EQ(Set->FdValue->Items(1), New);
  EXPECT_EQ(S.FindMetadata("new"), New);
}

TEST(X3DMetadata, NestedSetsAreSearchedDepthFirstAndNeverReturned) {
  TGroupNode G;
  // All four nodes carry the key "k". The search passes over Outer and Inner because they are
  // sets, goes down into Inner first and so meets Deep before Later.
  auto* Outer = new TMetadataSetNode();
  Outer->FdName->SetValue("k");
  auto* Inner = new TMetadataSetNode();
  Inner->FdName->SetValue("k");
  auto* Deep = new TMetadataIntegerNode();
  Deep->FdName->SetValue("k");
  auto* Later = new TMetadataDoubleNode();
  Later->FdName->SetValue("k");
  Inner->FdValue->Add(Deep);
  Outer->FdValue->Add(Inner);
  Outer->FdValue->Add(Later);
  G.FdMetadata->SetValue(Outer);
  EXPECT_EQ(G.FindMetadata("k"), Deep);
  // Keys are compared with case.
  EXPECT_EQ(G.FindMetadata("K"), nullptr);
}

TEST(X3DMetadata, TypeClashesRaiseAndLeaveTheNodeUnchanged) {
  TGroupNode G;
  // Without an index the value goes to item 0.
  G.SetMetadataBoolean("b", true);
  EXPECT_EQ(ThrownMessage<Exception>([&] { G.SetMetadataString("b", "x"); }),
            "Cannot add String metadata with key \"b\", there is already metadata of type MetadataBoolean");
  EXPECT_EQ(ThrownMessage<Exception>([&] { G.SetMetadataDouble("b", 1.0); }),
            "Cannot add Double metadata with key \"b\", there is already metadata of type MetadataBoolean");
  G.SetMetadataString("s", "x");
  EXPECT_EQ(ThrownMessage<Exception>([&] { G.SetMetadataBoolean("s", true); }),
            "Cannot add Boolean metadata with key \"s\", there is already metadata of type MetadataString");
  auto* B = dynamic_cast<TMetadataBooleanNode*>(G.FindMetadata("b"));
  ASSERT_NE(B, nullptr);
  // The refused writes neither added an item nor changed the stored one, and the boolean node is
  // still the one found under "b".
  EXPECT_EQ(B->FdValue->Count(), 1);
  EXPECT_TRUE(B->FdValue->Items()[0]);
}

TEST(X3DMetadata, DoublesIntoMetadataFloatWarn) {
  TGroupNode G;
  G.SetMetadataDouble("d", 2, 0.1);
  auto* D = dynamic_cast<TMetadataDoubleNode*>(G.FindMetadata("d"));
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->FdValue->Count(), 3);
  // Compared exactly: a value that had passed through single precision would differ from the
  // double 0.1.
  EXPECT_EQ(D->FdValue->Items()[2], 0.1);
  auto* F = new TMetadataFloatNode();
  F->FdName->SetValue("f");
  G.AddMetadata(F);
  // The log starts here, so it covers only the write into the float node.
  tavrel::testing::TLogLines Log;
  G.SetMetadataDouble("f", 0.1);
  // The existing node keeps its type and the double is rounded to the nearest float.
  EXPECT_EQ(F->FdValue->Items()[0], 0.1f);
  EXPECT_EQ(Log.CountContaining("Storing double-precision metadata in single-precision MetadataFloat, some precision may be lost"), 1);
}

}  // namespace
}  // namespace x3dtest
