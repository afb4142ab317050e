#include "files/TavrelZip.h"

#include <lzma.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFindFiles.h"
#include "files/TavrelInternalUri.h"

namespace tavrel {

// The archive's input: our stream, read through libzip's source callback. libzip never frees
// the stream; the archive frees it at Close when it is owned.
struct TTavrelZip::TSource {
  TStream* Stream = nullptr;
  std::unique_ptr<TStream> Owned;
  int64_t Base = 0;      // stream offset of the archive's first byte (data may precede it)
  int64_t Position = 0;  // where the stream stands, relative to Base, so that sequential reads need no seek
  int64_t Size = 0;      // bytes from Base to the end of the stream
  zip_error_t Error;

  TSource() { zip_error_init(&Error); }
  ~TSource() { zip_error_fini(&Error); }

  static zip_int64_t Callback(void* UserData, void* Data, zip_uint64_t Length, zip_source_cmd_t Command) {
    TSource& S = *static_cast<TSource*>(UserData);
    try {
      switch (Command) {
        case ZIP_SOURCE_OPEN:
          S.Position = S.Stream->Seek(S.Base, soBeginning) - S.Base;
          return 0;
        case ZIP_SOURCE_READ: {
          if (Length > static_cast<zip_uint64_t>(std::numeric_limits<int64_t>::max())) Length = INT32_MAX;
          int64_t Done = 0;
          while (Done < static_cast<int64_t>(Length)) {
            const int64_t N = S.Stream->Read(static_cast<uint8_t*>(Data) + Done, static_cast<int64_t>(Length) - Done);
            if (N <= 0) break;
            Done += N;
          }
          S.Position += Done;
          return Done;
        }
        case ZIP_SOURCE_CLOSE:
          return 0;
        case ZIP_SOURCE_STAT: {
          if (Length < sizeof(zip_stat_t)) {
            zip_error_set(&S.Error, ZIP_ER_INVAL, 0);
            return -1;
          }
          zip_stat_t* St = static_cast<zip_stat_t*>(Data);
          zip_stat_init(St);
          St->size = static_cast<zip_uint64_t>(S.Size);
          St->valid |= ZIP_STAT_SIZE;
          return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
          return zip_error_to_data(&S.Error, Data, Length);
        case ZIP_SOURCE_FREE:
          return 0;
        case ZIP_SOURCE_SEEK: {
          const zip_int64_t New = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(S.Position),
                                                                 static_cast<zip_uint64_t>(S.Size), Data, Length, &S.Error);
          if (New < 0) return -1;
          if (New != S.Position) S.Position = S.Stream->Seek(S.Base + New, soBeginning) - S.Base;
          return 0;
        }
        case ZIP_SOURCE_TELL:
          return S.Position;
        case ZIP_SOURCE_ACCEPT_EMPTY:
          return 0;  // an empty file is no archive
        case ZIP_SOURCE_SUPPORTS:
          return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_ACCEPT_EMPTY, -1);
        default:
          zip_error_set(&S.Error, ZIP_ER_OPNOTSUPP, 0);
          return -1;
      }
    } catch (const std::exception&) {
      // Exceptions must not cross libzip; it reports a read error instead.
      zip_error_set(&S.Error, ZIP_ER_READ, EIO);
      return -1;
    }
  }
};

TTavrelZip::TTavrelZip() = default;

TTavrelZip::~TTavrelZip() {
  Close();
  UnregisterUrlProtocol();
}

void TTavrelZip::Open(const std::string& Url) { Open(DownloadUrl(Url)); }

void TTavrelZip::Open(std::unique_ptr<TStream> Stream) {
  TStream* S = Stream.get();
  OpenSource(S, std::move(Stream));
}

void TTavrelZip::Open(TStream& Stream) { OpenSource(&Stream, nullptr); }

