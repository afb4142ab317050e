// The texture font: a glyph atlas drawn as batches of textured quads, scaled to Size.
#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelUnicode.h"
#include "files/TavrelUriUtils.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLShaders.h"
#include "glbase/TavrelGLUtils.h"
#include "ui/TavrelFonts.h"
#include "ui/fontdata/TavrelInternalFreeType.h"
#include "ui/fontdata/TavrelTextureFontData.h"

namespace tavrel {

namespace {
// Starting length of the quad arrays; Print enlarges them for longer texts or for outlines that
// need several quads per character.
constexpr size_t MinTextureQuads = 100;

// Vertices arrive in pixels and are mapped to clip space: in a viewport 800 wide, x = 400 gives
// 400 * 2 / 800 - 1 = 0, the centre.
const char* const DistanceFieldVertex = R"(attribute vec2 vertex;
attribute vec2 tex_coord;
uniform vec2 viewport_size;
varying vec2 tex_coord_frag;
#ifdef CLIP_LINE
varying vec2 frag_coord;
#endif
void main(void)
{
  gl_Position = vec4(vertex * 2.0 / viewport_size - vec2(1.0), 0.0, 1.0);
  tex_coord_frag = tex_coord;
#ifdef CLIP_LINE
  frag_coord = vertex;
#endif
}
)";

// The atlas alpha holds a distance, with the glyph edge at 0.5. Values up to 0.495 are dropped,
// and the narrow band up to 0.5 fades in to soften the edge: 0.4975 gives 0.0025 * 200, half the
// opacity.
const char* const DistanceFieldFragment = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec2 tex_coord_frag;
uniform sampler2D image_texture;
uniform vec4 color;
void main(void)
{
  float a = texture2D(image_texture, tex_coord_frag).a;
  if (a <= 0.495) discard;
  if (a < 0.5)
    gl_FragColor = vec4(color.rgb, color.a * (a - 0.495) * 200.0);
  else
    gl_FragColor = color;
}
)";

// The outline copies, in Outline units, in drawing order.
constexpr int OutlineOffsets[8][2] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {1, 0}, {1, 2}, {0, 1}, {2, 1}};
}  // namespace

TTavrelFont::TTavrelFont(TComponent* Owner) : TTavrelAbstractFont(Owner) {
  FScreenRects.resize(MinTextureQuads);
  FImageRects.resize(MinTextureQuads);
}

TTavrelFont::~TTavrelFont() {
  FreeFontData();
  GLContextClose();
}

// The 20 and true given for OptimalSize and AntiAliased match what LoadFontData restores when no
// data is left, so keep them in step.
void TTavrelFont::Publish(TPropertyTable& T) {
  using C = TTavrelFont;
  T.String("Url", &C::Url, &C::SetUrl);
  T.Bool("DistanceField", &C::DistanceField, &C::SetDistanceField, false);
  T.Integer("OptimalSize", &C::OptimalSize, &C::SetOptimalSize, 20);
  T.Bool("AntiAliased", &C::AntiAliased, &C::SetAntiAliased, true);
  T.Bool("LoadBasicCharacters", &C::LoadBasicCharacters, &C::SetLoadBasicCharacters, true);
  T.String("LoadCharacters", &C::LoadCharacters, &C::SetLoadCharacters);
}

TPropertyGroups TTavrelFont::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Url" || PropertyName == "DistanceField" || PropertyName == "OptimalSize" ||
      PropertyName == "AntiAliased" || PropertyName == "LoadBasicCharacters" || PropertyName == "LoadCharacters")
    return TPropertyGroups{pgBasic};
  return TTavrelAbstractFont::PropertyGroups(PropertyName);
}

// Relates the wanted size to the size the atlas was rendered at: Size 30 on an atlas of 20 gives
// 1.5.
float TTavrelFont::Scale() const { return FFontData ? FSize / float(FFontData->Size()) : FSize; }

