// Reading PNG through stb_image (when libpng is missing) and writing PNG, JPEG, TGA and RGBE
// through stb_image_write (the shared libstb).
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelUtils.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel::imagecodecs {

// Hands the writers the caller's own image, not a copy. Another class and an empty image end in
// the same EImageSaveError, so code after this call can count on a TTavrelImage that holds pixels.
const TTavrelImage& ImageToSave(const TEncodedImage& Encoded) {
  const auto* Image = dynamic_cast<const TTavrelImage*>(&Encoded);
  if (!Image || Image->IsEmpty())
    throw EImageSaveError(Format("Saving image class %s not implemented", Encoded.ClassName()));
  return *Image;
}

// Target supplies the empty object and its Assign does the conversion. A refused assignment is
// turned into EImageSaveError naming the source class, so it looks to the caller like other
// unsupported images; different exceptions pass through.
std::unique_ptr<TTavrelImage> ConvertForSaving(const TTavrelImage& Image, const TImageClass& Target) {
  std::unique_ptr<TTavrelImage> Converted = Target.CreateEmpty();
  try {
    Converted->Assign(Image);
  } catch (const EImageAssignmentError&) {
    throw EImageSaveError(Format("Saving image class %s not implemented", Image.ClassName()));
  }
  return Converted;
}

// Reads from the current position, not from the start. Nothing left gives an empty vector instead
// of an error, so each loader tests the length itself; the size limit comes before resize, so an
// oversized stream costs no allocation.
std::vector<uint8_t> ReadRest(TStream& Stream) {
  const int64_t Size = Stream.Size() - Stream.Position();
  std::vector<uint8_t> Data;
  if (Size <= 0) return Data;
  if (uint64_t(Size) > MaxImageBytes)
    throw EImageTooLarge(Format("Image file of %d bytes is too large", Size));
  Data.resize(static_cast<size_t>(Size));
  Stream.ReadBuffer(Data.data(), Size);
  return Data;
}

namespace {

// Pixels returned by stb_image come from its own allocator, so the unique_ptr must release them
// with stbi_image_free and not with delete.
struct TStbFree {
  void operator()(void* P) const { stbi_image_free(P); }
};

[[noreturn]] void RaiseStb(const char* What) {
  const char* Reason = stbi_failure_reason();
  throw EInvalidImageFormat(
      Format("Cannot read %s: %s", What, Reason && *Reason ? Reason : "corrupt or truncated data"));
}

// Copies a top-to-bottom block of Width x Height pixels of PixelBytes bytes into the image's
// bottom-to-top rows.
void CopyRowsFlipped(TTavrelImage& Image, const uint8_t* Source, size_t RowBytes) {
  const uint32_t H = Image.Height();
  for (uint32_t Y = 0; Y < H; ++Y) std::memcpy(Image.RowPtr(H - 1 - Y), Source + size_t(Y) * RowBytes, RowBytes);
}

// Maps stb's component count to a class with the same byte layout, which lets rows be copied
// without conversion. LoadFromMemory has already limited the count to 1 to 4, so default means 4.
const TImageClass& ByteClass(int Components) {
  switch (Components) {
    case 1: return TGrayscaleImage::StaticClass();
    case 2: return TGrayscaleAlphaImage::StaticClass();
    case 3: return TRGBImage::StaticClass();
    default: return TRGBAlphaImage::StaticClass();
  }
}

const TImageClass& FloatClass(int Components) {
  switch (Components) {
    case 1: return TGrayscaleFloatImage::StaticClass();
    case 2: return TGrayscaleAlphaFloatImage::StaticClass();
    case 3: return TRGBFloatImage::StaticClass();
    default: return TRGBAlphaFloatImage::StaticClass();
  }
}

// The data through stb_image's callback reader, which tells when the decoder asks for bytes past
// the end: stb_image itself reads zeros there.
struct TStbSource {
  const std::vector<uint8_t>& Data;
  size_t Pos = 0;
  bool Short = false;

  static int Read(void* User, char* Buffer, int Size) {
    auto* S = static_cast<TStbSource*>(User);
    const size_t N = std::min(size_t(Size > 0 ? Size : 0), S->Data.size() - S->Pos);
    // A partial read is normal, since stb asks for whole buffers: with 100 bytes left and 128
    // wanted, 100 are returned and Short stays false. It takes a request made with nothing left to
    // mark the data as cut.
    if (N == 0 && Size > 0) S->Short = true;
    if (N) std::memcpy(Buffer, S->Data.data() + S->Pos, N);
    S->Pos += N;
    return int(N);
  }
  static void Skip(void* User, int N) {
    auto* S = static_cast<TStbSource*>(User);
    if (N < 0) {
      S->Pos -= std::min(S->Pos, size_t(-int64_t(N)));
    } else if (size_t(N) > S->Data.size() - S->Pos) {
      S->Short = true;
      S->Pos = S->Data.size();
    } else {
      S->Pos += size_t(N);
    }
  }
  static int Eof(void* User) {
    auto* S = static_cast<TStbSource*>(User);
    return S->Pos >= S->Data.size();
  }
  const stbi_io_callbacks* Callbacks() {
    static const stbi_io_callbacks C{&Read, &Skip, &Eof};
    // Rewinds for a new pass. The header query, the 16-bit query and the decode each start at the
    // first byte, so LoadFromMemory calls this anew for each; otherwise a pass would continue
    // where the last one stopped.
    Pos = 0;
    Short = false;
    return &C;
  }
};

std::unique_ptr<TEncodedImage> LoadFromMemory(const std::vector<uint8_t>& Data, const char* What) {
  TStbSource Source{Data};
  int W = 0, H = 0, N = 0;
  if (!stbi_info_from_callbacks(Source.Callbacks(), &Source, &W, &H, &N)) RaiseStb(What);
  if (W <= 0 || H <= 0 || N < 1 || N > 4) throw EInvalidImageFormat(Format("Invalid header of %s", What));
  // Refuse huge declared sizes before the decoder allocates anything.
  CheckImageSize(uint32_t(W), uint32_t(H), 1, 16, What);
  auto CheckWhole = [&]() {
    if (Source.Short) throw EInvalidImageFormat(Format("Cannot read %s: truncated data", What));
  };
  if (stbi_is_16_bit_from_callbacks(Source.Callbacks(), &Source)) {
    // The last argument 0 keeps the file's own component count, returned in N. The pointer is
    // owned before CheckWhole can throw, and CheckWhole precedes the null test so that cut data is
    // refused even when the decoder returned pixels padded with zeros.
    std::unique_ptr<uint16_t, TStbFree> P(stbi_load_16_from_callbacks(Source.Callbacks(), &Source, &W, &H, &N, 0));
    CheckWhole();
    if (!P) RaiseStb(What);
    auto Image = FloatClass(N).Create(uint32_t(W), uint32_t(H));
    const size_t Count = size_t(W) * N;
    std::vector<float> Row(Count);
    for (int Y = 0; Y < H; ++Y) {
      const uint16_t* S = P.get() + size_t(Y) * Count;
      // Maps 0..65535 onto 0..1: 65535 becomes exactly 1.0 and 13107 becomes 0.2.
      for (size_t I = 0; I < Count; ++I) Row[I] = static_cast<float>(S[I] / 65535.0);
      std::memcpy(Image->RowPtr(uint32_t(H - 1 - Y)), Row.data(), Count * 4);
    }
    return Image;
  }
  std::unique_ptr<uint8_t, TStbFree> P(stbi_load_from_callbacks(Source.Callbacks(), &Source, &W, &H, &N, 0));
  CheckWhole();
  if (!P) RaiseStb(What);
  auto Image = ByteClass(N).Create(uint32_t(W), uint32_t(H));
  CopyRowsFlipped(*Image, P.get(), size_t(W) * N);
  return Image;
}

void StreamWrite(void* Context, void* Data, int Size) {
  static_cast<TStream*>(Context)->WriteBuffer(Data, Size);
}

// The image as top-to-bottom bytes of 1 to 4 components (byte classes as they are, floats
// converted to RGBA bytes).
struct TByteRows {
  std::vector<uint8_t> Data;
  int Width = 0, Height = 0, Components = 0;
};

// Grayscale whose values stand for alpha, and classes outside the four byte ones, are converted to
// RGBA, or to RGB when AllowAlpha is false. Byte images with alpha are converted only in the
// second case: gray with alpha leaves here with 2 components for PNG but 3 for JPEG.
TByteRows ByteRows(const TEncodedImage& Encoded, bool AllowAlpha) {
  const TTavrelImage* Image = &ImageToSave(Encoded);
  std::unique_ptr<TTavrelImage> Converted;
  const TTavrelImage* Source = Image;
  const TImageClass& C = Image->ClassType();
  const bool IsByte = C == TRGBImage::StaticClass() || C == TRGBAlphaImage::StaticClass() ||
                      C == TGrayscaleAlphaImage::StaticClass() ||
                      (C == TGrayscaleImage::StaticClass() && !static_cast<const TGrayscaleImage*>(Image)->ValuesAsAlpha());
  if (!IsByte || (!AllowAlpha && Image->HasAlpha())) {
    Converted = ConvertForSaving(*Image, (AllowAlpha ? TRGBAlphaImage::StaticClass() : TRGBImage::StaticClass()));
    Source = Converted.get();
  }
  TByteRows R;
  R.Width = int(Source->Width());
  R.Height = int(Source->Height());
  R.Components = int(Source->PixelSize());
  const size_t RowBytes = size_t(R.Width) * R.Components;
  R.Data.resize(RowBytes * R.Height);
  for (int Y = 0; Y < R.Height; ++Y)
    std::memcpy(R.Data.data() + size_t(Y) * RowBytes, Source->RowPtr(uint32_t(R.Height - 1 - Y)), RowBytes);
  return R;
}

void CheckWritten(int Ok, const char* What) {
  if (!Ok) throw EImageSaveError(Format("Cannot write %s image", What));
}

}  // namespace

std::unique_ptr<TEncodedImage> LoadPNGStb(const std::vector<uint8_t>& Data) {
  TReadOnlyMemoryStream Chunks(Data.data(), int64_t(Data.size()));
  CheckPngChunksFit(Chunks);
  // The header chunk follows the 8-byte signature: width, height, bit depth and colour type.
  if (Data.size() >= 33 && std::memcmp(&Data[12], "IHDR", 4) == 0) {
    // The fields lie at 16, 20, 24 and 25, after 8 signature bytes, a 4-byte length and a 4-byte
    // type. The 13 header bytes and a 4-byte checksum end the chunk at 33, so what follows is an
    // upper bound for the compressed rows, and the size test keeps the subtraction from wrapping.
    CheckPngDataCanHoldRows(Be32(&Data[16]), Be32(&Data[20]), Data[24], Data[25], Data.size() - 33);
  }
  return LoadFromMemory(Data, "PNG image");
}

void SavePNG(const TEncodedImage& Image, TStream& Stream) {
  const TByteRows R = ByteRows(Image, true);
  CheckWritten(stbi_write_png_to_func(&StreamWrite, &Stream, R.Width, R.Height, R.Components, R.Data.data(),
                                      R.Width * R.Components),
               "PNG");
}

void SaveJPEG(const TEncodedImage& Image, TStream& Stream) {
  // JPEG stores no alpha, hence false.
  const TByteRows R = ByteRows(Image, false);
  CheckWritten(stbi_write_jpg_to_func(&StreamWrite, &Stream, R.Width, R.Height, R.Components, R.Data.data(), 95),
               "JPEG");
}

void SaveTGA(const TEncodedImage& Image, TStream& Stream) {
  const TByteRows R = ByteRows(Image, true);
  CheckWritten(stbi_write_tga_to_func(&StreamWrite, &Stream, R.Width, R.Height, R.Components, R.Data.data()), "TGA");
}

void SaveRGBE(const TEncodedImage& Encoded, TStream& Stream) {
  const TTavrelImage* Image = &ImageToSave(Encoded);
  std::unique_ptr<TTavrelImage> Converted;
  const TTavrelImage* Source = Image;
  if (!(Image->ClassType() == TRGBFloatImage::StaticClass())) {
    Converted = ConvertForSaving(*Image, TRGBFloatImage::StaticClass());
    Source = Converted.get();
  }
  const int W = int(Source->Width()), H = int(Source->Height());
  // Three 4-byte floats per pixel: a row of 100 pixels takes 1200 bytes.
  const size_t RowBytes = size_t(W) * 12;
  std::vector<float> Data(size_t(W) * H * 3);
  for (int Y = 0; Y < H; ++Y)
    std::memcpy(reinterpret_cast<uint8_t*>(Data.data()) + size_t(Y) * RowBytes, Source->RowPtr(uint32_t(H - 1 - Y)),
                RowBytes);
  CheckWritten(stbi_write_hdr_to_func(&StreamWrite, &Stream, W, H, 3, Data.data()), "RGBE");
}

}  // namespace tavrel::imagecodecs
