// Transform designs loaded by URL, references, and storing transforms in design files.
#include <gtest/gtest.h>

#include "files/TavrelComponentSerialize.h"
#include "transform/TavrelTransformDesign.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

// Loads transform designs from files written into a temporary directory, points references at
// other transforms, and stores a tree as design text to read it back. Designs and references both
// keep what they show in an internal container: the design root it loaded, or the transform
// referred to. Failed loads and refused references are checked for what remains afterwards as well
// as for the error. The last test ties both together, since containers must stay out of the stored
// text and be filled again on reading.
class DesignTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTransform(); }
  // Declared first and therefore destroyed last, after Owner and the components that took their
  // URLs from it.
  TTempDir Dir;
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(&Owner);
  // Returns the full path of the written file, which the tests pass on as the URL.
  std::string Write(const std::string& Name, const std::string& Json) {
    WriteFile(Dir / Name, Json);
    return Dir / Name;
  }
};

TEST_F(DesignTest, LoadsOnceAndFreesOnChange) {
  // The file stores X alone for the translation; Y and Z come out as 0, as the world position (2,
  // 0, 0) shows.
  const std::string Url = Write("box.tavrel-transform", R"({
    "$$ClassName" : "TTavrelTransform", "Name" : "Crate",
    "TranslationPersistent" : { "$$ClassName" : "TTavrelVector3Persistent", "X" : 2 },
    "$Children" : [ { "$$ClassName" : "TTavrelTransform", "Name" : "Lid" } ] })");
  auto* Design = new TTavrelTransformDesign(&Owner);
  Root->Add(Design);
  Design->SetUrl(Url);
  TTavrelTransform* Loaded = Design->DesignRoot();
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Loaded->Name(), "Crate");
  EXPECT_EQ(Loaded->Count(), 1);
  // The loaded root sits in the design's container, and through it belongs to the same world as
  // the design.
  EXPECT_EQ(Loaded->World(), Root);
  ExpectVector(Loaded->WorldTranslation(), {2, 0, 0});
  EXPECT_EQ(Design->InternalContainer()->Items(0), Loaded);
  // Setting the URL it already has does not load again: the pointer stays the same and the
  // container still holds one item.
  Design->SetUrl(Url);
  EXPECT_EQ(Design->DesignRoot(), Loaded);
  EXPECT_EQ(Design->InternalContainer()->Count(), 1);
  // From here DesignRoot is null and the container is empty, so Loaded must not be used any more.
  Design->SetUrl("");
  EXPECT_EQ(Design->DesignRoot(), nullptr);
  EXPECT_EQ(Design->InternalContainer()->Count(), 0);
  // LoadTransformDesign alone.
  TComponent LoadOwner(nullptr);
  TTavrelTransform* Alone = LoadTransformDesign(Url, &LoadOwner);
  // The caller chooses the owner. LoadOwner is a local object here, so what it owns has to be used
  // before the test ends.
  EXPECT_EQ(Alone->Owner(), &LoadOwner);
}

TEST_F(DesignTest, SelfInclusionStopsAtTheDepthLimit) {
  // The path has to be known before the file is written, because the file contains its own URL. It
  // goes into the JSON text as it is, so it must not hold characters that JSON needs escaped.
  const std::string Url = Dir / "self.tavrel-transform";
  Write("self.tavrel-transform", R"({ "$$ClassName" : "TTavrelTransformDesign", "Url" : ")" + Url + R"(" })");
  auto* Design = new TTavrelTransformDesign(&Owner);
  Root->Add(Design);
  try {
    // Loading creates a design that loads the same file again, and so on inwards, until the limit
    // of 64 turns the endless nesting into an exception.
    Design->SetUrl(Url);
    FAIL() << "no error";
  } catch (const EMaximumTransformDesignDepth& E) {
    EXPECT_EQ(std::string(E.what()),
              "Exceeded maximum depth (64) when loading TTavrelTransformDesign within TTavrelTransformDesign. It is "
              "possible that TTavrelTransformDesign references its own design");
  }
  // The URL keeps the value that failed, while the root stays null and nothing half loaded remains
  // in the container.
  EXPECT_EQ(Design->Url(), Url);
  EXPECT_EQ(Design->DesignRoot(), nullptr);
  EXPECT_EQ(Design->InternalContainer()->Count(), 0);
  // The next design can load again: the depth went back to 0.
  const std::string Plain = Write("plain.tavrel-transform", R"({ "$$ClassName" : "TTavrelTransform" })");
  // Would fail at once if the exception had left the nesting depth at its limit.
  Design->SetUrl(Plain);
  EXPECT_NE(Design->DesignRoot(), nullptr);
}

