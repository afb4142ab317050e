// Spine skeletons: URL anchors and the simple texture loader, atlases, curves and number lists,
// bones and slots, attachments and skins, the load entry with its atlas search, and bad input.
#include <cstdlib>

#include "files/TavrelInternalFilesPlatform.h"
#include "base/TavrelStreams.h"
#include "files/TavrelComponentSerialize.h"
#include "loaders/formats/FormatsTestUtils.h"
#include "loaders/formats/X3DLoadInternalSpine.h"
#include "loaders/formats/X3DLoadInternalSpineUtils.h"
#include "x3d/nodes/X3DWriter.h"

namespace loaderstest {
namespace {

std::string SpineData(const std::string& Name) { return LoadersDataFile("spine/" + Name); }

// A skeleton of the given members (bones, slots, skins ...) after a Spine 3.8 header.
std::string Skeleton(const std::string& Members, const std::string& Version = "3.8.99") {
  // Members is spliced in as raw JSON, so it has to be at least one complete "key": value pair
  // without outer braces. Skeleton(OneBone) gives {"skeleton": {"spine": "3.8.99"}, "bones":
  // [{"name": "root"}]}.
  return "{\"skeleton\": {\"spine\": \"" + Version + "\"}, " + Members + "}";
}
const std::string OneBone = "\"bones\": [{\"name\": \"root\"}]";

// Searches by T's class info and name; the unchecked static_cast relies on that class filter.
// fnNilOnMissing turns a missing name into nullptr, so a caller that is not sure of the node has
// to test the result before using it.
template <class T>
T* Named(TX3DNode* Root, const std::string& Name) {
  return static_cast<T*>(Root->FindNodeByName(T::StaticClassInfo(), Name, TFindNodeOptions{fnNilOnMissing}));
}

TVector3 PointOf(TCoordinateNode* C, int64_t I) { return C->FdPoint->Items()[I]; }

// Fixture for the tests below, which write their input files into Dir and load them by URL. Files
// stay in Dir until the end of a test, so one load can pick up what an earlier load of the same
// test left there.
struct SpineTest : FormatsTest {
  // The atlas Name.atlas (when given) beside the skeleton Name.json, then the skeleton loaded.
  std::unique_ptr<TX3DRootNode> LoadSkeleton(const std::string& Json, const std::string& Atlas = std::string(),
                                             const std::string& Anchor = std::string()) {
    // An empty Atlas writes nothing, but it does not delete an s.atlas from an earlier call
    // either. A test that goes on without an atlas has to remove that file itself.
    if (!Atlas.empty()) WriteFile(Dir / "s.atlas", Atlas);
    WriteFile(Dir / "s.json", Json);
    return std::unique_ptr<TX3DRootNode>(LoadNode(Url("s.json") + Anchor));
  }
  // Gives the message of the ESpineReadError that parsing Text as an atlas throws, so that a table
  // of bad texts can be compared with expected messages.
  std::string ParseAtlasError(const std::string& Text) {
    WriteFile(Dir / "e.atlas", Text);
    TAtlas Atlas;
    return ThrownMessage<ESpineReadError>([&] { Atlas.Parse(Url("e.atlas")); });
  }
};

// An atlas page of 200 x 100 pixels holding the regions given.
std::string Atlas(const std::string& Regions) { return "\npage.png\nsize: 200,100\nfilter: Linear,Linear\n" + Regions; }

TEST_F(SpineTest, UrlAnchorSettings) {
  struct Case {
    std::string Anchor, Skin, Atlas;
    std::vector<std::string> Warnings;
  };
  const std::string U = "file:///m/a.json";
  // The cases fix the rules: the order of the parts does not matter, empty parts between or after
  // commas are skipped, the last of several skins wins with a warning, and an unknown part name is
  // warned about and ignored.
  const Case Cases[] = {
      {"", "", "", {}},
      {"#skin:goblin", "goblin", "", {}},
      {"#atlas:shared,skin:goblin", "goblin", "shared", {}},
      {"#skin:a,,atlas:b,", "a", "b", {}},
      {"#skin:a,skin:b", "b", "", {"Multiple skin names given in Spine URL \"" + U + "#skin:a,skin:b\""}},
      {"#color:red", "", "", {"Not recognized part name \"color\" in Spine URL \"" + U + "#color:red\""}},
  };
  for (const Case& C : Cases) {
    TWarnings W;
    // Both outputs start with a value that no case expects, which shows that the parser overwrites
    // them even when the anchor does not mention them.
    std::string Skin = "x", AtlasName = "x";
    ParseSpineUrlAnchor(U + C.Anchor, Skin, AtlasName);
    EXPECT_EQ(Skin, C.Skin) << C.Anchor;
    EXPECT_EQ(AtlasName, C.Atlas) << C.Anchor;
    std::vector<std::string> Got;
    // Only the message texts are compared here; the warning category is dropped.
    for (const auto& [Category, Message] : W.Items) Got.push_back(Message);
    EXPECT_EQ(Got, C.Warnings) << C.Anchor;
  }
  TWarnings W;
  std::string Skin, AtlasName;
  // An anchor without a name:value pair is taken whole as the skin name, with a warning instead of
  // an error.
  ParseSpineUrlAnchor(U + "#goblin", Skin, AtlasName);
  EXPECT_EQ(Skin, "goblin");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_NE(W.Items[0].second.find("does not contain a semicolon"), std::string::npos);
}

TEST_F(SpineTest, SimpleLoaderGivesOneNodePerImage) {
  TSimpleTextureLoader Loader("file:///m/a.json");
  TSpineTexCoord TexCoord{};
  TSpineTexRect TexRect{};
  // Starts as true so that the check for false below proves the loader sets it: a separate image
  // per region is not turned.
  bool Rotated = true;
  TImageTextureNode* Head = Loader.UseNode("head", TexCoord, TexRect, Rotated);
  EXPECT_EQ(Head->X3DName(), "SimpleTexture_head");
  ASSERT_EQ(Head->FdUrl->Items().Count(), 1);
  EXPECT_EQ(Head->FdUrl->Items()[0], "images/head.png");
  EXPECT_FALSE(Rotated);
  // Corner 2 is the top right one; (1, 1) there means that the region covers the whole image.
  EXPECT_EQ(TexCoord[2].ToString(), TVector2(1, 1).ToString());
  // Asking again for the same name returns the same node, so attachments with one image share one
  // texture. Names are compared with case: "Head" gets a node of its own.
  EXPECT_EQ(Loader.UseNode("head", TexCoord, TexRect, Rotated), Head);
  EXPECT_NE(Loader.UseNode("Head", TexCoord, TexRect, Rotated), Head);
  auto* Properties = static_cast<TTexturePropertiesNode*>(Head->FdTextureProperties->Value());
  EXPECT_EQ(Properties->FdBoundaryModeS->Value(), "CLAMP_TO_EDGE");
  EXPECT_TRUE(Properties->FdGuiTexture->Value());
}

TEST_F(SpineTest, AtlasPagesRegionsAndTexCoords) {
  // The text mixes what the parser has to accept: blank lines before the first page and several
  // between pages, regions with and without indented values, a region of zero size, "rotate" as a
  // word or as 90, and "bounds" in place of "xy" with "size".
  WriteFile(Dir / "a.atlas",
            "\n\nfirst.png\nsize: 200,100\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\nplain\n"
            "  xy: 0, 0\n  size: 100, 50\ncropped\n  rotate: false\n  xy: 0, 0\n  size: 100, 50\n"
            "  orig: 200, 100\n  offset: 50, 25\n  index: -1\nempty\n  size: 0, 0\n\n\n"
            "second.png\nsize: 100,200\nturned\n  rotate: 90\n  bounds: 0, 0, 100, 50\nturned2\n  rotate: true\n");
  TAtlas A;
  A.Parse(Url("a.atlas"));
  ASSERT_EQ(A.Pages.size(), 2u);
  EXPECT_EQ(A.Pages[0]->Name, "first.png");
  EXPECT_EQ(A.Pages[0]->Size, (TVector2Integer{200, 100}));
  EXPECT_EQ(A.Pages[0]->Filter, "NEAREST_PIXEL");
  ASSERT_EQ(A.Pages[0]->Regions.size(), 3u);
  EXPECT_EQ(A.Pages[0]->Regions[0]->Size, (TVector2Integer{100, 50}));
  EXPECT_EQ(A.Pages[0]->Regions[1]->Index, -1);
  ASSERT_EQ(A.Pages[1]->Regions.size(), 2u);
  EXPECT_TRUE(A.Pages[1]->Regions[0]->Rotate);
  EXPECT_TRUE(A.Pages[1]->Regions[1]->Rotate);
  // Works on the parsed pages, so it has to follow Parse. The checks of TexCoord, TexRect and the
  // page nodes come after it.
  A.BuildNodes("file:///m/a.json");

  // Writes a region as its four texture corners, then the two corners of TexRect, which tell what
  // part of the original image the packed region fills.
  const auto Coords = [](const TAtlasRegion& R) {
    std::string S;
    for (const TVector2& T : R.TexCoord) S += T.ToString() + ", ";
    return S + "| " + R.TexRect[0].ToString() + " - " + R.TexRect[1].ToString();
  };
  // The atlas counts y from the top, texture coordinates from the bottom. The region of 100 x 50
  // at 0, 0 in a page of 200 x 100 spans 0 to 100 / 200 = 0.5 across and 1 - 50 / 100 = 0.5 to 1
  // upwards. Without "orig" it fills its whole image.
  EXPECT_EQ(Coords(*A.Pages[0]->Regions[0]), "0 0.5, 0.5 0.5, 0.5 1, 0 1, | 0 0 - 1 1");
  // The same place in the page, but cropped from an image of 200 x 100 at offset 50, 25. It fills
  // 50 / 200 = 0.25 to 150 / 200 = 0.75 across and 25 / 100 = 0.25 to 75 / 100 = 0.75 upwards.
  EXPECT_EQ(Coords(*A.Pages[0]->Regions[1]), "0 0.5, 0.5 0.5, 0.5 1, 0 1, | 0.25 0.25 - 0.75 0.75");
  // No size and no original size: the whole (empty) image, not a division by zero.
  EXPECT_EQ(Coords(*A.Pages[0]->Regions[2]), "0 1, 0 1, 0 1, 0 1, | 0 0 - 1 1");
  // A turned region of 100 x 50 takes 50 x 100 pixels of its page of 100 x 200: 0 to 0.5 across
  // and 0.5 to 1 upwards. The corner list starts one corner later than for an upright region,
  // which turns the picture back.
  EXPECT_EQ(Coords(*A.Pages[1]->Regions[0]), "0.5 0.5, 0.5 1, 0 1, 0 0.5, | 0 0 - 1 1");

  TSpineTexCoord TexCoord{};
  TSpineTexRect TexRect{};
  bool Rotated = false;
  // UseNode searches the regions of both pages and returns the texture node of the page holding
  // the region, so regions of one page share that node.
  EXPECT_EQ(A.UseNode("turned", TexCoord, TexRect, Rotated), A.Pages[1]->Node);
  EXPECT_TRUE(Rotated);
  EXPECT_EQ(A.Pages[1]->Node->X3DName(), "Page_second.png");
  TWarnings W;
  // Names must match exactly: the trailing blank is not trimmed. A miss gives nullptr and a
  // warning, not an exception.
  EXPECT_EQ(A.UseNode("plain ", TexCoord, TexRect, Rotated), nullptr);
  EXPECT_EQ(W.Last(), "Spine|Region name \"plain \" not found in atlas");
}

// The filters as every exporter writes them: Spine 4 with a space after the comma, mipmapped
// pages with another minification.
TEST_F(SpineTest, AtlasFilters) {
  // Each value is a pair of filters, minification then magnification. In these cases the second
  // one decides: "Linear, Nearest" gives NEAREST_PIXEL, and the mipmap variants in first place
  // change nothing.
  const std::pair<std::string, std::string> Cases[] = {
      {"Linear,Linear", "AVG_PIXEL"},
      {"Linear, Linear", "AVG_PIXEL"},
      {"Nearest,Nearest", "NEAREST_PIXEL"},
      {"Nearest, Nearest", "NEAREST_PIXEL"},
      {"MipMapLinearLinear, Linear", "AVG_PIXEL"},
      {"MipMapNearestNearest,Nearest", "NEAREST_PIXEL"},
      {"Linear, Nearest", "NEAREST_PIXEL"},
  };
  for (const auto& [Filter, Expected] : Cases) {
    // The page also has a "pma" line, and the region's "bounds" line is not indented. The count of
    // one region below shows that neither is mistaken for a region name.
    WriteFile(Dir / "f.atlas", "p.png\nsize: 4, 4\nfilter: " + Filter + "\npma: true\nr\nbounds: 0, 0, 2, 2\n");
    TAtlas A;
    A.Parse(Url("f.atlas"));
    ASSERT_EQ(A.Pages.size(), 1u) << Filter;
    EXPECT_EQ(A.Pages[0]->Filter, Expected) << Filter;
    EXPECT_EQ(A.Pages[0]->Regions.size(), 1u) << Filter;
  }
}

TEST_F(SpineTest, AtlasErrors) {
  // Each text is valid up to its last line, so the message belongs to that line alone. The last
  // two messages keep the leading blanks, as they quote the line as it was read.
  const std::pair<std::string, std::string> Cases[] = {
      {"p.png\nfilter: Linear, Bilinear\n", "Unsupported filter mode \"Linear, Bilinear\""},
      {"p.png\nfilter: Linear\n", "Unsupported filter mode \"Linear\""},
      {"p.png\nrepeat: x\n", "Unsupported repeat mode \"x\""},
      {"p.png\nsize: 5\n", "Cannot split a vector of 2 integers \"5\" by a comma"},
      {"p.png\nr\n  xy: 5\n", "Cannot split a vector of 2 integers \"5\" by a comma"},
      {"p.png\nr\n  xy: 1, a\n", "Invalid integer value in vector of 2 integers \"1, a\": \"a\" is an invalid integer"},
      {"p.png\nr\n  index: z\n", "Invalid integer value \"z\": \"z\" is an invalid integer"},
      {"p.png\nunknown: 1\n", "Unhandled name:value pair (outside region) \"unknown: 1\""},
      {"p.png\nr\n  rotate: 180\n", "Unhandled name:value pair (inside region) \"  rotate: 180\""},
      {"p.png\nr\n  bounds: 1, 2, 3\n", "Unhandled name:value pair (inside region) \"  bounds: 1, 2, 3\""},
  };
  for (const auto& [Text, Message] : Cases) {
    // Created anew for each case, so that W.Last() can only be a warning of the text at hand.
    TWarnings W;
    EXPECT_EQ(ParseAtlasError(Text), Message) << Text;
    // A wrong "rotate" number or a wrong count in "bounds" is reported twice: first a warning with
    // the reason, then the exception for a pair that nothing handled. Both are checked.
    if (Text.find("180") != std::string::npos) {
      EXPECT_EQ(W.Last(), "|Unsupported \"rotate\" integer value in atlas \"180\"");
    }
    if (Text.find("bounds") != std::string::npos) {
      EXPECT_EQ(W.Last(), "|Expected 4 values for \"bounds\", got 3 values");
    }
  }
}

TEST_F(SpineTest, Curves) {
  // Reads one curve between two keys, at the times T0 and T1 with the values V0 and V1, and gives
  // its two control points as x1 y1 x2 y2. With Absolute the JSON numbers are times and values
  // that have to be scaled to 0..1; otherwise they are in that range already.
  const auto Curve = [](const std::string& Key, bool Absolute, int Components, TVector4 V0, TVector4 V1,
                        float T0 = 1, float T1 = 3) {
    TVector4 C;
    ReadCurve(C, "bone(2D)", TSpineJson::parse(Key), Absolute, Components, T0, T1, V0, V1);
    return C.ToString();
  };
  const TVector4 Ten(10, 0, 0, 0), Twenty(20, 0, 0, 0);
  // A key without a curve gives the straight line. "stepped" gives the same control points, so
  // they cannot tell a stepped key from a linear one.
  EXPECT_EQ(Curve("{}", true, 1, Ten, Twenty), "0 0 1 1");
  EXPECT_EQ(Curve("{\"curve\": \"stepped\"}", true, 1, Ten, Twenty), "0 0 1 1");
  EXPECT_EQ(Curve("{\"curve\": [0.25, 0, 0.75, 1]}", false, 1, Ten, Twenty), "0.25 0 0.75 1");
  // Times are scaled by the span of the keys: (1.5 - 1) / (3 - 1) = 0.25 and (2.5 - 1) / 2 = 0.75.
  // Values are scaled by their change: (12 - 10) / (20 - 10) = 0.2 and (18 - 10) / 10 = 0.8.
  EXPECT_EQ(Curve("{\"curve\": [1.5, 12, 2.5, 18]}", true, 1, Ten, Twenty), "0.25 0.2 0.75 0.8");
  // Equal values at both keys leave no change to divide by; the value parts become 0 while the
  // times are scaled as before.
  EXPECT_EQ(Curve("{\"curve\": [1.5, 10, 2.5, 10]}", true, 1, Ten, Ten), "0.25 0 0.75 0");
  const TVector4 Low(0, 0, 0, 0), High(10, 100, 0, 0);
  // Two components give one curve as their average. The first has 2 / 10 = 0.2 and 8 / 10 = 0.8,
  // the second 40 / 100 = 0.4 and 60 / 100 = 0.6, which makes 0.3 and 0.7.
  EXPECT_EQ(Curve("{\"curve\": [0.25, 2, 0.75, 8, 0.25, 40, 0.75, 60]}", true, 2, Low, High, 0, 1),
            "0.25 0.3 0.75 0.7");
  TWarnings W;
  // The second component has its first control point at time 0.3 instead of 0.25, so an average
  // would mix different moments. The first component is used alone, giving 0.2 and 0.8, with a
  // warning.
  EXPECT_EQ(Curve("{\"curve\": [0.25, 2, 0.75, 8, 0.3, 40, 0.75, 60]}", true, 2, Low, High, 0, 1),
            "0.25 0.2 0.75 0.8");
  EXPECT_EQ(W.Last(), "Spine|Curve interpolation of \"bone(2D)\" has different keys for 2 components");
  // Six numbers fit neither one component nor two, so the curve falls back to the straight line
  // with a warning.
  EXPECT_EQ(Curve("{\"curve\": [1, 2, 3, 4, 5, 6]}", true, 2, Low, High), "0 0 1 1");
  EXPECT_EQ(W.Last(), "Spine|Curve interpolation of \"bone(2D)\" is an array with 6 elements (expected 4 or 8)");

  TVector2List V;
  ReadVector2List(TSpineJson::parse("{\"v\": [1, 2, 3, 4, 5]}"), "v", V, false);
  // Five numbers make two pairs; the odd one at the end is dropped with a warning.
  EXPECT_EQ(V.Count(), 2);
  EXPECT_EQ(W.Last(), "Spine|Vector2 list (like uvs or vertices) ends in the middle of the vector.");
  V.Clear();
  ReadVector2List(TSpineJson::parse("{\"v\": [1, \"a\", 2]}"), "v", V, false);
  // The text entry is skipped before pairs are formed, so 1 and 2 become neighbours and form one
  // vector.
  ASSERT_EQ(V.Count(), 1);
  EXPECT_EQ(V[0].ToString(), "1 2");
  TInt32List I;
  // An integer list is stricter than a vector list: an entry that is not a number throws instead
  // of being skipped.
  EXPECT_THROW(ReadIntegerList(TSpineJson::parse("{\"i\": [1, \"a\"]}"), "i", I), EInvalidCast);
}

TEST_F(SpineTest, BoneErrorsAndWorldTransforms) {
  // Parses a "bones" array that is expected to fail and gives the message. Bones is the bare
  // array; the object around it is added here.
  const auto Error = [](const std::string& Bones) {
    TBoneList List;
    TBone* Root = nullptr;
    return ThrownMessage<ESpineReadError>([&] { List.Parse(TSpineJson::parse("{\"bones\": " + Bones + "}"), Root, false); });
  };
  // Only the first bone may go without a parent. The next cases show that a parent is searched
  // among the bones listed earlier: naming the bone itself or a later one fails like an unknown
  // name. This order also rules out cycles.
  EXPECT_EQ(Error("[{\"name\": \"a\"}, {\"name\": \"b\"}]"), "Parent for bone \"b\" expected, but not specified");
  EXPECT_EQ(Error("[{\"name\": \"a\", \"parent\": \"x\"}]"), "Bone name \"x\" not found");
  EXPECT_EQ(Error("[{\"name\": \"a\"}, {\"name\": \"b\", \"parent\": \"b\"}]"), "Bone name \"b\" not found");
  EXPECT_EQ(Error("[{\"name\": \"a\"}, {\"name\": \"b\", \"parent\": \"c\"}, {\"name\": \"c\", \"parent\": \"a\"}]"),
            "Bone name \"c\" not found");
  EXPECT_EQ(Error("{}"), "Spine / Dragon Bones JSON skeleton: Missing \"bones\" array");

  TBoneList List;
  TBone* Root = nullptr;
  // The 7 between the bones is no object and is skipped, which is why three bones are counted
  // below.
  List.Parse(TSpineJson::parse("{\"bones\": [{\"name\": \"r\", \"rotation\": 90, \"scaleX\": 2, \"scaleY\": 2}, 7, "
                               "{\"name\": \"c\", \"parent\": \"r\", \"x\": 10, \"rotation\": 5}, "
                               "{\"name\": \"d\", \"parent\": \"r\", \"rotation\": 5, \"inheritRotation\": false}]}"),
             Root, false);
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(Root->Name, "r");
  TBone* C = List.Items[1].get();
  // The root doubles the child's offset, 10 * 2 = 20, and turns it by 90 degrees, so (20, 0)
  // becomes (0, 20). The rotations add up to 90 + 5 = 95.
  EXPECT_NEAR(C->WorldPosition.X, 0, 1e-4);
  EXPECT_NEAR(C->WorldPosition.Y, 20, 1e-4);
  EXPECT_FLOAT_EQ(C->WorldRotation, 95);
  // With "inheritRotation" false the parent's 90 degrees are left out and only the bone's own 5
  // remain.
  EXPECT_FLOAT_EQ(List.Items[2]->WorldRotation, 5);
  // Goes to world space and back, which has to undo position, rotation and scale together.
  const TVector2 Back = C->InverseTransformPoint(C->WorldTransformPoint(TVector2(3, 4)));
  EXPECT_NEAR(Back.X, 3, 1e-4);
  EXPECT_NEAR(Back.Y, 4, 1e-4);
}

// Three slots on bone "b" under the root; the second red, the third without attachment.
std::string ThreeSlots(const std::string& Skins) {
  return Skeleton(
      "\"bones\": [{\"name\": \"root\"}, {\"name\": \"b\", \"parent\": \"root\", \"x\": 5}], "
      "\"slots\": [{\"name\": \"s0\", \"bone\": \"b\", \"attachment\": \"head\"}, "
      "{\"name\": \"s1\", \"bone\": \"b\", \"attachment\": \"head\", \"color\": \"ff000080\"}, "
      "{\"name\": \"s2\", \"bone\": \"b\"}], " +
      Skins);
}

TEST_F(SpineTest, SlotsInDrawOrder) {
  TWarnings W;
  auto Root = LoadSkeleton(ThreeSlots("\"skins\": {\"default\": {\"s0\": {\"head\": {\"width\": 100, \"height\": 50}}, "
                                      "\"s1\": {\"head\": {\"width\": 10, \"height\": 10}}}}"));
  ASSERT_EQ(Root->FdChildren->Count(), 2);
  auto* Navigation = dynamic_cast<TNavigationInfoNode*>(Root->FdChildren->Items(0));
  ASSERT_TRUE(Navigation);
  EXPECT_EQ(Navigation->FdBlendingSort->Value(), "2D");
  for (int I = 0; I < 3; ++I) {
    auto* T = Named<TTransformNode>(Root.get(), "SlotTransform_s" + std::to_string(I));
    ASSERT_TRUE(T);
    // Each slot lies 0.01 in front of the one before it. The flat shapes thereby keep the order of
    // the "slots" array, and the "2D" blending sort checked above draws them by that depth.
    EXPECT_FLOAT_EQ(T->FdTranslation->Value().Z, 0.01f * static_cast<float>(I));
  }
  // A slot without an attachment still gets a switch, which shows an empty child as choice 0.
  auto* Empty = Named<TSwitchNode>(Root.get(), "SlotSwitch_s2");
  EXPECT_EQ(Empty->FdWhichChoice->Value(), 0);
  EXPECT_EQ(Empty->FdChildren->Items(0)->X3DName(), "SlotEmptyAttachment_s2");
  // The region: the full quad centred on its origin.
  auto* Coord = Named<TCoordinateNode>(Root.get(), "Coordinate_Slot_s0_Attachment_head");
  ASSERT_TRUE(Coord);
  // Width 100 and height 50 around the origin give corners from -50, -25 to 50, 25.
  EXPECT_EQ(Vec(PointOf(Coord, 0)), "-50 -25 0");
  EXPECT_EQ(Vec(PointOf(Coord, 2)), "50 25 0");
  auto* Material = Named<TUnlitMaterialNode>(Root.get(), "Material_Slot_s1_Attachment_head");
  // The slot colour ff000080 is split: ff0000 becomes the emissive colour, and the alpha 80 (hex),
  // which is 128, becomes a transparency of 1 - 128 / 255, about 0.498.
  EXPECT_EQ(Vec(Material->FdEmissiveColor->Value()), "1 0 0");
  EXPECT_NEAR(Material->FdTransparency->Value(), 1 - 128 / 255.0, 1e-5);
  // No atlas was written, so the images are looked up by name and no atlas region can be missing.
  EXPECT_EQ(WarningsOf(W, "Spine", "Region name \"head\" not found in atlas"), 0);

  // A colour that is too short is not replaced by a default: it ends the load with EConvertError,
  // a different type than the ESpineReadError of structural errors.
  EXPECT_EQ(ThrownMessage<EConvertError>([&] {
              LoadSkeleton(Skeleton(OneBone + ", \"slots\": [{\"name\": \"s\", \"bone\": \"root\", \"color\": \"fff\"}]"));
            }),
            "Invalid color hex string: \"fff\"");
}

TEST_F(SpineTest, SharedAttachmentAndWeightedMeshes) {
  // Two slots of one name share its attachment (of the default skin, as the chosen skin lacks a
  // supported one), red and blue; a weighted mesh in a slot of bone b, its first vertex halfway
  // between the two bones.
  const std::string Json = Skeleton(
      "\"bones\": [{\"name\": \"root\"}, {\"name\": \"b\", \"parent\": \"root\", \"x\": 10}], "
      "\"slots\": [{\"name\": \"s\", \"bone\": \"b\", \"attachment\": \"a\", \"color\": \"ff0000ff\"}, "
      "{\"name\": \"s\", \"bone\": \"b\", \"attachment\": \"a\", \"color\": \"0000ffff\"}, "
      "{\"name\": \"m\", \"bone\": \"b\", \"attachment\": \"mesh\"}], "
      "\"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"a\": {\"width\": 4, \"height\": 4}}, "
      "\"m\": {\"mesh\": {\"type\": \"mesh\", \"uvs\": [0, 0, 1, 0, 1, 1], \"triangles\": [0, 1, 2], "
      "\"vertices\": [2, 0, 0, 0, 0.5, 1, 0, 0, 0.5, 1, 1, 1, 5, 1, 1, 0, 0, 0, 1]}}}}, "
      "{\"name\": \"other\", \"attachments\": {\"s\": {\"a\": {\"type\": \"boundingbox\"}}}}]");
  TWarnings W;
  WriteFile(Dir / "s.json", Json);
  std::unique_ptr<TX3DRootNode> Root(LoadNode(Url("s.json") + "#skin:other"));
  // The chosen skin has an entry for the slot, but of a type that is not built. It costs one
  // warning and does not hide the entry of the default skin.
  EXPECT_EQ(WarningsOf(W, "Spine", "Spine region (attachment) type \"boundingbox\" is not supported"), 1);
  EXPECT_EQ(WarningsOf(W, "Spine",
                       "Attachment \"Slot_s_Attachment_a\" used by multiple slots with different (not opaque "
                       "white) colors. This is not supported, instead make the slot colors to be applied during "
                       "animations."),
            1);
  // Both slots use the same nodes, so there is one material, and the later slot's blue replaces
  // the red.
  EXPECT_EQ(Vec(Named<TUnlitMaterialNode>(Root.get(), "Material_Slot_s_Attachment_a")->FdEmissiveColor->Value()),
            "0 0 1");
  // The weighted mesh slot hangs under the root bone, in skeleton space.
  auto* RootBone = Named<TTransformNode>(Root.get(), "Bone_root");
  auto* MeshSlot = Named<TTransformNode>(Root.get(), "SlotTransform_m");
  bool UnderRoot = false;
  for (int64_t I = 0; I < RootBone->FdChildren->Count(); ++I)
    UnderRoot = UnderRoot || RootBone->FdChildren->Items(I) == MeshSlot;
  EXPECT_TRUE(UnderRoot);
  auto* Coord = Named<TCoordinateNode>(Root.get(), "Coordinate_Slot_m_Attachment_mesh");
  ASSERT_EQ(Coord->FdPoint->Items().Count(), 3);
  // The halves of both bones add up: 0.5 * 0 from the root and 0.5 * 10 from bone b give x = 5.
  EXPECT_EQ(Vec(PointOf(Coord, 0)), "5 0 0");
  // Bound to bone b alone: its position 10, 0 plus the local 1, 5 gives 11, 5.
  EXPECT_EQ(Vec(PointOf(Coord, 1)), "11 5 0");
  EXPECT_EQ(Vec(PointOf(Coord, 2)), "0 0 0");
}

TEST_F(SpineTest, MeshWeights) {
  TBoneList Bones;
  TBone* Root = nullptr;
  Bones.Parse(TSpineJson::parse("{\"bones\": [{\"name\": \"r\"}, {\"name\": \"a\", \"parent\": \"r\"}, "
                                "{\"name\": \"b\", \"parent\": \"r\"}]}"),
              Root, false);
  std::vector<TMeshVertex> Weights;
  // A vertex is written as its number of bones, then index, x, y and weight for each of them. The
  // array holds three vertices with one bone each: 1, 0, 10, 0, 1, then 1, 1, 1, 0, 1, and so on
  // in groups of five.
  ParseMeshVertices(TSpineJson::parse("[1, 0, 10, 0, 1, 1, 1, 0, 1, 1, 1, 1, 5, 5, 1]"), Bones, Weights);
  ASSERT_EQ(Weights.size(), 3u);
  // The offset counts two numbers for each bone entry before this vertex: two vertices with one
  // bone each give 2 * 2 = 4.
  EXPECT_EQ(Weights[2].DeformOffset, 4);
  // The entry points to the bone in the list and holds no copy, so the list has to outlive the
  // weights.
  EXPECT_EQ(Weights[2].Bones[0].Bone, Bones.Items[1].get());
  TWarnings W;
  Weights.clear();
  // Two bones would need 2 * 4 = 8 numbers after the count, but only three follow. The parser then
  // drops the vertices and warns.
  ParseMeshVertices(TSpineJson::parse("[2, 0, 1, 1]"), Bones, Weights);
  EXPECT_TRUE(Weights.empty());
  EXPECT_NE(W.Last().find("last bonesCount = 2"), std::string::npos);
  // A count far beyond the array is caught without overflowing.
  ParseMeshVertices(TSpineJson::parse("[2147483647, 0, 1, 1]"), Bones, Weights);
  EXPECT_TRUE(Weights.empty());
  // Index 7 does not exist among the three bones. Unlike an array that is too short, this throws.
  EXPECT_EQ(ThrownMessage<Exception>(
                [&] { ParseMeshVertices(TSpineJson::parse("[1, 7, 0, 0, 1]"), Bones, Weights); }),
            "Invalid bone index in mesh.vertices: 7");
}

TEST_F(SpineTest, PathAndClipping) {
  TWarnings W;
  const std::string Json = Skeleton(
      OneBone +
      ", \"slots\": [{\"name\": \"p\", \"bone\": \"root\", \"attachment\": \"path\"}, "
      "{\"name\": \"c\", \"bone\": \"root\", \"attachment\": \"clip\"}], \"skins\": {\"default\": {"
      "\"p\": {\"path\": {\"type\": \"path\", \"vertexCount\": 6, \"lengths\": [1, 2], "
      "\"vertices\": [0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0]}}, "
      "\"c\": {\"clip\": {\"type\": \"clipping\", \"vertexCount\": 5, "
      "\"vertices\": [0, 0, 10, 0, 10, 10, 10, 10, 0, 10]}}}}");
  auto Root = LoadSkeleton(Json);
  // vertexCount counts numbers, not pairs: 6 numbers against the 12 pairs read.
  EXPECT_EQ(WarningsOf(W, "", "Spine \"path\" attachment has unexpected \"vertices\" count: expected 6, has 12"), 1);
  auto* Curve = Root->FindNode<TNurbsCurveNode>();
  ASSERT_TRUE(Curve);
  EXPECT_EQ(Curve->FdOrder->Value(), 4);
  // Ten line pieces for each control point: 10 points give 100 here, and the 4 points of the
  // smaller path below give 40.
  EXPECT_EQ(Curve->FdTessellation->Value(), 100);
  // The first and the last of the 12 pairs are left out, as they lie outside the curve; 12 - 2 =
  // 10 remain.
  EXPECT_EQ(static_cast<TCoordinateNode*>(Curve->FdControlPoint->Value())->FdPoint->Items().Count(), 10);
  // The corners form a closed outline with the edges 0-1, 1-2, 2-3, 3-4 and 4-0. Corners 2 and 3
  // are both 10, 10, so that edge has no length and no direction for a plane, and it is skipped.
  auto* Clip = Named<TTransformNode>(Root.get(), "Slot_c_Attachment_clip");
  // Five corners, two of them the same: four edges, four planes standing on the square's sides.
  ASSERT_EQ(Clip->FdChildren->Count(), 4);
  // The first edge runs along x from 0, 0 to 10, 0. Its plane stands upright on it, so the normal
  // points along y and has neither x nor z.
  const TVector4 P = static_cast<TClipPlaneNode*>(Clip->FdChildren->Items(0))->FdPlane->Value();
  EXPECT_NEAR(P.Z, 0, 1e-5);
  EXPECT_NEAR(P.X, 0, 1e-5);
  EXPECT_EQ(WarningsOf(W, "Spine", "Spine \"clipping\" region type is not yet implemented"), 1);

  // The path of the Part's size: 6 pairs give the 4 middle points.
  TPathAttachment Path;
  TBoneList Bones;
  Path.Parse(TSpineJson::parse("{\"vertexCount\": 6, \"lengths\": [1, 2], \"vertices\": [0,0,1,0,2,0,3,0,4,0,5,0]}"),
             Bones);
  TSimpleTextureLoader Loader("file:///m/a.json");
  Path.BuildNodes("file:///m/a.json", Loader);
  auto* Shape = static_cast<TShapeNode*>(Path.Node->FdChildren->Items(0));
  auto* Small = static_cast<TNurbsCurveNode*>(Shape->FdGeometry->Value());
  EXPECT_EQ(Small->FdTessellation->Value(), 40);
  // A NURBS curve needs as many knots as control points plus its order: 4 + 4 = 8.
  EXPECT_EQ(Small->FdKnot->Items().Count(), 8);
  // The path is only a guide, so its shape is built but marked as not visible.
  EXPECT_FALSE(Shape->FdVisible->Value());
}

TEST_F(SpineTest, Skins) {
  TBoneList Bones;
  // Parses the skins members given into List and returns what the parser set as the default skin,
  // or nullptr if it set none.
  const auto Parse = [&](const std::string& Skins, bool DragonBones, TSkinList& List) {
    TSkin* Default = nullptr;
    List.Parse(TSpineJson::parse("{" + Skins + "}"), Default, Bones, DragonBones);
    return Default;
  };
  TWarnings W;
  {
    TSkinList L;
    TSkin* D = Parse("\"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"a\": {}}, \"t\": [1]}}, "
                     "{\"name\": \"blue\"}]",
                     false, L);
    ASSERT_EQ(L.Count(), 2);
    EXPECT_EQ(D, L.Items[0].get());
    // The entry for "t" is an array instead of an object and is skipped, leaving the one for "s".
    EXPECT_EQ(D->Attachments.Items.size(), 1u);
    EXPECT_EQ(W.Last(), "Spine JSON skeleton|No \"attachments\" within skin \"blue\"");
  }
  {
    // Skins can also come as an object with the skin names as keys; they keep the order of the
    // text.
    TSkinList L;
    TSkin* D = Parse("\"skins\": {\"default\": {}, \"red\": {}}", false, L);
    EXPECT_EQ(D, L.Items[0].get());
    // With true as second argument an unknown name gives nullptr and a warning; with false it
    // throws. Case counts, so "Red" does not find "red".
    EXPECT_EQ(L.Find("Red", true), nullptr);
    EXPECT_EQ(W.Last(), "Spine|Skin name \"Red\" not found");
    EXPECT_THROW(L.Find("Red", false), ESpineReadError);
  }
  {
    TSkinList L;
    // In the Dragon Bones form the first skin is the default one, even without a name.
    TSkin* D = Parse("\"skin\": [{}, {\"name\": \"alt\"}]", true, L);
    EXPECT_EQ(D, L.Items[0].get());
    EXPECT_THROW(Parse("\"skin\": [1]", true, L), EInvalidCast);
  }
  {
    TSkinList L;
    W.Clear();
    // A value of the wrong type is no exception: the list stays empty, there is no default skin,
    // and two warnings are left.
    EXPECT_EQ(Parse("\"skins\": 5", false, L), nullptr);
    ASSERT_EQ(W.Count(), 2u);
    EXPECT_EQ(W.Items[1].second, "Missing \"default\" skin definition, Spine JSON is empty");
  }
  // A skeleton without a default skin builds nothing.
  auto Root = LoadSkeleton(Skeleton(OneBone + ", \"slots\": [], \"skins\": [{\"name\": \"main\", \"attachments\": {}}]"));
  // Not even the navigation node is added in this case.
  EXPECT_EQ(Root->FdChildren->Count(), 0);
}

TEST_F(SpineTest, AtlasSearch) {
  const std::string Json = Skeleton(OneBone + ", \"slots\": [{\"name\": \"s\", \"bone\": \"root\", \"attachment\": "
                                    "\"head\"}], \"skins\": {\"default\": {\"s\": {\"head\": {}}}}");
  const std::string AtlasText = Atlas("head\n  xy: 0, 0\n  size: 10, 10\n");
  // Loads the same skeleton under another file name and tells where its texture came from: "Page_"
  // names belong to an atlas, "SimpleTexture_" names to separate images, and an empty string means
  // that the attachment has no texture.
  const auto PageOf = [&](const std::string& Skeleton, const std::string& Anchor = std::string()) {
    WriteFile(Dir / Skeleton, Json);
    std::unique_ptr<TX3DRootNode> Root(LoadNode(Url(Skeleton) + Anchor));
    auto* Appearance = Named<TAppearanceNode>(Root.get(), "Appearance_Slot_s_Attachment_head");
    TX3DNode* Texture = Appearance->FdTexture->Value();
    return Texture ? Texture->X3DName() : std::string();
  };
  WriteFile(Dir / "hero.atlas", AtlasText);
  EXPECT_EQ(PageOf("hero.json"), "Page_page.png");
  // File names are exact on Linux; on Windows they ignore case.
  EXPECT_EQ(PageOf("HERO-PRO.json"), tavrel::platform::FileNamesIgnoreCase ? "Page_page.png" : "SimpleTexture_head");
  WriteFile(Dir / "HERO.atlas", AtlasText);
  EXPECT_EQ(PageOf("HERO-PRO.json"), "Page_page.png");
  // Drops "-Ess" and finds hero.atlas; the endings are recognized in upper and in lower case.
  EXPECT_EQ(PageOf("hero-Ess.json"), "Page_page.png");
  std::filesystem::remove(Dir / "hero.atlas");
  TLogLines Log;
  EXPECT_EQ(PageOf("hero.json"), "SimpleTexture_head");
  // A missing atlas is written to the log, and the load goes on with separate images.
  EXPECT_EQ(Log.CountContaining("Atlas not found under URL \"" + Url("hero.atlas") + "\""), 1);
  // The second name tried is the skeleton's name with "_tex" before the extension.
  WriteFile(Dir / "hero_tex.atlas", AtlasText);
  EXPECT_EQ(PageOf("hero.json"), "Page_page.png");
  WriteFile(Dir / "other.atlas", Atlas("elsewhere\n  size: 1, 1\n"));
  TWarnings W;
  // The anchor names the atlas without its extension and goes before hero_tex.atlas, which still
  // lies there and has the region. As the named atlas lacks "head", the attachment gets no
  // texture; the loader does not turn to another atlas or to separate images.
  EXPECT_EQ(PageOf("hero.json", "#atlas:other"), "");
  EXPECT_EQ(W.Last(), "Spine|Region name \"head\" not found in atlas");
}

TEST_F(SpineTest, DocumentVersionsAndFormats) {
  const TModelFormat* F = FindModelFormat("application/json");
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->FileFilterName, "Spine animation (*.json)");
  EXPECT_EQ(F->Extensions, (std::vector<std::string>{".json"}));
  EXPECT_EQ(F->Row, 6);
  EXPECT_FALSE(F->ForceMemoryStream);
  EXPECT_FALSE(F->Save);
  int32_t Major, Minor, Patch;
  // Missing parts count as 0, and so do parts that are not numbers: "4" is read as 4.0.0 and
  // "3..x" as 3.0.0. No text here makes the parser throw.
  const std::pair<std::string, std::string> Versions[] = {
      {"3.8.99", "3.8.99"}, {"4", "4.0.0"}, {"4.0.64", "4.0.64"}, {"abc", "0.0.0"}, {"3..x", "3.0.0"}};
  for (const auto& [Text, Expected] : Versions) {
    ParseSpineVersion(Text, Major, Minor, Patch);
    EXPECT_EQ(std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Patch), Expected) << Text;
  }
  TSkeleton S;
  S.Parse("file:///m/a.json", TSpineJson::parse(Skeleton(OneBone + ", \"slots\": []", "4.1.2")), std::string());
  // Major version 4 sets this flag.
  EXPECT_TRUE(S.Spine4Format);
  EXPECT_FALSE(S.DragonBonesFormat);

