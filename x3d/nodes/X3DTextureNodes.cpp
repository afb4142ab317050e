// Texture nodes: the renderer's resource and its context-close listener, alpha kinds, lazy
// loading of 2D textures through the shared texture and video cache, MovieTexture's time, the
// texture transforms and the TextureProperties filter names.
#include <cmath>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelUriUtils.h"
#include "glbase/TavrelRenderOptions.h"
#include "images/TavrelCompositeImage.h"
#include "images/TavrelTextureImageCache.h"
#include "images/TavrelVideos.h"
#include "math/TavrelTransformMatrices.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesCubeMapTexturing.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesTexturing3D.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

// Loads the data of 2D textures when a getter first asks for it, and answers what the renderer
// needs to know of textures: alpha kind, transform matrix and filters. SetTextureLoaded is the
// centre: it frees old data, calls the node's LoadTextureData, and notes in FTextureCache whether
// the data is borrowed from the shared cache or owned by the node. FreeTextureData relies on that
// note to give back or delete. ReloadWrittenTextureData runs the same path again after field
// writes, while SetTextureImage bypasses loading. The flag here switches ImageTexture's warning
// about absolute paths.
bool WarnAboutAbsoluteFilenames = true;

// ---------------------------------------------------------------------------------------------
// Class information

const TX3DNodeClassInfo& TAbstractTextureNode::StaticClassInfo() {
  // Built on the first call and kept for the program's life, so its address is stable. Evaluating
  // the arguments calls the generated parent's StaticClassInfo first, which puts a parent in place
  // before its child. The three classes below follow the same pattern.
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractTextureNode", &TAbstractTextureNodeGen::StaticClassInfo(), nullptr, "X3DTextureNode");
  return Info;
}
const TX3DNodeClassInfo& TAbstractSingleTextureNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractSingleTextureNode", &TAbstractSingleTextureNodeGen::StaticClassInfo(), nullptr,
      "X3DSingleTextureNode");
  return Info;
}
const TX3DNodeClassInfo& TAbstractTexture2DNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractTexture2DNode", &TAbstractTexture2DNodeGen::StaticClassInfo(), nullptr, "X3DTexture2DNode");
  return Info;
}
const TX3DNodeClassInfo& TAbstractTextureTransformNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractTextureTransformNode", &TAbstractTextureTransformNodeGen::StaticClassInfo(), nullptr,
      "X3DTextureTransformNode");
  return Info;
}

TAVREL_X3D_HAND_NODE_DEFINE(TImageTextureNode, "ImageTexture")
TAVREL_X3D_HAND_NODE_DEFINE(TMovieTextureNode, "MovieTexture")
TAVREL_X3D_HAND_NODE_DEFINE(TPixelTextureNode, "PixelTexture")
TAVREL_X3D_HAND_NODE_DEFINE(TMultiTextureNode, "MultiTexture")
TAVREL_X3D_HAND_NODE_DEFINE(TTextureTransformNode, "TextureTransform")
TAVREL_X3D_HAND_NODE_DEFINE(TMultiTextureTransformNode, "MultiTextureTransform")
TAVREL_X3D_HAND_NODE_DEFINE(TTexturePropertiesNode, "TextureProperties")
TAVREL_X3D_HAND_NODE_DEFINE(TTextureTransform3DNode, "TextureTransform3D")
TAVREL_X3D_HAND_NODE_DEFINE(TTextureTransformMatrix3DNode, "TextureTransformMatrix3D")

// ---------------------------------------------------------------------------------------------
// Renderer resource

void TInternalRendererResource::UpdateTextureContentsRgbaFloat(int32_t, int32_t, const float*) {
  // A resource class that can take float contents has to override this; the base version does
  // nothing but throw, naming the actual class in the message.
  throw EInternalError(
      Format("UpdateTextureContentsRgbaFloat not implemented for this renderer resource: %s", ClassName()));
}

// The resource goes first, then the listener. The notification list holds a pointer to this
// holder, so leaving the entry there would let a later context close call into a destroyed object.
// If there are no application properties, there is no list to leave.
TRendererResourceHolder::~TRendererResourceHolder() {
  Free();
  if (FContextCloseListenerRegistered)
    if (TTavrelApplicationProperties* A = ApplicationProperties(false))
      A->OnGLContextCloseNotify().Remove(TNotifyEvent(this, &TRendererResourceHolder::ContextClose));
}

