// JPEG through libjpeg-turbo; CMYK and YCCK files are read as RGB. libjpeg's error_exit must not return, and a C++ exception must
// not pass through its C frames: it records the message and longjmps back to the protected step,
// which holds no C++ objects with destructors; the exception is raised after the step returned.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/TavrelFormat.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel::imagecodecs {

namespace {

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr Info) {
  auto* E = reinterpret_cast<TJpegError*>(Info->err);
  Info->err->format_message(Info, E->Message);
  std::longjmp(E->Jump, 1);
}

void OutputMessage(j_common_ptr) {}

// A file that ends early, or whose compressed data stop at a marker before the picture is
// complete, is only a warning to libjpeg (it pads the picture with gray): treat it as the error
// it is.
void EmitMessage(j_common_ptr Info, int Level) {
  if (Level == -1 && (Info->err->msg_code == JWRN_JPEG_EOF || Info->err->msg_code == JWRN_HIT_MARKER))
    ErrorExit(Info);
}

bool ReadHeaderStep(jpeg_decompress_struct& D, TJpegError& E, const uint8_t* Data, size_t Size) {
  if (setjmp(E.Jump)) return false;
  jpeg_create_decompress(&D);
  jpeg_mem_src(&D, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&D, TRUE);
  return true;
}

bool StartStep(jpeg_decompress_struct& D, TJpegError& E) {
  if (setjmp(E.Jump)) return false;
  jpeg_start_decompress(&D);
  return true;
}

// Reads Count rows (fewer at the end of the picture) into Rows.
bool ReadRowsStep(jpeg_decompress_struct& D, TJpegError& E, uint8_t** Rows, uint32_t Count) {
  if (setjmp(E.Jump)) return false;
  uint32_t Done = 0;
  while (Done < Count && D.output_scanline < D.output_height)
    Done += jpeg_read_scanlines(&D, Rows + Done, Count - Done);
  return true;
}

bool FinishStep(jpeg_decompress_struct& D, TJpegError& E) {
  if (setjmp(E.Jump)) return false;
  jpeg_finish_decompress(&D);
  return true;
}

// CMYK (YCCK arrives as CMYK from libjpeg) to RGB. Adobe's files store 255 - ink.
void CmykToRgb(const uint8_t* Cmyk, uint8_t* Rgb, uint32_t Width, bool Inverted) {
  for (uint32_t X = 0; X < Width; ++X, Cmyk += 4, Rgb += 3) {
    uint32_t C = Cmyk[0], M = Cmyk[1], Y = Cmyk[2], K = Cmyk[3];
    if (!Inverted) C = 255 - C, M = 255 - M, Y = 255 - Y, K = 255 - K;
    Rgb[0] = MulDiv255(C, K);
    Rgb[1] = MulDiv255(M, K);
    Rgb[2] = MulDiv255(Y, K);
  }
}

bool WriteStep(jpeg_compress_struct& C, TJpegError& E, unsigned char** Out, unsigned long* OutSize, uint32_t W,
               uint32_t H, int Components, uint8_t** Rows, int Quality) {
  if (setjmp(E.Jump)) return false;
  jpeg_create_compress(&C);
  jpeg_mem_dest(&C, Out, OutSize);
  C.image_width = W;
  C.image_height = H;
  C.input_components = Components;
  C.in_color_space = Components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, Quality, TRUE);
  jpeg_start_compress(&C, TRUE);
  while (C.next_scanline < H) jpeg_write_scanlines(&C, Rows + C.next_scanline, H - C.next_scanline);
  jpeg_finish_compress(&C);
  return true;
}

}  // namespace

