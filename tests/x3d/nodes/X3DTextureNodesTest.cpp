// Texture nodes: the renderer's resource and context closes, alpha kinds, loading through the
// shared cache with its log lines, MovieTexture's time, PixelTexture, the texture transforms and
// TextureProperties' filter names; 3D textures (glued slices, DDS volumes, inline pixels) and
// cube maps (six sides, DDS cube maps, generated ones).
#include <cmath>
#include <random>

#include "X3DNodesTestUtils.h"
#include "X3DReaderTestUtils.h"
#include "base/LogTestUtils.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "files/FilesTestUtils.h"
#include "files/HttpTestServer.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "glbase/TavrelRenderOptions.h"
#include "images/ImagesTestUtils.h"
#include "images/TavrelCompositeImage.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "images/TavrelVideos.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DXmlReader.h"
#include "x3d/nodes/generated/X3DNodesCubeMapTexturing.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesTexturing3D.h"

namespace x3dtest {
namespace {

using tavrel::testing::TLogLines;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;
using imagestest::BuildDDS;
using imagestest::TDDSFields;

// A renderer resource double: records its destruction and refuses nothing.
class TTestRendererResource : public TInternalRendererResource {
 public:
  // The counter belongs to the test and has to outlive the resource, because the destructor writes
  // through this pointer.
  explicit TTestRendererResource(int* Destroyed) : FDestroyed(Destroyed) {}
  // Counting in the destructor makes a release visible no matter who does it: a context close,
  // FreeRendererResource or the node's own deletion.
  ~TTestRendererResource() override { ++*FDestroyed; }

 private:
  int* FDestroyed;
};

// The old items are dropped first, so a test can call this again on the same node to swap its
// whole URL list. Nothing is loaded here; loading waits for a query or an explicit load call.
void SetUrls(TMFString* Field, const std::vector<std::string>& Urls) {
  Field->Items().Clear();
  for (const std::string& U : Urls) Field->Items().Add(U);
}

// Alpha also picks the pixel class. 255 saves an RGB image with no alpha channel, which loads as
// acNone, while any other value saves RGBA with that alpha in every pixel, so 128 loads as
// acBlending.
void SavePng(const std::string& FileName, uint32_t Width, uint32_t Height, uint8_t Red, uint8_t Alpha = 255) {
  if (Alpha == 255) {
    TRGBImage Image(Width, Height);
    for (uint32_t I = 0; I < Width * Height; ++I) Image.Pixels()[I] = TVector3Byte{Red, 0, 0};
    SaveImage(Image, FileName);
  } else {
    TRGBAlphaImage Image(Width, Height);
    for (uint32_t I = 0; I < Width * Height; ++I) Image.Pixels()[I] = TVector4Byte{Red, 0, 0, Alpha};
    SaveImage(Image, FileName);
  }
}

struct TextureNodesTest : ::testing::Test {
  // Runs once per suite, before any test creates nodes or reads scene files. MovieTextureTest
  // derives from this fixture and gets the same registration.
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterX3DModelFormats();
  }
  void SetUp() override {
    ASSERT_NE(SharedNodesCache(), nullptr);
    // The cache is shared by the whole process and may already hold entries, so tests compare with
    // this starting count instead of with zero.
    CachedBefore = SharedNodesCache()->CachedTextures().size();
    SavePng(Dir / "good.png", 2, 2, 200);
    SavePng(Dir / "half.png", 2, 1, 10, 128);
  }
  // Checks every test for cache references that were not given back. A test must therefore delete
  // or unload its texture nodes before its body ends, or it fails here.
  void TearDown() override { EXPECT_EQ(SharedNodesCache()->CachedTextures().size(), CachedBefore); }
  // Only the directory part matters for resolving: "good.png" becomes the file URL of Dir /
  // "good.png". The scene file itself need not exist, and only ReadFromAFile writes it.
  std::string BaseUrl() const { return FilenameToFileUrl(Dir / "scene.x3dv"); }
  // The caller owns the returned node and must delete it. The image is not loaded yet.
  TImageTextureNode* Image(const std::vector<std::string>& Urls, bool Flip = false) {
    auto* N = new TImageTextureNode("", BaseUrl());
    SetUrls(N->FdUrl, Urls);
    N->FdFlipVertically->SetValue(Flip);
    return N;
  }

  TTempDir Dir;
  size_t CachedBefore = 0;
};

// --- Loading

TEST_F(TextureNodesTest, ImageTextureTriesUrlsInOrderAndLogsTheFailures) {
  // The capture has to exist before the first query, because that query does the loading and
  // writes the log entry.
  TLogLines Log;
  TWarnings Warnings;
  TImageTextureNode* N = Image({"", "missing.png", "good.png"});
  // Setting URLs loads nothing. The IsTextureImage call on the next line is what starts the load.
  EXPECT_FALSE(N->TextureLoaded());
  ASSERT_TRUE(N->IsTextureImage());
  EXPECT_EQ(N->GetTextureImage()->Width(), 2u);
  EXPECT_EQ(N->TextureUsedFullUrl(), FilenameToFileUrl(Dir / "good.png"));
  // The node remembers the cache it took the image from, which is how it can give the reference
  // back later.
  EXPECT_EQ(N->TextureCache(), SharedNodesCache());
  EXPECT_EQ(N->AlphaChannelData(), acNone);
  EXPECT_EQ(N->TextureDescription(), "image from file \"" + UrlForDisplay(FilenameToFileUrl(Dir / "good.png")) + "\"");
  // A failure followed by a URL that works is only logged. A warning is kept for the case where no
  // URL loads.
  EXPECT_EQ(Warnings.Count(), 0u);

  // The two failures share one log entry, with one indented line for each failed URL in list
  // order.
  const auto Lines = Log.LinesContaining("Some of the texture URLs");
  ASSERT_EQ(Lines.size(), 1u);
  const std::string Head =
      "Texture: Some of the texture URLs failed to load, although we found one URL that succeeded:\r\n"
      "  Empty URL ignored\r\n"
      "  Error ";
  const size_t At = Lines[0].find(Head);
  ASSERT_NE(At, std::string::npos) << Lines[0];
  // What stands between "Error " and " when loading" comes from the failure itself, so the test
  // looks for the fixed parts around it and does not compare the whole entry.
  const std::string Rest = Lines[0].substr(At + Head.size());
  EXPECT_NE(Rest.find(" when loading texture from URL \"" + UrlForDisplay(FilenameToFileUrl(Dir / "missing.png")) +
                      "\": "),
            std::string::npos)
      << Rest;
  // The loaded URL is not reported.
  EXPECT_EQ(Rest.find("good.png"), std::string::npos) << Rest;
  delete N;
}

TEST_F(TextureNodesTest, FailingTextureWarnsOnceAndNeverRetriesUntilUnloaded) {
  TWarnings Warnings;
  TImageTextureNode* N = Image({"missing.png"});
  // The first query makes the one load attempt, and the warning comes from it.
  EXPECT_FALSE(N->IsTextureImage());
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Items[0].first, "Texture");
  const std::string Prefix = "Cannot load the texture:\r\n  Error ";
  EXPECT_EQ(Warnings.Items[0].second.compare(0, Prefix.size(), Prefix), 0) << Warnings.Items[0].second;
  EXPECT_NE(Warnings.Items[0].second.find("missing.png"), std::string::npos);
  // The loaded flag means that an attempt was made, not that it worked. It stays true without an
  // image, and this is what keeps later queries from loading and warning again.
  EXPECT_TRUE(N->TextureLoaded());
  EXPECT_EQ(N->TextureUsedFullUrl(), "");
  EXPECT_EQ(N->TextureDescription(), "none");
  // Asking again does not load again.
  EXPECT_EQ(N->GetTextureImage(), nullptr);
  EXPECT_FALSE(N->IsTextureImage());
  EXPECT_EQ(Warnings.Count(), 1u);
  // Unloading allows another try, which finds the file now there.
  SavePng(Dir / "missing.png", 1, 1, 7);
  // Clearing the flag is what permits a second attempt; creating the file alone would change
  // nothing, since the failed attempt still counts as loaded.
  N->SetTextureLoaded(false);
  EXPECT_FALSE(N->TextureLoaded());
  EXPECT_TRUE(N->IsTextureImage());
  // Still the one warning from the first attempt, as the second one succeeded.
  EXPECT_EQ(Warnings.Count(), 1u);
  delete N;
}