// Takes over the pointer without deleting the former resource, so a caller that replaces one must
// call Free first. Passing the pointer already held changes nothing.
void TRendererResourceHolder::SetResource(TInternalRendererResource* Resource) {
  if (Resource == FResource) return;
  FResource = Resource;
  // One registration serves the holder for its whole life: the flag is not reset when the resource
  // is freed, so setting, freeing and setting again does not add a second listener.
  if (!FContextCloseListenerRegistered) {
    ApplicationProperties()->OnGLContextCloseNotify().Add(TNotifyEvent(this, &TRendererResourceHolder::ContextClose));
    FContextCloseListenerRegistered = true;
  }
}

void TRendererResourceHolder::Free() {
  // Cleared before the delete, so a resource whose destructor looks at the node sees none.
  TInternalRendererResource* Resource = FResource;
  FResource = nullptr;
  delete Resource;
}

TAbstractTextureNode::TAbstractTextureNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractTextureNodeGen(Name, BaseUrl) {}

TAbstractTextureNode::~TAbstractTextureNode() = default;

// ---------------------------------------------------------------------------------------------
// Alpha channel

TAutoAlphaChannel TAbstractSingleTextureNode::EffectiveAlphaChannel() const {
  // A kind named in the field wins over the data. The value acAuto, or one outside the
  // enumeration, falls through to the kind found in the data. The cast is right only while the
  // field's names and the enumeration keep the same order.
  const int32_t Value = FdAlphaChannel->EnumValue();
  // The field's names are those of the enumeration, in its order.
  if (Value > acAuto && Value <= acBlending) return static_cast<TAutoAlphaChannel>(Value);
  return AlphaChannelData();
}

// Takes the strongest kind among the children, which relies on the enumeration being ordered from
// acNone up to acBlending. Children giving acNone and acBlending yield acBlending; no children
// yield acNone. It asks for each child's effective kind, so a kind forced on a child by its field
// counts here too.
TAutoAlphaChannel TMultiTextureNode::AlphaChannelData() const {
  TAutoAlphaChannel Result = acNone;
  for (int32_t I = 0; I < static_cast<int32_t>(FdTexture->Count()); ++I) {
    // The cast gives null for an empty entry as well as for a node of another type, so both are
    // skipped.
    const auto* Texture = dynamic_cast<const TAbstractSingleTextureNode*>(FdTexture->Items(I));
    if (!Texture) continue;
    const TAutoAlphaChannel Item = Texture->EffectiveAlphaChannel();
    if (Item > Result) Result = Item;
  }
  return Result;
}

// ---------------------------------------------------------------------------------------------
// 2D textures: loading

TAbstractTexture2DNode::TAbstractTexture2DNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractTexture2DNodeGen(Name, BaseUrl) {}

// Frees directly instead of through SetTextureLoaded, as only the data matters now and the loaded
// state is about to vanish with the node.
TAbstractTexture2DNode::~TAbstractTexture2DNode() { FreeTextureData(); }

// Fallback for a node type with no loader of its own. It leaves no data, yet SetTextureLoaded
// still marks the node loaded, so the warning comes once per load and not at each getter call.
void TAbstractTexture2DNode::LoadTextureData(bool& WasCacheUsed) {
  WasCacheUsed = false;
  FTextureUsedFullUrl.clear();
  LogWarning("VRML/X3D", Format("Loading textures from \"%s\" node not implemented", X3DType()));
}

