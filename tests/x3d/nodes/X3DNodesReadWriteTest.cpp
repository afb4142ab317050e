// Reading and writing node-valued fields through stand-ins of the node reader and writer.
#include "X3DNodesTestUtils.h"

namespace x3dtest {
namespace {

// Reads a name token as a new leaf of that name.
TX3DNode* ParseLeaf(TX3DLexer& Lexer, TX3DReader&, TX3DNode*, TX3DField*, bool NilAllowed, bool, bool&) {
  // NULL counts as a null node only where the caller allows it. Otherwise it falls through to
  // RequireToken, which wants a name.
  if (NilAllowed && Lexer.TokenIsKeyword(kwNULL)) {
    Lexer.NextToken();
    return nullptr;
  }
  Lexer.RequireToken(tokName);
  auto* N = new TTestLeafNode(Lexer.TokenName);
  // Moves past the name after it has been copied, so the field's parser finds the next name or the
  // closing bracket.
  Lexer.NextToken();
  return N;
}

void SaveType(TX3DNode* Node, TX3DWriter& Writer, const std::string& ContainerField) {
  Writer.WritelnIndent(Node->X3DType() + " " + Node->X3DName() + " in " + ContainerField);
}

// The reader and writer functions are set globally. TearDown resets both to null, which the test
// without a reader further down depends on.
class X3DNodeFieldsIo : public ::testing::Test {
 protected:
  void SetUp() override {
    SetX3DParseNodeFunc(&ParseLeaf);
    SetX3DSaveNodeFunc(&SaveType);
  }
  void TearDown() override {
    SetX3DParseNodeFunc(nullptr);
    SetX3DSaveNodeFunc(nullptr);
  }
};

TEST_F(X3DNodeFieldsIo, ClassicReadAndSave) {
  auto* G = new TTestGroupNode();
  ParseClassic(*G->Children, "[ A B ]");
  ASSERT_EQ(G->Children->Count(), 2);
  EXPECT_EQ(G->Children->Items(1)->X3DName(), "B");
  EXPECT_EQ(ValueText(*G->Children), "[\r\n\tTestLeaf A in children\r\n\tTestLeaf B in children\r\n]");
  // A single node may stand without brackets, and reading replaces the earlier items A and B. One
  // item is also written without brackets.
  ParseClassic(*G->Children, "C");
  ASSERT_EQ(G->Children->Count(), 1);
  EXPECT_EQ(ValueText(*G->Children), "TestLeaf C in children\r\n");
  ParseClassic(*G->Metadata, "M");
  ASSERT_NE(G->Metadata->Value(), nullptr);
  EXPECT_EQ(ValueText(*G->Metadata), "TestLeaf M in metadata\r\n");
  ParseClassic(*G->Metadata, "NULL");
  EXPECT_EQ(G->Metadata->Value(), nullptr);
  EXPECT_THROW(ParseClassic(*G->Children, "[ A "), EX3DParserError);
  delete G;
}

TEST(X3DNodeFieldsNoReader, ReadWithoutReaderFails) {
  auto* G = new TTestGroupNode();
  EXPECT_THROW(ParseClassic(*G->Children, "A"), EX3DParserError);
  // NULL for a single-node field is read by the field itself, so it works with no reader set,
  // whereas a node does not.
  ParseClassic(*G->Metadata, "NULL");
  EXPECT_EQ(G->Metadata->Value(), nullptr);
  delete G;
}

}  // namespace
}  // namespace x3dtest
