// The bitmap font: a fixed-width font drawn from a grid image of cells.
#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelUnicode.h"
#include "glbase/TavrelGLImages.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/TavrelFonts.h"

namespace tavrel {

namespace {
// Starting length of both quad arrays, so a text of up to 100 bytes prints without growing them.
constexpr size_t MinBitmapQuads = 100;
}

TTavrelBitmapFont::TTavrelBitmapFont(TComponent* Owner) : TTavrelAbstractFont(Owner) {
  FScreenRects.resize(MinBitmapQuads);
  FImageRects.resize(MinBitmapQuads);
}

TTavrelBitmapFont::~TTavrelBitmapFont() { FreeImage(); }

// PropertyGroups compares against these same names, so a property that is renamed or added has to
// be changed in both places.
void TTavrelBitmapFont::Publish(TPropertyTable& T) {
  using C = TTavrelBitmapFont;
  T.String("ImageUrl", &C::ImageUrl, &C::SetImageUrl);
  T.Integer("ImageColumns", &C::ImageColumns, &C::SetImageColumns, 8);
  T.Integer("ImageRows", &C::ImageRows, &C::SetImageRows, 8);
  T.Integer("ImageMargin", &C::ImageMargin, &C::SetImageMargin, 0);
  T.Float("DisplayMargin", &C::DisplayMargin, &C::SetDisplayMargin, 2.0f);
}

TPropertyGroups TTavrelBitmapFont::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "ImageUrl" || PropertyName == "ImageColumns" || PropertyName == "ImageRows" ||
      PropertyName == "ImageMargin" || PropertyName == "DisplayMargin")
    return TPropertyGroups{pgBasic};
  return TTavrelAbstractFont::PropertyGroups(PropertyName);
}

void TTavrelBitmapFont::FreeImage() {
  // The drawable image was built on a raw pointer to FImage, so it has to go before the image
  // does.
  GLContextClose();
  FImage.reset();
}

void TTavrelBitmapFont::SetImageUrl(const std::string& Value) {
  if (FImageUrl == Value) return;
  FImageUrl = Value;
  FreeImage();
  if (!Value.empty()) {
    FImage = LoadImage(Value);
    // Taking the glyph height as the size gives a scale of 1: a newly loaded font shows at the
    // pixel size of its image.
    SetSize(float(GlyphHeight()));
  }
}

void TTavrelBitmapFont::SetImageColumns(uint32_t Value) {
  // Zero would become a divisor in GlyphWidth and in the cell lookup of Print.
  if (Value == 0) throw EArgumentOutOfRange("TTavrelBitmapFont.ImageColumns must be at least 1");
  if (FImageColumns != Value) {
    FImageColumns = Value;
    FontChanged();
  }
}

void TTavrelBitmapFont::SetImageRows(uint32_t Value) {
  if (Value == 0) throw EArgumentOutOfRange("TTavrelBitmapFont.ImageRows must be at least 1");
  if (FImageRows != Value) {
    FImageRows = Value;
    // The row count changes the glyph height, so Size returns to the new native height and a Size
    // set earlier is lost. For an image 128 pixels high without margin, going from 8 to 16 rows
    // takes Size from 16 to 8.
    SetSize(float(GlyphHeight()));
    FontChanged();
  }
}

void TTavrelBitmapFont::SetImageMargin(uint32_t Value) {
  if (FImageMargin != Value) {
    FImageMargin = Value;
    FontChanged();
  }
}

void TTavrelBitmapFont::SetDisplayMargin(float Value) {
  if (FDisplayMargin != Value) {
    FDisplayMargin = Value;
    FontChanged();
  }
}

int32_t TTavrelBitmapFont::GlyphWidth() const {
  if (!FImage) return 0;
  // The margin is part of the cell: 128 pixels in 8 columns with a margin of 1 give 16 - 1 = 15. A
  // margin wider than the cell yields 0, not a negative width.
  return std::max<int64_t>(0, int64_t(FImage->Width() / int64_t(FImageColumns)) - int64_t(FImageMargin));
}

int32_t TTavrelBitmapFont::GlyphHeight() const {
  if (!FImage) return 0;
  return std::max<int64_t>(0, int64_t(FImage->Height() / int64_t(FImageRows)) - int64_t(FImageMargin));
}