// Switches between loaded and unloaded; asking for the present state returns at once, which makes
// the getters cheap to call repeatedly. Loaded means that loading was tried, not that it worked:
// after a failure the flag is still true and the data null, so a broken URL is not read again
// until something unloads the node.
void TAbstractTexture2DNode::SetTextureLoaded(bool Value) {
  if (Value == FTextureLoaded) return;
  FreeTextureData();
  if (Value) {
    bool WasCacheUsed = false;
    LoadTextureData(WasCacheUsed);
    // Set only after loading, since FreeTextureData above has cleared it. A null cache later means
    // that the node deletes the data itself, so LoadTextureData must report WasCacheUsed
    // truthfully.
    if (WasCacheUsed) FTextureCache = SharedNodesCache();
  }
  FTextureLoaded = Value;
  // After loading: a movie reports its duration on a field of its own as it loads.
  FTextureDataFromFields = Value && !InheritsFrom(TMovieTextureNode::StaticClassInfo());
  FTextureDataCounter = ChangeCounter();
}

// Brings the data of a texture up to date with its fields. It handles a 2D texture, the direct
// children of a MultiTexture and the six sides of a ComposedCubeMapTexture; other types, and null,
// are left alone. Nested multi-textures are not followed.
void ReloadWrittenTextureData(TX3DNode* Texture) {
  // Asked for every shape of every frame: the single 2D texture first.
  // True when it loaded.
  const auto Reload = [](TAbstractTexture2DNode* T) {
    // (A texture given to its place since the shape's textures were prepared, told or not, or
    // unloaded by a told change, was not asked for its data since: its alpha is known once it is
    // loaded.)
    if (!T->TextureLoaded()) {
      T->SetTextureLoaded(true);
      return true;
    }
    if (!T->TextureDataWritten()) return false;
    // Unloading first is what forces the new read: SetTextureLoaded(true) on a loaded node would
    // return without doing anything.
    T->SetTextureLoaded(false);
    T->SetTextureLoaded(true);
    return true;
  };
  if (!Texture) return;
  if (Texture->InheritsFrom(TAbstractTexture2DNode::StaticClassInfo())) {
    Reload(static_cast<TAbstractTexture2DNode*>(Texture));
  } else if (Texture->InheritsFrom(TMultiTextureNode::StaticClassInfo())) {
    const TMFNode* Children = static_cast<TMultiTextureNode*>(Texture)->FdTexture;
    for (int32_t I = 0; I < Children->Count(); ++I)
      if (TX3DNode* C = Children->Items(I); C && C->InheritsFrom(TAbstractTexture2DNode::StaticClassInfo()))
        Reload(static_cast<TAbstractTexture2DNode*>(C));
  } else if (Texture->InheritsFrom(TComposedCubeMapTextureNode::StaticClassInfo())) {
    auto* Cube = static_cast<TComposedCubeMapTextureNode*>(Texture);
    bool Loaded = false;
    // Reload stands on the left of the "or" so that it runs for each side. The other way round, a
    // first side that loaded would make the expression true early and the remaining sides would
    // keep stale data.
    for (const TSFNode* Side : {Cube->FdBack, Cube->FdBottom, Cube->FdFront, Cube->FdLeft, Cube->FdRight, Cube->FdTop})
      if (TX3DNode* C = Side->Value(); C && C->InheritsFrom(TAbstractTexture2DNode::StaticClassInfo()))
        Loaded = Reload(static_cast<TAbstractTexture2DNode*>(C)) || Loaded;
    // The cube's alpha is its sides'.
    if (Loaded) Cube->LoadSides();
  }
}

// Gives back an image and its composite together, either to the cache or by deleting them, and
// nulls the caller's two pointers so that they cannot be used or released again.
void ReleaseTextureImage(TTexturesVideosCache* Cache, TEncodedImage*& Image, TCompositeImage*& Composite) {
  if (Cache) {
    Cache->TextureImage_DecReference(Image, Composite);
  } else {
    // A composite that owns its first image deletes it too. When that is the same object as Image,
    // the pointer is dropped here so that it is not deleted twice.
    if (Composite && Composite->OwnsFirstImage && !Composite->Images.empty() && Composite->Images[0] == Image)
      Image = nullptr;
    delete Image;
    delete Composite;
  }
  Image = nullptr;
  Composite = nullptr;
}