void TTavrelFont::Load(const std::string& AUrl, uint32_t ASize, bool AAntiAliased, const TUnicodeCharSet* Characters,
                       bool UpdateProperties) {
  FontChanged();
  if (AUrl.empty()) {
    FreeFontData();
    return;
  }
  // Embedded data is not owned by this font, hence the false. It comes as it is: the requested
  // size, anti-aliasing and characters have no effect on it.
  if (TTextureFontData* Embedded = GetEmbeddedFont(AUrl)) {
    LoadFontData(Embedded, false, UpdateProperties);
    return;
  }
  // The atlas becomes a texture: no larger than the current context allows.
  const TGLFeatures* Features = GLFeatures();
  const uint32_t MaxAtlasSide = Features && Features->MaxTextureSize > 0 ? uint32_t(Features->MaxTextureSize)
                                                                         : DefaultMaxFontAtlasSide;
  // The new data is complete before LoadFontData drops the old. If its construction throws, the
  // previous font data stays in place.
  auto Data = std::make_unique<TTextureFontData>(AUrl, int32_t(ASize), AAntiAliased, Characters, FDistanceField,
                                                 MaxAtlasSide);
  LoadFontData(Data.release(), true, UpdateProperties);
}

void TTavrelFont::LoadFontData(TTextureFontData* Data, bool AOwnsFontData, bool UpdateProperties) {
  // The drawable refers to the atlas inside the old data, so it is released before that data is
  // deleted.
  GLContextClose();
  if (FOwnsFontData) delete FFontData;
  FFontData = Data;
  FOwnsFontData = AOwnsFontData;
  if (UpdateProperties) {
    if (FFontData) {
      // The fields are written directly because the setters would call ReloadFont and start
      // another load from within this one.
      FUrl = FFontData->Url();
      FOptimalSize = uint32_t(FFontData->Size());
      FAntiAliased = FFontData->AntiAliased();
    } else {
      FUrl.clear();
      FOptimalSize = 20;
      FAntiAliased = true;
    }
    // Size returns to the size of the atlas, so the scale is 1 after such a load and an earlier
    // Size is lost.
    SetSize(float(FOptimalSize));
  }
  FontChanged();
}

// Loads the font again from the current properties; their setters end here. Since it updates the
// properties as well, changing one of them also resets Size.
void TTavrelFont::ReloadFont() {
  std::unique_ptr<TUnicodeCharSet> Characters;
  // With the default settings the set stays null, which leaves the choice of characters to the
  // font data. Otherwise it is built from printable ASCII, if wanted, plus the extra characters.
  if (!FLoadCharacters.empty() || !FLoadBasicCharacters) {
    Characters = std::make_unique<TUnicodeCharSet>();
    if (FLoadBasicCharacters)
      for (uint32_t C = 32; C <= 126; ++C) Characters->Add(C);
    Characters->Add(FLoadCharacters);
  }
  try {
    Load(FUrl, FOptimalSize, FAntiAliased, Characters.get(), true);
  } catch (const EFreeTypeLibraryNotFound& E) {
    FreeFontData();
    LogWarning("TTavrelFont", Format("Failed to load font \"%s\": %s", UrlForDisplay(FUrl), E.what()));
  }
}

void TTavrelFont::SetUrl(const std::string& Value) {
  if (FUrl != Value) {
    FUrl = Value;
    ReloadFont();
  }
}
void TTavrelFont::SetDistanceField(bool Value) {
  if (FDistanceField != Value) {
    FDistanceField = Value;
    ReloadFont();
  }
}
void TTavrelFont::SetOptimalSize(uint32_t Value) {
  if (FOptimalSize != Value) {
    FOptimalSize = Value;
    ReloadFont();
  }
}
void TTavrelFont::SetAntiAliased(bool Value) {
  if (FAntiAliased != Value) {
    FAntiAliased = Value;
    ReloadFont();
  }
}
void TTavrelFont::SetLoadBasicCharacters(bool Value) {
  if (FLoadBasicCharacters != Value) {
    FLoadBasicCharacters = Value;
    ReloadFont();
  }
}
void TTavrelFont::SetLoadCharacters(const std::string& Value) {
  if (FLoadCharacters != Value) {
    FLoadCharacters = Value;
    ReloadFont();
  }
}

void TTavrelFont::GLContextClose() {
  // The drawable holds a raw pointer to the shader, so it goes first.
  FDrawableImage.reset();
  FDistanceFieldShader.reset();
}