TEST_F(TextureNodesTest, AllEmptyUrlsWarnWithTheirLines) {
  TWarnings Warnings;
  TImageTextureNode* N = Image({"", ""});
  EXPECT_FALSE(N->IsTextureImage());
  ASSERT_EQ(Warnings.Count(), 1u);
  // Each empty URL gets its own line, even when the lines are identical. Last() joins the
  // warning's category and its text with "|".
  EXPECT_EQ(Warnings.Last(), "Texture|Cannot load the texture:\r\n  Empty URL ignored\r\n  Empty URL ignored");
  delete N;
  // No URL at all: nothing to say.
  TImageTextureNode* None = Image({});
  // With an empty list there is no failed URL to report, so the count stays at the 1 left by the
  // node before.
  EXPECT_FALSE(None->IsTextureImage());
  EXPECT_EQ(Warnings.Count(), 1u);
  delete None;
}

TEST_F(TextureNodesTest, OneCachedImagePerUrlAndFlip) {
  TImageTextureNode* A = Image({"good.png"});
  // A uses a relative URL and B the full one. Both resolve to the same file URL, so they must
  // share a single cache entry.
  TImageTextureNode* B = Image({FilenameToFileUrl(Dir / "good.png")});
  // Flipping changes the order of the pixel rows, so a flipped image cannot share an entry with an
  // unflipped one of the same URL.
  TImageTextureNode* Flipped = Image({"good.png"}, true);
  ASSERT_TRUE(A->IsTextureImage());
  ASSERT_TRUE(B->IsTextureImage());
  ASSERT_TRUE(Flipped->IsTextureImage());
  EXPECT_EQ(A->GetTextureImage(), B->GetTextureImage());
  EXPECT_NE(A->GetTextureImage(), Flipped->GetTextureImage());
  // Three loaded nodes make two new entries: one for A and B together, one for the flipped image.
  EXPECT_EQ(SharedNodesCache()->CachedTextures().size(), CachedBefore + 2);
  // Unloading gives the reference back; the other user keeps the image.
  TEncodedImage* Shared = B->GetTextureImage();
  // This drops only A's reference. B still holds the entry, so the pointer stays valid and the
  // count stays at 2 above the start.
  A->SetTextureLoaded(false);
  EXPECT_EQ(A->TextureCache(), nullptr);
  EXPECT_EQ(B->GetTextureImage(), Shared);
  EXPECT_EQ(SharedNodesCache()->CachedTextures().size(), CachedBefore + 2);
  delete B;
  // B was the last user of the unflipped image, so its entry goes and only the flipped one is
  // left.
  EXPECT_EQ(SharedNodesCache()->CachedTextures().size(), CachedBefore + 1);
  delete Flipped;
  // A was unloaded above and holds no reference any more, so deleting it must not release one a
  // second time. The fixture's final count would show a mismatch.
  delete A;
}

TEST_F(TextureNodesTest, AlphaFromTheLoadedDataAndTheField) {
  TImageTextureNode* N = Image({"half.png"});
  // Not loaded yet: the stored kind.
  EXPECT_EQ(N->AlphaChannelData(), acNone);
  ASSERT_TRUE(N->IsTextureImage());
  // Every pixel of half.png has alpha 128, which is neither fully transparent nor fully opaque, so
  // the data asks for blending.
  EXPECT_EQ(N->AlphaChannelData(), acBlending);
  EXPECT_EQ(N->EffectiveAlphaChannel(), acBlending);
  // TEST, NONE and AUTO are tried on the same loaded image. The first two override what the data
  // says, and AUTO goes back to the kind found in the data.
  N->FdAlphaChannel->SetValue("TEST");
  EXPECT_EQ(N->EffectiveAlphaChannel(), acTest);
  N->FdAlphaChannel->SetValue("NONE");
  EXPECT_EQ(N->EffectiveAlphaChannel(), acNone);
  N->FdAlphaChannel->SetValue("AUTO");
  EXPECT_EQ(N->EffectiveAlphaChannel(), acBlending);
  delete N;
}

TEST_F(TextureNodesTest, AbsoluteFileNameWarns) {
  TWarnings Warnings;
  // This is a bare file name, not a file URL, and that is what the warning is about.
  const std::string Name = Dir / "good.png";
  TImageTextureNode* N = Image({Name});
  // The warning does not stop the load; the image is still usable.
  EXPECT_TRUE(N->IsTextureImage());
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Last(), "VRML/X3D|Loaded data from an absolute filename \"" + Name +
                                 "\", this makes the data possibly unportable (it will probably not work on other "
                                 "systems/locations). Always use relative paths.");
  delete N;
  Warnings.Clear();
  // The switch is global, so it is turned back on before the checks end. EXPECT lets the test
  // continue after a failure, so a failed load does not skip the line that restores it.
  WarnAboutAbsoluteFilenames = false;
  N = Image({Name});
  EXPECT_TRUE(N->IsTextureImage());
  WarnAboutAbsoluteFilenames = true;
  EXPECT_EQ(Warnings.Count(), 0u);
  delete N;
}

TEST_F(TextureNodesTest, HttpUrlWithoutBlockingDownloadsFailsWithoutAConnection) {
  // A precondition for the rest: with blocking downloads enabled, the server below would be asked
  // for the file and the request count at the end would not be 0.
  ASSERT_FALSE(EnableBlockingDownloads);
  tavrel::testing::TTestHttpServer Server;
  TWarnings Warnings;
  TImageTextureNode* N = Image({Server.Url("/t.png"), "good.png"});
  TLogLines Log;
  EXPECT_TRUE(N->IsTextureImage());
  EXPECT_EQ(N->TextureUsedFullUrl(), FilenameToFileUrl(Dir / "good.png"));
  EXPECT_EQ(Log.LinesContaining("Some of the texture URLs failed to load").size(), 1u);
  // The refused URL is named in just one log line, the entry that lists the failed URLs.
  EXPECT_EQ(Log.LinesContaining(Server.Url("/t.png")).size(), 1u);
  delete N;
  N = Image({Server.Url("/t.png")});
  // With no second URL to fall back on, the same refusal now becomes a warning.
  EXPECT_FALSE(N->IsTextureImage());
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_NE(Warnings.Last().find("Texture|Cannot load the texture:\r\n  Error "), std::string::npos);
  delete N;
  // Two load attempts named the server and neither reached it, so the refusal comes before any
  // request is sent.
  EXPECT_EQ(Server.Requests(), 0);
}

