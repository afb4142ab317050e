// GIF writing through giflib (reading goes through stb_image). A picture of at most 256 colours
// (transparency counting as one) is written exactly; others are reduced to a 6 x 7 x 6 colour cube.
#include <gif_lib.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/TavrelFormat.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel::imagecodecs {

namespace {

int GifWrite(GifFileType* Gif, const GifByteType* Data, int Length) {
  auto* Stream = static_cast<TStream*>(Gif->UserData);
  try {
    Stream->WriteBuffer(Data, Length);
  } catch (...) {
    return 0;  // giflib reports the short write as its error
  }
  return Length;
}

}  // namespace

void SaveGIF(const TEncodedImage& Encoded, TStream& Stream) {
  const TTavrelImage* Image = &ImageToSave(Encoded);
  const std::unique_ptr<TTavrelImage> Converted = ConvertForSaving(*Image, TRGBAlphaImage::StaticClass());
  const TRGBAlphaImage& Rgba = static_cast<const TRGBAlphaImage&>(*Converted);
  if (Rgba.Width() > 65535 || Rgba.Height() > 65535) throw EImageSaveError("Image too large for GIF");
  const size_t N = Rgba.PixelCount();
  constexpr uint32_t Transparent = 0xFFFFFFFFu;
  auto Key = [](const TVector4Byte& P) {
    return P.W < 128 ? Transparent : uint32_t(P.X) << 16 | uint32_t(P.Y) << 8 | P.Z;
  };
  std::unordered_map<uint32_t, uint8_t> Index;
  std::vector<uint32_t> Palette;
  bool Exact = true;
  for (size_t K = 0; K < N && Exact; ++K) {
    const uint32_t C = Key(Rgba.Pixels()[K]);
    if (Index.count(C)) continue;
    if (Palette.size() == 256) {
      Exact = false;
      break;
    }
    Index[C] = uint8_t(Palette.size());
    Palette.push_back(C);
  }
  std::vector<GifPixelType> Indexes(N);
  int TransparentIndex = -1;
  if (Exact) {
    for (size_t K = 0; K < N; ++K) Indexes[K] = Index[Key(Rgba.Pixels()[K])];
    for (size_t K = 0; K < Palette.size(); ++K)
      if (Palette[K] == Transparent) TransparentIndex = int(K);
  } else {
    Palette.clear();
    for (uint32_t R = 0; R < 6; ++R)
      for (uint32_t G = 0; G < 7; ++G)
        for (uint32_t B = 0; B < 6; ++B)
          Palette.push_back((R * 255 / 5) << 16 | (G * 255 / 6) << 8 | (B * 255 / 5));
    TransparentIndex = int(Palette.size());
    Palette.push_back(Transparent);
    for (size_t K = 0; K < N; ++K) {
      const TVector4Byte P = Rgba.Pixels()[K];
      Indexes[K] = P.W < 128 ? GifPixelType(TransparentIndex)
                             : GifPixelType(((P.X * 5 + 127) / 255) * 42 + ((P.Y * 6 + 127) / 255) * 6 +
                                            (P.Z * 5 + 127) / 255);
    }
  }
  int MapSize = 2;
  while (MapSize < int(Palette.size())) MapSize *= 2;
  ColorMapObject* Map = GifMakeMapObject(MapSize, nullptr);
  if (!Map) throw EImageSaveError("Cannot write GIF image: out of memory");
  for (int K = 0; K < MapSize; ++K) {
    const uint32_t C = K < int(Palette.size()) && Palette[K] != Transparent ? Palette[K] : 0;
    Map->Colors[K] = GifColorType{uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)};
  }
  int Error = 0;
  GifFileType* Gif = EGifOpen(&Stream, &GifWrite, &Error);
  if (!Gif) {
    GifFreeMapObject(Map);
    throw EImageSaveError(Format("Cannot write GIF image: %s", GifErrorString(Error)));
  }
  EGifSetGifVersion(Gif, true);
  bool Ok = EGifPutScreenDesc(Gif, int(Rgba.Width()), int(Rgba.Height()), 8, 0, Map) == GIF_OK;
  if (Ok && TransparentIndex >= 0) {
    const GifByteType Control[4] = {1, 0, 0, GifByteType(TransparentIndex)};
    Ok = EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Control) == GIF_OK;
  }
  Ok = Ok && EGifPutImageDesc(Gif, 0, 0, int(Rgba.Width()), int(Rgba.Height()), false, nullptr) == GIF_OK;
  for (uint32_t Y = Rgba.Height(); Ok && Y-- > 0;)
    Ok = EGifPutLine(Gif, Indexes.data() + size_t(Y) * Rgba.Width(), int(Rgba.Width())) == GIF_OK;
  const int WriteError = Gif->Error;
  int CloseError = 0;
  const bool Closed = EGifCloseFile(Gif, &CloseError) == GIF_OK;
  GifFreeMapObject(Map);
  if (!Ok || !Closed)
    throw EImageSaveError(Format("Cannot write GIF image: %s", GifErrorString(Ok ? CloseError : WriteError)));
}

}  // namespace tavrel::imagecodecs