// Releases the data but leaves FTextureLoaded as it is, so callers set that flag themselves. The
// cache pointer is cleared last, because it decides how both the image and the video are released.
// A second call finds nulls and does nothing.
void TAbstractTexture2DNode::FreeTextureData() {
  // Both halves go back to the cache they came from (only one of them is set in practice).
  TTexturesVideosCache* Cache = FTextureCache;
  if (FTextureImage) ReleaseTextureImage(Cache, FTextureImage, FTextureComposite);
  if (FTextureVideo) {
    if (Cache)
      Cache->Video_DecReference(FTextureVideo);
    else
      delete FTextureVideo;
    FTextureVideo = nullptr;
  }
  FTextureCache = nullptr;
}

// May load from disk or network on the first call. The result still belongs to the node or the
// cache, and is null when loading failed or when the node holds a video instead.
TEncodedImage* TAbstractTexture2DNode::GetTextureImage() {
  SetTextureLoaded(true);
  return FTextureImage;
}

TCompositeImage* TAbstractTexture2DNode::GetTextureComposite() {
  SetTextureLoaded(true);
  return FTextureComposite;
}

TVideo* TAbstractTexture2DNode::GetTextureVideo() {
  SetTextureLoaded(true);
  return FTextureVideo;
}

// Loads the texture in order to answer, so even this question can cost a file read. An image
// without pixels counts as no image.
bool TAbstractTexture2DNode::IsTextureImage() {
  const TEncodedImage* Image = GetTextureImage();
  return Image && !Image->IsEmpty();
}

// A video needs at least one frame and a size other than zero both ways to count; asking loads the
// texture.
bool TAbstractTexture2DNode::IsTextureVideo() {
  const TVideo* Video = GetTextureVideo();
  return Video && Video->Count() > 0 && Video->Width() != 0 && Video->Height() != 0;
}