  // Dragon Bones: the first armature, bones with "transform", slots with "parent", the first skin.
  // Two skins: the log lists them.
  TLogLines Log;
  auto Root = LoadSkeleton(
      "{\"armature\": [{\"bone\": [{\"name\": \"root\", \"transform\": {\"x\": 3}}], "
      "\"slot\": [{\"name\": \"s\", \"parent\": \"root\"}], \"skin\": [{\"name\": \"first\"}, {\"name\": \"alt\"}]}]}");
  EXPECT_EQ(Vec(Named<TTransformNode>(Root.get(), "Bone_root")->FdTranslation->Value()), "3 0 0");
  EXPECT_EQ(Log.CountContaining(Url("s.json") + " available skins: 2"), 1);
  EXPECT_EQ(Log.CountContaining("  Available skin 1: alt"), 1);
  // Without a skin in the URL the first one is used.
  EXPECT_EQ(Log.CountContaining("Using skin: first"), 1);

  // Errors in the structure of the skeleton end with the URL of the file they came from.
  const std::string Suffix = " (inside " + Url("s.json") + ")";
  EXPECT_EQ(ThrownMessage<ESpineReadError>([&] { LoadSkeleton("{\"armature\": []}"); }),
            "Dragon Bones JSON skeleton: no armatures" + Suffix);
  EXPECT_EQ(ThrownMessage<ESpineReadError>([&] { LoadSkeleton("[1]"); }),
            "Spine JSON skeleton: Expected JSONObject at root" + Suffix);
  EXPECT_EQ(ThrownMessage<ESpineReadError>([&] { LoadSkeleton(Skeleton(OneBone)); }),
            "Spine / Dragon Bones JSON skeleton: Missing \"slots\" array" + Suffix);
  EXPECT_THROW(LoadSkeleton("{\"armature\": [3]}"), EInvalidCast);
  // A file of blanks only loads as an empty scene.
  EXPECT_EQ(LoadSkeleton(" \n")->FdChildren->Count(), 0);
}

