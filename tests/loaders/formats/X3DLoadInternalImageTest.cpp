// Images as models: the rectangle and its texture coordinates, the anchor settings, the nodes,
// the registration of every image type, the errors, and damaged files.
#include "loaders/formats/FormatsTestUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "loaders/formats/X3DLoadInternalImage.h"

namespace loaderstest {
namespace {

// Writes small PNG files into the test directory, loads them as models and compares the nodes that
// come out. WriteImage prepares the input, LoadNode or LoadImageAsNode builds the graph, and the
// fixture flattens the rectangle's corners and texture coordinates into one string apiece, so a
// single comparison covers a whole point list. The anchor tests reload one image with different
// URL fragments, while the registration test inspects the format table without loading anything.
// The last test feeds streams directly, so it has to rewind the stream before another load.
struct ImageModelTest : FormatsTest {
  // An RGB image of that size saved as Name (PNG through the PNG library, by the extension).
  void WriteImage(const std::string& Name, uint32_t Width, uint32_t Height) {
    // Up to 256 by 256, two pixels of an image differ in colour, because X and Y up to 255 pass
    // through the uint8_t cast unchanged.
    TRGBImage Image(Width, Height);
    for (uint32_t Y = 0; Y < Height; ++Y)
      for (uint32_t X = 0; X < Width; ++X) *Image.PixelPtr(X, Y) = TVector3Byte{uint8_t(X), uint8_t(Y), 7};
    SaveImage(Image, Dir / Name);
  }
  TIndexedTriangleSetNode* Rectangle(TX3DRootNode* Root) { return GeometryAt<TIndexedTriangleSetNode>(Root); }
  // Needs an indexed triangle set with a coordinate node in Root, as both casts are dereferenced.
  // The separator also follows the last point, so expected strings end in ", ".
  std::string Corners(TX3DRootNode* Root) {
    std::string S;
    for (const TVector3& P : dynamic_cast<TCoordinateNode*>(Rectangle(Root)->FdCoord->Value())->FdPoint->Items())
      S += Vec(P) + ", ";
    return S;
  }
  std::string TexCoords(TX3DRootNode* Root) {
    std::string S;
    for (const TVector2& P :
         dynamic_cast<TTextureCoordinateNode*>(Rectangle(Root)->FdTexCoord->Value())->FdPoint->Items())
      S += P.ToString() + ", ";
    return S;
  }
};

TEST_F(ImageModelTest, RectangleOfTheImageSizeWithItsTexture) {
  WriteImage("sheet.png", 256, 128);
  std::unique_ptr<TX3DRootNode> Root(LoadNode(Url("sheet.png")));
  TIndexedTriangleSetNode* R = Rectangle(Root.get());
  ASSERT_NE(R, nullptr);
  // The rectangle is centred on the origin, one unit per pixel: 256 / 2 = 128 and 128 / 2 = 64.
  // Corners start at the lower left and run counter-clockwise.
  EXPECT_EQ(Corners(Root.get()), "-128 -64 0, 128 -64 0, 128 64 0, -128 64 0, ");
  EXPECT_EQ(TexCoords(Root.get()), "0 0, 1 0, 1 1, 0 1, ");
  // Two triangles share the diagonal from corner 0 to corner 2.
  EXPECT_EQ(ListItems(R->FdIndex->Items()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_FALSE(R->FdSolid->Value());
  EXPECT_EQ(R->FdCoord->Value()->X3DName(), "coord");
  EXPECT_EQ(R->FdTexCoord->Value()->X3DName(), "texcoord");

  TAppearanceNode* A = AppearanceAt(Root.get());
  auto* Unlit = dynamic_cast<TUnlitMaterialNode*>(A->FdMaterial->Value());
  ASSERT_NE(Unlit, nullptr);
  // White is the neutral factor when the colour is multiplied with the texture.
  EXPECT_EQ(Vec(Unlit->FdEmissiveColor->Value()), "1 1 1");
  auto* Texture = dynamic_cast<TImageTextureNode*>(A->FdTexture->Value());
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(ListItems(Texture->FdUrl->Items()), (std::vector<std::string>{Url("sheet.png")}));
  // Asserted first because the next check dereferences the image.
  ASSERT_NE(Texture->GetTextureImage(), nullptr);
  EXPECT_EQ(Texture->GetTextureImage()->Width(), 256u);
  auto* P = dynamic_cast<TTexturePropertiesNode*>(Texture->FdTextureProperties->Value());
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->FdMagnificationFilter->Value(), "DEFAULT");
  EXPECT_EQ(P->FdMinificationFilter->Value(), "DEFAULT");
  EXPECT_EQ(P->FdBoundaryModeS->Value(), "CLAMP_TO_EDGE");
  EXPECT_EQ(P->FdBoundaryModeT->Value(), "CLAMP_TO_EDGE");
  EXPECT_TRUE(P->FdGuiTexture->Value());

  // Odd sizes show that the halves are fractions: 3 / 2 must give 1.5, where integer division
  // would give 1.
  WriteImage("odd.png", 3, 2);
  std::unique_ptr<TX3DRootNode> Odd(LoadNode(Url("odd.png")));
  EXPECT_EQ(Corners(Odd.get()), "-1.5 -1 0, 1.5 -1 0, 1.5 1 0, -1.5 1 0, ");
}

// A setting changes both lists: the size sets the corners, which stay centred, and the start and
// size divided by the image size set the texture coordinates.
TEST_F(ImageModelTest, AnchorSettingsChooseAPartOfTheImage) {
  WriteImage("sheet.png", 256, 128);
  // Second row: left 64 / 256 = 0.25, right (64 + 64) / 256 = 0.5, bottom 32 / 128 = 0.25, top 64
  // / 128 = 0.5, with names in mixed case. Zero width and height mean the full size. In the last
  // row 192 + 128 = 320 goes past the image and is not clamped: 320 / 256 = 1.25.
  const struct {
    std::string Anchor;
    std::string Corners;
    std::string TexCoords;
  } Cases[] = {
      {"#left:128,width:128", "-64 -64 0, 64 -64 0, 64 64 0, -64 64 0, ", "0.5 0, 1 0, 1 1, 0.5 1, "},
      {"#LEFT:64,Bottom:32,WIDTH:64,height:32", "-32 -16 0, 32 -16 0, 32 16 0, -32 16 0, ",
       "0.25 0.25, 0.5 0.25, 0.5 0.5, 0.25 0.5, "},
      {"#width:0,height:0", "-128 -64 0, 128 -64 0, 128 64 0, -128 64 0, ", "0 0, 1 0, 1 1, 0 1, "},
      {"#left:192,width:128", "-64 -64 0, 64 -64 0, 64 64 0, -64 64 0, ", "0.75 0, 1.25 0, 1.25 1, 0.75 1, "},
  };
  for (const auto& C : Cases) {
    // A new collector per case, made before the load, keeps the count free of earlier cases.
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root(LoadNode(Url("sheet.png") + C.Anchor));
    EXPECT_EQ(Corners(Root.get()), C.Corners) << C.Anchor;
    EXPECT_EQ(TexCoords(Root.get()), C.TexCoords) << C.Anchor;
    EXPECT_EQ(W.Count(), 0u) << C.Anchor;
  }
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root(LoadNode(Url("sheet.png") + "#foo:1,left:128"));
  // The unknown name does not stop the settings after it. Without a width the full 256 stays, so
  // the right edge is (128 + 256) / 256 = 1.5.
  EXPECT_EQ(TexCoords(Root.get()), "0.5 0, 1.5 0, 1.5 1, 0.5 1, ");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last(), "LoadNode(Image)|Unknown setting (foo) in \"" + UrlForDisplay(Url("sheet.png") + "#foo:1,left:128") +
                          "\" anchor.");
  // LoadNode returns an owning raw pointer, so delete frees the node should the load not throw.
  EXPECT_EQ(ThrownMessage<EConvertError>([&] { delete LoadNode(Url("sheet.png") + "#left:half"); }),
            "\"half\" is an invalid integer");
}

TEST_F(ImageModelTest, RegisteredForEveryLoadableImageTypeOnce) {
  const TModelFormat* F = FindModelFormat("image/png");
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->FileFilterName, "Images");
  EXPECT_TRUE(F->ForceMemoryStream);
  EXPECT_FALSE(F->Save);
  // Vector equality fixes the order too, and a type registered twice would fail here.
  EXPECT_EQ(F->MimeTypes,
            (std::vector<std::string>{"image/png", "image/bmp", "image/jpeg", "image/jpg", "image/gif", "image/x-targa",
                                      "image/x-tga", "image/x-xpixmap", "image/photoshop", "image/x-photoshop",
                                      "image/psd", "application/photoshop", "image/pcx", "application/pcx",
                                      "application/x-pcx", "image/x-pc-paintbrush", "image/x-pcx",
                                      "image/x-portable-anymap", "image/x-portable-graymap", "image/x-pgm",
                                      "image/x-portable-bitmap", "image/pbm", "image/x-pbm", "image/x-portable-pixmap",
                                      "image/x-dds", "image/ktx", "image/astc", "image/vnd.radiance"}));
  EXPECT_EQ(F->Extensions, (std::vector<std::string>{".png", ".bmp", ".jpg", ".jpeg", ".jpe", ".gif", ".tga", ".tpic",
                                                      ".xpm", ".psd", ".pcx", ".pnm", ".pgm", ".pbm", ".ppm", ".dds",
                                                      ".ktx", ".astc", ".rgbe", ".pic", ".hdr"}));
  // At its row of the formats table, every format in the order of the rows.
  EXPECT_EQ(F->Row, 12);
  // Formats whose Row is 0 or less are left out of the order check.
  std::vector<int32_t> Rows;
  for (const TModelFormat& M : ModelFormats())
    if (M.Row > 0) Rows.push_back(M.Row);
  EXPECT_TRUE(std::is_sorted(Rows.begin(), Rows.end()));
  // An empty list counts as sorted, so this makes sure the rows were really collected.
  EXPECT_NE(std::find(Rows.begin(), Rows.end(), 12), Rows.end());
}

TEST_F(ImageModelTest, ErrorsAndDamagedImages) {
  WriteImage("a.png", 4, 4);
  const std::string Png = ReadFile(Dir / "a.png");
  // The MIME type comes from the URL itself.
  TMemoryStream S;
  S.WriteBuffer(Png.data(), static_cast<int64_t>(Png.size()));
  // Writing leaves the position at the end; without the rewind the next reader would find no data.
  S.SetPosition(0);
  // The bytes are a valid PNG, yet the .obj name decides, and the fragment after it does not hide
  // the extension.
  EXPECT_EQ(ThrownMessage<Exception>([&] { LoadImageAsNode(S, "file:///images/a.obj#left:1"); }),
            "Unsupported image MIME type \"application/x-wavefront-obj\" for loading image \"file:///images/a.obj#left:1\"");
  S.SetPosition(0);
  std::unique_ptr<TX3DRootNode> Root(LoadImageAsNode(S, "file:///images/a.png"));
  EXPECT_NE(Rectangle(Root.get()), nullptr);

  // An image without pixels has no texture coordinates.
  S.SetPosition(0);
  TImageAsX3DModelLoader Loader(S, "file:///images/a.png", "image/png");
  // Puts a 0x0 image in the loader before Load, which must refuse it since texture coordinates are
  // fractions of the image size.
  Loader.Image = std::make_unique<TRGBImage>();
  EXPECT_EQ(ThrownMessage<EImageLoadError>([&] { delete Loader.Load(); }),
            "Image \"file:///images/a.png\" has no pixels (size 0x0), it cannot be shown as a model");

  ExpectDamagedCopiesFailCleanly(Png, [&](const std::string& Data) { LoadBytes(Data, Url("d.png"), "image/png"); });
}

}  // namespace
}  // namespace loaderstest