namespace {

// How many bytes precede the archive in the stream (a self-extracting program, a launcher
// script): the end-of-central-directory record says where the central directory starts,
// counted from the archive's first byte, and how long it is; it really ends where that record
// (or the zip64 record in front of it) begins. 0 when the tail shows no such record or no
// prefix.
int64_t ArchivePrefixSize(TStream& Stream, int64_t Size) {
  constexpr int64_t EndRecord = 22, Zip64Locator = 20, Zip64EndRecord = 56;
  const int64_t TailSize = std::min<int64_t>(Size, EndRecord + 0xFFFF + Zip64Locator + Zip64EndRecord);
  if (TailSize < EndRecord) return 0;
  std::vector<uint8_t> Tail(static_cast<size_t>(TailSize));
  const int64_t TailStart = Size - TailSize;
  Stream.Seek(TailStart, soBeginning);
  Stream.ReadBuffer(Tail.data(), TailSize);
  for (int64_t At = TailSize - EndRecord; At >= 0; --At) {
    const uint8_t* E = Tail.data() + At;
    if (Le32(E) != 0x06054B50u) continue;
    const uint16_t CommentLength = static_cast<uint16_t>(E[20] | (E[21] << 8));
    if (At + EndRecord + CommentLength > TailSize) continue;
    uint64_t DirectorySize = Le32(E + 12), DirectoryOffset = Le32(E + 16);
    int64_t DirectoryEnd = TailStart + At;
    if (At >= Zip64Locator && Le32(E - Zip64Locator) == 0x07064B50u) {
      if (At < Zip64Locator + Zip64EndRecord) return 0;
      const uint8_t* R = E - Zip64Locator - Zip64EndRecord;
      if (Le32(R) != 0x06064B50u) return 0;
      DirectorySize = Le64(R + 40);
      DirectoryOffset = Le64(R + 48);
      DirectoryEnd -= Zip64Locator + Zip64EndRecord;
    }
    if (DirectorySize > static_cast<uint64_t>(DirectoryEnd) ||
        DirectoryOffset > static_cast<uint64_t>(DirectoryEnd) - DirectorySize)
      return 0;
    return DirectoryEnd - static_cast<int64_t>(DirectorySize) - static_cast<int64_t>(DirectoryOffset);
  }
  return 0;
}

}  // namespace

void TTavrelZip::OpenSource(TStream* Stream, std::unique_ptr<TStream> Owned) {
  Close();
  auto Source = std::make_unique<TSource>();
  Source->Stream = Stream;
  Source->Owned = std::move(Owned);
  const int64_t StreamSize = Stream->Size();
  zip_t* Archive = nullptr;
  std::string FirstError;
  // The archive at the stream's start, else (when that fails) after the bytes that precede it.
  for (int Attempt = 0; Attempt < 2 && !Archive; ++Attempt) {
    if (Attempt == 1) {
      int64_t Prefix = 0;
      try {
        Prefix = ArchivePrefixSize(*Stream, StreamSize);
      } catch (const std::exception&) {
        Prefix = 0;
      }
      if (Prefix <= 0) break;
      Source->Base = Prefix;
    }
    Source->Position = 0;
    Source->Size = StreamSize - Source->Base;
    zip_error_t Error;
    zip_error_init(&Error);
    zip_source_t* ZS = zip_source_function_create(&TSource::Callback, Source.get(), &Error);
    if (ZS) {
      Archive = zip_open_from_source(ZS, ZIP_RDONLY, &Error);
      if (!Archive) zip_source_free(ZS);
    }
    if (!Archive && Attempt == 0) FirstError = zip_error_strerror(&Error);
    zip_error_fini(&Error);
  }
  if (!Archive) throw EZipError("Cannot open ZIP archive: " + FirstError);
  FArchive = Archive;
  FSource = std::move(Source);
  RebuildFiles();
}

void TTavrelZip::Close() {
  if (FArchive) {
    zip_discard(FArchive);  // read-only: nothing to write; frees the source
    FArchive = nullptr;
  }
  FSource.reset();
  RebuildFiles();
}

void TTavrelZip::RebuildFiles() {
  FFiles.clear();
  FFileIndexes.clear();
  FIndexOf.clear();
  if (!FArchive) return;
  const zip_int64_t N = zip_get_num_entries(FArchive, 0);
  for (zip_int64_t I = 0; I < N; ++I) {
    const char* Name = zip_get_name(FArchive, static_cast<zip_uint64_t>(I), ZIP_FL_ENC_GUESS);
    if (!Name) continue;
    std::string S = Name;
    if (!S.empty() && S.back() == '/') continue;
    FIndexOf.emplace(S, I);  // keeps the first of duplicates
    FFiles.push_back(std::move(S));
    FFileIndexes.push_back(I);
  }
}