// A glyph height of 0 would divide by zero: such a font shows nothing, so it scales by 0.
float TTavrelBitmapFont::Scale() const { return GlyphHeight() == 0 ? 0.0f : FSize / float(GlyphHeight()); }
// The outline is added on both sides after scaling, so it does not grow with Size: a 16 pixel wide
// glyph at scale 2 with an outline of 1 takes 34.
float TTavrelBitmapFont::CharDisplayWidth() const { return float(GlyphWidth()) * Scale() + 2.0f * float(Outline()); }
float TTavrelBitmapFont::CharDisplayHeight() const {
  return float(GlyphHeight()) * Scale() + 2.0f * float(Outline());
}
float TTavrelBitmapFont::ScaledDisplayMargin() const { return Scale() * FDisplayMargin; }
bool TTavrelBitmapFont::NeedsSmoothScaling() const { return float(GlyphHeight()) != FSize; }

void TTavrelBitmapFont::SetSize(float Value) {
  TTavrelAbstractFont::SetSize(Value);
  // A drawable that already exists was created for the old size, so its filtering is brought up to
  // date here.
  if (FDrawableImage) FDrawableImage->SetSmoothScaling(NeedsSmoothScaling());
}

void TTavrelBitmapFont::PrepareResources() {
  if (!FDrawableImage && FImage) FDrawableImage = std::make_unique<TDrawableImage>(FImage.get(), NeedsSmoothScaling(), false);
}

// FImage is kept, which lets PrepareResources build the drawable again on the next Print.
void TTavrelBitmapFont::GLContextClose() { FDrawableImage.reset(); }

float TTavrelBitmapFont::TextWidth(const std::string& S) {
  return float(S.size()) * (CharDisplayWidth() + ScaledDisplayMargin());
}
float TTavrelBitmapFont::TextHeight(const std::string& S) {
  // Without this test a font with no glyph height would still report the height of its outline.
  if (GlyphHeight() == 0) return 0;
  return CharDisplayHeight() + ScaledDisplayMargin();
}
float TTavrelBitmapFont::TextHeightBase(const std::string& S) { return TextHeight(S); }
TVector2 TTavrelBitmapFont::TextMove(const std::string& S) { return TVector2{TextWidth(S), TextHeight(S)}; }

void TTavrelBitmapFont::Print(float X, float Y, const TTavrelColor& Color, const std::string& S) {
  if (!FImage) return;
  if (!TargetImage) {
    PrepareResources();
    // A UTF-8 text has at least as many bytes as code points, so the byte count is enough room for
    // one quad per character.
    const size_t Needed = std::max(S.size(), MinBitmapQuads);
    if (FScreenRects.size() < Needed) {
      FScreenRects.resize(Needed);
      FImageRects.resize(Needed);
    }
    FDrawableImage->SetColor(Color);
  }
  int32_t Count = 0;
  const float HalfMargin = std::floor(ScaledDisplayMargin() * 0.5f);
  const int64_t GW = GlyphWidth(), GH = GlyphHeight();
  const float CW = CharDisplayWidth(), CH = CharDisplayHeight(), Step = CW + ScaledDisplayMargin();
  int64_t I = 0;
  TUtf8Iterator It;
  It.Start(S);
  while (It.GetNext()) {
    // Code points below the space have no cell: they are left out like those beyond the grid.
    if (It.Current < 32) continue;
    // The grid starts at the space and runs row by row. With 8 columns, 'A' (65) has index 33, so
    // it sits in column 1 of row 4.
    const int64_t Index = int64_t(It.Current) - 32;
    const int64_t Column = Index % int64_t(FImageColumns);
    const int64_t Row = Index / int64_t(FImageColumns);
    if (Row >= int64_t(FImageRows)) continue;
    const int64_t CellLeft = Column * (GW + int64_t(FImageMargin));
    // Rows count from the top of the grid while image coordinates start at the bottom. With a
    // height of 128 and cells of 16, row 4 begins at 128 - 5 * 16 = 48.
    const int64_t CellBottom = int64_t(FImage->Height()) - (Row + 1) * (GH + int64_t(FImageMargin));
    const float QuadLeft = X + HalfMargin + float(I) * Step;
    const float QuadBottom = Y + HalfMargin;
    ++I;
    if (TargetImage) {
      TargetImage->DrawFrom(*FImage, int32_t(std::nearbyint(QuadLeft)), int32_t(std::nearbyint(QuadBottom)),
                            int32_t(CellLeft), int32_t(CellBottom), int32_t(GW), int32_t(GH), dmBlend);
    } else {
      FScreenRects[size_t(Count)] = FloatRectangle(QuadLeft, QuadBottom, CW, CH);
      FImageRects[size_t(Count)] = FloatRectangle(float(CellLeft), float(CellBottom), float(GW), float(GH));
      ++Count;
    }
  }
  FLastCount = Count;
  if (!TargetImage) {
    FDrawableImage->SetColor(Color);
    FDrawableImage->Draw(FScreenRects.data(), FImageRects.data(), Count);
  }
}

}  // namespace tavrel
