// The font textures of the shared cache, the default VRML 1.0 state and the default-font table.
#include "X3DNodesTestUtils.h"
#include "images/TavrelImages.h"
#include "ui/fontdata/TavrelTextureFontData.h"
#include "x3d/nodes/X3DDefaultFonts.h"
#include "x3d/nodes/X3DFontTexturesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace x3dtest {
namespace {

// A font of ready data: a 4x2 coverage atlas.
std::unique_ptr<TTextureFontData> TestFont() {
  auto Image = std::make_unique<TGrayscaleImage>(4, 2);
  // Values run from 0 to 210 in steps of 30, so each pixel can be told apart and fits in a byte.
  for (uint32_t I = 0; I < 8; ++I) Image->Pixels()[I] = static_cast<uint8_t>(I * 30);
  Image->SetValuesAsAlpha(true);
  Image->SetURL("test:/atlas.png");
  TTextureFontDataInformation Info;
  Info.Size = 10;
  // The font takes over the image and an empty glyph table. Each call returns a separate font
  // object, even though the contents are equal.
  return TTextureFontData::CreateFromData(std::make_unique<TTextureFontData::TGlyphDictionary>(), std::move(Image),
                                          Info);
}

TEST(X3DFontTexturesCache, OneNodePerFontAndBlending) {
  auto Font = TestFont();
  // Same contents as Font but another object: the cache must tell fonts apart by identity, not by
  // their data.
  auto Other = TestFont();
  TX3DFontTexturesCache Cache;
  TPixelTextureNode* A = Cache.LoadFontTexture(Font.get(), true);
  TPixelTextureNode* B = Cache.LoadFontTexture(Font.get(), true);
  EXPECT_EQ(A, B);
  TPixelTextureNode* Test = Cache.LoadFontTexture(Font.get(), false);
  TPixelTextureNode* Second = Cache.LoadFontTexture(Other.get(), true);
  EXPECT_NE(Test, A);
  EXPECT_NE(Second, A);
  // Four loads give three nodes, as A and B share the one for the same font and blending flag.
  EXPECT_EQ(Cache.FontTexturesCount(), 3);
  EXPECT_STREQ(A->ClassName(), "TInternalReusedPixelTextureNode");
  EXPECT_EQ(A->X3DType(), "PixelTexture");
  EXPECT_TRUE(A->FdRepeatS->Value());
  EXPECT_TRUE(A->FdRepeatT->Value());
  EXPECT_EQ(A->FdAlphaChannel->Value(), "BLENDING");
  EXPECT_EQ(Test->FdAlphaChannel->Value(), "TEST");
  // The atlas is the image's alpha.
  auto* Image = dynamic_cast<TGrayscaleAlphaImage*>(A->FdImage->Value());
  ASSERT_NE(Image, nullptr);
  EXPECT_EQ(Image->Width(), 4u);
  EXPECT_EQ(Image->Height(), 2u);
  // Pixel 3 was stored as 3 * 30 = 90; it comes back in the alpha channel Y, while the gray
  // channel X is full white.
  EXPECT_EQ(Image->Pixels()[3].Y, 90);
  EXPECT_EQ(Image->Pixels()[3].X, 255);
  EXPECT_FALSE(Cache.Empty());

  bool Emptied = false;
  Cache.OnEmpty = [&] { Emptied = true; };
  // FreeFontTexture sets the pointer passed to it to null, so a second pointer is kept to look at
  // the node. It is valid only while B still holds its reference.
  TPixelTextureNode* Held = A;
  Cache.FreeFontTexture(A);
  EXPECT_EQ(A, nullptr);
  EXPECT_EQ(Cache.FontTexturesCount(), 3);
  EXPECT_EQ(Held->FdAlphaChannel->Value(), "BLENDING");  // still alive
  // This drops the second reference to the shared node. The callback must wait until the nodes of
  // Test and Second are released too.
  Cache.FreeFontTexture(B);
  Cache.FreeFontTexture(Test);
  EXPECT_FALSE(Emptied);
  Cache.FreeFontTexture(Second);
  EXPECT_EQ(Cache.FontTexturesCount(), 0);
  EXPECT_TRUE(Cache.Empty());
  EXPECT_TRUE(Emptied);
  TPixelTextureNode* None = nullptr;
  // Releasing a null pointer is accepted and does nothing.
  Cache.FreeFontTexture(None);
}

TEST(X3DFontTexturesCache, RefusalsAndUnknownNodes) {
  TX3DFontTexturesCache Cache;
  EXPECT_EQ(ThrownMessage<Exception>([&] { Cache.LoadFontTexture(nullptr, true); }),
            "Only loaded fonts can be used with TX3DFontTexturesCache.LoadFontTexture");
  // The refused load must not leave an entry behind.
  EXPECT_EQ(Cache.FontTexturesCount(), 0);
  TPixelTextureNode Stranger;
  TPixelTextureNode* P = &Stranger;
  EXPECT_THROW(Cache.FreeFontTexture(P), EInternalError);
  // On failure the pointer is left as it was, not set to null, so the next call can use it again.
  EXPECT_EQ(P, &Stranger);
  EXPECT_NE(ThrownMessage<EInternalError>([&] { Cache.FreeFontTexture(P); }).find("FreeFontTexture: no reference found for font texture "),
            std::string::npos);
}

TEST(X3DFontTexturesCache, SharedCacheWaitsForTheLastFontTexture) {
  RegisterX3DNodes();
  auto Font = TestFont();
  TX3DFontTexturesCache* Cache = SharedNodesCache();
  ASSERT_NE(Cache, nullptr);
  TPixelTextureNode* T = Cache->LoadFontTexture(Font.get(), false);
  // Finalizing while T is still loaded keeps the shared cache in place; releasing T then empties
  // it, and SharedNodesCache returns null.
  FinalizeX3DNodes();
  EXPECT_EQ(SharedNodesCache(), Cache);
  Cache->FreeFontTexture(T);
  EXPECT_EQ(SharedNodesCache(), nullptr);
  // Other tests in the same process may need the registered nodes and the shared cache.
  RegisterX3DNodes();  // restore
}

TEST(X3DDefaultVrml1State, EverySlotHasItsDefaultNode) {
  TVRML1State& Default = DefaultVrml1State();
  for (int32_t I = 0; I < Vrml1StateSlotCount; ++I) {
    ASSERT_NE(Default.Slot(I), nullptr) << I;
    EXPECT_TRUE(Default.SlotOwned(I));
    // The class must match the slot's entry exactly, and the default state owns each of these
    // nodes.
    EXPECT_EQ(Default.Slot(I)->NodeClass(), Vrml1StateClasses()[static_cast<size_t>(I)]);
  }
  EXPECT_EQ(Default.Material()->X3DType(), "Material");
  EXPECT_NE(dynamic_cast<TMaterialNode_1*>(Default.Material()), nullptr);
  EXPECT_NE(dynamic_cast<TNormalNode*>(Default.Normal()), nullptr);
  EXPECT_EQ(Vrml1StateSlotOf(Default.ShapeHints()), vsShapeHints);
  // A derived class does not take a slot.
  TWWWInlineNode_1 Inline;
  EXPECT_EQ(Vrml1StateSlotOf(&Inline), -1);

  TX3DNode* DefaultMaterial = Default.Material();
  {
    TX3DGraphTraverseState State;
    // A new state starts with the default nodes but only borrows them, so its destruction must
    // leave them alone.
    EXPECT_EQ(State.Vrml1State().Material(), DefaultMaterial);
    EXPECT_FALSE(State.Vrml1State().SlotOwned(vsMaterial));
    auto* Mine = new TMaterialNode_1();
    State.Vrml1State().SetSlot(vsMaterial, Mine);
    // Mine is taken out of the slot before it is deleted, so that the state does not end up
    // holding a freed node. SetSlot does not free it here; the test does.
    State.Vrml1State().SetSlot(vsMaterial, nullptr);
    delete Mine;
  }
  // Replacing a slot never frees a default node.
  EXPECT_EQ(Default.Material(), DefaultMaterial);
  // Reading a field checks that the node is still usable after the borrowing state is gone, beyond
  // comparing its address.
  EXPECT_EQ(static_cast<TMaterialNode_1*>(DefaultMaterial)->FdAmbientColor->Count(), 1);
}

TEST(X3DDefaultFonts, TableBySetters) {
  auto Font = TestFont();
  auto Bold = TestFont();
  SetAllDefaultFontData(Font.get());
  // This must follow the call that fills the whole table, which would otherwise replace the single
  // entry.
  SetDefaultFontData(ffSans, true, false, Bold.get());
  EXPECT_EQ(DefaultFontData(ffSerif, false, false), Font.get());
  EXPECT_EQ(DefaultFontData(ffSans, true, false), Bold.get());
  // Bold with italic is a separate entry from bold alone, so it keeps the common font.
  EXPECT_EQ(DefaultFontData(ffSans, true, true), Font.get());
  // The table outlives this test and holds plain pointers to fonts that are destroyed at its end,
  // so it has to be cleared first.
  SetAllDefaultFontData(nullptr);
  EXPECT_EQ(DefaultFontData(ffTypewriter, true, true), nullptr);
}

}  // namespace
}  // namespace x3dtest