TEST_F(SpineTest, BadInput) {
  // JSON syntax and atlas errors carry no URL; deep nesting is refused before parsing.
  const std::string Syntax = ThrownMessage<EJsonParserError>([&] { LoadSkeleton("{\"bones\": [ // x\n"); });
  EXPECT_EQ(Syntax.find("(inside"), std::string::npos);
  EXPECT_EQ(ThrownMessage<ESpineReadError>([&] { LoadSkeleton(Skeleton(OneBone), "p.png\nfilter: x\n"); }),
            "Unsupported filter mode \"x\"");
  // The broken atlas would be found by each later load of s.json and fail it before the skeleton
  // itself is tested.
  std::filesystem::remove(Dir / "s.atlas");
  EXPECT_THROW(LoadSkeleton(std::string(300, '[') + std::string(300, ']')), ESpineReadError);
  // Both comment styles are accepted in the JSON text, before and after the skeleton.
  EXPECT_NO_THROW(LoadSkeleton("/* c */ " + Skeleton(OneBone + ", \"slots\": [] // x\n")));
  // A region missing from the atlas: a warning, the attachment has no geometry.
  TWarnings W;
  auto Root = LoadSkeleton(ThreeSlots("\"skins\": {\"default\": {\"s0\": {\"head\": {}}}}"),
                           Atlas("other\n  size: 1, 1\n"));
  EXPECT_EQ(WarningsOf(W, "Spine", "Region name \"head\" not found in atlas"), 1);
  auto* Shape = static_cast<TShapeNode*>(Named<TTransformNode>(Root.get(), "Slot_s0_Attachment_head")->FdChildren->Items(0));
  // The attachment keeps its transform and its shape, but the shape has no geometry to draw.
  EXPECT_EQ(Shape->FdGeometry->Value(), nullptr);
  std::filesystem::remove(Dir / "s.atlas");

  const std::string Hero = ReadFile(SpineData("hero.json"));
  const std::string HeroAtlas = ReadFile(SpineData("hero.atlas"));
  WriteFile(Dir / "d.atlas", HeroAtlas);
  // The damaged skeleton is passed as bytes, and no d.json is written; its URL places it beside
  // d.atlas. The intact atlas goes with damaged skeletons first, then damaged atlases with the
  // intact skeleton, so each parser meets bad input on its own.
  ExpectDamagedCopiesFailCleanly(Hero, [&](const std::string& D) { LoadBytes(D, Url("d.json"), "application/json"); });
  ExpectDamagedCopiesFailCleanly(HeroAtlas, [&](const std::string& D) {
    WriteFile(Dir / "d.atlas", D);
    LoadBytes(Hero, Url("d.json"), "application/json");
  });
}

TEST_F(SpineTest, FixtureMatchesItsSavedX3D) {
  // Loaded from its place in the test data, not from Dir, so that its atlas is found beside it.
  std::unique_ptr<TX3DRootNode> Root(LoadNode(FilenameToFileUrl(SpineData("hero.json"))));
  TMemoryStream S;
  WriteX3DClassicStream(Root.get(), S);
  // The length is passed on, as the bytes of the stream do not have to end with a zero.
  const std::string Text(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  const std::string Golden = SpineData("hero.x3dv");
  // With this variable set, the expected file is rewritten from the present result and nothing is
  // compared. The new file should be looked through before it is kept, since the test passes
  // against whatever was written.
  if (std::getenv("TAVREL_UPDATE_REFERENCES")) {
    WriteFile(Golden, Text);
    return;
  }
  EXPECT_EQ(Text, ReadFile(Golden));
}

}  // namespace
}  // namespace loaderstest