namespace {

// Reads what F delivers into Data. The declared size is the archive's word, not a fact (it may
// be far beyond the archive): the buffer starts with at most Expected bytes, never more than a
// bounded block, and grows as data arrives, so the data itself decides the length. Limit is
// the most that the bytes really present can give.
void ReadZipFile(zip_file_t* F, uint64_t Expected, uint64_t Limit, const std::string& PathInZip,
                 std::vector<uint8_t>& Data) {
  constexpr uint64_t FirstBlockLimit = uint64_t(64) << 20;
  Expected = std::min({Expected, Limit, FirstBlockLimit});
  Data.resize(static_cast<size_t>(Expected) + 1);  // one more byte shows the end at once
  size_t Used = 0;
  for (;;) {
    if (Used == Data.size()) Data.resize(Data.size() < 65536 ? 65536 : Data.size() * 2);
    const zip_int64_t N = zip_fread(F, Data.data() + Used, Data.size() - Used);
    if (N < 0) throw EZipError(Format("Cannot read \"%s\" from ZIP: %s", PathInZip, zip_file_strerror(F)));
    if (N == 0) break;
    Used += static_cast<size_t>(N);
  }
  Data.resize(Used);
  // What a wrong declared size or the doubling reserved beyond the data is given back.
  if (Data.capacity() - Used > std::max<size_t>(65536, Used / 2)) Data.shrink_to_fit();
}

// An entry compressed with LZMA, which libzip does not decode: Raw holds its stored bytes (the
// LZMA SDK's version, the size of the properties, the properties, then the raw LZMA data),
// decoded up to the declared size or the data's end marker, then checked against its CRC.
void DecodeLzmaEntry(const std::vector<uint8_t>& Raw, const zip_stat_t& St, const std::string& PathInZip,
                     std::vector<uint8_t>& Data) {
  const auto Fail = [&](const char* What) {
    throw EZipError(Format("Cannot read \"%s\" from ZIP: %s", PathInZip, What));
  };
  if (Raw.size() < 4) Fail("Truncated LZMA data");
  const size_t PropertiesSize = Raw[2] | (Raw[3] << 8);
  if (PropertiesSize != 5 || Raw.size() < 4 + PropertiesSize) Fail("Invalid LZMA properties");
  lzma_filter Filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&Filters[0], nullptr, Raw.data() + 4, PropertiesSize) != LZMA_OK)
    Fail("Invalid LZMA properties");
  const bool SizeKnown = (St.valid & ZIP_STAT_SIZE) != 0;
  const uint64_t Size = SizeKnown ? St.size : UINT64_MAX;
  // The decoder allocates the whole dictionary that the properties ask for (up to 4 GiB) at
  // once. Matches never reach back beyond the data's start, so a dictionary longer than the
  // data is never used; nor more than the stored bytes can expand to.
  auto* Options = static_cast<lzma_options_lzma*>(Filters[0].options);
  Options->dict_size = static_cast<uint32_t>(std::min<uint64_t>(
      {Options->dict_size, std::max<uint64_t>(Size, LZMA_DICT_SIZE_MIN),
       std::max<uint64_t>(Raw.size() * uint64_t(1032), uint64_t(1) << 20)}));
  lzma_stream Strm = LZMA_STREAM_INIT;
  const lzma_ret Init = lzma_raw_decoder(&Strm, Filters);
  free(Filters[0].options);
  if (Init != LZMA_OK) {
    lzma_end(&Strm);
    Fail(Init == LZMA_MEM_ERROR ? "Not enough memory for LZMA data" : "Invalid LZMA properties");
  }
  Strm.next_in = Raw.data() + 4 + PropertiesSize;
  Strm.avail_in = Raw.size() - 4 - PropertiesSize;
  // Like the other methods: a bounded first block, grown as the data arrives.
  Data.resize(static_cast<size_t>(std::min<uint64_t>({Size, uint64_t(64) << 20, Raw.size() * uint64_t(8) + 65536})));
  uint64_t Used = 0;
  lzma_ret R = LZMA_OK;
  while (Used < Size) {
    if (Used == Data.size()) Data.resize(static_cast<size_t>(std::min<uint64_t>(Size, Data.size() * uint64_t(2) + 65536)));
    Strm.next_out = Data.data() + Used;
    Strm.avail_out = static_cast<size_t>(Data.size() - Used);
    R = lzma_code(&Strm, LZMA_RUN);
    Used = Strm.total_out;
    if (R == LZMA_STREAM_END) break;
    if (R != LZMA_OK || (Strm.avail_in == 0 && Strm.avail_out > 0)) break;
  }
  lzma_end(&Strm);
  Data.resize(static_cast<size_t>(Used));
  if (R != LZMA_OK && R != LZMA_STREAM_END) Fail(R == LZMA_MEM_ERROR ? "Not enough memory for LZMA data" : "Damaged LZMA data");
  if (SizeKnown && Used != Size) Fail("Truncated LZMA data");
  if ((St.valid & ZIP_STAT_CRC) && lzma_crc32(Data.data(), Data.size(), 0) != St.crc) Fail("CRC error");
  if (Data.capacity() - Data.size() > std::max<size_t>(65536, Data.size() / 2)) Data.shrink_to_fit();
}

}  // namespace