TEST_F(TextureNodesTest, ReadFromAFile) {
  TWarnings Warnings;
  const std::string Text =
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Shape { appearance Appearance { texture DEF T ImageTexture { url [ \"nothing.jpg\" \"good.png\" ] } } }\n";
  // The scene lies in the same directory as good.png, so the relative URLs inside it resolve
  // against the scene's own address.
  WriteFile(Dir / "scene.x3dv", Text);
  TX3DNode* Root = LoadNode(FilenameToFileUrl(Dir / "scene.x3dv"));
  // The lookup returns a general node, so the cast also checks that the texture was read as the
  // expected class.
  auto* T = dynamic_cast<TImageTextureNode*>(Root->FindNodeByName(TImageTextureNode::StaticClassInfo(), "T", {}));
  ASSERT_NE(T, nullptr);
  EXPECT_TRUE(T->IsTextureImage());
  EXPECT_EQ(T->TextureUsedFullUrl(), FilenameToFileUrl(Dir / "good.png"));
  // The missing nothing.jpg gives no warning, since the second URL loads.
  EXPECT_EQ(Warnings.Count(), 0u);
  // The texture node belongs to the tree below Root, so it is freed here and its cache reference
  // goes back before the fixture's check.
  delete Root;
}

TEST_F(TextureNodesTest, SetTextureImageTakesOrCopiesAndTellsTheScene) {
  TFakeEventsEngine Engine;
  TImageTextureNode* N = Image({"good.png"});
  N->SetScene(&Engine);
  auto Owned = std::make_unique<TRGBAlphaImage>(3, 1);
  // All three pixels have alpha 0. An image with only the extreme values 0 and 255 counts as
  // acTest, not as acBlending.
  for (uint32_t I = 0; I < 3; ++I) Owned->Pixels()[I] = TVector4Byte{0, 0, 0, 0};
  // The plain pointer is kept for the comparison below, because release() gives the ownership
  // away.
  TEncodedImage* Raw = Owned.get();
  // True makes the node take over this very object. The image does not pass through the cache, so
  // TextureCache stays null even though a URL is given.
  N->SetTextureImage(Owned.release(), true, "data:image/png;base64,AAAA");
  EXPECT_TRUE(N->TextureLoaded());
  EXPECT_EQ(N->GetTextureImage(), Raw);
  EXPECT_EQ(N->TextureCache(), nullptr);
  EXPECT_EQ(N->AlphaChannelData(), acTest);
  EXPECT_EQ(N->TextureUsedFullUrl(), "data:image/png;base64,AAAA");
  // The given URL replaces the whole list, so the earlier "good.png" is gone and a reload could
  // not bring it back.
  EXPECT_EQ(N->FdUrl->Items().Count(), 1);
  EXPECT_EQ(N->FdUrl->Items()[0], "data:image/png;base64,AAAA");
  // One call sets both image and URL, yet the scene hears of one change only.
  ASSERT_EQ(Engine.Changes.size(), 1u);
  EXPECT_EQ(Engine.Changes[0].first, N->FdUrl);
  // The scene gets chTextureSettings, while the field's own kind, checked two lines below, is
  // chTextureData. A scene that handles this change has to go by the kind it receives.
  EXPECT_EQ(Engine.Changes[0].second, chTextureSettings);
  EXPECT_EQ(N->FdUrl->ChangeKind(), chTextureData);

  // This image lives on the stack, so the node has to copy it when told not to take it. Taking it
  // would make the node free an object it does not own.
  TRGBImage Kept(1, 1);
  N->SetTextureImage(&Kept, false);
  EXPECT_NE(N->GetTextureImage(), &Kept);
  EXPECT_EQ(N->GetTextureImage()->Width(), 1u);
  EXPECT_EQ(N->AlphaChannelData(), acNone);
  // Without a URL argument the list stays as the previous call left it.
  EXPECT_EQ(N->FdUrl->Items()[0], "data:image/png;base64,AAAA");
  // Detaches the node from the local engine before the node is deleted.
  N->SetScene(nullptr);
  delete N;
}

TEST_F(TextureNodesTest, BaseLoaderWarns) {
  TWarnings Warnings;
  // The base class is created directly, so its own fallback loader runs instead of one from a
  // derived node.
  auto* N = new TAbstractTexture2DNode();
  EXPECT_EQ(N->GetTextureImage(), nullptr);
  EXPECT_EQ(Warnings.Last(), "VRML/X3D|Loading textures from \"X3DTexture2DNode\" node not implemented");
  EXPECT_EQ(N->TextureDescription(), "X3DTexture2DNode");
  EXPECT_FALSE(N->IsTextureVideo());
  // Neither the description nor the video query adds a second warning, so both work without
  // another run of the loader.
  EXPECT_EQ(Warnings.Count(), 1u);
  delete N;
}

// --- PixelTexture

TEST_F(TextureNodesTest, PixelTexture) {
  // The default field value holds no pixels. As with a failed URL, the queries leave the node
  // marked as loaded but without an image.
  auto* Empty = new TPixelTextureNode();
  EXPECT_EQ(Empty->TextureDescription(), "none");
  EXPECT_FALSE(Empty->IsTextureImage());
  EXPECT_EQ(Empty->GetTextureImage(), nullptr);
  EXPECT_TRUE(Empty->TextureLoaded());
  delete Empty;

  auto* N = new TPixelTextureNode();
  auto Image = std::make_unique<TGrayscaleAlphaImage>(2, 3);
  // Pixel 0 is fully transparent and the other five are opaque. With no value in between, the
  // alpha kind is acTest.
  for (uint32_t I = 0; I < 6; ++I) Image->Pixels()[I] = TVector2Byte{100, static_cast<uint8_t>(I == 0 ? 0 : 255)};
  N->FdImage->SetValue(std::move(Image));
  EXPECT_EQ(N->TextureDescription(), "inlined image (width = 2; height = 3; with alpha = True)");
  ASSERT_TRUE(N->IsTextureImage());
  EXPECT_NE(N->GetTextureImage(), N->FdImage->Value());  // a copy
  EXPECT_EQ(N->GetTextureImage()->Height(), 3u);
  EXPECT_EQ(N->AlphaChannelData(), acTest);
  EXPECT_EQ(N->TextureCache(), nullptr);
  // The description follows the new field value although the test does not unload the node in
  // between.
  N->FdImage->SetValue(std::make_unique<TRGBImage>(4, 1));
  EXPECT_EQ(N->TextureDescription(), "inlined image (width = 4; height = 1; with alpha = False)");
  delete N;
}

// --- MultiTexture

TEST_F(TextureNodesTest, MultiTextureAlphaIsTheStrongest) {
  auto* Multi = new TMultiTextureNode();
  EXPECT_EQ(Multi->AlphaChannelData(), acNone);
  EXPECT_EQ(Multi->EffectiveAlphaChannel(), acNone);
  auto* Blending = new TImageTextureNode();
  // The children have no URLs. Their effective alpha comes from the field alone, so no loading or
  // cache is involved.
  Blending->FdAlphaChannel->SetValue("BLENDING");
  auto* Test = new TImageTextureNode();
  Test->FdAlphaChannel->SetValue("TEST");
  Multi->FdTexture->Add(Test);
  EXPECT_EQ(Multi->AlphaChannelData(), acTest);
  Multi->FdTexture->Add(Blending);
  Multi->FdTexture->Add(new TMultiTextureNode());  // not a single texture: skipped
  // Blending outranks testing: one blending child is enough, even though the first child asks for
  // TEST.
  EXPECT_EQ(Multi->AlphaChannelData(), acBlending);
  EXPECT_EQ(Multi->TextureDescription(), "MultiTexture");
  // The children were handed to the texture field, so they are freed along with Multi and not
  // deleted one by one.
  delete Multi;
}

// --- Renderer resource

// A node of class TNode holding renderer resources: context closes and the node's end free them,
// and the node listens to context closes once.
template <class TNode>
void CheckRendererResourceLifetime() {
  TTavrelApplicationProperties* A = ApplicationProperties();
  // Other parts of the program may listen too, so the checks compare with this count and not with
  // zero.
  const int ListenersBefore = A->OnGLContextCloseNotify().Count();
  int Destroyed = 0;
  auto* N = new TNode();
  EXPECT_EQ(N->RendererResource(), nullptr);
  // A new node does not listen yet. It registers when it is given its first resource, as the
  // checks below show.
  EXPECT_FALSE(N->ContextCloseListenerRegistered());
  auto* First = new TTestRendererResource(&Destroyed);
  N->SetRendererResource(First);
  EXPECT_EQ(N->RendererResource(), First);
  EXPECT_TRUE(N->ContextCloseListenerRegistered());
  EXPECT_EQ(A->OnGLContextCloseNotify().Count(), ListenersBefore + 1);
  // Setting the same pointer again must not free the old resource first, because old and new are
  // one object. The count of 1 after the close shows that it was freed once.
  N->SetRendererResource(First);  // the same: nothing
  // The close frees the resource and clears the node's pointer, but the node stays usable and can
  // take another resource.
  A->NotifyGLContextClose();
  EXPECT_EQ(Destroyed, 1);
  EXPECT_EQ(N->RendererResource(), nullptr);
  // A second resource: the listener is there once.
  N->SetRendererResource(new TTestRendererResource(&Destroyed));
  // The node kept its registration through the close, so the second resource must not add another
  // one.
  EXPECT_EQ(A->OnGLContextCloseNotify().Count(), ListenersBefore + 1);
  N->FreeRendererResource();
  EXPECT_EQ(Destroyed, 2);
  // This resource is deliberately still held when the node is deleted, so the third destruction
  // has to come from the node's destructor.
  N->SetRendererResource(new TTestRendererResource(&Destroyed));
  delete N;
  EXPECT_EQ(Destroyed, 3);
  // The destructor has to unregister the node. Otherwise the notification below would call into
  // freed memory.
  EXPECT_EQ(A->OnGLContextCloseNotify().Count(), ListenersBefore);
  A->NotifyGLContextClose();  // nothing left to call
  EXPECT_EQ(Destroyed, 3);
}

TEST_F(TextureNodesTest, RendererResourceFreedOnContextCloseAndWithTheNode) {
  // The same sequence runs on a texture node and on a screen effect node, so both classes have to
  // keep the same rules for their resources.
  CheckRendererResourceLifetime<TImageTextureNode>();
  CheckRendererResourceLifetime<TScreenEffectNode>();
}

TEST_F(TextureNodesTest, BaseResourceRefusesFloatContents) {
  // The class can be created as it is; a derived resource that does not override the float update
  // ends in this exception.
  TInternalRendererResource R;
  const float Data[4] = {0, 0, 0, 1};
  try {
    R.UpdateTextureContentsRgbaFloat(1, 1, Data);
    // FAIL leaves the test at once and is reached only if the call above did not throw.
    FAIL();
  } catch (const EInternalError& E) {
    EXPECT_NE(std::string(E.what()).find(
                  "UpdateTextureContentsRgbaFloat not implemented for this renderer resource: TInternalRendererResource"),
              std::string::npos);
  }
}

// --- MovieTexture

struct MovieTextureTest : TextureNodesTest {
  // 250 frames at the videos' 25 frames per second: 10 seconds.
  void SetUp() override {
    // The base version must run first: it records the cache count that TearDown compares with and
    // writes the shared images.
    TextureNodesTest::SetUp();
    for (int I = 0; I < 250; ++I) SavePng(Dir / ("frame_" + std::to_string(I) + ".png"), 1, 1, static_cast<uint8_t>(I));
  }
  TMovieTextureNode* Movie() {
    auto* N = new TMovieTextureNode("", BaseUrl());
    // The counter pattern stands for the numbered files written in SetUp, frame_0.png to
    // frame_249.png, which together make one video.
    SetUrls(N->FdUrl, {"frame_@counter(1).png"});
    return N;
  }
};

TEST_F(MovieTextureTest, DurationAndCycleInterval) {
  TFakeEventsEngine Engine;
  TEventLog Events;
  TMovieTextureNode* N = Movie();
  // Listening starts before the load, because duration_changed is sent while the video loads.
  Events.Listen(N, "duration_changed");
  N->SetScene(&Engine);
  // -1 stands for a duration that is not known yet.
  EXPECT_EQ(N->Duration(), -1);
  EXPECT_EQ(N->TimeFunctionality(), N->TimeDependent());
  N->FdSpeed->SetValue(-2);
  EXPECT_DOUBLE_EQ(N->CycleInterval(), -0.5);  // before loading: -1 / |speed|
  // The first query loads the video. From here on the duration is 250 / 25 = 10 seconds, and the
  // duration event has been sent once.
  ASSERT_TRUE(N->IsTextureVideo());
  EXPECT_EQ(N->GetTextureVideo()->Count(), 250);
  EXPECT_DOUBLE_EQ(N->Duration(), 10);
  EXPECT_EQ(Events.Of("duration_changed"), (std::vector<std::string>{"10"}));
  // The length of a cycle is the duration divided by the absolute speed: 10 / |-2| = 5. The sign
  // of the speed does not change it.
  EXPECT_DOUBLE_EQ(N->CycleInterval(), 5);
  EXPECT_DOUBLE_EQ(N->TimeDependent()->CycleInterval(), 5);
  // Speed 0 would mean a division by zero, so it has its own result of 0.
  N->FdSpeed->SetValue(0);
  EXPECT_EQ(N->CycleInterval(), 0);
  N->FdSpeed->SetValue(1);
  EXPECT_DOUBLE_EQ(N->CycleInterval(), 10);
  EXPECT_EQ(N->TextureDescription(), "video from file \"" + FilenameToFileUrl(Dir / "frame_@counter(1).png") + "\"");
  // Videos have a cache list of their own, apart from the textures. The fixture's TearDown does
  // not look at it, so this test checks both the entry and its removal.
  EXPECT_EQ(SharedNodesCache()->CachedVideos().size(), 1u);
  N->SetScene(nullptr);
  delete N;
  EXPECT_EQ(SharedNodesCache()->CachedVideos().size(), 0u);
}

TEST_F(MovieTextureTest, FailingUrlsWarnPerUrlAndTheNextIsTried) {
  TWarnings Warnings;
  TMovieTextureNode* N = Movie();
  SetUrls(N->FdUrl, {"nothing_@counter(1).png", "frame_@counter(1).png"});
  EXPECT_TRUE(N->IsTextureVideo());
  // Unlike image URLs, a failed video URL gives its own warning at once, even when a later URL
  // loads.
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Items[0].first, "Video");
  EXPECT_EQ(Warnings.Items[0].second.compare(0, 6, "Error "), 0);
  EXPECT_NE(Warnings.Items[0].second.find(" when loading video from URL \""), std::string::npos);
  delete N;
  TMovieTextureNode* None = Movie();
  SetUrls(None->FdUrl, {"nothing_@counter(1).png"});
  EXPECT_FALSE(None->IsTextureVideo());
  // When nothing loads, the duration keeps the same -1 it has before loading.
  EXPECT_EQ(None->Duration(), -1);
  EXPECT_EQ(None->TextureDescription(), "none");
  delete None;
}

TEST_F(MovieTextureTest, TimeGuards) {
  TFakeEventsEngine Engine;
  TMovieTextureNode* N = Movie();
  // A looping movie has no end of its own, so in this test only the stop time can make it
  // inactive.
  N->FdLoop->SetValue(true);
  N->FdStartTime->SetValue(5);
  ASSERT_TRUE(N->IsTextureVideo());
  Engine.AddTimeNode(N);
  // Time 4 lies before the start time 5; the step to 6 then passes it and activates the node.
  Engine.StepTo(4);
  EXPECT_FALSE(N->TimeDependent()->IsActive());
  Engine.StepTo(6);
  ASSERT_TRUE(N->TimeDependent()->IsActive());
  // A stop time of 3 is not later than the start time 5, so the active node ignores the event and
  // the field keeps 0.
  N->FdStopTime->Send(3.0);
  EXPECT_EQ(N->FdStopTime->Value(), 0);
  // The start time is locked while the node is active, even for a valid future time such as 7.
  N->FdStartTime->Send(7.0);
  EXPECT_EQ(N->FdStartTime->Value(), 5);
  // 8 lies after the start time, so this stop is accepted and takes effect at the step to 9, in
  // spite of the loop.
  N->FdStopTime->Send(8.0);
  EXPECT_EQ(N->FdStopTime->Value(), 8);
  Engine.StepTo(9);
  EXPECT_FALSE(N->TimeDependent()->IsActive());
  // Inactive: anything goes.
  N->FdStartTime->Send(20.0);
  EXPECT_EQ(N->FdStartTime->Value(), 20);
  delete N;
}

// --- Texture transforms

TVector2 Mapped(const TMatrix4& M, const TVector2& P) { return M.MultPoint2D(P); }

TEST_F(TextureNodesTest, TextureTransformMatrix) {
  auto* T = new TTextureTransformNode();
  EXPECT_TRUE(TMatrix4::Equals(T->TransformMatrix(), TMatrix4::Identity()));
  // With the centre at 0 and scale 1, a translation is a plain shift of the texture coordinates.
  T->FdTranslation->SetValue(TVector2(0.25f, 0));
  TVector2 P = Mapped(T->TransformMatrix(), TVector2(0, 0));
  EXPECT_NEAR(P.X, 0.25f, 1e-6);
  EXPECT_NEAR(P.Y, 0, 1e-6);

  T->FdTranslation->SetValue(TVector2(0, 0));
  T->FdCenter->SetValue(TVector2(0.5f, 0.5f));
  // A quarter turn. (0, 0) plus the centre is (0.5, 0.5), turned it is (-0.5, 0.5), and less the
  // centre it is (-1, 0).
  T->FdRotation->SetValue(static_cast<float>(M_PI / 2));
  P = Mapped(T->TransformMatrix(), TVector2(0, 0));
  EXPECT_NEAR(P.X, -1, 1e-6);
  EXPECT_NEAR(P.Y, 0, 1e-6);
  // Adding the centre brings this point to the origin, which neither rotation nor scale can move,
  // so it comes back unchanged.
  P = Mapped(T->TransformMatrix(), TVector2(-0.5f, -0.5f));
  EXPECT_NEAR(P.X, -0.5f, 1e-6);
  EXPECT_NEAR(P.Y, -0.5f, 1e-6);

  // Scale acts after the rotation, about the origin, then the centre is taken off.
  T->FdRotation->SetValue(0);
  T->FdScale->SetValue(TVector2(2, 3));
  P = Mapped(T->TransformMatrix(), TVector2(1, 1));
  EXPECT_NEAR(P.X, 2.5f, 1e-6);   // (1 + 0.5) * 2 - 0.5
  EXPECT_NEAR(P.Y, 4.0f, 1e-6);   // (1 + 0.5) * 3 - 0.5
  delete T;
}

TEST_F(TextureNodesTest, MultiTextureTransformHasNoSingleMatrix) {
  auto* T = new TMultiTextureTransformNode();
  try {
    // Each child transform has a matrix of its own, so a single answer would be meaningless and
    // the call throws.
    T->TransformMatrix();
    FAIL();
  } catch (const EInternalError& E) {
    EXPECT_NE(std::string(E.what()).find("You cannot get single TransformMatrix from MultiTextureTransform node"),
              std::string::npos);
  }
  // The abstract base gives the identity.
  TAbstractTextureTransformNode* Base = new TTextureTransformMatrix3DNode();
  EXPECT_TRUE(TMatrix4::Equals(Base->TransformMatrix(), TMatrix4::Identity()));
  TMatrix4 M = TranslationMatrix(TVector3(1, 2, 3));
  // The cast is needed only to reach the field. The matrix is then read through the base pointer
  // again, which shows that the derived class answers.
  static_cast<TTextureTransformMatrix3DNode*>(Base)->FdMatrix->SetValue(M);
  EXPECT_TRUE(TMatrix4::Equals(Base->TransformMatrix(), M));
  delete Base;
  delete T;
}

TEST_F(TextureNodesTest, TextureTransform3DMatrix) {
  auto* T = new TTextureTransform3DNode();
  // The 3D node takes the centre off first and adds it back at the end, the reverse of the 2D node
  // above, which adds it first and takes it off last.
  T->FdCenter->SetValue(TVector3(1, 0, 0));
  // The first three components are the axis, here Z, and the last one is the angle in radians.
  T->FdRotation->SetValue(TVector4(0, 0, 1, static_cast<float>(M_PI / 2)));
  T->FdScale->SetValue(TVector3(2, 1, 1));
  T->FdTranslation->SetValue(TVector3(0, 0, 5));
  // (3, 0, 0): -centre (2, 0, 0), scale (4, 0, 0), rotate (0, 4, 0), centre + translation (1, 4, 5).
  const TVector3 P = T->TransformMatrix().TransformPoint(TVector3(3, 0, 0));
  EXPECT_NEAR(P.X, 1, 1e-5);
  EXPECT_NEAR(P.Y, 4, 1e-5);
  EXPECT_NEAR(P.Z, 5, 1e-5);
  delete T;
}

// --- TextureProperties

TEST_F(TextureNodesTest, MinificationFilterNames) {
  struct TCase {
    const char* Name;
    TAutoMinificationFilter Filter;
    // Null means that the name must be accepted without a warning.
    const char* Warning;
  };
  // The mixed spellings show that case is ignored, and the warnings show the name in upper case:
  // "blurry" is reported as "BLURRY". The two extension names still give a usable filter besides
  // their warning, while an unknown name gives minDefault.
  const TCase Cases[] = {
      {"avg_pixel_avg_mipmap", minLinearMipmapLinear, nullptr},
      {"AVG_PIXEL", minLinear, nullptr},
      {"Avg_Pixel_Nearest_Mipmap", minLinearMipmapNearest, nullptr},
      {"NEAREST_PIXEL_AVG_MIPMAP", minNearestMipmapLinear, nullptr},
      {"NEAREST_PIXEL_NEAREST_MIPMAP", minNearestMipmapNearest, nullptr},
      {"NEAREST_PIXEL", minNearest, nullptr},
      {"DEFAULT", minDefault, nullptr},
      {"fastest", minFastest, nullptr},
      {"NICEST", minNicest, nullptr},
      {"nearest", minNearest,
       "\"NEAREST\" is not allowed texture minification, this is an InstantReality extension, please fix to "
       "\"NEAREST_PIXEL\""},
      {"LINEAR", minLinear,
       "\"LINEAR\" is not allowed texture minification, this is an InstantReality extension, please fix to "
       "\"AVG_PIXEL\""},
      {"blurry", minDefault, "Unknown texture minification filter \"BLURRY\""},
  };
  auto* P = new TTexturePropertiesNode();
  for (const TCase& C : Cases) {
    // A fresh collector for each name keeps the counts independent of the cases before it.
    TWarnings Warnings;
    P->FdMinificationFilter->SetValue(C.Name);
    EXPECT_EQ(P->MinificationFilter(), C.Filter) << C.Name;
    if (C.Warning) {
      EXPECT_EQ(Warnings.Last(), std::string("VRML/X3D|") + C.Warning);
      EXPECT_EQ(Warnings.Count(), 1u);
    } else {
      EXPECT_EQ(Warnings.Count(), 0u) << C.Name << ": " << Warnings.Last();
    }
  }
  delete P;
}

TEST_F(TextureNodesTest, MagnificationFilterNames) {
  struct TCase {
    const char* Name;
    TAutoMagnificationFilter Filter;
    const char* Warning;
  };
  // Magnification has no mipmap variants, so a name that is valid for minification, such as
  // AVG_PIXEL_AVG_MIPMAP, is unknown here and gives magDefault.
  const TCase Cases[] = {
      {"avg_pixel", magLinear, nullptr},
      {"NEAREST_PIXEL", magNearest, nullptr},
      {"DEFAULT", magDefault, nullptr},
      {"Fastest", magFastest, nullptr},
      {"NICEST", magNicest, nullptr},
      {"Nearest", magNearest,
       "\"NEAREST\" is not allowed texture magnification, this is an InstantReality extension, please fix to "
       "\"NEAREST_PIXEL\""},
      {"linear", magLinear,
       "\"LINEAR\" is not allowed texture magnification, this is an InstantReality extension, please fix to "
       "\"AVG_PIXEL\""},
      {"AVG_PIXEL_AVG_MIPMAP", magDefault, "Unknown texture magnification filter \"AVG_PIXEL_AVG_MIPMAP\""},
  };
  auto* P = new TTexturePropertiesNode();
  for (const TCase& C : Cases) {
    TWarnings Warnings;
    P->FdMagnificationFilter->SetValue(C.Name);
    EXPECT_EQ(P->MagnificationFilter(), C.Filter) << C.Name;
    if (C.Warning) {
      EXPECT_EQ(Warnings.Last(), std::string("VRML/X3D|") + C.Warning);
    } else {
      EXPECT_EQ(Warnings.Count(), 0u) << C.Name;
    }
  }
  delete P;
}

TEST_F(TextureNodesTest, SettingFiltersSendsTheirNames) {
  auto* P = new TTexturePropertiesNode();
  // Each filter has to survive a round trip. The setter writes the name into the field, and the
  // getter reads the same filter back from that name. minLinear, for example, is written as
  // AVG_PIXEL and not as the extension name LINEAR.
  const std::pair<TAutoMinificationFilter, const char*> Min[] = {
      {minNearest, "NEAREST_PIXEL"},
      {minLinear, "AVG_PIXEL"},
      {minNearestMipmapNearest, "NEAREST_PIXEL_NEAREST_MIPMAP"},
      {minNearestMipmapLinear, "NEAREST_PIXEL_AVG_MIPMAP"},
      {minLinearMipmapNearest, "AVG_PIXEL_NEAREST_MIPMAP"},
      {minLinearMipmapLinear, "AVG_PIXEL_AVG_MIPMAP"},
      {minDefault, "DEFAULT"},
      {minFastest, "FASTEST"},
      {minNicest, "NICEST"}};
  for (const auto& [Filter, Name] : Min) {
    P->SetMinificationFilter(Filter);
    EXPECT_EQ(P->FdMinificationFilter->Value(), Name);
    EXPECT_EQ(P->MinificationFilter(), Filter);
  }
  const std::pair<TAutoMagnificationFilter, const char*> Mag[] = {
      {magNearest, "NEAREST_PIXEL"}, {magLinear, "AVG_PIXEL"}, {magDefault, "DEFAULT"},
      {magFastest, "FASTEST"},       {magNicest, "NICEST"}};
  for (const auto& [Filter, Name] : Mag) {
    P->SetMagnificationFilter(Filter);
    EXPECT_EQ(P->FdMagnificationFilter->Value(), Name);
    EXPECT_EQ(P->MagnificationFilter(), Filter);
  }
  delete P;
}

// --- Lifetimes

TEST_F(TextureNodesTest, MadeLoadedAndFreedInAnyOrder) {
  // Shared data and resources, freed in every order, leave the cache as it was (checked at the
  // end of every test) and nothing behind for the leak checker.
  for (int Order = 0; Order < 6; ++Order) {
    int Destroyed = 0;
    // The first two nodes share one cache entry; the third has an entry of its own.
    std::vector<TAbstractTexture2DNode*> Nodes = {Image({"good.png"}), Image({"good.png"}), Image({"half.png"}, true)};
    for (size_t I = 0; I < Nodes.size(); ++I) {
      // Loading alternates with Order: an even Order loads nodes 0 and 2, an odd one only node 1.
      // So some nodes are unloaded or deleted without ever having been loaded.
      if ((Order + I) % 2 == 0) Nodes[I]->GetTextureImage();
      Nodes[I]->SetRendererResource(new TTestRendererResource(&Destroyed));
    }
    // Orders 1 and 4 unload node 1 early. It is loaded in order 1 but not in order 4, so both
    // cases of unloading are covered.
    if (Order % 3 == 1) Nodes[1]->SetTextureLoaded(false);
    // The six values of Order give all six deletion orders of A, B, C: 0 1 2, 1 2 0, 2 0 1, 0 2 1,
    // 1 0 2 and 2 1 0.
    const int A = Order % 3, B = (Order + 1 + Order / 3) % 3;
    // The three indices add up to 3, so this is the one not yet used.
    const int C = 3 - A - B;
    delete Nodes[A];
    // Loads the last node after the first is gone. In order 1 no node holds good.png any more at
    // this point, so the entry has to be made anew.
    Nodes[C]->GetTextureImage();
    delete Nodes[B];
    delete Nodes[C];
    EXPECT_EQ(Destroyed, 3);
  }
}

// --- 3D textures

// A PixelTexture of Width x Height pixels of one colour (RGB, or RGBA when Alpha is below 255).
TPixelTextureNode* Slice(uint32_t Width, uint32_t Height, uint8_t Red, uint8_t Alpha = 255) {
  auto* N = new TPixelTextureNode();
  std::unique_ptr<TTavrelImage> Image;
  // As in SavePng, Alpha decides the class as well as the value, and slices of different classes
  // cannot be glued together.
  if (Alpha == 255) {
    auto RGB = std::make_unique<TRGBImage>(Width, Height);
    for (uint32_t I = 0; I < Width * Height; ++I) RGB->Pixels()[I] = TVector3Byte{Red, 0, 0};
    Image = std::move(RGB);
  } else {
    auto RGBA = std::make_unique<TRGBAlphaImage>(Width, Height);
    for (uint32_t I = 0; I < Width * Height; ++I) RGBA->Pixels()[I] = TVector4Byte{Red, 0, 0, Alpha};
    Image = std::move(RGBA);
  }
  N->FdImage->SetValue(std::move(Image));
  // The caller has to put the node into a parent's field or delete it.
  return N;
}

// DDS files: a 2 x 2 x 2 RGB volume, a 1 x 1 RGB cube map of the sides in Caps2, a 2 x 2 texture.
std::string VolumeDDS() {
  TDDSFields D;
  D.Flags |= 0x800000;
  D.Depth = 2;
  D.Caps = 0x1008;
  D.Caps2 = 0x200000;
  // Eight pixels of three bytes fill the 2 x 2 x 2 volume. Each pixel differs from the others, and
  // the largest value, 7 * 30 = 210, still fits a byte.
  for (int I = 0; I < 8; ++I) D.Payload += std::string{char(I * 30), char(I), char(255 - I)};
  return BuildDDS(D);
}
std::string CubeDDS(uint32_t Sides) {
  TDDSFields D;
  D.Width = D.Height = 1;
  D.Caps = 0x1008;
  D.Caps2 = 0x200 | Sides;
  // The payload holds one 3-byte pixel per side present, so its length follows Sides: 18 bytes for
  // six sides, 15 for five. The shifted bit gives each side its own colour, from 0x04 to 0x80.
  for (uint32_t Bit = 0x400; Bit <= 0x8000; Bit <<= 1)
    if (Sides & Bit) D.Payload += std::string(3, char(Bit >> 8));
  return BuildDDS(D);
}
// All six bits from 0x400 to 0x8000 together.
constexpr uint32_t AllCubeSides = 0xFC00;
std::string FlatDDS() {
  TDDSFields D;
  // 2 * 2 pixels of 3 bytes make 12.
  D.Payload.assign(12, '\x40');
  return BuildDDS(D);
}

TEST_F(TextureNodesTest, PixelTexture3DChecksItsSizesBeforeAllocating) {
  const std::string TooFew = "X3D|PixelTexture3D.image has too few items, must have at least ";
  // Head holds the component count, width, height and depth; Values is the number of pixel values
  // that follow. For 2 x 2 x 2 the field needs 4 + 8 = 12 items, so 7 values are one too few. The
  // large sizes need exact arithmetic: 65536 * 65536 is 0 in 32 bits, and a wrapped product would
  // let one value pass as enough.
  struct {
    std::vector<int32_t> Head;
    int32_t Values;
    std::string Warning;
  } Cases[] = {
      {{1, 2, 2, 2}, 8, ""},
      {{1, 2, 2, 2}, 7, TooFew + "12 (= 4 + Width * Height * Depth = 4 + 2 * 2 * 2)"},
      {{1, 2}, 0, "X3D|PixelTexture3D.image has too few items (must have at least 4)"},
      // Two negative sizes multiply to a positive count that the values would cover.
      {{1, -2, -2, 2}, 8, "X3D|PixelTexture3D.image has a negative size (-2 x -2 x 2)"},
      {{1, 2, 2, -1}, 0, "X3D|PixelTexture3D.image has a negative size (2 x 2 x -1)"},
      // Products beyond 32 and 64 bits.
      {{4, 65536, 65536, 1}, 1, TooFew + "4294967300 (= 4 + Width * Height * Depth = 4 + 65536 * 65536 * 1)"},
      {{4, 2147483647, 2147483647, 2147483647}, 1,
       TooFew + "9903520300447984150353281027 (= 4 + Width * Height * Depth = 4 + 2147483647 * 2147483647 * "
                "2147483647)"},
      {{5, 1, 1, 1}, 1, "X3D|PixelTexture3D.image has invalid components count (must be between 0..4)"},
      {{0, 1, 1, 1}, 1, ""},
      {{3, 0, 5, 5}, 0, ""},
  };
  for (const auto& C : Cases) {
    TWarnings Warnings;
    auto* N = new TPixelTexture3DNode();
    TInt32List& Items = N->FdImage->Items();
    Items.Clear();
    for (int32_t V : C.Head) Items.Add(V);
    for (int32_t I = 0; I < C.Values; ++I) Items.Add(I * 30);
    N->SetTextureLoaded(true);
    // Last() is empty when there was no warning, so the good cases are checked by the same line.
    EXPECT_EQ(Warnings.Last(), C.Warning) << C.Head[1];
    EXPECT_LE(Warnings.Count(), 1u);
    // Sides of 0 make an empty image.
    const bool Image = C.Warning.empty() && C.Head[0] != 0;
    EXPECT_EQ(N->TextureImage() != nullptr, Image) << C.Head[1];
    if (Image && C.Head[1] == 2) {
      auto* Gray = dynamic_cast<TGrayscaleImage*>(N->TextureImage());
      ASSERT_NE(Gray, nullptr);
      EXPECT_EQ(Gray->Width(), 2u);
      EXPECT_EQ(Gray->Height(), 2u);
      EXPECT_EQ(Gray->Depth(), 2u);
      EXPECT_EQ(*Gray->PixelPtr(1, 0, 0), 30);
      // The pixels run along x first, then y, then z: (1, 1, 1) is number 1 + 2 + 4 = 7, and 7 *
      // 30 = 210.
      EXPECT_EQ(*Gray->PixelPtr(1, 1, 1), 210);
    }
    delete N;
  }
}

TEST_F(TextureNodesTest, PixelTexture3DPixelsAndAlpha) {
  auto* N = new TPixelTexture3DNode();
  N->FdImage->Items().Clear();
  // With four components each item packs one pixel, with red in the highest byte and alpha in the
  // lowest. The two items fill the two layers of a 1 x 1 x 2 image.
  N->FdImage->Items().AddRange({4, 1, 1, 2, 0x11223344, 0x556677FF});
  N->SetTextureLoaded(true);
  ASSERT_NE(N->TextureImage(), nullptr);
  auto* RGBA = static_cast<TTavrelImage*>(N->TextureImage());
  EXPECT_EQ(imagestest::PixelBytes(*RGBA, 0, 0, 1), (std::vector<int>{0x55, 0x66, 0x77, 0xFF}));
  EXPECT_EQ(imagestest::PixelBytes(*RGBA, 0, 0, 0), (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
  // The first pixel's alpha of 0x44 lies between the extremes. It decides the kind for the whole
  // volume, although the second pixel is opaque.
  EXPECT_EQ(N->AlphaChannelData(), acBlending);
  EXPECT_TRUE(N->TextureLoaded());
  // Unloading frees the image; loading again makes a new one.
  N->SetTextureLoaded(false);
  EXPECT_EQ(N->TextureImage(), nullptr);
  N->SetTextureLoaded(true);
  EXPECT_NE(N->TextureImage(), nullptr);
  delete N;
}

TEST_F(TextureNodesTest, ComposedTexture3DGluesMatchingSlices) {
  TWarnings Warnings;
  auto* N = new TComposedTexture3DNode();
  N->SetTextureLoaded(true);
  EXPECT_EQ(Warnings.Last(), "X3D|ComposedTexture3D has no textures");
  EXPECT_EQ(N->TextureImage(), nullptr);
  // A failed load also counts as loaded, so the node is unloaded before each change to let the
  // next load call do its work.
  N->SetTextureLoaded(false);

  N->FdTexture->Add(Slice(128, 128, 10));
  N->FdTexture->Add(Slice(64, 64, 20));
  N->SetTextureLoaded(true);
  // Slices are numbered from 0 and compared with the first one, so the second slice is reported as
  // slice 1.
  EXPECT_EQ(Warnings.Last(),
            "X3D|ComposedTexture3D slice 1 doesn't have matching size/type (64 x 64 of TRGBImage), all slices must "
            "have the same size/type (first slice had 128 x 128 of TRGBImage)");
  EXPECT_EQ(N->TextureImage(), nullptr);
  N->SetTextureLoaded(false);

  // Another class of the same size does not match either.
  N->FdTexture->ClearItems();
  N->FdTexture->Add(Slice(2, 1, 10));
  N->FdTexture->Add(Slice(2, 1, 20, 128));
  Warnings.Clear();
  N->SetTextureLoaded(true);
  EXPECT_NE(Warnings.Last().find("slice 1 doesn't have matching size/type (2 x 1 of TRGBAlphaImage)"),
            std::string::npos)
      << Warnings.Last();
  N->SetTextureLoaded(false);

  N->FdTexture->ClearItems();
  N->FdTexture->Add(Slice(2, 1, 10, 128));
  // An alpha of 254 keeps this slice in the RGBA class; 255 would make it RGB and it would no
  // longer match the others.
  N->FdTexture->Add(Slice(2, 1, 20, 255 - 1));
  N->FdTexture->Add(Slice(2, 1, 30, 0));
  Warnings.Clear();
  N->SetTextureLoaded(true);
  EXPECT_EQ(Warnings.Count(), 0u);
  auto* Image = dynamic_cast<TRGBAlphaImage*>(N->TextureImage());
  ASSERT_NE(Image, nullptr);
  EXPECT_EQ(Image->Depth(), 3u);
  // Slices become layers in the order of the field: layer 1 holds the second slice with red 20.
  EXPECT_EQ(imagestest::PixelBytes(*Image, 1, 0, 1), (std::vector<int>{20, 0, 0, 254}));
  EXPECT_EQ(imagestest::PixelBytes(*Image, 0, 0, 2), (std::vector<int>{30, 0, 0, 0}));
  EXPECT_EQ(N->AlphaChannelData(), acBlending);
  delete N;
}

TEST_F(TextureNodesTest, ImageTexture3DTakesOnlyVolumes) {
  WriteFile(Dir / "vol.dds", VolumeDDS());
  WriteFile(Dir / "flat.dds", FlatDDS());
  // Builds the form of a URL that the messages use, so that the expected texts match for whichever
  // directory the test runs in.
  auto Shown = [this](const std::string& Name) { return UrlForDisplay(FilenameToFileUrl(Dir / Name)); };
  TWarnings Warnings;
  auto* N = new TImageTexture3DNode("", BaseUrl());
  // good.png is a valid image that the 2D nodes load, but this node refuses it because of its
  // format.
  SetUrls(N->FdUrl, {"good.png"});
  N->SetTextureLoaded(true);
  EXPECT_EQ(Warnings.Last(), "X3D|Only composite formats (DDS, KTX...) are supported for ImageTexture3D node, but "
                             "URL is \"" + Shown("good.png") + "\"");
  EXPECT_EQ(N->TextureImage(), nullptr);
  EXPECT_EQ(N->TextureCache(), nullptr);
  N->SetTextureLoaded(false);

  Warnings.Clear();
  // One URL that does not load, one that loads but is flat, and one that fits. The first two give
  // a warning each, and the search goes on.
  SetUrls(N->FdUrl, {"missing.dds", "flat.dds", "vol.dds"});
  N->SetTextureLoaded(true);
  ASSERT_EQ(Warnings.Count(), 2u);
  // rfind with position 0 can only match at the start, so this checks the beginning of the message
  // and leaves the reason for the error open.
  EXPECT_EQ(Warnings.Items[0].second.rfind("Error when loading ImageTexture3D file \"" + Shown("missing.dds") + "\": ", 0),
            0u)
      << Warnings.Items[0].second;
  EXPECT_EQ(Warnings.Items[1].second,
            "Composite image \"" + Shown("flat.dds") + "\" given for ImageTexture3D doesn't describe a volume (3d) texture");
  ASSERT_NE(N->TextureImage(), nullptr);
  EXPECT_EQ(N->TextureImage()->Depth(), 2u);
  EXPECT_EQ(N->TextureComposite()->CompositeType, ctVolume);
  EXPECT_EQ(N->TextureCache(), SharedNodesCache());
  // The cache reference goes back with the node (the fixture checks the cache is as before).
  delete N;
}

// --- Cube maps

TEST_F(TextureNodesTest, ImageCubeMapTextureNeedsAllSixSides) {
  WriteFile(Dir / "cube.dds", CubeDDS(AllCubeSides));
  // Takes one side out of both the flags and the payload, so the file is consistent in itself and
  // only incomplete as a cube.
  WriteFile(Dir / "five.dds", CubeDDS(AllCubeSides & ~0x8000u));
  WriteFile(Dir / "flat.dds", FlatDDS());
  auto Shown = [this](const std::string& Name) { return UrlForDisplay(FilenameToFileUrl(Dir / Name)); };
  TWarnings Warnings;
  auto* N = new TImageCubeMapTextureNode("", BaseUrl());
  SetUrls(N->FdUrl, {"good.png"});
  // LoadImage goes through the URL list again on each call, so here the URLs can be changed
  // without unloading in between.
  EXPECT_EQ(N->LoadImage(), nullptr);
  EXPECT_EQ(Warnings.Last(), "VRML/X3D|Only composite (DDS, KTX...) format is supported for ImageCubeMapTexture "
                             "node, but URL is \"" + Shown("good.png") + "\"");
  SetUrls(N->FdUrl, {"five.dds"});
  EXPECT_EQ(N->LoadImage(), nullptr);
  EXPECT_EQ(Warnings.Last(), "VRML/X3D|Composite image \"" + Shown("five.dds") +
                                 "\" given for ImageCubeMapTexture doesn't contain all cube map sides");
  Warnings.Clear();
  SetUrls(N->FdUrl, {"missing.dds", "flat.dds", "cube.dds"});
  // The caller owns the returned image, hence the unique_ptr.
  std::unique_ptr<TCompositeImage> Cube(N->LoadImage());
  ASSERT_NE(Cube, nullptr);
  // One bit per side: six bits set give 63.
  EXPECT_EQ(Cube->CubeMapSidesPresent(), 63);
  EXPECT_EQ(Cube->Images.size(), 6u);
  ASSERT_EQ(Warnings.Count(), 2u);
  EXPECT_EQ(Warnings.Items[0].second.rfind("Error when loading composite file \"" + Shown("missing.dds") + "\": ", 0), 0u)
      << Warnings.Items[0].second;
  EXPECT_EQ(Warnings.Items[1].second, "Composite image \"" + Shown("flat.dds") +
                                          "\" given for ImageCubeMapTexture doesn't describe a cube map texture");
  EXPECT_EQ(N->AlphaChannelData(), acNone);
  delete N;
}

TEST_F(TextureNodesTest, ComposedCubeMapTextureSides) {
  auto* N = new TComposedCubeMapTextureNode();
  // LoadSides needs an image on each of the six sides, so all of them are filled before single
  // sides are changed.
  for (TSFNode* Side : {N->FdBack, N->FdBottom, N->FdFront, N->FdLeft, N->FdRight, N->FdTop})
    Side->SetValue(Slice(2, 2, 50));
  EXPECT_TRUE(N->LoadSides());
  EXPECT_EQ(N->AlphaChannelData(), acNone);
  // Five opaque sides and one with alpha 0: a single side is enough to change the alpha kind of
  // the whole cube.
  N->FdLeft->SetValue(Slice(2, 2, 50, 0));
  EXPECT_TRUE(N->LoadSides());
  EXPECT_EQ(N->AlphaChannelData(), acTest);
  N->FdTop->SetValue(nullptr);
  EXPECT_FALSE(N->LoadSides());
  // A side that is present but has no pixels fails just like a missing one.
  N->FdTop->SetValue(new TPixelTextureNode());
  EXPECT_FALSE(N->LoadSides());
  delete N;
}

// The X3D 4 names of the sides read into the same fields in files of major version 4, in both
// encodings; in a 3.3 file they are unknown fields. Files of major version 4 are written with them.
TEST_F(TextureNodesTest, ComposedCubeMapTextureSideEventsOfVersion4InRoutes) {
  // The version-4 side names reach the events in routes of version-4 files only.
  for (const bool Version4 : {true, false}) {
    SCOPED_TRACE(Version4 ? "4.0" : "3.3");
    TWarnings Warnings;
    const std::string Text = std::string("#X3D V") + (Version4 ? "4.0" : "3.3") +
                             " utf8\nPROFILE Interchange\nShape { appearance Appearance { texture DEF T ComposedCubeMapTexture { } } }\n"
                             "ROUTE T.back_changed TO T.set_frontTexture\n"
                             "ROUTE T.frontTexture_changed TO T.set_back\n";
    RegisterTestNodeTypes();
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    std::unique_ptr<TX3DRootNode> Root(ReadX3DClassicStream(S, "file:///test.x3dv"));
    // Counts the warnings that name the given event as not found on node T.
    const auto NotFound = [&](const std::string& Name) {
      return std::count_if(Warnings.Items.begin(), Warnings.Items.end(), [&](const auto& W) {
        return W.second.find("field/event name \"" + Name + "\" (for node \"T\", type \"ComposedCubeMapTexture\") not found") !=
               std::string::npos;
      });
    };
    // Each route has one old and one new name, once as the destination and once as the source.
    // Version 3.3 rejects one name per route, which makes two warnings. In version 4 the old names
    // back_changed and set_back go on working beside the new ones.
    EXPECT_EQ(Warnings.Count(), Version4 ? 0u : 2u) << Warnings.Last();
    EXPECT_EQ(NotFound("set_frontTexture"), Version4 ? 0 : 1);
    EXPECT_EQ(NotFound("frontTexture_changed"), Version4 ? 0 : 1);
  }
}

TEST_F(TextureNodesTest, ComposedCubeMapTextureSideNamesOfVersion4) {
  struct TCase {
    bool Xml;
    const char* Version;
    // Tells whether the node given under the new name ends up in the front field.
    bool FrontRead;
    const char* Warning;
  };
  const TCase Cases[] = {
      {false, "4.0", true, nullptr},
      {false, "3.3", false, "inside \"ComposedCubeMapTexture\": got identifier (unquoted in X3D file) \"frontTexture\""},
      {true, "4.0", true, nullptr},
      {true, "3.3", false, "Unknown X3D field name (indicated by containerField value) \"frontTexture\""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << (C.Xml ? "XML " : "classic ") << C.Version);
    TWarnings Warnings;
    std::string Text;
    if (C.Xml)
      Text = std::string("<?xml version=\"1.0\"?>\n<X3D profile=\"Interchange\" version=\"") + C.Version +
             "\"><Scene><Shape><Appearance><ComposedCubeMapTexture><PixelTexture containerField='frontTexture'/>"
             "<PixelTexture containerField='back'/></ComposedCubeMapTexture></Appearance></Shape></Scene></X3D>";
    else
      Text = std::string("#X3D V") + C.Version +
             " utf8\nPROFILE Interchange\nShape { appearance Appearance { texture ComposedCubeMapTexture "
             "{ back PixelTexture { } frontTexture PixelTexture { } } } }\n";
    RegisterTestNodeTypes();
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    std::unique_ptr<TX3DRootNode> Root(C.Xml ? ReadX3DXmlStream(S, "file:///test.x3d")
                                             : ReadX3DClassicStream(S, "file:///test.x3dv"));
    if (C.Warning) {
      EXPECT_EQ(Warnings.Count(), 1u);
      EXPECT_NE(Warnings.Last().find(C.Warning), std::string::npos) << Warnings.Last();
    } else {
      EXPECT_EQ(Warnings.Count(), 0u) << Warnings.Last();
    }
    // A classic read ends at the unknown field; the XML one reads on.
    if (!C.Xml && !C.FrontRead) {
      // The shape is dropped as a whole, although the back side came before the unknown name in
      // the text.
      EXPECT_EQ(Root->FdChildren->Count(), 0);
      continue;
    }
    ASSERT_EQ(Root->FdChildren->Count(), 1);
    auto* Appearance = static_cast<TShapeNode*>(Root->FdChildren->Items(0))->FdAppearance->Value();
    ASSERT_NE(Appearance, nullptr);
    auto* N = dynamic_cast<TComposedCubeMapTextureNode*>(static_cast<TSFNode*>(Appearance->Field("texture"))->Value());
    ASSERT_NE(N, nullptr);
    // In the XML case of version 3.3 the front stays empty, while the back, checked next, is still
    // read.
    EXPECT_EQ(N->FdFront->Value() != nullptr, C.FrontRead);
    EXPECT_NE(N->FdBack->Value(), nullptr);
  }
  TComposedCubeMapTextureNode N;
  const std::pair<TSFNode*, const char*> Sides[] = {{N.FdBack, "back"},   {N.FdBottom, "bottom"},
                                                    {N.FdFront, "front"}, {N.FdLeft, "left"},
                                                    {N.FdRight, "right"}, {N.FdTop, "top"}};
  for (const auto& [Field, Name] : Sides) {
    // Version 4 adds "Texture" to the old name, so "front" becomes "frontTexture".
    EXPECT_EQ(Field->NameForVersion(4), std::string(Name) + "Texture");
    EXPECT_EQ(Field->NameForVersion(3), Name);
  }
}

TEST_F(TextureNodesTest, GeneratedTexturesUpdateGoesThroughTheField) {
  auto* Cube = new TGeneratedCubeMapTextureNode();
  auto* Shadow = new TGeneratedShadowMapNode();
  auto* Rendered = new TRenderedTextureNode();
  // The three classes each have their own update field. The loop reaches them through the common
  // functionality object, which has to read and write that same field.
  const std::pair<TX3DNode*, TSFStringEnum*> Nodes[] = {
      {Cube, Cube->FdUpdate}, {Shadow, Shadow->FdUpdate}, {Rendered, Rendered->FdUpdate}};
  for (const auto& [N, Update] : Nodes) {
    SCOPED_TRACE(N->X3DType());
    TGeneratedTextureFunctionality* G = N->GeneratedTextureFunctionality();
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->Update(), upNone);
    Update->SetValue("NEXT_FRAME_ONLY");
    EXPECT_EQ(G->Update(), upNextFrameOnly);
    EXPECT_TRUE(G->NeedsUpdate());
    // A request for a single update ends here: the field goes back to NONE, so the next frame does
    // not update the texture again.
    G->PostUpdate();
    EXPECT_EQ(Update->Value(), "NONE");
    G->SetUpdate(upAlways);
    // The setter keeps the field's enum value and its text in step.
    EXPECT_EQ(Update->EnumValue(), int32_t(upAlways));
    EXPECT_EQ(Update->Value(), "ALWAYS");
    // An unknown name reads as none.
    Update->SetValue("SOMETIMES");
    EXPECT_EQ(G->Update(), upNone);
    delete N;
  }
}

// Truncated and flipped DDS volumes and cube maps end in a loaded texture or in warnings.
TEST_F(TextureNodesTest, DamagedDDSFilesWarn) {
  std::mt19937 Random(55);
  const std::string Sources[] = {VolumeDDS(), CubeDDS(AllCubeSides)};
  for (int I = 0; I < 80; ++I) {
    std::string Bytes = Sources[I % 2];
    // About half the files are cut to a length from 0 to one byte less than the whole. The others
    // get three single-bit flips, which may hit the header or the pixels.
    if (Random() % 2)
      Bytes.resize(Random() % Bytes.size());
    else
      for (int K = 0; K < 3; ++K) Bytes[Random() % Bytes.size()] ^= char(1 << (Random() % 8));
    const std::string Name = "damaged" + std::to_string(I) + ".dds";
    WriteFile(Dir / Name, Bytes);
    TWarnings Warnings;
    auto* Volume = new TImageTexture3DNode("", BaseUrl());
    SetUrls(Volume->FdUrl, {Name});
    Volume->SetTextureLoaded(true);
    // A loaded volume may come with warnings too. Only a load that gives neither an image nor
    // exactly one warning is an error.
    EXPECT_TRUE(Volume->TextureImage() != nullptr || Warnings.Count() == 1) << I;
    delete Volume;
    // The same file now goes to the other node class, whose warnings are counted on their own.
    // Volumes and cube maps alternate, so each node also meets files of the kind it does not
    // accept.
    Warnings.Clear();
    auto* Cube = new TImageCubeMapTextureNode("", BaseUrl());
    SetUrls(Cube->FdUrl, {Name});
    std::unique_ptr<TCompositeImage> Loaded(Cube->LoadImage());
    EXPECT_TRUE(Loaded != nullptr || Warnings.Count() == 1) << I;
    delete Cube;
  }
}

}  // namespace
}  // namespace x3dtest