void TTavrelFont::PrepareResources() {
  // An existing drawable is reused, which lets Print call this each time; GLContextClose is what
  // forces a rebuild.
  if (!FFontData || FDrawableImage) return;
  TGrayscaleImage* Atlas = FFontData->Image();
  // A texture cannot be larger than the GL allows; scaling it down would misplace every glyph.
  if (const TGLFeatures* Features = GLFeatures();
      Features && Features->MaxTextureSize > 0 &&
      (Atlas->Width() > static_cast<uint32_t>(Features->MaxTextureSize) ||
       Atlas->Height() > static_cast<uint32_t>(Features->MaxTextureSize)))
    throw Exception(Format("Font atlas of \"%s\" is %dx%d, larger than the maximum texture size %d",
                           UrlForDisplay(FFontData->Url()), Atlas->Width(), Atlas->Height(),
                           Features->MaxTextureSize));
  FDrawableImage = std::make_unique<TDrawableImage>(Atlas, true, false);
  // The loaded data is asked, not the DistanceField property, because embedded data ignores that
  // property.
  if (FFontData->DistanceField()) CreateDistanceFieldShader();
}

// Requires FDrawableImage, which receives the shader as a raw pointer while FDistanceFieldShader
// owns it.
void TTavrelFont::CreateDistanceFieldShader() {
  FDistanceFieldShader.reset();
  auto Shader = std::make_unique<TGLSLProgram>();
  Shader->Name = "DistanceFieldShader";
  Shader->AttachVertexShader(DistanceFieldVertex);
  Shader->AttachFragmentShader(DistanceFieldFragment);
  Shader->Link();
  // The member is set after linking, so a shader that failed to link is not kept.
  FDistanceFieldShader = std::move(Shader);
  FDrawableImage->CustomShader = FDistanceFieldShader.get();
  // The fragment shader compares against a threshold, so the distances have to be interpolated
  // between texels to give a smooth edge.
  FDrawableImage->SetSmoothScaling(true);
}

namespace {
int32_t CodePointCount(const std::string& S) { return Utf8Length(S); }
}  // namespace

float TTavrelFont::TextWidth(const std::string& S) {
  if (!FFontData) return 0;
  float Result = float(FFontData->TextWidth(S)) * Scale();
  // PrintPass moves the pen by two outlines more per character, and the width has to agree: an
  // outline of 1 adds 6 to three characters. It is not scaled with Size.
  if (Outline() != 0) Result += 2.0f * float(Outline()) * float(CodePointCount(S));
  return Result;
}

float TTavrelFont::TextHeight(const std::string& S) {
  if (!FFontData) return 0;
  // The outline counts once above and once below the text, not per character.
  return float(FFontData->TextHeight(S)) * Scale() + 2.0f * float(Outline());
}

float TTavrelFont::TextHeightBase(const std::string& S) {
  if (!FFontData) return 0;
  return float(FFontData->TextHeightBase(S)) * Scale() + 2.0f * float(Outline());
}

// Gives the pen movement, so the outline widens X per character but leaves Y as the font data has
// it.
TVector2 TTavrelFont::TextMove(const std::string& S) {
  if (!FFontData) return TVector2{0, 0};
  const TVector2Integer M = FFontData->TextMove(S);
  float X = float(M.X) * Scale();
  if (Outline() != 0) X += 2.0f * float(Outline()) * float(CodePointCount(S));
  return TVector2{X, float(M.Y) * Scale()};
}

