// Whole files: the hand-made fixtures of tests/data/x3d/ in the four dialects, a file with a node
// of every generated type (made from the node-type JSON), and seeded truncations and byte flips
// of them, which must end in the reader's errors or warnings, never a crash or a hang.
#include <nlohmann/json.hpp>

#include <fstream>
#include <random>
#include <sstream>

#include "X3DReaderTestUtils.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/generated/X3DNodesCore.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"

namespace x3dtest {
namespace {

using TFixtureJson = nlohmann::json;

const char* const Fixtures[] = {"vrml1.wrl", "inventor.iv", "vrml2.wrl", "x3d.x3dv"};

// Counts the routes with both ends resolved. A route can be in the list with an end missing, so
// comparing this with RoutesCount shows whether every route was connected.
int Routed(TX3DNode* Root) {
  int N = 0;
  for (int32_t I = 0; I < Root->RoutesCount(); ++I) {
    auto* R = static_cast<TX3DRoute*>(Root->Routes(I));
    if (R->SourceEvent() && R->DestinationEvent()) ++N;
  }
  return N;
}

TEST(X3DClassicFixtures, EveryDialectReadsWithoutWarnings) {
  for (const char* Name : Fixtures) {
    SCOPED_TRACE(Name);
    // The collector must exist before the read to catch its warnings. It is made anew for each
    // fixture, so a count belongs to one file.
    TWarnings W;
    TX3DRootNode* Root = ReadText(FileText(Name), std::string("file:///data/") + Name);
    EXPECT_EQ(W.Count(), 0u) << W.Last();
    EXPECT_GT(Root->FdChildren->Count(), 0);
    delete Root;
  }
}

TEST(X3DClassicFixtures, ContentsOfTheFixtures) {
  TWarnings W;
  {
    TX3DRootNode* R = ReadText(FileText("vrml1.wrl"));
    EXPECT_EQ(R->ForceVersion, (TX3DVersion{1, 0}));
    ASSERT_EQ(R->FdChildren->Count(), 1);
    // VRML 1.0 content hangs under a single Separator, whose children are reached through the
    // Vrml1 calls and not through a children field.
    TX3DNode* Sep = R->FdChildren->Items(0);
    EXPECT_EQ(Sep->X3DType(), "Separator");
    ASSERT_GE(Sep->Vrml1ChildrenCount(), 10);
    TX3DNode* Inner = Sep->Vrml1Child(7);
    EXPECT_EQ(Inner->X3DType(), "Separator");
    // The same pointer is expected, since USE shares the node and does not copy it.
    EXPECT_EQ(Inner->Vrml1Child(0), Sep->Vrml1Child(1));  // USE Red
    delete R;
  }
  {
    TX3DRootNode* R = ReadText(FileText("inventor.iv"));
    // Inventor files are marked by version 0.0, which keeps them apart from VRML 1.0.
    EXPECT_EQ(R->ForceVersion, (TX3DVersion{0, 0}));
    EXPECT_EQ(R->FdChildren->Items(0)->Vrml1ChildrenCount(), 4);
    delete R;
  }
  {
    TX3DRootNode* R = ReadText(FileText("vrml2.wrl"));
    auto* Info = dynamic_cast<TWorldInfoNode*>(R->FdChildren->Items(0));
    ASSERT_NE(Info, nullptr);
    EXPECT_EQ(Info->FdTitle->Value(), "Příliš žluťoučký kůň");
    EXPECT_EQ(Info->FdInfo->Items().Strings(1), "back\\slash \"quoted\"");
    EXPECT_EQ(R->RoutesCount(), 4);
    EXPECT_EQ(Routed(R), 4);
    auto* Mover = static_cast<TTransformNode*>(R->FdChildren->Items(3));
    EXPECT_EQ(Mover->X3DName(), "Mover");
    auto* Copy = static_cast<TTransformNode*>(Mover->FdChildren->Items(1));
    EXPECT_EQ(Copy->FdChildren->Items(0), Mover->FdChildren->Items(0));  // USE BoxShape
    // The route must end at the very event object of the translation field, not merely at one with
    // the same name.
    EXPECT_EQ(static_cast<TX3DRoute*>(R->Routes(1))->DestinationEvent(), Mover->FdTranslation->EventIn());
    delete R;
  }
  {
    TX3DRootNode* R = ReadText(FileText("x3d.x3dv"));
    EXPECT_EQ(R->Profile, "Immersive");
    EXPECT_EQ(R->Components["Interpolation"], 2);
    EXPECT_EQ(R->Meta["title"], "Ukázka");
    EXPECT_EQ(R->Scale, 1);
    ASSERT_EQ(R->ExportedNames()->Count(), 2);
    EXPECT_EQ(R->ExportedNames()->Items(1)->ExportedAlias, "Lamp");
    EXPECT_EQ(Routed(R), 2);
    auto* Root = static_cast<TTransformNode*>(R->FdChildren->Items(2));
    // The expected angle is half of pi, that is 90 degrees in radians; the tolerance allows for
    // float rounding in the conversion.
    EXPECT_NEAR(Root->FdRotation->Value().W, 1.5707963f, 1e-5f);  // degrees in the file
    TX3DNode* Copy = R->DeepCopy();
    EXPECT_EQ(static_cast<TX3DRootNode*>(Copy)->ExportedNames()->Count(), 2);
    // Both routes of the copy must have resolved ends too; a copy that only kept the list length
    // would fail here.
    EXPECT_EQ(Routed(Copy), 2);
    delete Copy;
    delete R;
  }
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

// A file with one node of every generated type of one family (VRML 1.0 or not) named by the
// node-type JSON, each with every non-node field written by the field itself.
std::string EveryTypeFile(bool Vrml1, int& Nodes) {
  // Types must be registered before the lookups by name below, or none would be found.
  RegisterTestNodeTypes();
  std::ifstream F(std::string(TAVREL_SOURCE_DIR) + "/x3d/nodes/X3DNodeTypes.json");
  const TFixtureJson Json = TFixtureJson::parse(F);
  const TX3DVersion Version = Vrml1 ? TX3DVersion{1, 0} : TX3DVersion{4, 0};
  // The VRML 1.0 nodes are wrapped in one Separator, which the caller relies on when it counts
  // them; the closing brace is added after the loop.
  std::string Text = Vrml1 ? "#VRML V1.0 ascii\nSeparator {\n" : "#X3D V4.0 utf8\nPROFILE Full\n";
  Nodes = 0;
  for (const TFixtureJson& T : Json["types"]) {
    if (!T["generate"].get<bool>() || T["group"].is_null()) continue;
    if ((T["version"] == "vrml1") != Vrml1) continue;
    const std::string Type = T["type"];
    TX3DNodeClass Class = NodeClassRegistry().NodeClassByType(Type, Version);
    // ADD_FAILURE records the problem and lets the loop go on to the other types. The fatal ASSERT
    // macros cannot be used here, as they need a function returning void.
    if (!Class || !Class->CreateNodeFn) {
      ADD_FAILURE() << Type << " not registered";
      continue;
    }
    TX3DNode* Node = Class->CreateNodeFn("", "");
    Text += Type + " {";
    for (int32_t I = 0; I < Node->FieldsCount(); ++I) {
      TX3DField* Field = Node->Fields(I);
      if (dynamic_cast<TSFNode*>(Field) || dynamic_cast<TMFNode*>(Field)) continue;
      const std::string Name = Field->NameForVersion(Version.Major);
      // An empty name means that the field has no spelling in this version, so there is nothing to
      // write.
      if (Name.empty()) continue;
      Text += "\n  " + Name + " " + ValueText(*Field, encClassic, Version);
    }
    Text += " }\n";
    // At the top level metadata nodes become the root's metadata.
    if (Vrml1 || !dynamic_cast<TAbstractMetadataNode*>(Node)) ++Nodes;
    delete Node;
  }
  if (Vrml1) Text += "}\n";
  return Text;
}

TEST(X3DClassicFixtures, EveryGeneratedTypeReads) {
  for (bool Vrml1 : {false, true}) {
    SCOPED_TRACE(Vrml1 ? "VRML 1.0" : "X3D");
    int Nodes = 0;
    const std::string Text = EveryTypeFile(Vrml1, Nodes);
    TWarnings W;
    TX3DRootNode* Root = ReadText(Text);
    EXPECT_EQ(WarningsContaining(W, SkipPrefix), 0) << W.Last();
    EXPECT_EQ(WarningsContaining(W, "Unknown node"), 0);
    // X3D nodes are direct children of the root, while VRML 1.0 nodes sit inside its first child.
    // The count is tested first so that an empty root gives 0 and a failed expectation instead of
    // an access to a missing item.
    const int32_t Read = !Vrml1 ? static_cast<int32_t>(Root->FdChildren->Count())
                         : Root->FdChildren->Count() > 0 ? Root->FdChildren->Items(0)->Vrml1ChildrenCount()
                                                        : 0;
    EXPECT_EQ(Read, Nodes);
    delete Root;
  }
}

// Reading must end normally or with one of the reader's exceptions.
void ReadDamaged(const std::string& Text) {
  try {
    // The caller owns the root that is returned, so a successful read is freed at once. An
    // exception of a type not caught below leaves this function and fails the test.
    delete ReadText(Text);
  } catch (const EX3DError&) {
  } catch (const EGzipCompressed&) {
  }
}

TEST(X3DClassicFixtures, TruncationsAndByteFlipsEndCleanly) {
  // The fixed seed repeats the same damage on each run with the same standard library, so a
  // failure can be reproduced. Adding a draw or reordering the fixtures changes all the later
  // cases.
  std::mt19937 Random(20261215);
  for (const char* Name : Fixtures) {
    SCOPED_TRACE(Name);
    const std::string Text = FileText(Name);
    TWarnings W;
    for (int I = 0; I < 60; ++I) {
      // Both ends are included, so the empty text and the whole file are possible cases.
      const size_t Length = std::uniform_int_distribution<size_t>(0, Text.size())(Random);
      ReadDamaged(Text.substr(0, Length));
    }
    for (int I = 0; I < 200; ++I) {
      std::string Damaged = Text;
      const int Flips = std::uniform_int_distribution<int>(1, 4)(Random);
      for (int J = 0; J < Flips; ++J) {
        // The upper bound needs a text that is not empty: with size 0 the subtraction would wrap
        // to the largest size_t.
        const size_t At = std::uniform_int_distribution<size_t>(0, Damaged.size() - 1)(Random);
        // The new byte may equal the old one, and a position may be drawn twice, so fewer bytes
        // than Flips can differ. The draw uses int because the distribution is not defined for
        // char types.
        Damaged[At] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(Random));
      }
      ReadDamaged(Damaged);
    }
  }
}

}  // namespace
}  // namespace x3dtest
