// Positions of the fields of nodes (the order in which the writer saves them) beyond what fits
// beside a field's name.
#include "X3DReaderTestUtils.h"
#include "base/TavrelStreams.h"
#include "x3d/fields/X3DFieldsTestUtils.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"

namespace x3dtest {
namespace {

// Checks that the two position numbers kept by fields and events hold any 32-bit value, and that
// such positions still decide the order of saved fields. The first test sets every pair of edge
// values on one field and one event of the same node, and makes sure that names and parent stay
// intact. The second parses a node with over 65536 field statements, writes it back and compares
// where the names appear in the text.
TEST(X3DFieldPositions, NodeFieldsKeepEveryValue) {
  // The values sit around the 16-bit limit and at the ends of the 32-bit range. Cut to 16 bits,
  // 70000 would read back as 4464, and -1 and 65535 would become the same.
  const int32_t Values[] = {-1, 0, 65533, 65534, 65535, 70000, INT32_MAX, -2, INT32_MIN};
  TTransformNode Node;
  TX3DField* F = Node.FdTranslation;
  ASSERT_GT(Node.EventsCount(), 0);
  TX3DEvent* E = Node.Events(0);
  for (const int32_t InParent : Values)
    for (const int32_t OnList : Values)
      for (TX3DFieldOrEvent* Item : {static_cast<TX3DFieldOrEvent*>(F), static_cast<TX3DFieldOrEvent*>(E)}) {
        SCOPED_TRACE(std::to_string(InParent) + " " + std::to_string(OnList) + " " + Item->X3DName());
        const std::string Name = Item->X3DName();
        Item->SetPositionInParent(InParent);
        Item->SetPositionOnList(OnList);
        EXPECT_EQ(Item->PositionInParent(), InParent);
        EXPECT_EQ(Item->PositionOnList(), OnList);
        EXPECT_EQ(Item->ParentNode(), &Node);
        EXPECT_EQ(Item->X3DName(), Name);
        // An alternative name is set and cleared while large positions are stored, so neither may
        // overwrite the other.
        Item->SetAlternativeName("old" + Name, 1);
        EXPECT_EQ(Item->NameForVersion(1), "old" + Name);
        EXPECT_EQ(Item->X3DName(), Name);
        EXPECT_EQ(Item->PositionInParent(), InParent);
        Item->ClearAlternativeName(1);
        EXPECT_EQ(Item->NameForVersion(1), Name);
        EXPECT_EQ(Item->PositionInParent(), InParent);
        EXPECT_EQ(Item->PositionOnList(), OnList);
      }
}

// Positions past 65535 still order the saved fields: a field at 70001 comes after one at 60000.
TEST(X3DFieldPositions, WriterOrdersLargePositions) {
  std::string Text = "#X3D V3.0 utf8\nPROFILE Interchange\nTransform {\n";
  // Repeated statements each take a position and the last one counts: center ends at 59999, scale
  // gets 60000, bboxCenter runs from 60001 to 70000, and translation gets 70001.
  for (int I = 0; I < 60000; ++I) Text += "center 1 1 1\n";
  Text += "scale 2 2 2\n";
  for (int I = 0; I < 10000; ++I) Text += "bboxCenter 1 1 1\n";
  Text += "translation 1 2 3\n}\n";
  TRoot R(Text);
  ASSERT_EQ(R.Count(), 1);
  auto* T = dynamic_cast<TTransformNode*>(R.Child(0));
  ASSERT_TRUE(T);
  EXPECT_EQ(T->FdCenter->PositionInParent(), 59999);
  EXPECT_EQ(T->FdScale->PositionInParent(), 60000);
  EXPECT_EQ(T->FdTranslation->PositionInParent(), 70001);
  TMemoryStream S;
  WriteX3DClassicStream(R.Node, S, nullptr);
  const std::string Out(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  // The search is case-sensitive, so "center" does not match inside "bboxCenter".
  const size_t Center = Out.find("center"), Scale = Out.find("scale"), Box = Out.find("bboxCenter"),
               Translation = Out.find("translation");
  // npos is the largest size_t, so an absent translation would pass the last comparison; an absent
  // earlier name fails its own.
  ASSERT_NE(Translation, std::string::npos);
  EXPECT_LT(Center, Scale);
  EXPECT_LT(Scale, Box);
  EXPECT_LT(Box, Translation);
}

}  // namespace
}  // namespace x3dtest
