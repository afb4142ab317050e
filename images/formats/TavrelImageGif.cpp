// GIF through giflib. Reading gives the first frame on the logical screen as RGBA: pixels outside
// the frame and transparent pixels are (0, 0, 0, 0), the others opaque colours of the frame's or
// the global colour map (indexes past the map are black). A file that ends inside the frame's
// pixels is refused. Writing: a picture of at most 256 colours (transparency counting as one) is
// written exactly; others are reduced to a 6 x 7 x 6 colour cube.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/TavrelFormat.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel::imagecodecs {

namespace {

// Decodes and encodes GIF data by giving giflib callbacks over memory and over a stream. LoadGIF
// walks the records up to the first image descriptor, checks the sizes against the data left, then
// copies the decoded rows through a table of 256 colours. SaveGIF works out the palette and the
// pixel indexes before it opens the encoder, then sends screen, optional transparency, image
// descriptor and rows in that order. Images keep the bottom row first in memory and GIF sends the
// top row first, so both directions flip.
struct TGifSource {
  const std::vector<uint8_t>& Data;
  size_t Pos = 0;
};

// With 3 bytes left, a request for 10 copies 3 and returns 3, and the next one returns 0; giflib
// takes the short count as a failed read. Pos never passes the end, which LoadGIF relies on when
// it subtracts it from the size.
int GifRead(GifFileType* Gif, GifByteType* Buffer, int Length) {
  auto* S = static_cast<TGifSource*>(Gif->UserData);
  const size_t N = std::min(size_t(Length > 0 ? Length : 0), S->Data.size() - S->Pos);
  if (N) std::memcpy(Buffer, S->Data.data() + S->Pos, N);
  S->Pos += N;
  return int(N);
}

struct TGifClose {
  void operator()(GifFileType* Gif) const {
    int Error;
    DGifCloseFile(Gif, &Error);
  }
};

[[noreturn]] void GifLoadError(int Error) {
  const char* Text = GifErrorString(Error);
  throw EInvalidImageFormat(std::string("Invalid GIF image: ") + (Text ? Text : "unknown error"));
}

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

std::unique_ptr<TEncodedImage> LoadGIF(TStream& Stream, const TImageClasses&) {
  const std::vector<uint8_t> Data = ReadRest(Stream);
  TGifSource Source{Data};
  int Error = 0;
  // Data and Source are declared before Gif and so outlive it: giflib keeps the address of Source
  // and reads through it.
  std::unique_ptr<GifFileType, TGifClose> Gif(DGifOpen(&Source, &GifRead, &Error));
  if (!Gif) GifLoadError(Error);
  int Transparent = -1;
  for (;;) {
    GifRecordType Record;
    if (DGifGetRecordType(Gif.get(), &Record) != GIF_OK) GifLoadError(Gif->Error);
    if (Record == TERMINATE_RECORD_TYPE) throw EInvalidImageFormat("Invalid GIF image: no image in the file");
    if (Record == EXTENSION_RECORD_TYPE) {
      int Code;
      GifByteType* Block;
      if (DGifGetExtension(Gif.get(), &Code, &Block) != GIF_OK) GifLoadError(Gif->Error);
      // Block[0] is the length of the sub-block, so the fields start at Block[1]: its lowest bit
      // says whether Block[4] is a transparent index. A later control block without the bit sets
      // Transparent back to -1.
      if (Code == GRAPHICS_EXT_FUNC_CODE && Block && Block[0] >= 4) Transparent = Block[1] & 1 ? Block[4] : -1;
      // The remaining sub-blocks have to be consumed, or the next record type would be read from
      // the middle of the extension.
      while (Block)
        if (DGifGetExtensionNext(Gif.get(), &Block) != GIF_OK) GifLoadError(Gif->Error);
      continue;
    }
    if (Record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(Gif.get()) != GIF_OK) GifLoadError(Gif->Error);
    break;
  }
  const GifImageDesc& Frame = Gif->Image;
  if (Frame.Width <= 0 || Frame.Height <= 0) throw EInvalidImageFormat("Invalid GIF image: empty frame");
  uint32_t W = uint32_t(Gif->SWidth), H = uint32_t(Gif->SHeight);
  if (W == 0 || H == 0) W = uint32_t(Frame.Left + Frame.Width), H = uint32_t(Frame.Top + Frame.Height);
  // LZW gives at most 4096 pixels for a code of at least 2 bits: more pixels than that from the
  // data left cannot be in the file.
  const uint64_t MaxPixels = (uint64_t(Data.size() - Source.Pos) + 1) * 16384;
  // A byte holds four 2-bit codes, hence 4 x 4096 = 16384 pixels: with 99 bytes left the limit is
  // 100 x 16384 = 1638400, just enough for a frame of 1280 x 1280.
  if (uint64_t(Frame.Width) * uint64_t(Frame.Height) > MaxPixels)
    throw EInvalidImageFormat("Invalid GIF image: truncated data");
  // The logical screen around the frame is transparent; up to 4096 x 4096 pixels it may be of any
  // size, a larger one no larger than the pixels the data could give.
  if (uint64_t(W) * H > std::max<uint64_t>(MaxPixels, uint64_t(1) << 24))
    throw EInvalidImageFormat(Format("Invalid GIF image: logical screen of %d x %d for %d bytes of data", W, H,
                                     uint64_t(Data.size())));
  CheckImageSize(W, H, 1, 4, "TRGBAlphaImage");
  const ColorMapObject* Map = Frame.ColorMap ? Frame.ColorMap : Gif->SColorMap;
  TVector4Byte Colors[256];
  for (int K = 0; K < 256; ++K) {
    if (Map && K < Map->ColorCount) {
      const GifColorType& C = Map->Colors[K];
      Colors[K] = TVector4Byte{C.Red, C.Green, C.Blue, 255};
    } else if (!Map) {
      Colors[K] = TVector4Byte{uint8_t(K), uint8_t(K), uint8_t(K), 255};
    } else {
      Colors[K] = TVector4Byte{0, 0, 0, 255};
    }
  }
  // Done after the table is filled, so that it overrides the map's colour. The index is one byte
  // and fits the 256 entries even when it lies past the map.
  if (Transparent >= 0) Colors[Transparent] = TVector4Byte{0, 0, 0, 0};
  auto Image = std::make_unique<TRGBAlphaImage>(W, H);
  Image->Clear(TVector4Byte{0, 0, 0, 0});
  std::vector<GifPixelType> Line(size_t(Frame.Width));
  // Rows in file order: interlaced frames send every 8th row from 0, then from 4, from 2, from 1.
  static const int Starts[4] = {0, 4, 2, 1}, Steps[4] = {8, 8, 4, 2};
  // With 10 interlaced rows the passes deliver 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9; a pass
  // that starts past the last row delivers nothing.
  const int Passes = Frame.Interlace ? 4 : 1;
  for (int Pass = 0; Pass < Passes; ++Pass)
    for (int Y = Frame.Interlace ? Starts[Pass] : 0; Y < Frame.Height; Y += Frame.Interlace ? Steps[Pass] : 1) {
      // A row below the screen is decoded too, because the rows form one compressed sequence and a
      // later one of an interlaced frame may still be visible.
      if (DGifGetLine(Gif.get(), Line.data(), Frame.Width) != GIF_OK) GifLoadError(Gif->Error);
      const int64_t ScreenY = int64_t(Frame.Top) + Y;
      if (ScreenY >= int64_t(H)) continue;
      TVector4Byte* Out = Image->RowPtr(H - 1 - uint32_t(ScreenY));
      for (int X = 0; X < Frame.Width; ++X) {
        const int64_t ScreenX = int64_t(Frame.Left) + X;
        if (ScreenX < int64_t(W)) Out[ScreenX] = Colors[Line[size_t(X)]];
      }
    }
  return Image;
}

void SaveGIF(const TEncodedImage& Encoded, TStream& Stream) {
  const TTavrelImage* Image = &ImageToSave(Encoded);
  const std::unique_ptr<TTavrelImage> Converted = ConvertForSaving(*Image, TRGBAlphaImage::StaticClass());
  const TRGBAlphaImage& Rgba = static_cast<const TRGBAlphaImage&>(*Converted);
  if (Rgba.Width() > 65535 || Rgba.Height() > 65535) throw EImageSaveError("Image too large for GIF");
  const size_t N = Rgba.PixelCount();
  constexpr uint32_t Transparent = 0xFFFFFFFFu;
  // Opaque keys use 24 bits and so cannot equal Transparent. Pixels with alpha under 128 share
  // that one key whatever their colour.
  auto Key = [](const TVector4Byte& P) {
    return P.W < 128 ? Transparent : uint32_t(P.X) << 16 | uint32_t(P.Y) << 8 | P.Z;
  };
  std::unordered_map<uint32_t, uint8_t> Index;
  std::vector<uint32_t> Palette;
  bool Exact = true;
  for (size_t K = 0; K < N && Exact; ++K) {
    const uint32_t C = Key(Rgba.Pixels()[K]);
    if (Index.count(C)) continue;
    // The 257th distinct key ends the exact attempt; until then the new index fits uint8_t, 0 to
    // 255.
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
      // Each channel is rounded to its nearest level, and the three are combined in the order the
      // palette was filled: red 128 gives (640 + 127) / 255 = 3, and white gives 5 * 42 + 6 * 6 +
      // 5 = 251.
      Indexes[K] = P.W < 128 ? GifPixelType(TransparentIndex)
                             : GifPixelType(((P.X * 5 + 127) / 255) * 42 + ((P.Y * 6 + 127) / 255) * 6 +
                                            (P.Z * 5 + 127) / 255);
    }
  }
  // giflib accepts only colour maps whose size is a power of two: 5 colours get a map of 8, the
  // cube's 253 entries one of 256.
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
  // The graphics control extension belongs to GIF89a, so the version is set before the screen
  // descriptor writes the header.
  EGifSetGifVersion(Gif, true);
  bool Ok = EGifPutScreenDesc(Gif, int(Rgba.Width()), int(Rgba.Height()), 8, 0, Map) == GIF_OK;
  if (Ok && TransparentIndex >= 0) {
    const GifByteType Control[4] = {1, 0, 0, GifByteType(TransparentIndex)};
    Ok = EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Control) == GIF_OK;
  }
  Ok = Ok && EGifPutImageDesc(Gif, 0, 0, int(Rgba.Width()), int(Rgba.Height()), false, nullptr) == GIF_OK;
  for (uint32_t Y = Rgba.Height(); Ok && Y-- > 0;)
    Ok = EGifPutLine(Gif, Indexes.data() + size_t(Y) * Rgba.Width(), int(Rgba.Width())) == GIF_OK;
  // Read before the close, which frees Gif.
  const int WriteError = Gif->Error;
  int CloseError = 0;
  const bool Closed = EGifCloseFile(Gif, &CloseError) == GIF_OK;
  GifFreeMapObject(Map);
  if (!Ok || !Closed)
    throw EImageSaveError(Format("Cannot write GIF image: %s", GifErrorString(Ok ? CloseError : WriteError)));
}

}  // namespace tavrel::imagecodecs
