// libpng is used through its C interface only: png.h gives the types, the functions come from
// the library loaded at run time. libpng reports errors through a callback that must not return
// into it, and raising a C++ exception through its C frames is undefined; so the error callback
// only records the message and jumps back (libpng's longjmp) to the setjmp point of the
// protected step that called libpng, and the exception is raised after that step returned.
// The protected steps keep no C++ objects with destructors alive across libpng calls.
#include "images/formats/TavrelImagePng.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <vector>

#include "base/TavrelDynLib.h"
#include "base/TavrelLibraryNames.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelInternalZLib.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel {

namespace {

// Loads and saves PNG through libpng functions bound at run time, or through a fallback when no
// usable library is loaded. The shared state is the one TLibPng that Png() returns; LoadPng and
// SavePng raise its kept error, run DetectLibPngVersion, and only then call the libpng routines,
// which hand Version to libpng. A load checks the chunks, reads the header, picks an image class,
// requests the transformations that match it and reads the rows. The callbacks leave errors in
// TPngContext, and RaiseRecorded turns them into exceptions after the failed step.
#define TAVREL_PNG_FUNCTIONS(X)                                                                                 \
  X(png_access_version_number) X(png_create_read_struct) X(png_create_write_struct) X(png_create_info_struct) \
  X(png_set_read_fn) X(png_set_write_fn) X(png_get_io_ptr) X(png_read_info) X(png_get_image_width)              \
  X(png_get_image_height) X(png_set_interlace_handling) X(png_get_bit_depth) X(png_get_color_type)              \
  X(png_get_valid) X(png_set_palette_to_rgb) X(png_set_rgb_to_gray_fixed) X(png_set_gray_to_rgb)                \
  X(png_get_bKGD) X(png_set_background) X(png_set_strip_alpha) X(png_set_tRNS_to_alpha) X(png_set_filler)      \
  X(png_read_update_info) X(png_get_rowbytes) X(png_read_image) X(png_read_end) X(png_destroy_read_struct)      \
  X(png_error) X(png_set_IHDR) X(png_write_info) X(png_write_image) X(png_write_end) X(png_destroy_write_struct)
// The jump out of libpng's frames on an error, which libpng has since 1.5: without it an older
// library cannot be used (as one of another version).
#define TAVREL_PNG_JUMP_FUNCTIONS(X) X(png_set_longjmp_fn) X(png_longjmp)

// Splits the number into its decimal fields: 10637 gives 10637 / 10000 = 1, 637 / 100 = 6 and 37,
// logged as 1.6.37.
void WarnIncompatibleLibPng(uint32_t Version) {
  LogWriteFormatNoCategory("LibPng dynamic library exists, but has incompatible version: %d.%d.%d", Version / 10000,
                           (Version % 10000) / 100, Version % 100);
}

// Holds the library and the pointers into it. The pointers are valid only as long as the library
// is loaded, so Reset clears them together with Lib.
struct TLibPng {
  std::unique_ptr<TDynLib> Lib;
// Each pointer has the name of its function, so a new entry in a list gets its field, load and
// clear at once. The :: is needed because the field hides the global name.
#define TAVREL_PNG_FIELD(Name) decltype(&::Name) Name = nullptr;
  TAVREL_PNG_FUNCTIONS(TAVREL_PNG_FIELD)
  TAVREL_PNG_JUMP_FUNCTIONS(TAVREL_PNG_FIELD)
#undef TAVREL_PNG_FIELD
  // Optional: old builds may lack it.
  decltype(&::png_set_expand_gray_1_2_4_to_8) png_set_expand_gray_1_2_4_to_8 = nullptr;
  // A switch apart from the binding: false makes Loaded() false while the library stays bound.
  bool Enabled = true;
  std::string Version;
  // The EDynLibError of a library without a required entry point: the module failed to start,
  // and every PNG routine raises it.
  std::exception_ptr BindError;

