/*
 * Shares one pixel texture node among the callers that ask for the same font and blending mode, so
 * the glyph atlas is converted once per pair. A load searches the list of entries and either
 * counts one more reference or builds a node from the atlas; a free finds the entry by its node
 * and drops a reference, releasing the node with the last one. Loads and frees must therefore
 * balance, and a font must stay at its address while its entry lives, since the pointer is the
 * key.
 */
#include "x3d/nodes/X3DFontTexturesCache.h"

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImages.h"
#include "ui/fontdata/TavrelTextureFontData.h"

namespace tavrel {

TAVREL_X3D_NODE_DEFINE(TInternalReusedPixelTextureNode, TPixelTextureNode, "PixelTexture")

namespace {
const char* BoolText(bool Value) { return Value ? "True" : "False"; }

// The atlas as luminance and alpha: a coverage atlas is the alpha of its colour.
std::unique_ptr<TGrayscaleAlphaImage> AtlasImage(const TGrayscaleImage& Source) {
  auto Image = std::make_unique<TGrayscaleAlphaImage>();
  Image->SetSize(Source.Width(), Source.Height());
  const uint8_t* From = Source.Pixels();
  TVector2Byte* To = Image->Pixels();
  const size_t Count = static_cast<size_t>(Source.Width()) * Source.Height();
  for (size_t I = 0; I < Count; ++I)
    To[I] = Source.ValuesAsAlpha() ? TVector2Byte{Source.AlphaColorGray(), From[I]} : TVector2Byte{From[I], 255};
  return Image;
}
}  // namespace

TX3DFontTexturesCache::~TX3DFontTexturesCache() {
  for (auto& Entry : FFontTextures) {
    TPixelTextureNode* Node = Entry->Node;
    NodeRelease(Node);
  }
}

TPixelTextureNode* TX3DFontTexturesCache::LoadFontTexture(const TTextureFontData* Font, bool Blending) {
  if (!Font || !Font->Image() || Font->Image()->IsEmpty())
    throw Exception("Only loaded fonts can be used with TX3DFontTexturesCache.LoadFontTexture");
  for (auto& Entry : FFontTextures)
    if (Entry->Font == Font && Entry->Blending == Blending) {
      ++Entry->References;
      if (Log)
        LogWrite("++", Format("Font texture %s, blending %s : %d", UrlForDisplay(Font->Image()->URL()),
                              BoolText(Blending), Entry->References));
      return Entry->Node;
    }
  auto* Node = new TInternalReusedPixelTextureNode();
  Node->WaitForRelease();
  Node->FdRepeatS->SetValue(true);
  Node->FdRepeatT->SetValue(true);
  Node->FdImage->SetValue(AtlasImage(*Font->Image()));
  Node->FdAlphaChannel->SetValue(Blending ? "BLENDING" : "TEST");
  auto Entry = std::make_unique<TCachedFontTexture>();
  Entry->Font = Font;
  // Kept as a copy so that FreeFontTexture can log without touching Font.
  Entry->Url = Font->Image()->URL();
  Entry->Blending = Blending;
  Entry->Node = Node;
  FFontTextures.push_back(std::move(Entry));
  if (Log)
    LogWrite("++", Format("Font texture %s, blending %s : %d", UrlForDisplay(Font->Image()->URL()), BoolText(Blending), 1));
  return Node;
}

void TX3DFontTexturesCache::FreeFontTexture(TPixelTextureNode*& Node) {
  if (!Node) return;
  for (auto It = FFontTextures.begin(); It != FFontTextures.end(); ++It) {
    TCachedFontTexture& Entry = **It;
    if (Entry.Node != Node) continue;
    // Node is the caller's own variable, so the caller is left without the pointer even when other
    // references keep the node alive.
    Node = nullptr;
    if (Log)
      LogWrite("--", Format("Font texture %s, blending %s : %d", UrlForDisplay(Entry.Url),
                            BoolText(Entry.Blending), Entry.References - 1));
    if (Entry.References > 1) {
      --Entry.References;
      return;
    }
    // Taken out of the entry first: the erase destroys the entry, Node is already null, and
    // CheckEmpty must find the list without it.
    TPixelTextureNode* Freed = Entry.Node;
    FFontTextures.erase(It);
    NodeRelease(Freed);
    CheckEmpty();
    return;
  }
  throw EInternalError(
      Format("FreeFontTexture: no reference found for font texture %p", static_cast<void*>(Node)));
}

}  // namespace tavrel