std::unique_ptr<TMemoryStream> TTavrelZip::Read(const std::string& PathInZip) {
  if (!FArchive) throw EZipNotOpen("Cannot read from ZIP, it is not open for reading");
  const auto It = FIndexOf.find(PathInZip);
  if (It == FIndexOf.end()) throw EDownloadError(Format("File \"%s\" does not exist in the ZIP archive", PathInZip));
  const zip_uint64_t Index = static_cast<zip_uint64_t>(It->second);
  zip_stat_t St;
  zip_stat_init(&St);
  if (zip_stat_index(FArchive, Index, 0, &St) != 0)
    throw EZipError(Format("Cannot read \"%s\" from ZIP: %s", PathInZip, zip_strerror(FArchive)));
  const bool Lzma = (St.valid & ZIP_STAT_COMP_METHOD) && St.comp_method == ZIP_CM_LZMA &&
                    (!(St.valid & ZIP_STAT_ENCRYPTION_METHOD) || St.encryption_method == ZIP_EM_NONE);
  zip_file_t* F = zip_fopen_index(FArchive, Index, 0);
  const bool ReadStored = !F && Lzma && zip_error_code_zip(zip_get_error(FArchive)) == ZIP_ER_COMPNOTSUPP;
  if (ReadStored) F = zip_fopen_index(FArchive, Index, ZIP_FL_COMPRESSED);
  if (!F) throw EZipError(Format("Cannot read \"%s\" from ZIP: %s", PathInZip, zip_strerror(FArchive)));
  auto Result = std::make_unique<TMemoryStream>();
  try {
    // Deflate expands the bytes that the archive really holds at most about 1032 times.
    uint64_t Compressed = (St.valid & ZIP_STAT_COMP_SIZE) ? St.comp_size : UINT64_MAX;
    if (FSource && FSource->Size >= 0 && Compressed > static_cast<uint64_t>(FSource->Size))
      Compressed = static_cast<uint64_t>(FSource->Size);
    if (ReadStored) {
      std::vector<uint8_t> Raw;
      ReadZipFile(F, Compressed, Compressed, PathInZip, Raw);
      DecodeLzmaEntry(Raw, St, PathInZip, Result->Data());
    } else {
      const uint64_t Limit = Compressed > (UINT64_MAX - 1024) / 1032 ? UINT64_MAX : Compressed * 1032 + 1024;
      ReadZipFile(F, (St.valid & ZIP_STAT_SIZE) ? St.size : 0, Limit, PathInZip, Result->Data());
    }
  } catch (...) {
    zip_fclose(F);
    throw;
  }
  zip_fclose(F);
  Result->SetPosition(0);
  return Result;
}

void TTavrelZip::Write(const std::string&, TStream&) {
  throw EZipNotOpen("Cannot write to ZIP, it is not open for writing");
}

std::string TTavrelZip::UrlToPathInZip(const std::string& Url) {
  const TUrlParts P = ParseUrl(Url, true);
  std::string R = P.Path + P.Document;
  if (!R.empty() && R[0] == '/') R.erase(0, 1);
  return R;
}

