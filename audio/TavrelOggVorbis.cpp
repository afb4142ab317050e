// libvorbisfile's C callbacks work on our streams; no exception may cross its C frames, so the
// callbacks catch everything and report failure the way the library expects.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include "audio/TavrelOggVorbis.h"

#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <limits>

#include "base/TavrelDynLib.h"
#include "base/TavrelLibraryNames.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreamUtils.h"

namespace tavrel {

namespace {

// Lib and the five pointers are set and cleared together, so Loaded() means that all five can be
// called. The members carry the names of the C functions, which is why their types are taken with
// a leading :: from the library's header.
struct TVorbisFileLibrary {
  std::unique_ptr<TDynLib> Lib;
  decltype(&::ov_open_callbacks) ov_open_callbacks = nullptr;
  decltype(&::ov_info) ov_info = nullptr;
  decltype(&::ov_time_total) ov_time_total = nullptr;
  decltype(&::ov_read) ov_read = nullptr;
  decltype(&::ov_clear) ov_clear = nullptr;

  void Load() {
    Lib = TDynLib::LoadFirst(VorbisFileLibraryNames);
    if (!Lib) return;
    Lib->SetSymbolError(SymbolErrorNil);
    ov_open_callbacks = Lib->SymbolAs<decltype(ov_open_callbacks)>("ov_open_callbacks");
    ov_info = Lib->SymbolAs<decltype(ov_info)>("ov_info");
    ov_time_total = Lib->SymbolAs<decltype(ov_time_total)>("ov_time_total");
    ov_read = Lib->SymbolAs<decltype(ov_read)>("ov_read");
    ov_clear = Lib->SymbolAs<decltype(ov_clear)>("ov_clear");
    // One missing function makes the whole library count as absent, so callers test Loaded() and
    // not single pointers.
    if (!ov_open_callbacks || !ov_info || !ov_time_total || !ov_read || !ov_clear) Unload();
  }
  void Unload() {
    Lib.reset();
    ov_open_callbacks = nullptr;
    ov_info = nullptr;
    ov_time_total = nullptr;
    ov_read = nullptr;
    ov_clear = nullptr;
  }
  bool Loaded() const { return Lib != nullptr; }
};

// Kept until the process ends: the library is never unloaded behind a running decoder.
TVorbisFileLibrary& VorbisFile() {
  // The local static is initialised once even when several threads arrive together, and the object
  // is never deleted, so no destructor unloads the library at exit.
  static TVorbisFileLibrary* L = [] {
    auto* R = new TVorbisFileLibrary();
    R->Load();
    return R;
  }();
  return *L;
}

// Works like fread: the result counts whole items, not bytes. With Size 4 and 10 bytes read it
// returns 2; with Size 1 it is the byte count.
size_t ReadCallback(void* Ptr, size_t Size, size_t Count, void* Source) {
  if (Size == 0 || Count == 0) return 0;
  try {
    const uint64_t Bytes = static_cast<uint64_t>(Size) * Count;
    const int64_t Got = static_cast<TStream*>(Source)->Read(Ptr, static_cast<int64_t>(Bytes));
    return Got <= 0 ? 0 : static_cast<size_t>(Got) / Size;
  } catch (...) {
    // libvorbisfile tells a read error from the end of the data by errno.
    errno = EIO;
    return 0;
  }
}

// At opening, libvorbisfile tries a seek and takes -1 to mean that the source can only be read
// forward. A stream that raises on seeking therefore still has a chance to be decoded.
int SeekCallback(void* Source, ogg_int64_t Offset, int Whence) {
  try {
    TStream* S = static_cast<TStream*>(Source);
    switch (Whence) {
      case SEEK_SET:
        S->Seek(Offset, soBeginning);
        return 0;
      case SEEK_CUR:
        S->Seek(Offset, soCurrent);
        return 0;
      case SEEK_END:
        S->Seek(Offset, soEnd);
        return 0;
      default:
        return -1;
    }
  } catch (...) {
    return -1;
  }
}

// Called by ov_clear. It leaves the source alone because the decoder does not own it, and because
// TOggVorbisStream::Seek rewinds the same source after closing the decoder.
int CloseCallback(void*) { return 0; }

long TellCallback(void* Source) {
  try {
    // (vorbisfile's position is a long, 32 bits on Windows: a position beyond it is an error there,
    // never a wrapped value.)
    const int64_t Position = static_cast<TStream*>(Source)->Position();
    return Position > std::numeric_limits<long>::max() ? -1 : static_cast<long>(Position);
  } catch (...) {
    return -1;
  }
}

// Takes 0 as success and raises for any other code. Read therefore passes only negative results,
// since a positive result of ov_read is a byte count.
void CheckVorbisFile(int Code, const char* Situation) {
  if (Code == 0) return;
  throw EOggVorbisFileError(
      Format("VorbisFile error %d at \"%s\": %s", Code, Situation, VorbisErrorDescription(Code)));
}

}  // namespace

bool VorbisFileInitialized() { return VorbisFile().Loaded(); }

// The table object stays the same and only its contents change. A decoder opened earlier would
// hand its state to the functions of the newly loaded library, or call null pointers if the
// loading failed.
void VorbisFileReload() {
  VorbisFile().Unload();
  VorbisFile().Load();
}

std::string VorbisErrorDescription(int Code) {
  switch (Code) {
    case OV_FALSE: return "No data available";
    case OV_HOLE: return "Vorbisfile encountered missing or corrupt data in the bitstream";
    case OV_EREAD: return "Read error while fetching compressed data for decode";
    case OV_EFAULT: return "Internal inconsistency in decode state";
    case OV_EIMPL: return "Feature not implemented";
    case OV_EINVAL: return "Either an invalid argument, or incompletely initialized argument passed to libvorbisfile call";
    case OV_ENOTVORBIS: return "The given file/data was not recognized as Ogg Vorbis data";
    case OV_EBADHEADER: return "The file/data is apparently an Ogg Vorbis stream, but contains a corrupted or undecipherable header";
    case OV_EVERSION: return "The bitstream format revision of the given stream is not supported";
    case OV_EBADLINK: return "The given link exists in the Vorbis data stream, but is not decipherable due to garbacge or corruption";
    case OV_ENOSEEK: return "The given stream is not seekable";
    default: return "(unknown vorbisfile error code)";
  }
}

// Keeps vorbisfile's type out of the header. The state sits on the heap behind FDecoder, so its
// address stays fixed from the open to ov_clear.
struct TOggVorbisStream::TDecoder {
  OggVorbis_File File{};
};

TOggVorbisStream::TOggVorbisStream(TStream* Source, TSoundDataFormat& DataFormat, uint32_t& Channels,
                                   float& Frequency, double& Duration)
    : FSource(Source), FDecoder(std::make_unique<TDecoder>()) {
  OpenDecoder(DataFormat, Channels, Frequency, Duration);
}

TOggVorbisStream::~TOggVorbisStream() { CloseDecoder(); }

// Shared by the constructor and by the seek back to the beginning. The four results are written
// only after the open has succeeded.
void TOggVorbisStream::OpenDecoder(TSoundDataFormat& DataFormat, uint32_t& Channels, float& Frequency,
                                   double& Duration) {
  TVorbisFileLibrary& L = VorbisFile();
  if (!L.Loaded())
    throw EOggVorbisMissingLibraryError(
        "Library to decode OggVorbis (LibVorbisFile on desktops, Tremolo on mobile) is not available");
  const ov_callbacks Callbacks{&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
  // ov_open_callbacks clears the state itself when it fails.
  CheckVorbisFile(L.ov_open_callbacks(FSource, &FDecoder->File, nullptr, 0, Callbacks), "ov_open_callbacks");
  // Set only after a successful open, so CloseDecoder does not call ov_clear on a state that a
  // failed open has already cleared.
  FOpened = true;
  const vorbis_info* Info = L.ov_info(&FDecoder->File, -1);
  Channels = Info ? static_cast<uint32_t>(Info->channels) : 0;
  Frequency = Info ? static_cast<float>(Info->rate) : 0.0f;
  DataFormat = sfPcm16;
  Duration = L.ov_time_total(&FDecoder->File, -1);
  // The error code arrives in the same double as the seconds. A duration of 0 then means that the
  // length is unknown.
  if (Duration == OV_EINVAL) {
    LogWarningNoCategory("Cannot read OggVorbis duration, the requested bitstream may not be seekable");
    Duration = 0;
  }
}

void TOggVorbisStream::CloseDecoder() {
  if (!FOpened) return;
  VorbisFile().ov_clear(&FDecoder->File);
  FOpened = false;
}

// Fills Buffer by repeated ov_read calls, since one call may decode only a small piece. With Count
// 32768 and pieces of 4096 bytes, the loop stops after seven pieces, with 4096 bytes left, and
// 28672 is returned.
int64_t TOggVorbisStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // ov_read takes its length as an int, so a larger request is cut down and simply returns fewer
  // bytes.
  if (Count > INT_MAX) Count = INT_MAX;
  TVorbisFileLibrary& L = VorbisFile();
  char* Out = static_cast<char*>(Buffer);
  int Section = 0;
  // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples, which matches the sfPcm16
  // that OpenDecoder reports.
  long R = L.ov_read(&FDecoder->File, Out, static_cast<int>(Count), 0, 2, 1, &Section);
  if (R < 0) CheckVorbisFile(static_cast<int>(R), "ov_read");
  int64_t Result = R;
  int64_t Remaining = Count - R;
  // The last 4096 bytes or fewer may stay unfilled, so a result a little below Count does not mean
  // the end of the data.
  while (Remaining > 4096) {
    R = L.ov_read(&FDecoder->File, Out + Result, static_cast<int>(Remaining), 0, 2, 1, &Section);
    if (R < 0) CheckVorbisFile(static_cast<int>(R), "ov_read");
    if (R == 0) break;
    Result += R;
    Remaining -= R;
  }
  return Result;
}

int64_t TOggVorbisStream::Write(const void*, int64_t) {
  throw EStreamNotImplementedWrite("TOggVorbisStream: writing is not supported");
}

int64_t TOggVorbisStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == soCurrent) return 0;
  if (Offset == 0 && Origin == soBeginning) {
    // The order matters: the old state is cleared first, then the source goes back to 0, because
    // ov_open_callbacks reads the headers from the current position. The format values land in
    // locals and are dropped, as the caller has them from the constructor.
    CloseDecoder();
    FSource->SetPosition(0);
    TSoundDataFormat DataFormat;
    uint32_t Channels;
    float Frequency;
    double Duration;
    OpenDecoder(DataFormat, Channels, Frequency, Duration);
    return 0;
  }
  throw EStreamNotImplementedSeek(
      "TOggVorbisStream.Seek not supported for these arguments (only seeking to current or beginning position are "
      "allowed)");
}

std::unique_ptr<TStream> OggVorbisReadStream(const std::string&, TStream& Stream, TSoundDataFormat& DataFormat,
                                             uint32_t& Channels, float& Frequency, double& Duration) {
  return std::make_unique<TOggVorbisStream>(&Stream, DataFormat, Channels, Frequency, Duration);
}

void RegisterOggVorbisFormat() {
  if (!RegisteredSoundFormats().FindMime("audio/ogg")) RegisterSoundFormat("audio/ogg", &OggVorbisReadStream);
}

}  // namespace tavrel