std::unique_ptr<TEncodedImage> LoadJPEG(TStream& Stream, const TImageClasses&) {
  const std::vector<uint8_t> Data = ReadRest(Stream);
  jpeg_decompress_struct D{};
  TJpegError E{};
  D.err = jpeg_std_error(&E.Manager);
  E.Manager.error_exit = &ErrorExit;
  E.Manager.output_message = &OutputMessage;
  E.Manager.emit_message = &EmitMessage;
  struct TDestroy {
    jpeg_decompress_struct& D;
    ~TDestroy() { jpeg_destroy_decompress(&D); }
  } Destroy{D};
  auto Fail = [&]() { throw EInvalidImageFormat(std::string("JPEG error: ") + E.Message); };
  if (!ReadHeaderStep(D, E, Data.data(), Data.size())) Fail();
  const bool Cmyk = D.jpeg_color_space == JCS_CMYK || D.jpeg_color_space == JCS_YCCK;
  const bool Gray = D.num_components == 1;
  D.out_color_space = Cmyk ? JCS_CMYK : Gray ? JCS_GRAYSCALE : JCS_RGB;
  const uint32_t W = D.image_width, H = D.image_height;
  const uint32_t Components = Gray ? 1 : 3;
  // The picture must fit the image limits before libjpeg allocates for it; libjpeg's own
  // buffers (the coefficients of a progressive file) are limited in proportion to the data.
  CheckImageSize(W, H, 1, Components, Gray ? "TGrayscaleImage" : "TRGBImage");
  // Arithmetic-coded data may end long before the picture does: the decoder then fills the rest
  // with zeros and reports nothing, so a few bytes can stand for any size. A large picture from
  // far too little such data is refused.
  if (D.arith_code) {
    const uint64_t PictureBytes = uint64_t(W) * H * Components;
    if (PictureBytes > std::max<uint64_t>(uint64_t(64) << 20, uint64_t(Data.size()) * 16384))
      throw EInvalidImageFormat(Format("JPEG error: %d bytes of arithmetic-coded data for a picture of %d x %d",
                                       uint64_t(Data.size()), W, H));
  }
  D.mem->max_memory_to_use = long(std::max<uint64_t>(uint64_t(256) << 20, uint64_t(Data.size()) * 2048));
  if (!StartStep(D, E)) Fail();
  const size_t RowBytes = size_t(W) * Components;
  const uint64_t ImageBytes = uint64_t(RowBytes) * H;
  // A large picture from little data is decoded into a buffer that grows with the rows, and
  // becomes an image only once all rows came: a file that declares more than it holds fails
  // before the whole picture is allocated.
  const bool Grow = ImageBytes > (uint64_t(16) << 20) + uint64_t(Data.size()) * 64;
  std::unique_ptr<TTavrelImage> Image;
  std::vector<uint8_t> Grown;
  if (!Grow) Image = (Gray ? TGrayscaleImage::StaticClass() : TRGBImage::StaticClass()).Create(W, H);
  std::vector<uint8_t> CmykRows;
  constexpr uint32_t Band = 16;
  if (Cmyk) CmykRows.resize(size_t(W) * 4 * Band);
  uint8_t* Rows[Band];
  for (uint32_t Y = 0; Y < H; Y += Band) {
    const uint32_t Count = std::min(Band, H - Y);
    uint8_t* Target[Band];
    for (uint32_t K = 0; K < Count; ++K) {
      if (Grow) {
        const size_t End = (size_t(Y) + K + 1) * RowBytes;
        if (Grown.size() < End) {
          if (Grown.capacity() < End) Grown.reserve(std::min<size_t>(size_t(ImageBytes), std::max(End, Grown.capacity() * 2)));
          Grown.resize(End);
        }
      }
    }
    for (uint32_t K = 0; K < Count; ++K) {
      Target[K] = Grow ? Grown.data() + (size_t(Y) + K) * RowBytes : Image->RowPtr(H - 1 - (Y + K));
      Rows[K] = Cmyk ? CmykRows.data() + size_t(K) * W * 4 : Target[K];
    }
    if (!ReadRowsStep(D, E, Rows, Count)) Fail();
    if (Cmyk)
      for (uint32_t K = 0; K < Count; ++K) CmykToRgb(Rows[K], Target[K], W, D.saw_Adobe_marker);
  }
  if (!FinishStep(D, E)) Fail();
  if (Grow) {
    Image = (Gray ? TGrayscaleImage::StaticClass() : TRGBImage::StaticClass()).Create(W, H);
    for (uint32_t Y = 0; Y < H; ++Y) std::memcpy(Image->RowPtr(H - 1 - Y), Grown.data() + size_t(Y) * RowBytes, RowBytes);
  }
  return Image;
}

void SaveJPEGWithLibJpeg(const TEncodedImage& Encoded, TStream& Stream) {
  const TTavrelImage* Image = &ImageToSave(Encoded);
  std::unique_ptr<TTavrelImage> Converted;
  const TTavrelImage* Source = Image;
  const bool Gray = Image->ClassType() == TGrayscaleImage::StaticClass() &&
                    !static_cast<const TGrayscaleImage*>(Image)->ValuesAsAlpha();
  if (!Gray && !(Image->ClassType() == TRGBImage::StaticClass())) {
    Converted = ConvertForSaving(*Image, TRGBImage::StaticClass());
    Source = Converted.get();
  }
  std::vector<uint8_t*> Rows(Source->Height());
  for (uint32_t Y = 0; Y < Source->Height(); ++Y)
    Rows[Y] = const_cast<uint8_t*>(Source->RowPtr(Source->Height() - 1 - Y));
  jpeg_compress_struct C{};
  TJpegError E{};
  C.err = jpeg_std_error(&E.Manager);
  E.Manager.error_exit = &ErrorExit;
  E.Manager.output_message = &OutputMessage;
  unsigned char* Out = nullptr;
  unsigned long OutSize = 0;
  const bool Ok = WriteStep(C, E, &Out, &OutSize, Source->Width(), Source->Height(), Gray ? 1 : 3, Rows.data(), 95);
  jpeg_destroy_compress(&C);
  struct TFree {
    unsigned char* P;
    ~TFree() { std::free(P); }
  } Free{Out};
  if (!Ok) throw EImageSaveError(std::string("JPEG error: ") + E.Message);
  Stream.WriteBuffer(Out, static_cast<int64_t>(OutSize));
}

}  // namespace tavrel::imagecodecs