TEST_F(DesignTest, NonTransformRootOrBrokenFileRaisesAndFreesWhatItLoaded) {
  // The file is well formed and even contains a transform, but its root is a plain component, and
  // the type of the root is what counts.
  const std::string NotTransform = Write("component.tavrel-transform", R"({ "$$ClassName" : "TTavrelComponent",
    "$NonVisualComponents" : [ { "$$ClassName" : "TTavrelTransform", "Name" : "Inner" } ] })");
  auto* Design = new TTavrelTransformDesign(&Owner);
  EXPECT_THROW(Design->SetUrl(NotTransform), EInvalidCast);
  EXPECT_EQ(Design->DesignRoot(), nullptr);
  TComponent LoadOwner(nullptr);
  EXPECT_THROW(LoadTransformDesign(NotTransform, &LoadOwner), EInvalidCast);
  // The component and its Inner transform had already been created when the cast failed; the count
  // of 0 shows that neither was left with the owner.
  EXPECT_EQ(LoadOwner.ComponentCount(), 0);

  // The text stops inside the array, so reading fails partway through a root that is itself a
  // valid type.
  const std::string Broken = Write("broken.tavrel-transform", R"({ "$$ClassName" : "TTavrelTransform", "$Children" : [ )");
  EXPECT_THROW(Design->SetUrl(Broken), Exception);
  EXPECT_EQ(Design->DesignRoot(), nullptr);
  // Here the JSON and the root are fine, and the failure comes from a child that is not a
  // transform.
  const std::string WrongChild = Write("wrong.tavrel-transform", R"({ "$$ClassName" : "TTavrelTransform",
    "$Children" : [ { "$$ClassName" : "TTavrelComponent" } ] })");
  EXPECT_THROW(Design->SetUrl(WrongChild), Exception);
  EXPECT_THROW(Design->SetUrl(Dir / "missing.tavrel-transform"), Exception);
  EXPECT_EQ(Design->DesignRoot(), nullptr);
}

TEST_F(DesignTest, ReferenceModes) {
  auto* Target = new TTavrelTransform(&Owner);
  Target->SetName("Target");
  Target->SetTranslation({5, 0, 0});
  Target->SetRotation({0, 1, 0, 3.14159265f / 2});
  // Twice as long in z as in x, so a quarter turn about Y shows in the bounding box.
  auto* Content = new TTestBox(&Owner, Box3D({0, 0, 0}, {1, 1, 2}));
  Target->Add(Content);
  Root->Add(Target);
  auto* Reference = new TTavrelTransformReference(&Owner);
  Reference->SetTranslation({0, 10, 0});
  Root->Add(Reference);
  Reference->SetReference(Target);
  // Counted once through Root and once through the reference: the same transform is present in the
  // world twice.
  EXPECT_EQ(Target->WorldReferences(), 2u);
  EXPECT_EQ(Target->UncheckedParent(), Root);  // the hidden container does not take parents

  // rtIgnoreTransform: the content at the reference's origin, without the rotation.
  TBox3D B = Reference->LocalBoundingBox();
  ExpectVector(B.Data[0], {0, 0, 0});
  ExpectVector(B.Data[1], {1, 1, 2});
  // rtIgnoreTranslation: rotated, at the reference's origin.
  Reference->SetReferenceTransformation(rtIgnoreTranslation);
  B = Reference->LocalBoundingBox();
  // The quarter turn about Y sends (x, y, z) to (z, y, -x): the z range 0..2 becomes x 0..2, and
  // the x range 0..1 becomes z -1..0.
  ExpectVector(B.Data[0], {0, 0, -1});
  ExpectVector(B.Data[1], {2, 1, 0});
  // rtDoNotIgnore: at (5, 0, 0) relative to the reference, rotated.
  Reference->SetReferenceTransformation(rtDoNotIgnore);
  B = Reference->LocalBoundingBox();
  // The same rotated box with the target's translation of 5 added in x. The reference's own (0,
  // 10, 0) does not appear, because the box is in its local coordinates.
  ExpectVector(B.Data[0], {5, 0, -1});
  ExpectVector(B.Data[1], {7, 1, 0});

  // Freeing the target clears the reference.
  delete Target;
  EXPECT_EQ(Reference->Reference(), nullptr);
  EXPECT_EQ(Reference->InternalContainer()->Count(), 0);
  EXPECT_TRUE(Reference->LocalBoundingBox().IsEmpty());
}

TEST_F(DesignTest, ReferenceRefusals) {
  auto* Parent = new TTavrelTransform(&Owner);
  Parent->SetName("Parent");
  auto* Reference = new TTavrelTransformReference(&Owner);
  Reference->SetName("Ref");
  Root->Add(Parent);
  Parent->Add(Reference);
  // A reference to itself or to one of its parents would contain itself again without end, so both
  // are refused before anything is changed.
  EXPECT_EQ(Message([&] { Reference->SetReference(Reference); }),
            "TTavrelTransformReference (Ref) cannot have a Reference set to itself");
  EXPECT_EQ(Message([&] { Reference->SetReference(Parent); }),
            "Cannot make a reference to Parent (TTavrelTransform), as it is a parent of Ref (TTavrelTransformReference)");
  // A second root makes a second world; the reference and its target have to share one.
  auto* OtherRoot = new TTestRoot(&Owner);
  auto* Elsewhere = new TTavrelTransform(&Owner);
  Elsewhere->SetName("Elsewhere");
  OtherRoot->Add(Elsewhere);
  EXPECT_EQ(Message([&] { Reference->SetReference(Elsewhere); }),
            "Cannot make a reference to Elsewhere (TTavrelTransform), as it is in a different viewport than Ref "
            "(TTavrelTransformReference)");
  EXPECT_EQ(Reference->Reference(), nullptr);
  // A valid one stays through a later refusal.
  auto* Fine = new TTavrelTransform(&Owner);
  Root->Add(Fine);
  Reference->SetReference(Fine);
  // The check comes before the old target is released, so Fine is still in place after the
  // exception.
  EXPECT_THROW(Reference->SetReference(Reference), Exception);
  EXPECT_EQ(Reference->Reference(), Fine);
  EXPECT_EQ(Reference->PropertyGroups("Reference"), TPropertyGroups{pgBasic});
}