  // What the module does at its start; the error stays in BindError (raised when PNG is used).
  TLibPng() {
    // Bind throws when a required function is missing. The error is held back here so that the
    // static in Png() is still constructed and later calls can raise it each time.
    try {
      Bind(PngLibraryNames);
    } catch (...) {
      // Kept in BindError.
    }
  }

  void Bind(std::initializer_list<const char*> Names) {
    Reset();
    std::unique_ptr<TDynLib> Library = TDynLib::LoadFirst(Names);
    // Finding no library is not an error: everything stays unbound and BindError empty, which
    // sends LoadPng and SavePng to the fallback.
    if (!Library) return;
    try {
      // A required entry point that is missing raises EDynLibError naming it and the library.
      Library->SetSymbolError(SymbolErrorRaise);
// Loaded in two groups: a missing name raises in the first list, while in the second it leaves
// null, which is tested below so that the library can be refused with a warning.
#define TAVREL_PNG_LOAD(Name) Name = Library->SymbolAs<decltype(&::Name)>(#Name);
      TAVREL_PNG_FUNCTIONS(TAVREL_PNG_LOAD)
      Library->SetSymbolError(SymbolErrorNil);
      TAVREL_PNG_JUMP_FUNCTIONS(TAVREL_PNG_LOAD)
      png_set_expand_gray_1_2_4_to_8 =
          Library->SymbolAs<decltype(&::png_set_expand_gray_1_2_4_to_8)>("png_set_expand_gray_1_2_4_to_8");
#undef TAVREL_PNG_LOAD
    } catch (...) {
      // The order matters: Reset also clears BindError, so the error is stored after it. The
      // pointers are cleared because Library goes away when the exception leaves.
      Reset();
      BindError = std::current_exception();
      throw;
    }
    // Only libpng 1.x, and one with the jump: another is unloaded again (with the library, at the
    // end), and PNG goes through the fallback reader.
    const uint32_t V = png_access_version_number();
    bool Usable = LibPngVersionSupported(V);
    if (Usable && (!png_set_longjmp_fn || !png_longjmp)) {
      WarnIncompatibleLibPng(V);
      Usable = false;
    }
    if (!Usable) {
      Reset();
      return;
    }
    // Moved last, so Loaded() turns true only after the functions are bound and the version is
    // accepted.
    Lib = std::move(Library);
  }
  // Nothing bound (Enabled stays).
  void Reset() {
    Lib.reset();
#define TAVREL_PNG_CLEAR(Name) Name = nullptr;
    TAVREL_PNG_FUNCTIONS(TAVREL_PNG_CLEAR)
    TAVREL_PNG_JUMP_FUNCTIONS(TAVREL_PNG_CLEAR)
#undef TAVREL_PNG_CLEAR
    png_set_expand_gray_1_2_4_to_8 = nullptr;
    Version.clear();
    BindError = nullptr;
  }
  bool Loaded() const { return Lib && Enabled; }
  void RaiseBindError() const {
    if (BindError) std::rethrow_exception(BindError);
  }
};

TLibPng& Png() {
  // Bound on the first call. Nothing that the constructor runs may call Png(), since entering the
  // initialisation of L again from within itself is undefined.
  static TLibPng L;
  return L;
}

bool MissingWarned = false;

void WarnPngLibrariesMissing() {
  if (MissingWarned || DynamicLibrariesDisabled) return;
  MissingWarned = true;
  const std::string Advice =
      "\r\n  Make sure you have copied the required DLL files alongside the EXE file, with the correct CPU "
      "architecture (32-bit vs 64-bit).\r\n  We advise to build your applications using Tavrel Game Engine editor or "
      "(command-line) build tool, that will automatically place the required DLL files.";
  if (!ZLib())
    LogWriteNoCategory("Initializing dynamic Zlib library failed.\r\n  Note that it may also cause failures to "
                       "initialize libraries that require Zlib, like LibPng." +
                       Advice);
  if (!Png().Loaded())
    LogWriteNoCategory("Initializing dynamic LibPng library failed.\r\n  Loading PNG will use a slower approach." +
                       Advice);
}

const char* LibPngUserVersion() {
  // A kept bind error goes first because it names what is missing. The pointer returned below
  // belongs to Version and is valid only until that string changes.
  Png().RaiseBindError();
  if (!Png().Loaded())
    throw ELibPngNotAvailable(
        "LibPng (or it's dependency, ZLib) is not available, or has incorrect version. Make sure that the dynamic "
        "libraries for LibPng and ZLib are installed (or placed alongside the exe file on Windows).");
  return Png().Version.c_str();
}

// What the callbacks leave for the C++ side: libpng's error message or a stream exception.
struct TPngContext {
  TStream* Stream = nullptr;
  bool Failed = false;
  char Message[512] = {};
  // A stream exception cannot cross libpng's frames, so it waits here until RaiseRecorded.
  std::exception_ptr StreamError;
};

// png_get_io_ptr gives what png_set_read_fn or png_set_write_fn stored; before that call it is
// null, hence the test of C in PngErrorCallback.
TPngContext* ContextOf(png_structp P) { return static_cast<TPngContext*>(Png().png_get_io_ptr(P)); }

// Records the message and jumps back to the setjmp point of the active protected step (this
// frame holds no C++ objects).
void PngErrorCallback(png_structp P, png_const_charp Message) {
  TPngContext* C = ContextOf(P);
  // Only the first message is kept, cut to 511 characters.
  if (C && !C->Failed) {
    C->Failed = true;
    std::snprintf(C->Message, sizeof(C->Message), "%s", Message ? Message : "");
  }
  Png().png_longjmp(P, 1);
}

void PngWarningCallback(png_structp, png_const_charp Message) {
  const char* M = Message ? Message : "";
  if (std::strcmp(M, "iCCP: known incorrect sRGB profile") == 0) return;
  try {
    LogWarning("PNG", M);
  } catch (...) {
    // A warning must not unwind through libpng.
  }
}

void ReadCallback(png_structp P, png_bytep Data, size_t Length) {
  TPngContext* C = ContextOf(P);
  bool Error = false;
  try {
    C->Stream->ReadBuffer(Data, static_cast<int64_t>(Length));
  } catch (...) {
    C->StreamError = std::current_exception();
    Error = true;
  }
  // Called after the handler has ended: png_error jumps away, and a jump out of the catch block
  // would leave the caught exception unfinished.
  if (Error) Png().png_error(P, "Stream read error");
}

void WriteCallback(png_structp P, png_bytep Data, size_t Length) {
  TPngContext* C = ContextOf(P);
  bool Error = false;
  try {
    C->Stream->WriteBuffer(Data, static_cast<int64_t>(Length));
  } catch (...) {
    C->StreamError = std::current_exception();
    Error = true;
  }
  if (Error) Png().png_error(P, "Stream write error");
}

// Passed although it does nothing: with a null flush function libpng uses its default, which
// treats the io pointer as a FILE.
void FlushCallback(png_structp) {}

// Raises what the context recorded: the stream's own exception, or EInvalidPNG.
[[noreturn]] void RaiseRecorded(const TPngContext& C) {
  // The stream's exception goes first, because in that case Message holds only the text given to
  // png_error.
  if (C.StreamError) std::rethrow_exception(C.StreamError);
  throw EInvalidPNG(std::string("PNG error ") + C.Message);
}

struct THeader {
  uint32_t Width = 0, Height = 0, BitDepth = 0, ColorType = 0;
  bool HasTRNS = false;
};

// --- Protected steps: only plain data here.

bool ReadHeaderStep(png_structp P, png_infop I, THeader& H) {
  // Each step sets its own jump point, since the one of a returned step refers to a frame that is
  // gone. A libpng error comes back here as a nonzero result.
  if (setjmp(*Png().png_set_longjmp_fn(P, std::longjmp, sizeof(std::jmp_buf)))) return false;
  Png().png_read_info(P, I);
  H.Width = Png().png_get_image_width(P, I);
  H.Height = Png().png_get_image_height(P, I);
  H.BitDepth = Png().png_get_bit_depth(P, I);
  H.ColorType = Png().png_get_color_type(P, I);
  H.HasTRNS = Png().png_get_valid(P, I, PNG_INFO_tRNS) != 0;
  return true;
}

// A stream without a known size is not checked.
void CheckDataCanHoldRows(TStream& Stream, const THeader& H) {
  int64_t Remaining;
  try {
    Remaining = Stream.Size() - Stream.Position();
  } catch (const Exception&) {
    return;
  }
  if (Remaining >= 0) imagecodecs::CheckPngDataCanHoldRows(H.Width, H.Height, H.BitDepth, H.ColorType, uint64_t(Remaining));
}

enum TTarget { tGray, tGrayAlpha, tRGB, tRGBAlpha };

// Requests the transformations for the target; returns 0 on success, 1 on a libpng error,
// 2 when libpng lacks the gray expansion.
int TransformStep(png_structp P, png_infop I, TTarget Target, size_t& RowBytes) {
  if (setjmp(*Png().png_set_longjmp_fn(P, std::longjmp, sizeof(std::jmp_buf)))) return 1;
  TLibPng& L = Png();
  Png().png_set_interlace_handling(P);
  // ColorType, BitDepth and HasTRNS follow the format as the requests change it, so a later test
  // sees the result of the earlier ones. In ColorType 1 stands for palette, 2 for colour and 4 for
  // alpha: a palette file with tRNS goes from 3 to 6.
  uint32_t ColorType = L.png_get_color_type(P, I);
  uint32_t BitDepth = L.png_get_bit_depth(P, I);
  bool HasTRNS = L.png_get_valid(P, I, PNG_INFO_tRNS) != 0;
  // ExpandPalette
  if (ColorType & 1) {
    L.png_set_palette_to_rgb(P);
    if (HasTRNS) {
      ColorType = 6;
      HasTRNS = false;
    } else {
      ColorType = 2;
    }
    BitDepth = 8;
  }
  const bool Gray = Target == tGray || Target == tGrayAlpha;
  if (Gray) {
    if (ColorType & 2) {
      // The 1 makes libpng convert coloured pixels without a warning or error, and the negative
      // weights select its defaults.
      L.png_set_rgb_to_gray_fixed(P, 1, -1, -1);
      ColorType &= ~2u;
    }
    if (BitDepth < 8) {
      if (!L.png_set_expand_gray_1_2_4_to_8) return 2;
      L.png_set_expand_gray_1_2_4_to_8(P);
      BitDepth = 8;
    }
  } else if (!(ColorType & 2)) {
    if (BitDepth < 8) {
      if (!L.png_set_expand_gray_1_2_4_to_8) return 2;
      L.png_set_expand_gray_1_2_4_to_8(P);
      BitDepth = 8;
    }
    L.png_set_gray_to_rgb(P);
    ColorType |= 2;
  }
  if (Target == tGray || Target == tRGB) {
    // RemoveAlpha
    if (ColorType & 4) {
      png_color_16p Background = nullptr;
      // With a bKGD chunk the pixels are blended over that colour; without it the alpha is simply
      // dropped.
      if (L.png_get_bKGD(P, I, &Background) && Background)
        L.png_set_background(P, Background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
      else
        L.png_set_strip_alpha(P);
      ColorType &= ~4u;
    }
  } else {
    // TrnsToAlpha
    bool AlphaFromTrns = false;
    if (HasTRNS && !(ColorType & 4)) {
      L.png_set_tRNS_to_alpha(P);
      AlphaFromTrns = true;
    }
    // AddOpaqueAlpha (tRNS expansion already gives alpha samples).
    if (!(ColorType & 4) && !AlphaFromTrns) {
      // The filler is the full value of a sample, 255 or 65535, so it serves as opaque alpha.
      L.png_set_filler(P, BitDepth > 8 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    }
    ColorType |= 4;
  }
  // Must follow the last request: it applies them to the info, and only then is the row size that
  // of the output.
  L.png_read_update_info(P, I);
  RowBytes = L.png_get_rowbytes(P, I);
  return 0;
}

bool ReadRowsStep(png_structp P, png_bytepp Rows) {
  if (setjmp(*Png().png_set_longjmp_fn(P, std::longjmp, sizeof(std::jmp_buf)))) return false;
  Png().png_read_image(P, Rows);
  Png().png_read_end(P, nullptr);
  return true;
}

bool WriteStep(png_structp P, png_infop I, uint32_t W, uint32_t H, int ColorType, bool Interlaced,
               png_bytepp Rows) {
  if (setjmp(*Png().png_set_longjmp_fn(P, std::longjmp, sizeof(std::jmp_buf)))) return false;
  Png().png_set_IHDR(P, I, W, H, 8, ColorType, Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  Png().png_write_info(P, I);
  Png().png_write_image(P, Rows);
  Png().png_write_end(P, nullptr);
  return true;
}

// Frees libpng's structures on every way out, also when only P was created, in which case no info
// is passed.
struct TReadStructs {
  png_structp P = nullptr;
  png_infop I = nullptr;
  ~TReadStructs() {
    if (P) Png().png_destroy_read_struct(&P, I ? &I : nullptr, nullptr);
  }
};

struct TWriteStructs {
  png_structp P = nullptr;
  png_infop I = nullptr;
  ~TWriteStructs() {
    if (P) Png().png_destroy_write_struct(&P, I ? &I : nullptr);
  }
};

}  // namespace

// Walks the chunk headers from the current position and then restores it, so that a file cut
// inside a chunk is refused before libpng sees it. A stream that cannot tell its position or size
// is left unchecked.
void imagecodecs::CheckPngChunksFit(TStream& Stream) {
  int64_t Start, Size;
  try {
    Start = Stream.Position();
    Size = Stream.Size();
  } catch (const Exception&) {
    return;
  }
  bool Fits = true, OutOfRange = false;
  try {
    // Other data are libpng's to refuse.
    uint8_t Signature[8];
    if (Size - Start < 8 || Stream.Read(Signature, 8) != 8 || std::memcmp(Signature, "\x89PNG\r\n\x1A\n", 8) != 0) {
      Stream.SetPosition(Start);
      return;
    }
    int64_t Pos = Start + 8;
    while (Pos + 8 <= Size) {
      uint8_t Header[8];
      Stream.SetPosition(Pos);
      Stream.ReadBuffer(Header, 8);
      const uint32_t Length = Be32(Header);
      // PNG lengths have 31 bits; libpng refuses larger ones with this message.
      if (Length > 0x7FFFFFFFu) {
        OutOfRange = true;
        break;
      }
      // A chunk takes 8 bytes of header, Length of data and 4 of checksum. At Pos 33 in a file of
      // 140 bytes 107 are left, so a Length of 100 needs 112 and does not fit.
      if (int64_t(Length) + 12 > Size - Pos) {
        Fits = false;
        break;
      }
      if (std::memcmp(Header + 4, "IEND", 4) == 0) break;
      Pos += int64_t(Length) + 12;
    }
    Stream.SetPosition(Start);
  } catch (const Exception&) {
    Stream.SetPosition(Start);
    return;
  }
  // Raised only here, with the position restored and outside the try block, so that its handler
  // cannot take these for a failed stream.
  if (OutOfRange) throw EInvalidPNG("PNG error PNG unsigned integer out of range");
  if (!Fits) throw EReadError("Stream read error");
}

void imagecodecs::CheckPngDataCanHoldRows(uint32_t Width, uint32_t Height, uint32_t BitDepth, uint32_t ColorType,
                                          uint64_t Available) {
  // Sides over the limit are refused by the image itself.
  if (Width > MaxImageSide || Height > MaxImageSide) return;
  static const uint32_t ChannelsOfColorType[7] = {1, 0, 3, 1, 2, 0, 4};
  const uint32_t Channels = ColorType < 7 ? ChannelsOfColorType[ColorType] : 0;
  // The 1 is the filter byte of each row, and deflate expands data by at most about 1032 to 1. For
  // 1000 x 1000 RGB of 8 bits that is 3001 bytes a row and 3001000 in all, so fewer than 2907
  // bytes are refused.
  const uint64_t RowBytes = (uint64_t(Width) * Channels * std::min(BitDepth, 16u) + 7) / 8 + 1;
  if (RowBytes * Height / 1032 > Available)
    throw EInvalidPNG(Format("PNG error Not enough image data for %d x %d pixels", Width, Height));
}

const std::string& LibPngVersion() { return Png().Version; }

void DetectLibPngVersion() {
  TLibPng& L = Png();
  // Asks Lib and not Loaded(), so it also works while libpng is switched off. A filled Version
  // ends it, so the log line comes once for each binding.
  if (!L.Lib || !L.Version.empty()) return;
  const uint32_t V = L.png_access_version_number();
  L.Version = Format("%d.%d.%d", V / 10000, (V % 10000) / 100, V % 100);
  LogWriteFormatNoCategory("LibPng detected (version %s).", L.Version);
}

bool LibPngAvailable() { return Png().Loaded(); }
void SetLibPngEnabled(bool Value) { Png().Enabled = Value; }
// Not to be called during a load or save: Bind first drops the current library and its functions.
// Unlike the constructor, it lets the error reach the caller as well as keeping it.
void BindLibPng(std::initializer_list<const char*> Names) { Png().Bind(Names); }

bool LibPngVersionSupported(uint32_t Version) {
  if (Version / 10000 == 1) return true;
  WarnIncompatibleLibPng(Version);
  return false;
}

std::unique_ptr<TTavrelImage> LoadPngWithLibPng(TStream& Stream, const TImageClasses& AllowedImageClasses) {
  imagecodecs::CheckPngChunksFit(Stream);
  const char* UserVersion = LibPngUserVersion();
  TLibPng& L = Png();
  // Declared before S, so it is still there when S destroys the structures that point to it.
  TPngContext Context;
  Context.Stream = &Stream;
  TReadStructs S;
  S.P = L.png_create_read_struct(UserVersion, nullptr, &PngErrorCallback, &PngWarningCallback);
  CheckCondition(S.P != nullptr, "png_create_read_struct failed");
  S.I = L.png_create_info_struct(S.P);
  CheckCondition(S.I != nullptr, "png_create_info_struct failed");
  L.png_set_read_fn(S.P, &Context, &ReadCallback);

  THeader H;
  if (!ReadHeaderStep(S.P, S.I, H)) RaiseRecorded(Context);
  CheckDataCanHoldRows(Stream, H);

  // A palette file has type 3, which includes the 2 and so counts as colour; its transparency
  // shows only in HasTRNS.
  const bool HasAlpha = (H.ColorType & 4) != 0 || H.HasTRNS;
  const bool IsGray = (H.ColorType & 2) == 0;
  const bool HighDepth = H.BitDepth > 8;
  // In order of preference, the class that matches the file first. 8-bit gray with alpha, for one,
  // tries RGB with alpha before gray without, so that transparency survives if it can.
  const TImageClass* Candidates[4];
  auto Set = [&](const TImageClass& A, const TImageClass& B, const TImageClass& C, const TImageClass& D) {
    Candidates[0] = &A;
    Candidates[1] = &B;
    Candidates[2] = &C;
    Candidates[3] = &D;
  };
  if (!HighDepth) {
    if (IsGray && HasAlpha)
      Set(TGrayscaleAlphaImage::StaticClass(), TRGBAlphaImage::StaticClass(), TGrayscaleImage::StaticClass(),
          TRGBImage::StaticClass());
    else if (IsGray)
      Set(TGrayscaleImage::StaticClass(), TGrayscaleAlphaImage::StaticClass(), TRGBImage::StaticClass(),
          TRGBAlphaImage::StaticClass());
    else if (HasAlpha)
      Set(TRGBAlphaImage::StaticClass(), TRGBImage::StaticClass(), TGrayscaleAlphaImage::StaticClass(),
          TGrayscaleImage::StaticClass());
    else
      Set(TRGBImage::StaticClass(), TRGBAlphaImage::StaticClass(), TGrayscaleImage::StaticClass(),
          TGrayscaleAlphaImage::StaticClass());
  } else {
    if (IsGray && HasAlpha)
      Set(TGrayscaleAlphaFloatImage::StaticClass(), TRGBAlphaFloatImage::StaticClass(),
          TGrayscaleFloatImage::StaticClass(), TRGBFloatImage::StaticClass());
    else if (IsGray)
      Set(TGrayscaleFloatImage::StaticClass(), TGrayscaleAlphaFloatImage::StaticClass(),
          TRGBFloatImage::StaticClass(), TRGBAlphaFloatImage::StaticClass());
    else if (HasAlpha)
      Set(TRGBAlphaFloatImage::StaticClass(), TRGBFloatImage::StaticClass(), TGrayscaleAlphaFloatImage::StaticClass(),
          TGrayscaleFloatImage::StaticClass());
    else
      Set(TRGBFloatImage::StaticClass(), TRGBAlphaFloatImage::StaticClass(), TGrayscaleFloatImage::StaticClass(),
          TGrayscaleAlphaFloatImage::StaticClass());
  }
  // Stays when none of the four is allowed, so the result may be of a class outside
  // AllowedImageClasses.
  const TImageClass* Chosen = Candidates[0];
  for (const TImageClass* C : Candidates)
    if (ImageClassAllowed(*C, AllowedImageClasses)) {
      Chosen = C;
      break;
    }
  // The size comes from the file: Create refuses it before allocating when it is too large.
  std::unique_ptr<TTavrelImage> Result = Chosen->Create(H.Width, H.Height);

  const uint32_t Components = Chosen->ColorComponentsCount;
  const TTarget Target = Components == 1 ? tGray : Components == 2 ? tGrayAlpha : Components == 3 ? tRGB : tRGBAlpha;
  size_t RowBytes = 0;
  const int T = TransformStep(S.P, S.I, Target, RowBytes);
  if (T == 1) RaiseRecorded(Context);
  if (T == 2)
    throw EPngTransformError(
        "Your png library doesn't have png_set_expand_gray_1_2_4_to_8, needed to handle this image");
  const bool Float = HighDepth;
  // libpng delivers 2 bytes per sample where the float image has 4, so a 12-byte pixel counts 6.
  const uint32_t BytesPerPixel = Float ? Chosen->PixelSize * 2 / 4 : Chosen->PixelSize;
  // libpng writes RowBytes through each row pointer, so a larger row would run past the memory set
  // aside for it.
  if (RowBytes != size_t(H.Width) * BytesPerPixel)
    throw EInternalError(Format("PNG transformations resulted in wrong row size. Our image class %s, width: %d, "
                                "will be read using bytes per pixel: %d, row size: %d. PNG reported row size: %d",
                                Chosen->Name, H.Width, BytesPerPixel, uint64_t(H.Width) * BytesPerPixel,
                                uint64_t(RowBytes)));
  std::vector<png_bytep> Rows(H.Height);
  std::vector<uint8_t> Buffer;
  if (Float) {
    // 16-bit rows do not have the image's layout, so the whole picture is gathered first, with the
    // top row first; the flip comes with the conversion to float below.
    Buffer.resize(RowBytes * H.Height);
    for (uint32_t Y = 0; Y < H.Height; ++Y) Rows[Y] = Buffer.data() + size_t(Y) * RowBytes;
  } else {
    for (uint32_t Y = 0; Y < H.Height; ++Y) Rows[Y] = Result->RowPtr(H.Height - 1 - Y);
  }
  if (!ReadRowsStep(S.P, Rows.data())) RaiseRecorded(Context);
  if (Float) {
    const size_t Samples = size_t(H.Width) * Components;
    for (uint32_t Y = 0; Y < H.Height; ++Y) {
      const uint8_t* Src = Rows[Y];
      float* Dst = reinterpret_cast<float*>(Result->RowPtr(H.Height - 1 - Y));
      for (size_t K = 0; K < Samples; ++K)
        Dst[K] = static_cast<float>((uint32_t(Src[2 * K]) << 8 | Src[2 * K + 1]) / 65535.0);
    }
  }
  return Result;
}

void SavePngWithLibPng(const TEncodedImage& Encoded, TStream& Stream, bool Interlaced) {
  const auto* Image = dynamic_cast<const TTavrelImage*>(&Encoded);
  const std::string NotPossible = Format("Saving to PNG image class %s not possible", Encoded.ClassName());
  if (!Image) throw EImageSaveError(NotPossible);
  int ColorType;
  if (Image->InheritsFrom(TRGBImage::StaticClass()))
    ColorType = 2;
  else if (Image->InheritsFrom(TRGBAlphaImage::StaticClass()))
    ColorType = 6;
  else if (Image->InheritsFrom(TGrayscaleImage::StaticClass()))
    ColorType = 0;
  else if (Image->InheritsFrom(TGrayscaleAlphaImage::StaticClass()))
    ColorType = 4;
  else
    throw EImageSaveError(NotPossible);
  if (Image->IsEmpty()) throw EImageSaveError("Cannot save an empty image to PNG");
  const char* UserVersion = LibPngUserVersion();
  TLibPng& L = Png();
  TPngContext Context;
  Context.Stream = &Stream;
  TWriteStructs S;
  S.P = L.png_create_write_struct(UserVersion, nullptr, &PngErrorCallback, &PngWarningCallback);
  CheckCondition(S.P != nullptr, "png_create_write_struct failed");
  S.I = L.png_create_info_struct(S.P);
  CheckCondition(S.I != nullptr, "png_create_info_struct failed");
  L.png_set_write_fn(S.P, &Context, &WriteCallback, &FlushCallback);
  std::vector<png_bytep> Rows(Image->Height());
  for (uint32_t Y = 0; Y < Image->Height(); ++Y)
    Rows[Y] = const_cast<png_bytep>(Image->RowPtr(Image->Height() - 1 - Y));
  // The data go to Stream as they are produced, so after a failure the part already written stays
  // there.
  if (!WriteStep(S.P, S.I, Image->Width(), Image->Height(), ColorType, Interlaced, Rows.data()))
    RaiseRecorded(Context);
}

std::unique_ptr<TEncodedImage> LoadPng(TStream& Stream, const TImageClasses& AllowedImageClasses) {
  // A library with a missing function raises here and is not replaced by the fallback, which
  // serves when there is no library, an unusable one or a switched-off one.
  Png().RaiseBindError();
  if (Png().Loaded()) {
    DetectLibPngVersion();
    return LoadPngWithLibPng(Stream, AllowedImageClasses);
  }
  WarnPngLibrariesMissing();
  return imagecodecs::LoadPNGStb(imagecodecs::ReadRest(Stream));
}

void SavePng(const TEncodedImage& Image, TStream& Stream) {
  Png().RaiseBindError();
  if (Png().Loaded()) {
    DetectLibPngVersion();
    SavePngWithLibPng(Image, Stream, false);
    return;
  }
  imagecodecs::SavePNG(Image, Stream);
}

}  // namespace tavrel
