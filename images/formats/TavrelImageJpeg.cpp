// JPEG through libjpeg-turbo. libjpeg's error_exit must not return, and a C++ exception must
// not pass through its C frames: it records the message and longjmps back to the protected step,
// which holds no C++ objects with destructors; the exception is raised after the step returned.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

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

// A file that ends early is only a warning to libjpeg (it pads the picture with gray): treat it
// as the error it is.
void EmitMessage(j_common_ptr Info, int Level) {
  if (Level == -1 && Info->err->msg_code == JWRN_JPEG_EOF) ErrorExit(Info);
}

bool ReadHeaderStep(jpeg_decompress_struct& D, TJpegError& E, const uint8_t* Data, size_t Size) {
  if (setjmp(E.Jump)) return false;
  jpeg_create_decompress(&D);
  jpeg_mem_src(&D, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&D, TRUE);
  D.out_color_space = D.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&D);
  return true;
}

bool ReadRowsStep(jpeg_decompress_struct& D, TJpegError& E, uint8_t** Rows, uint32_t Height) {
  if (setjmp(E.Jump)) return false;
  while (D.output_scanline < Height) jpeg_read_scanlines(&D, Rows + D.output_scanline, Height - D.output_scanline);
  jpeg_finish_decompress(&D);
  return true;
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
  if (!ReadHeaderStep(D, E, Data.data(), Data.size()))
    throw EInvalidImageFormat(std::string("JPEG error: ") + E.Message);
  const uint32_t W = D.output_width, H = D.output_height;
  const bool Gray = D.output_components == 1;
  std::unique_ptr<TTavrelImage> Image =
      (Gray ? TGrayscaleImage::StaticClass() : TRGBImage::StaticClass()).Create(W, H);
  std::vector<uint8_t*> Rows(H);
  for (uint32_t Y = 0; Y < H; ++Y) Rows[Y] = Image->RowPtr(H - 1 - Y);
  if (!ReadRowsStep(D, E, Rows.data(), H)) throw EInvalidImageFormat(std::string("JPEG error: ") + E.Message);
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
