// Animation-frames files: the two root forms, attributes, frames by URL and inline, bounding
// boxes, every error text, damaged files, and files that name themselves.
#include "LoadersTestUtils.h"
#include "base/TavrelStreams.h"
#include "files/TavrelXmlUtils.h"
#include "loaders/X3DLoadInternalAnimFrames.h"

namespace loaderstest {
namespace {

// Feeds short animation-frames documents to the loader and compares the lists, nodes or error
// texts that come back. LoadText goes the whole way from a file on disk through LoadNode to a node
// graph, while Read hands text in memory to ReadAnimFramesXml and stops at the TAnimationList.
// Relative frame URLs resolve against the temporary directory, so a test writes the files its
// frames name before it loads. The key nodes of a list from Read are freed by the test through
// FreeKeyNodesContents.
struct AnimFrames : LoadersTest {
  // The file Name with Text, loaded through LoadNode.
  TX3DRootNode* LoadText(const std::string& Name, const std::string& Text) {
    WriteFile(Dir / Name, Text);
    return LoadNode(Url(Name));
  }
  // The URL serves as the base for relative frame addresses; the document itself comes from Text,
  // and no file of that name is written.
  std::unique_ptr<TAnimationList> Read(const std::string& Text) {
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    return ReadAnimFramesXml(S, Url("frames.tavrel-anim-frames"));
  }
};

// A frame of X3D content: a Transform Name at the origin holding a box (the structure of
// TransformFrameText).
std::string InlineFrame(float Time, const std::string& Name, const std::string& Extra = "") {
  // to_string writes six decimals, so 0.5 becomes 0.500000. Extra follows the closing quote of the
  // time directly and therefore has to start with a space.
  return "<frame time=\"" + std::to_string(Time) + "\"" + Extra + "><X3D><Scene><Transform DEF=\"" + Name +
         "\"><Shape><Box/></Shape></Transform></Scene></X3D></frame>";
}

TEST_F(AnimFrames, LoneAnimationRootLoadsWithItsSettings) {
  WriteFile(Dir / "a.x3dv", TransformFrameText(1));
  // The first frame is at 0.5 and the last at 1.5, so the cycle must be their difference, 1, and
  // not the last time. The two booleans use different spellings, and the XML comment between the
  // frames must not count as a child.
  std::unique_ptr<TX3DRootNode> Root(LoadText(
      "lone.vanim", "<animation name=\"run\" scenes_per_time=\"10\" optimization=\"whatever\" equality_epsilon=\"0.5\" "
                    "loop=\"TRUE\" backwards=\"0\">" +
                        InlineFrame(0.5f, "T") + "<!-- between --><frame time=\"1.5\" url=\"a.x3dv\"/></animation>"));
  auto* Sensor = Named<TTimeSensorNode>(Root.get(), "run");
  ASSERT_NE(Sensor, nullptr);
  EXPECT_TRUE(Sensor->FdLoop->Value());
  EXPECT_DOUBLE_EQ(Sensor->FdCycleInterval->Value(), 1.0);
  // 10 per second over 1 s, interpolated between the two Transforms "T".
  ASSERT_EQ(BakedFrames(Root.get(), "run").Count(), 11);
  // Item 5 of 0 to 10 lies halfway between X = 0 of the inline frame and X = 1 of a.x3dv.
  EXPECT_NEAR(FrameTransform(BakedFrames(Root.get(), "run").Items(5))->FdTranslation->Value().X, 0.5f, 1e-5f);
}

TEST_F(AnimFrames, AnimationsRootReadsEachAnimationAndBoundingBoxesNeedBothAttributes) {
  std::unique_ptr<TAnimationList> List =
      Read("<animations>\n<animation name=\"a\">" +
           InlineFrame(0, "X", " bounding_box_center=\"1 2 3\" bounding_box_size=\"2 2 2\"") +
           InlineFrame(1, "X", " bounding_box_center=\"5 5 5\" bounding_box_size=\"2 2 2\"") +
           "</animation>\n<animation name=\"b\">" + InlineFrame(0, "Y", " bounding_box_center=\"1 2 3\"") +
           InlineFrame(1, "Y", " bounding_box_center=\"0 0 0\" bounding_box_size=\"-1 1 1\"") +
           "</animation></animations>");
  ASSERT_EQ(List->Count(), 2);
  EXPECT_EQ(List->Items(0)->Name, "a");
  // The boxes reach from 0 1 2 to 2 3 4 and from 4 4 4 to 6 6 6; the animation keeps the box
  // around both.
  EXPECT_EQ(Vec(List->Items(0)->BoundingBox.Data[0]), "0 1 2");
  EXPECT_EQ(Vec(List->Items(0)->BoundingBox.Data[1]), "6 6 6");
  // Frame 0 of "b" has a center without a size, and frame 1 has a negative size, so neither adds
  // anything to the box.
  EXPECT_TRUE(List->Items(1)->BoundingBox.IsEmpty());
  EXPECT_EQ(List->Items(1)->KeyNodes.Count(), 2);
  List->FreeKeyNodesContents();
}

TEST_F(AnimFrames, UrlWinsOverInlineContentAndFileNameServesWithoutIt) {
  WriteFile(Dir / "a.x3dv", TransformFrameText(4));
  WriteFile(Dir / "b.x3dv", TransformFrameText(8));
  // Frame 0 offers three sources at once, each with different content: X = 4 can only come from
  // url, X = 8 from file_name, and the inline Group holds no Transform.
  std::unique_ptr<TAnimationList> List =
      Read("<animation><frame time=\"0\" url=\"a.x3dv\" file_name=\"b.x3dv\"><X3D><Scene><Group DEF=\"Inline\"/>"
           "</Scene></X3D></frame><frame time=\"1\" file_name=\"b.x3dv\"/></animation>");
  const TAnimation& A = *List->Items(0);
  ASSERT_EQ(A.KeyNodes.Count(), 2);
  EXPECT_FLOAT_EQ(FrameTransform(A.KeyNodes.Items(0))->FdTranslation->Value().X, 4);
  EXPECT_FLOAT_EQ(FrameTransform(A.KeyNodes.Items(1))->FdTranslation->Value().X, 8);
  List->FreeKeyNodesContents();
}

TEST_F(AnimFrames, ErrorsGiveTheirTexts) {
  // A valid frame at time 0, so the cases built on it fail through the one thing they add or
  // change.
  const std::string F = InlineFrame(0, "T");
  // The second case repeats time 0 and the third goes from 2 back to 1: equal times are refused
  // with the same text as falling ones.
  const struct {
    std::string Text;
    std::string Message;
  } Cases[] = {
      {"<animation speed=\"2\">" + F + "</animation>", "Unknown attribute of <animation> element: \"speed\""},
      {"<animation>" + F + InlineFrame(0, "T") + "</animation>",
       "Frames within <animation> element must be specified in an increasing time order"},
      {"<animation>" + InlineFrame(2, "T") + InlineFrame(1, "T") + "</animation>",
       "Frames within <animation> element must be specified in an increasing time order"},
      {"<scene/>", "Expected an <animations> XML node at the root of tavrel-anim-frames, eventually an <animation> "
                   "node for single-animation files."},
      {"<animations><frame/></animations>", "Expected an <animation> XML node"},
      {"<animations> </animations>", "No animations (no <animation> elements) inside the tavrel-anim-frames file"},
      {"<animation/>", "At least one <frame> is required within <animation> element"},
      {"<animation>" + F + "<fram time=\"1\"/></animation>", "Each child of <animation> element must be a <frame> element"},
      {"<animation><frame/></animation>", "<frame> element must have a \"time\" attribute"},
      {"<animation><frame time=\"0\" mime_type=\"text/plain\"/></animation>",
       "Cannot use mime_type \"text/plain\" for a frame in tavrel-anim-frames"},
      {"<animation><frame time=\"0\"/></animation>", "Child \"X3D\" not found"},
      {"<animation scenes_per_time=\"many\">" + F + "</animation>", "\"many\" is an invalid integer"},
      {"<animation loop=\"maybe\">" + F + "</animation>", "\"maybe\" is not a valid boolean."},
      {"<animation><frame time=\"nan\"><X3D/></frame></animation>", "\"nan\" is an invalid float"},
      {"<animation><frame time=\"0\" mime_type=\"model/gltf+json\">{}<b/></frame></animation>",
       "Child elements not allowed within element <frame>, but found b"},
  };
  // The rows have no names, so the document text is printed to tell which one failed.
  for (const auto& C : Cases) EXPECT_EQ(ThrownMessage<Exception>([&] { Read(C.Text); }), C.Message) << C.Text;
}

TEST_F(AnimFrames, DamagedFilesEndInErrors) {
  WriteFile(Dir / "a.x3dv", TransformFrameText(4));
  // Holds an XML declaration, a bounding box, an inline frame and a frame by URL, so that the
  // damage below reaches each of these parts.
  const std::string Good = "<?xml version=\"1.0\"?>\n<animations>\n <animation name=\"w\" loop=\"true\">\n  " +
                           InlineFrame(0, "T", " bounding_box_center=\"1 2 3\" bounding_box_size=\"2 2 2\"") +
                           "\n  <frame time=\"1\" url=\"a.x3dv\"/>\n </animation>\n</animations>\n";
  std::vector<std::string> Damaged;
  // Cuts start with the empty text and grow by 7 bytes, always short of the whole document.
  for (size_t Length = 0; Length < Good.size(); Length += 7) Damaged.push_back(Good.substr(0, Length));
  for (size_t At = 0; At < Good.size(); At += 5) {
    std::string S = Good;
    // XOR with a nonzero value changes the byte for certain; '<' (0x3C), for example, becomes 'f'
    // (0x66). Each copy has one changed byte.
    S[At] = static_cast<char>(S[At] ^ 0x5A);
    Damaged.push_back(S);
  }
  int Failed = 0;
  for (const std::string& Text : Damaged) {
    // Only Exception and its descendants count as a proper refusal; anything else leaves the loop
    // and fails the test. A text that still loads has its key nodes freed here.
    try {
      std::unique_ptr<TAnimationList> List = Read(Text);
      List->FreeKeyNodesContents();
    } catch (const Exception&) {
      ++Failed;
    }
  }
  // Some damage leaves a readable document, for example a changed letter in the animation's name,
  // so not every text has to fail.
  EXPECT_GT(Failed, static_cast<int>(Damaged.size()) / 2);
  // Half of the text ends with elements still open, which the XML reader itself must report.
  EXPECT_THROW(Read(Good.substr(0, Good.size() / 2)), EXMLReadError);
}

// Frames 0 and 1 are already parsed when the URL of frame 2, which names a file nobody wrote,
// throws.
TEST_F(AnimFrames, FailingFrameFreesTheFramesBeforeIt) {
  // The sanitizer checks that the two frames read are freed.
  EXPECT_THROW(Read("<animation>" + InlineFrame(0, "A") + InlineFrame(1, "B") +
                    "<frame time=\"2\" url=\"missing.x3dv\"/></animation>"),
               Exception);
}

TEST_F(AnimFrames, FileNamingItselfIsRefused) {
  const std::string Self = "<animation><frame time=\"0\" url=\"self.vanim\"/></animation>";
  // The delete runs only if the load wrongly returns a root, so that such a failure does not leak
  // as well.
  EXPECT_EQ(ThrownMessage<Exception>([&] { delete LoadText("self.vanim", Self); }),
            "Model \"" + Url("self.vanim") + "\" loads itself (directly or through other files), cannot load");
  // Through another file.
  WriteFile(Dir / "b.vanim", "<animation><frame time=\"0\" url=\"a.vanim\"/></animation>");
  // The chain is a, b, a: the message names a.vanim, the file met for the second time, and not
  // b.vanim, which holds the reference.
  EXPECT_EQ(ThrownMessage<Exception>(
                [&] { delete LoadText("a.vanim", "<animation><frame time=\"0\" url=\"b.vanim\"/></animation>"); }),
            "Model \"" + Url("a.vanim") + "\" loads itself (directly or through other files), cannot load");
}

}  // namespace
}  // namespace loaderstest