TEST_F(DesignTest, SavedDesignsSkipHiddenAndTransientChildren) {
  const std::string Url = Write("part.tavrel-transform", R"({ "$$ClassName" : "TTavrelTransform", "Name" : "Part" })");
  TComponent WorldOwner(nullptr);
  auto* Items = new TTavrelTransform(&WorldOwner);
  Items->SetName("Items");
  auto* Design = new TTavrelTransformDesign(&WorldOwner);
  Design->SetName("Design1");
  // Loads Part into the design's container. It exists in memory but belongs to the file, so the
  // stored tree must hold the URL and not the content.
  Design->SetUrl(Url);
  auto* Target = new TTavrelTransform(&WorldOwner);
  Target->SetName("Target");
  auto* Reference = new TTavrelTransformReference(&WorldOwner);
  Reference->SetName("Ref1");
  Reference->SetReference(Target);
  auto* Gizmo = new TTavrelTransform(&WorldOwner);
  Gizmo->SetName("Gizmo");
  MakeDesignVisualization(Gizmo);
  Items->Add(Design);
  Items->Add(Target);
  Items->Add(Reference);
  Items->Add(Gizmo);
  // Static, so the class is registered once per process even when the test is repeated in it.
  static bool Registered = false;
  if (!Registered)
    RegisterSerializableComponent(TRecordingBehavior::StaticClassInfo(), std::vector<std::string>{"Recording"});
  Registered = true;
  auto* Behavior = new TRecordingBehavior(&WorldOwner);
  Behavior->SetName("Hidden");
  // Keeps this behaviour out of the stored text, while Kept on the same transform is written.
  Behavior->MakeTransient();
  Items->AddBehavior(Behavior);
  auto* Kept = new TRecordingBehavior(&WorldOwner);
  Kept->SetName("Kept");
  Items->AddBehavior(Kept);
  Target->SetTranslation({1, 2, 3});

  const std::string Text = ComponentToDesignText(Items);
  // Searching with the quotes matches the whole stored name, not a piece of a longer string.
  EXPECT_EQ(Text.find("\"Part\""), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Gizmo"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("\"Hidden\""), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"Kept\""), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"$Behaviors\""), std::string::npos) << Text;
  // A reference is stored by the name of its target, so the target needs a name and is not written
  // a second time inside the reference.
  EXPECT_NE(Text.find("\"Reference\" : \"Target\""), std::string::npos) << Text;
  EXPECT_EQ(Text.find("DirectionPersistent"), std::string::npos) << Text;

  // Read back: children and behaviours in their stored order, the design loaded again.
  TComponent ReadOwner(nullptr);
  auto* Read = dynamic_cast<TTavrelTransform*>(LoadDesignFromString(Text, &ReadOwner));
  ASSERT_NE(Read, nullptr);
  // Four children went in and three come back: Gizmo was not stored.
  ASSERT_EQ(Read->Count(), 3);
  EXPECT_EQ(Read->Items(0)->Name(), "Design1");
  EXPECT_EQ(Read->Items(1)->Name(), "Target");
  EXPECT_EQ(Read->Items(2)->Name(), "Ref1");
  ExpectVector(Read->Items(1)->Translation(), {1, 2, 3});
  auto* ReadDesign = dynamic_cast<TTavrelTransformDesign*>(Read->Items(0));
  ASSERT_NE(ReadDesign, nullptr);
  // The root was not in the text, so it has been loaded from the URL again, which needs the file
  // in Dir to still exist.
  ASSERT_NE(ReadDesign->DesignRoot(), nullptr);
  EXPECT_EQ(ReadDesign->DesignRoot()->Name(), "Part");
  auto* ReadReference = dynamic_cast<TTavrelTransformReference*>(Read->Items(2));
  ASSERT_NE(ReadReference, nullptr);
  // The name is resolved to the newly read Target, not to the original that still exists under the
  // other owner.
  EXPECT_EQ(ReadReference->Reference(), Read->Items(1));
  ASSERT_EQ(Read->BehaviorsCount(), 1);
  EXPECT_EQ(Read->Behaviors(0)->Name(), "Kept");
}

}  // namespace
}  // namespace tavrel::testing