// Lays out the text once, either as outline copies or as the main text. Without a TargetImage it
// fills the quad arrays, which Print must have made large enough, and returns their count; with
// one it draws at once and returns 0.
int32_t TTavrelFont::PrintPass(float X, float Y, const std::string& S, bool OutlinePass) {
  const float Sc = Scale();
  const float Out = float(Outline());
  float PenX = std::nearbyint(X), PenY = std::nearbyint(Y);
  int32_t Count = 0;
  // The first four offsets are the corners of a square two outlines wide; high quality adds the
  // middles of its sides.
  const int CopyCount = OutlinePass ? (OutlineHighQuality ? 8 : 4) : 1;
  // With an outline the main text moves by one unit both ways, into the centre of the copies at 0
  // to 2.
  const int MainOffset = Outline() != 0 ? 1 : 0;
  TGrayscaleImage* Atlas = FFontData->Image();
  TUtf8Iterator It;
  It.Start(S);
  while (It.GetNext()) {
    const TTextureFontData::TGlyph* G = FFontData->Glyph(It.Current, true);
    if (!G) continue;
    // A glyph without pixels, such as a space, needs no quad but still moves the pen below.
    if (G->Width != 0 && G->Height != 0) {
      const TRectangle R = FFontData->GlyphImageRect(*G);
      for (int K = 0; K < CopyCount; ++K) {
        const int MoveX = OutlinePass ? OutlineOffsets[K][0] : MainOffset;
        const int MoveY = OutlinePass ? OutlineOffsets[K][1] : MainOffset;
        // The glyph origin is scaled, the outline is not: pen 100, origin 3, scale 2, outline 1
        // and offset 2 give 100 - 6 + 2 = 96.
        const float Left = PenX - float(G->X) * Sc + Out * float(MoveX);
        const float Bottom = PenY - float(G->Y) * Sc + Out * float(MoveY);
        if (TargetImage) {
          TargetImage->DrawFrom(*Atlas, int32_t(std::nearbyint(Left)), int32_t(std::nearbyint(Bottom)), R, dmBlend);
        } else {
          FImageRects[size_t(Count)] = FloatRectangle(float(R.Left), float(R.Bottom), float(R.Width), float(R.Height));
          FScreenRects[size_t(Count)] = FloatRectangle(Left, Bottom, float(R.Width) * Sc, float(R.Height) * Sc);
          ++Count;
        }
      }
    }
    PenX += float(G->AdvanceX) * Sc + 2.0f * Out;
    PenY += float(G->AdvanceY) * Sc;
  }
  return Count;
}

// Draws the outline first and the main text over it. Both passes write to the same quad arrays, so
// the outline has to be drawn before the second PrintPass overwrites them.
void TTavrelFont::Print(float X, float Y, const TTavrelColor& Color, const std::string& S) {
  if (!FFontData) return;
  TGrayscaleImage* Atlas = FFontData->Image();
  if (!TargetImage) {
    PrepareResources();
    const size_t QuadsPerChar = Outline() == 0 ? 1 : (OutlineHighQuality ? 8 : 4);
    // Bytes are at least as many as code points, so this covers the worst case: 40 bytes with a
    // high quality outline reserve 320 quads. The arrays grow but do not shrink here.
    const size_t Needed = std::max(QuadsPerChar * S.size(), MinTextureQuads);
    if (FScreenRects.size() < Needed) {
      FScreenRects.resize(Needed);
      FImageRects.resize(Needed);
    }
  }
  // Reset up front, so a print without outline does not keep the count of an earlier one.
  FLastOutlineCount = 0;
  if (Outline() != 0) {
    if (TargetImage) {
      // Image drawing takes its colour from the atlas. Clamping keeps the conversion within a
      // byte, and the added 0.5 rounds: 0.5 becomes 128.
      Atlas->SetAlphaColor(TVector3Byte{uint8_t(std::clamp(OutlineColor.X, 0.0f, 1.0f) * 255.0f + 0.5f),
                                        uint8_t(std::clamp(OutlineColor.Y, 0.0f, 1.0f) * 255.0f + 0.5f),
                                        uint8_t(std::clamp(OutlineColor.Z, 0.0f, 1.0f) * 255.0f + 0.5f)});
    }
    const int32_t Count = PrintPass(X, Y, S, true);
    FLastOutlineCount = Count;
    if (!TargetImage) {
      FDrawableImage->SetColor(OutlineColor);
      FDrawableImage->Draw(FScreenRects.data(), FImageRects.data(), Count);
    }
  }
  // The outline pass may have left its own colour in the atlas, so the text colour is set again
  // before the main pass.
  if (TargetImage)
    Atlas->SetAlphaColor(TVector3Byte{uint8_t(std::clamp(Color.X, 0.0f, 1.0f) * 255.0f + 0.5f),
                                      uint8_t(std::clamp(Color.Y, 0.0f, 1.0f) * 255.0f + 0.5f),
                                      uint8_t(std::clamp(Color.Z, 0.0f, 1.0f) * 255.0f + 0.5f)});
  const int32_t Count = PrintPass(X, Y, S, false);
  FLastCount = Count;
  if (!TargetImage) {
    FDrawableImage->SetColor(Color);
    FDrawableImage->Draw(FScreenRects.data(), FImageRects.data(), Count);
  }
}

}  // namespace tavrel