void TTavrelZip::RegisterUrlProtocol(const std::string& Protocol) {
  if (!FRegisteredUrlProtocol.empty())
    throw Exception(Format("Cannot register ZIP as URL protocol \"%s\", already registered \"%s\"", Protocol,
                           FRegisteredUrlProtocol));
  TRegisteredProtocol* P = ::tavrel::RegisterUrlProtocol(Protocol, nullptr, nullptr, nullptr, true);
  FRegisteredUrlProtocol = Protocol;
  P->OnRead = TUrlReadEvent(this, &TTavrelZip::ReadUrl);
  P->OnWrite = TUrlWriteEvent(this, &TTavrelZip::WriteUrl);
  P->OnExists = TUrlExistsEvent(this, &TTavrelZip::ExistsUrl);
  P->OnFindFiles = TUrlFindFilesEvent(this, &TTavrelZip::FindFilesUrl);
}

void TTavrelZip::UnregisterUrlProtocol() {
  if (FRegisteredUrlProtocol.empty()) return;
  ::tavrel::UnregisterUrlProtocol(FRegisteredUrlProtocol);
  FRegisteredUrlProtocol.clear();
}

std::unique_ptr<TStream> TTavrelZip::ReadUrl(const std::string& Url, std::string& MimeType) {
  std::unique_ptr<TStream> S = Read(UrlToPathInZip(Url));
  MimeType = MimeTypeOfUrl(Url);
  return S;
}

std::unique_ptr<TStream> TTavrelZip::WriteUrl(const std::string&) {
  // Refused when the URL is opened, so that the caller learns it before writing anything.
  throw EZipNotOpen("Cannot write to ZIP, it is not open for writing");
}

TUrlExistence TTavrelZip::ExistsUrl(const std::string& Url) {
  const std::string P = UrlToPathInZip(Url);
  if (P.empty()) return uxDirectory;
  const std::string D = P.back() == '/' ? P : P + "/";
  for (const std::string& Name : FFiles) {
    if (Name == P) return uxFile;
    if (Name.compare(0, D.size(), D) == 0) return uxDirectory;
  }
  return uxMissing;
}

void TTavrelZip::FindFilesUrl(const std::string& Url, const std::string& Mask,
                              const TDelegate<void(const TFileInfo&, bool&)>& FoundFile, bool& StopSearch) {
  const std::string DirUrl = EnsureTrailingSlash(Url);
  const std::string Dir = UrlToPathInZip(DirUrl);
  std::vector<std::string> Reported;
  for (const std::string& Name : FFiles) {
    if (StopSearch) return;
    if (Name.compare(0, Dir.size(), Dir) != 0) continue;
    const std::string Rest = Name.substr(Dir.size());
    const size_t Slash = Rest.find('/');
    TFileInfo Info;
    if (Slash == std::string::npos) {
      if (!FindFilesMaskMatches(Rest, Mask)) continue;
      Info.Name = Rest;
    } else {
      const std::string Sub = Rest.substr(0, Slash);
      if (Sub.empty() || !FindFilesMaskMatches(Sub, Mask)) continue;
      bool Seen = false;
      for (const std::string& R : Reported) Seen = Seen || R == Sub;
      if (Seen) continue;
      Reported.push_back(Sub);
      Info.Name = Sub;
      Info.IsDirectory = true;
    }
    Info.Url = DirUrl + UrlEncodePath(Info.Name);
    FoundFile(Info, StopSearch);
  }
}

// The packed data directory -------------------------------------------------------------------------

namespace {

std::unique_ptr<TTavrelZip>& PackedData() {
  // Made after the protocol registry (the mount hook registers a protocol first), so it is
  // freed, and unregistered, before the registry at the program's end.
  static std::unique_ptr<TTavrelZip> Zip;
  return Zip;
}

bool MountPackedData(const std::string& ZipUrl) {
  RegisteredProtocols();
  std::unique_ptr<TTavrelZip>& Zip = PackedData();
  if (Zip) return true;
  auto Z = std::make_unique<TTavrelZip>();
  try {
    Z->Open(ZipUrl);
    Z->RegisterUrlProtocol("tavrel-internal-data-packed");
  } catch (const std::exception& E) {
    LogWarningNoCategory(Format("Cannot use packed data \"%s\": %s", UrlForDisplay(ZipUrl), ExceptionMessageText(E)));
    return false;
  }
  Zip = std::move(Z);
  return true;
}

}  // namespace

void RegisterPackedDataDirectory() { MountPackedDataHook = &MountPackedData; }

TTavrelZip* PackedDataZip() { return PackedData().get(); }

}  // namespace tavrel
