/*
 * Turns a numbered URL pattern into one baked animation and fills the registry of model formats.
 * LoadNodeSequence finds the first frame, loads frames until the next one is absent and collects
 * them with their times in a list, which LoadNodeSequenceAsX3D bakes into one graph.
 * RegisterModelLoaders also hands the latter function over as a callback, and FinalizeModelLoaders
 * takes it back.
 */
#include "loaders/X3DLoad.h"

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "loaders/X3DLoadInternalAnimFrames.h"
#include "loaders/formats/X3DLoadInternal3DS.h"
#include "loaders/formats/X3DLoadInternalCollada.h"
#include "loaders/formats/X3DLoadInternalGEO.h"
#include "loaders/formats/X3DLoadInternalImage.h"
#include "loaders/formats/X3DLoadInternalMD3.h"
#include "loaders/formats/X3DLoadInternalOBJ.h"
#include "loaders/formats/X3DLoadInternalPLY.h"
#include "loaders/formats/X3DLoadInternalSTL.h"
#include "loaders/formats/X3DLoadInternalSpine.h"
#include "loaders/gltf/X3DLoadInternalGltf.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

namespace {

constexpr int32_t SequenceScenesPerTime = 30;

// After a failed download of Url: whether the file is missing, as an HTTP server tells (a HEAD
// request answered 404 or 410); for other protocols the failed download says so itself.
bool FrameIsMissing(const std::string& Url) {
  const std::string Protocol = GetUrlProtocol(Url);
  // Outside HTTP there is no status code to ask for, so the failed download itself counts as the
  // end of the sequence.
  if (Protocol != "http" && Protocol != "https") return true;
  TTavrelDownload Download(nullptr);
  Download.SetUrl(Url);
  Download.SetHttpMethod(httpHead);
  Download.SetSynchronous(true);
  try {
    Download.Start();
    Download.WaitForFinish();
  } catch (const EDownloadError&) {
    // A probe that fails by itself proves nothing about the frame; false makes the caller rethrow
    // the first error instead of cutting the animation short.
    return false;
  }
  return Download.State() == dlFailed && (Download.ResponseCode() == 404 || Download.ResponseCode() == 410);
}

}  // namespace

std::unique_ptr<TAnimationList> LoadNodeSequence(const std::string& Url) {
  auto List = std::make_unique<TAnimationList>();
  TAnimation* Animation = List->Add(std::make_unique<TAnimation>());
  Animation->Name = "animation";
  Animation->ScenesPerTime = SequenceScenesPerTime;
  Animation->EqualityEpsilon = 0.001f;
  Animation->Loop = false;
  Animation->Backwards = false;
  try {
    const std::string Url0 = ApplyCounterPattern(Url, 0, false);
    const std::string Url1 = ApplyCounterPattern(Url, 1, false);
    int32_t First;
    // Number 0 wins when both files exist; a sequence starting at 2 or later is not found.
    if (UrlIsExistingFile(Url0))
      First = 0;
    else if (UrlIsExistingFile(Url1))
      First = 1;
    else
      throw Exception(Format("First model in a sequence (\"%s\" or \"%s\") cannot be found", UrlForDisplay(Url0),
                             UrlForDisplay(Url1)));
    for (int32_t I = First;; ++I) {
      // Tested before loading, so a sequence that is too long fails without loading the frame over
      // the limit.
      if (Animation->KeyNodes.Count() >= TNodeInterpolator::MaxBakedFrames)
        throw Exception(Format("Model sequence \"%s\" has more than %d frames", UrlForDisplay(Url),
                               TNodeInterpolator::MaxBakedFrames));
      const std::string FrameUrl = ApplyCounterPattern(Url, I, false);
      TX3DRootNode* Frame;
      // Where existence cannot be told, the frame after the last one shows itself by failing.
      if (I == First || UriExists(FrameUrl) != uxUnknown) {
        Frame = LoadNode(FrameUrl);
      } else {
        try {
          Frame = LoadNode(FrameUrl);
        } catch (const EDownloadError&) {
          if (FrameIsMissing(FrameUrl)) break;
          throw;
        }
      }
      Animation->KeyNodes.Add(Frame);
      // Times count from the first frame, not from number 0: with First = 1, frame 4 gets (4 - 1)
      // / 30 = 0.1 s.
      Animation->KeyTimes.Add(static_cast<float>(I - First) / SequenceScenesPerTime);
      // Where existence can be told, a gap ends the sequence: with 0, 1 and 3 present, frames 0
      // and 1 are loaded.
      if (!UrlIsExistingFile(ApplyCounterPattern(Url, I + 1, false))) break;
    }
  } catch (...) {
    // The key nodes need this explicit call before the list itself goes away with the exception.
    List->FreeKeyNodesContents();
    throw;
  }
  return List;
}

TX3DRootNode* LoadNodeSequenceAsX3D(const std::string& Url) {
  std::unique_ptr<TAnimationList> Animations = LoadNodeSequence(Url);
  // The frames go into the result, or are freed when baking fails.
  return TNodeInterpolator::AnimationsToX3D(*Animations);
}

void RegisterModelLoaders() {
  // The formats table, row by row, as the loaders come.
  RegisterAnimFramesModelFormat();
  Register3DSModelFormat();
  RegisterMd3ModelFormat();
  RegisterGeoModelFormat();
  RegisterWavefrontObjModelFormat();
  RegisterColladaModelFormat();
  RegisterSpineModelFormat();
  RegisterStlModelFormat();
  RegisterPlyModelFormat();
  RegisterImageModelFormat();
  RegisterGltfModelFormats();
  RegisterX3DModelFormats();
  SetLoadNodeSequenceFunction(&LoadNodeSequenceAsX3D);
}

void FinalizeModelLoaders() {
  SetLoadNodeSequenceFunction(nullptr);
  FreeModelFormats();
}

}  // namespace tavrel