namespace {

TLoadImageOptions FlipOptions(bool FlipVertically) {
  TLoadImageOptions Options;
  if (FlipVertically) Options.Include(liFlipVertical);
  return Options;
}

// The class name is known just for exceptions of the program's own hierarchy; a plain standard
// exception is reported as "Exception".
std::string LoadErrorText(const std::exception& E, const char* What, const std::string& FullUrl) {
  const auto* Ours = dynamic_cast<const Exception*>(&E);
  return Format("Error %s when loading %s from URL \"%s\": %s", Ours ? Ours->ClassName() : "Exception", What,
                UrlForDisplay(FullUrl), E.what());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ImageTexture

void TImageTextureNode::LoadTextureData(bool& WasCacheUsed) {
  // Tries the URLs in order and stops at the first that loads, collecting the errors of the
  // earlier ones. With "", a broken "a.png" and a good "b.png", the image comes from "b.png" and
  // two errors go to the log as a plain note. If none loads, the same text becomes a warning; an
  // empty list gives no image and no message.
  WasCacheUsed = false;
  FTextureUsedFullUrl.clear();
  std::string Errors;
  bool Success = false;
  const TTavrelStringList& Urls = FdUrl->ConstItems();
  for (int32_t I = 0; I < Urls.Count(); ++I) {
    const std::string& Item = Urls[I];
    if (Item.empty()) {
      Errors += "\r\n  Empty URL ignored";
      continue;
    }
    const std::string FullUrl = PathFromBaseUrl(Item);
    try {
      const TLoadImageOptions Options = FlipOptions(FdFlipVertically->Value());
      if (TTexturesVideosCache* Cache = SharedNodesCache()) {
        FTextureImage = Cache->TextureImage_IncReference(FullUrl, FTextureComposite, FAlphaChannelData, Options);
        WasCacheUsed = true;
      } else {
        // Outside the node module's lifetime there is no shared cache: the node owns its data.
        std::unique_ptr<TCompositeImage> Composite;
        // Both results stay in smart pointers until nothing more can throw, and only then pass to
        // the node.
        std::unique_ptr<TEncodedImage> Image = LoadImageForTexture(FullUrl, Composite, Options);
        FAlphaChannelData = Image->AlphaChannel(5);
        FTextureImage = Image.release();
        FTextureComposite = Composite.release();
      }
      // Tests the URL as written in the field, since the resolved one is normally absolute anyway.
      // Items with a protocol and those starting with "//" are exempt.
      if (WarnAboutAbsoluteFilenames && GetUrlProtocol(Item).empty() && IsAbsoluteLocalPath(Item) &&
          Item.compare(0, 2, "//") != 0)
        LogWarning("VRML/X3D",
                   Format("Loaded data from an absolute filename \"%s\", this makes the data possibly unportable (it "
                          "will probably not work on other systems/locations). Always use relative paths.",
                          Item));
      FTextureUsedFullUrl = FullUrl;
      Success = true;
      break;
    } catch (const std::exception& E) {
      Errors += "\r\n  " + LoadErrorText(E, "texture", FullUrl);
    }
  }
  if (!Errors.empty()) {
    if (Success)
      LogWrite("Texture", "Some of the texture URLs failed to load, although we found one URL that succeeded:" + Errors);
    else
      LogWarning("Texture", "Cannot load the texture:" + Errors);
  }
}

std::string TImageTextureNode::TextureDescription() const {
  if (FTextureUsedFullUrl.empty()) return "none";
  return "image from file \"" + UrlForDisplay(FTextureUsedFullUrl) + "\"";
}

// Replaces the texture by a ready image. With OwnsImage the node takes the pointer and will delete
// it; otherwise it keeps a copy and the caller's image stays the caller's. The old data is freed
// before Image is read, so Image must not be the one this node already holds. A null Image leaves
// the node loaded but empty, and an empty NewUrl leaves the "url" field unchanged.
void TImageTextureNode::SetTextureImage(TEncodedImage* Image, bool OwnsImage, const std::string& NewUrl) {
  FreeTextureData();
  if (Image && !OwnsImage) {
    FTextureImage = Image->CreateCopy().release();
  } else {
    FTextureImage = Image;
  }
  FAlphaChannelData = FTextureImage ? FTextureImage->AlphaChannel(5) : acNone;
  // Set directly, because going through SetTextureLoaded would read the URL and replace the image
  // just given.
  FTextureLoaded = true;
  // Not the fields' data: a later write of them does not load over it.
  FTextureDataFromFields = false;
  FTextureCache = nullptr;
  if (!NewUrl.empty()) {
    FTextureUsedFullUrl = NewUrl;
    TTavrelStringList& Urls = FdUrl->Items();
    Urls.Clear();
    Urls.Add(NewUrl);
  }
  // The data is already here: the scene only refreshes its textures, it unloads nothing.
  if (TX3DEventsEngine* S = Scene()) S->InternalChangedField(FdUrl, chTextureSettings);
}

// ---------------------------------------------------------------------------------------------
// MovieTexture

TMovieTextureNode::TMovieTextureNode(const std::string& Name, const std::string& BaseUrl)
    : TMovieTextureNodeGen(Name, BaseUrl), FTimeDependent(new TTimeDependentFunctionality(this)) {
  // The time functionality works on the node's own fields and events through these pointers, so
  // they are filled in before it is attached.
  FTimeDependent->FdLoop = FdLoop;
  FTimeDependent->FdPauseTime = FdPauseTime;
  FTimeDependent->FdResumeTime = FdResumeTime;
  FTimeDependent->FdStartTime = FdStartTime;
  FTimeDependent->FdStopTime = FdStopTime;
  FTimeDependent->EventIsActive = EventIsActive;
  FTimeDependent->EventIsPaused = EventIsPaused;
  FTimeDependent->EventElapsedTime = EventElapsedTime;
  FTimeDependent->CycleIntervalFunc = TDelegate<double()>(this, &TMovieTextureNode::CycleInterval);
  AddFunctionality(FTimeDependent);
  FdStartTime->OnInputIgnore = TX3DFieldInputIgnore(this, &TMovieTextureNode::IgnoreStartTime);
  FdStopTime->OnInputIgnore = TX3DFieldInputIgnore(this, &TMovieTextureNode::IgnoreStopTime);
}

// Length of one playing cycle in seconds. Speed only scales it and its sign is dropped: a 10
// second video at speed -2 takes 10 / 2 = 5. Speed 0 gives 0 instead of a division by zero. The
// duration comes from LoadTextureData, so it is meaningful once the video is loaded.
double TMovieTextureNode::CycleInterval() const {
  const float Speed = FdSpeed->Value();
  if (Speed == 0) return 0;
  return FDuration / std::fabs(static_cast<double>(Speed));
}

bool TMovieTextureNode::IgnoreStartTime(TX3DEvent*, TX3DField*, const TX3DTime&) { return FTimeDependent->IsActive(); }

// While the movie plays, a stop time not later than the start time is ignored. With start 10, a
// stop of 8 or 10 is dropped and 12 is accepted. When it is not playing, any stop time is
// accepted.
bool TMovieTextureNode::IgnoreStopTime(TX3DEvent*, TX3DField* Value, const TX3DTime&) {
  if (!FTimeDependent->IsActive()) return false;
  const auto* Time = dynamic_cast<const TSFDouble*>(Value);
  return Time && Time->Value() <= FdStartTime->Value();
}

void TMovieTextureNode::LoadTextureData(bool& WasCacheUsed) {
  // Starts as true and turns false only when the node loads a video of its own. Unlike
  // ImageTexture, each failed URL is logged at once, and the first success returns from inside the
  // loop.
  WasCacheUsed = true;
  FTextureUsedFullUrl.clear();
  TTexturesVideosCache* Cache = SharedNodesCache();
  const TTavrelStringList& Urls = FdUrl->Items();
  for (int32_t I = 0; I < Urls.Count(); ++I) {
    const std::string FullUrl = PathFromBaseUrl(Urls[I]);
    try {
      const TLoadImageOptions Options = FlipOptions(FdFlipVertically->Value());
      if (Cache) {
        FTextureVideo = Cache->Video_IncReference(FullUrl, FAlphaChannelData, Options);
      } else {
        // Outside the node module's lifetime there is no shared cache: the node owns its video.
        auto Video = std::make_unique<TVideo>();
        Video->LoadFromFile(FullUrl, 0, 0, riBilinear, Options);
        FAlphaChannelData = Video->AlphaChannel(5);
        FTextureVideo = Video.release();
        WasCacheUsed = false;
      }
      FTextureUsedFullUrl = FullUrl;
      // Frames divided by frames per second: 50 frames at 25 give 2 seconds. The event goes out
      // only when the node is in a scene, which supplies its time.
      FDuration = static_cast<double>(FTextureVideo->Count()) / FTextureVideo->FramesPerSecond;
      if (TX3DEventsEngine* S = Scene()) EventDuration_changed->Send(FDuration, S->NextEventTime());
      return;
    } catch (const std::exception& E) {
      LogWarning("Video", LoadErrorText(E, "video", FullUrl));
    }
  }
}

std::string TMovieTextureNode::TextureDescription() const {
  if (FTextureUsedFullUrl.empty()) return "none";
  return "video from file \"" + FTextureUsedFullUrl + "\"";
}

// ---------------------------------------------------------------------------------------------
// PixelTexture

void TPixelTextureNode::LoadTextureData(bool& WasCacheUsed) {
  WasCacheUsed = false;
  const TTavrelImage* Image = FdImage->ConstValue();
  if (!Image || Image->IsEmpty()) return;
  // The node keeps a copy because FreeTextureData deletes the image, while the original belongs to
  // the field.
  std::unique_ptr<TTavrelImage> Copy = Image->MakeCopy();
  FAlphaChannelData = Copy->AlphaChannel(5);
  FTextureImage = Copy.release();
}

std::string TPixelTextureNode::TextureDescription() const {
  const TTavrelImage* Image = FdImage->ConstValue();
  if (!Image || Image->IsEmpty()) return "none";
  return Format("inlined image (width = %d; height = %d; with alpha = %s)", Image->Width(), Image->Height(),
                Image->HasAlpha() ? "True" : "False");
}

// ---------------------------------------------------------------------------------------------
// VRML 1.0 Texture2

TAVREL_X3D_HAND_NODE_DEFINE(TTexture2Node_1, "Texture2")

void TTexture2Node_1::AfterParse(TX3DReaderNames& Reader) {
  // The base class runs first, then the flags are derived from the names chosen in the file:
  // "REPEAT" gives true and any other name false.
  TTexture2Node_1Gen::AfterParse(Reader);
  FdRepeatS->SetValue(FdWrapS->EnumName(FdWrapS->Value()) == "REPEAT");
  FdRepeatT->SetValue(FdWrapT->EnumName(FdWrapT->Value()) == "REPEAT");
}

void TTexture2Node_1::LoadTextureData(bool& WasCacheUsed) {
  WasCacheUsed = false;
  FTextureUsedFullUrl.clear();
  // A file name takes precedence over the inline image, and the return after the try block holds
  // for failures too: a file that cannot be loaded leaves no texture, and the inline image is not
  // used in its place.
  if (!FdFilename->Value().empty()) {
    const std::string FullUrl = PathFromBaseUrl(FdFilename->Value());
    try {
      if (TTexturesVideosCache* Cache = SharedNodesCache()) {
        FTextureImage = Cache->TextureImage_IncReference(FullUrl, FTextureComposite, FAlphaChannelData, {});
        WasCacheUsed = true;
      } else {
        std::unique_ptr<TCompositeImage> Composite;
        std::unique_ptr<TEncodedImage> Image = LoadImageForTexture(FullUrl, Composite, {});
        FAlphaChannelData = Image->AlphaChannel(5);
        FTextureImage = Image.release();
        FTextureComposite = Composite.release();
      }
      FTextureUsedFullUrl = FullUrl;
    } catch (const std::exception& E) {
      LogWarning("Texture", "Cannot load the texture:\r\n  " + LoadErrorText(E, "texture", FullUrl));
    }
    return;
  }
  const TTavrelImage* Image = FdImage->ConstValue();
  if (!Image || Image->IsEmpty()) return;
  std::unique_ptr<TTavrelImage> Copy = Image->MakeCopy();
  FAlphaChannelData = Copy->AlphaChannel(5);
  FTextureImage = Copy.release();
}

// Reads the image without a check, so callers must first make sure that it is there;
// TextureDescription does so through HasInline.
std::string TTexture2Node_1::InlineDescription() const {
  const TTavrelImage* Image = FdImage->ConstValue();
  return Format("inlined (width = %d; height = %d; with alpha = %s)", Image->Width(), Image->Height(),
                Image->HasAlpha() ? "True" : "False");
}

// Describes what the fields ask for, whether or not it was loaded, whereas ImageTexture names the
// URL that was really used.
std::string TTexture2Node_1::TextureDescription() const {
  const TTavrelImage* Image = FdImage->ConstValue();
  const bool HasInline = Image && !Image->IsEmpty();
  if (!FdFilename->Value().empty()) {
    std::string Result = "file \"" + PathFromBaseUrl(FdFilename->Value()) + "\"";
    if (HasInline) Result += " (and " + InlineDescription() + ")";
    return Result;
  }
  return HasInline ? InlineDescription() : "none";
}

// ---------------------------------------------------------------------------------------------
// Texture transforms

TMatrix4 TTextureTransformNode::TransformMatrix() const {
  // Matrix products do not commute, so the order of factors matters; it is the reverse of that in
  // TextureTransform3D below. With scale 1 and no rotation the centre cancels out: centre 0.5 and
  // translation 0.25 give -0.5 + 0.75 = 0.25, the bare translation.
  const TVector2 C = FdCenter->Value();
  const TVector2 Tr = FdTranslation->Value();
  const TVector2 S = FdScale->Value();
  return TranslationMatrix(TVector3(-C.X, -C.Y, 0)) * ScalingMatrix(TVector3(S.X, S.Y, 1)) *
         RotationMatrixRad(FdRotation->Value(), TVector3(0, 0, 1)) *
         TranslationMatrix(TVector3(C.X + Tr.X, C.Y + Tr.Y, 0));
}

TMatrix4 TMultiTextureTransformNode::TransformMatrix() const {
  // This node stands for several matrices, so code that holds an abstract texture transform must
  // handle this type before asking for a single one.
  throw EInternalError("You cannot get single TransformMatrix from MultiTextureTransform node");
}

TMatrix4 TTextureTransform3DNode::TransformMatrix() const {
  const TVector3 C = FdCenter->Value();
  return TranslationMatrix(C + FdTranslation->Value()) * RotationMatrixRad(FdRotation->Angle(), FdRotation->Axis()) *
         ScalingMatrix(FdScale->Value()) * TranslationMatrix(-C);
}

TMatrix4 TTextureTransformMatrix3DNode::TransformMatrix() const { return FdMatrix->Value(); }

// ---------------------------------------------------------------------------------------------
// TextureProperties

namespace {

// A name's index is the numeric value of its filter in the enumeration, and the getter and setter
// below both cast on that basis. Adding or moving an entry must be done in both places; the
// magnification table has the same rule with its own, shorter list.
const char* const MinificationNames[] = {"NEAREST_PIXEL",
                                         "AVG_PIXEL",
                                         "NEAREST_PIXEL_NEAREST_MIPMAP",
                                         "NEAREST_PIXEL_AVG_MIPMAP",
                                         "AVG_PIXEL_NEAREST_MIPMAP",
                                         "AVG_PIXEL_AVG_MIPMAP",
                                         "DEFAULT",
                                         "FASTEST",
                                         "NICEST"};
const char* const MagnificationNames[] = {"NEAREST_PIXEL", "AVG_PIXEL", "DEFAULT", "FASTEST", "NICEST"};

}  // namespace

TAutoMinificationFilter TTexturePropertiesNode::MinificationFilter() const {
  // Upper-casing makes the match ignore case: "avg_pixel" is found at index 1. The two short names
  // outside the table are accepted with a warning, and anything else is warned about and treated
  // as the default, so a bad name never stops rendering with an exception.
  const std::string S = UpperCase(FdMinificationFilter->Value());
  for (size_t I = 0; I < std::size(MinificationNames); ++I)
    if (S == MinificationNames[I]) return static_cast<TAutoMinificationFilter>(I);
  if (S == "NEAREST") {
    LogWarning("VRML/X3D", Format("\"%s\" is not allowed texture minification, this is an InstantReality extension, "
                                  "please fix to \"NEAREST_PIXEL\"",
                                  S));
    return minNearest;
  }
  if (S == "LINEAR") {
    LogWarning("VRML/X3D", Format("\"%s\" is not allowed texture minification, this is an InstantReality extension, "
                                  "please fix to \"AVG_PIXEL\"",
                                  S));
    return minLinear;
  }
  LogWarning("VRML/X3D", Format("Unknown texture minification filter \"%s\"", S));
  return minDefault;
}

TAutoMagnificationFilter TTexturePropertiesNode::MagnificationFilter() const {
  const std::string S = UpperCase(FdMagnificationFilter->Value());
  for (size_t I = 0; I < std::size(MagnificationNames); ++I)
    if (S == MagnificationNames[I]) return static_cast<TAutoMagnificationFilter>(I);
  if (S == "NEAREST") {
    LogWarning("VRML/X3D", Format("\"%s\" is not allowed texture magnification, this is an InstantReality extension, "
                                  "please fix to \"NEAREST_PIXEL\"",
                                  S));
    return magNearest;
  }
  if (S == "LINEAR") {
    LogWarning("VRML/X3D", Format("\"%s\" is not allowed texture magnification, this is an InstantReality extension, "
                                  "please fix to \"AVG_PIXEL\"",
                                  S));
    return magLinear;
  }
  LogWarning("VRML/X3D", Format("Unknown texture magnification filter \"%s\"", S));
  return magDefault;
}

void TTexturePropertiesNode::SetMinificationFilter(TAutoMinificationFilter Value) {
  // A negative value turns into a huge unsigned number, so this one comparison rejects values off
  // either end of the table. The name is sent as an event to the field, the same text that
  // MinificationFilter reads back.
  const size_t I = static_cast<size_t>(Value);
  if (I >= std::size(MinificationNames)) throw EInternalError(Format("Invalid minification filter %d", I));
  FdMinificationFilter->Send(std::string(MinificationNames[I]));
}

void TTexturePropertiesNode::SetMagnificationFilter(TAutoMagnificationFilter Value) {
  const size_t I = static_cast<size_t>(Value);
  if (I >= std::size(MagnificationNames)) throw EInternalError(Format("Invalid magnification filter %d", I));
  FdMagnificationFilter->Send(std::string(MagnificationNames[I]));
}

}  // namespace tavrel
