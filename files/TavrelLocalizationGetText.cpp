/*
 * Parses a message catalogue into parallel lists of originals and translations, with an index from
 * each original to its entry. The constructors bring the bytes into memory and Parse copies the
 * strings out, so the source may go afterwards. Malformed data raises EMOFileError.
 */
#include "files/TavrelLocalizationGetText.h"

#include <cstring>
#include <memory>

#include "files/TavrelDownload.h"

namespace tavrel {

namespace {

std::unique_ptr<TMemoryStream> ReadWhole(TStream& Stream) {
  auto M = std::make_unique<TMemoryStream>();
  uint8_t Buf[65536];
  for (;;) {
    const int64_t N = Stream.Read(Buf, sizeof(Buf));
    if (N <= 0) break;
    M->WriteBuffer(Buf, N);
  }
  return M;
}

}  // namespace

TMOFile::TMOFile(TStream& Stream) {
  // A memory stream is parsed in place from its position, without a copy and without moving that
  // position.
  if (auto* Memory = dynamic_cast<TMemoryStream*>(&Stream)) {
    const int64_t P = Memory->Position();
    Parse(Memory->Memory() + P, static_cast<size_t>(Memory->Size() - P));
    return;
  }
  std::unique_ptr<TMemoryStream> M = ReadWhole(Stream);
  Parse(M->Memory(), static_cast<size_t>(M->Size()));
}

TMOFile::TMOFile(const void* Data, size_t Size) { Parse(static_cast<const uint8_t*>(Data), Size); }

void TMOFile::Parse(const uint8_t* Data, size_t Size) {
  if (Size < 28) throw EMOFileError("Invalid MO file: too short for its header");
  uint32_t Magic;
  std::memcpy(&Magic, Data, 4);
  bool Swap;
  // The magic number read in this machine's byte order tells whether the file's words need
  // swapping.
  if (Magic == 0x950412DEu)
    Swap = false;
  else if (Magic == 0xDE120495u)
    Swap = true;
  else
    throw EMOFileError("Invalid MO file: wrong magic number");
  const auto Word = [&](uint64_t Offset) {
    uint32_t W;
    std::memcpy(&W, Data + Offset, 4);
    return Swap ? __builtin_bswap32(W) : W;
  };
  const uint32_t Revision = Word(4);
  // The upper 16 bits hold the major revision: 0 and 1 pass, while 0x00020000 gives 2 and raises.
  if ((Revision >> 16) > 1) throw EMOFileError("Invalid MO file: unknown revision");
  // Widened to 64 bits so that the offset sums below cannot wrap. A table entry takes 8 bytes:
  // with a Size of 100 and a table at 60, at most 40 / 8 = 5 entries fit.
  const uint64_t N = Word(8), OriginalsOffset = Word(12), TranslationsOffset = Word(16);
  // Both tables must lie inside the data.
  for (const uint64_t Table : {OriginalsOffset, TranslationsOffset})
    if (Table > Size || N > (Size - Table) / 8) throw EMOFileError("Invalid MO file: string table outside the file");
  // Entries may share their bytes, but copying the same bytes for every entry that names them
  // could make far more text than the file holds: the strings together are bounded by a
  // small multiple of the data.
  const uint64_t MaxTotalLength = uint64_t(4) * Size + 65536;
  uint64_t TotalLength = 0;
  const auto StringAt = [&](uint64_t Table, uint64_t I) {
    // Length excludes the terminating byte, so it must stay below the space left: with a Size of
    // 100 and an Offset of 95, at most 4.
    const uint64_t Length = Word(Table + I * 8), Offset = Word(Table + I * 8 + 4);
    // The string and its terminating zero byte.
    if (Offset > Size || Length >= Size - Offset) throw EMOFileError("Invalid MO file: string outside the file");
    // Counted before the copy is made, over originals and translations together. Data of 1000
    // bytes may yield at most 69536 bytes of strings.
    TotalLength += Length;
    if (TotalLength > MaxTotalLength)
      throw EMOFileError("Invalid MO file: its entries name far more text than the file holds");
    return std::string(reinterpret_cast<const char*>(Data + Offset), static_cast<size_t>(Length));
  };
  std::vector<std::string> Originals, Translations;
  Originals.reserve(static_cast<size_t>(N));
  Translations.reserve(static_cast<size_t>(N));
  for (uint64_t I = 0; I < N; ++I) {
    Originals.push_back(StringAt(OriginalsOffset, I));
    Translations.push_back(StringAt(TranslationsOffset, I));
  }
  FOriginals = std::move(Originals);
  FTranslations = std::move(Translations);
  // emplace keeps the first entry when an original occurs twice, so Translate gives the first
  // translation.
  for (size_t I = 0; I < FOriginals.size(); ++I) FIndex.emplace(FOriginals[I], I);
}

std::string TMOFile::Translate(const std::string& Original) const {
  const auto It = FIndex.find(Original);
  return It == FIndex.end() ? Original : FTranslations[It->second];
}

namespace {
std::unique_ptr<TStream> DownloadCatalogue(const std::string& Url) { return DownloadUrl(Url, {uroForceMemoryStream}); }
}  // namespace

// The downloaded stream is a temporary that lives until the base constructor returns, which is
// long enough because parsing finishes there.
TTavrelMOFile::TTavrelMOFile(const std::string& Url) : TMOFile(*DownloadCatalogue(Url)) {}

void AddTranslatedCharacters(const std::string& Url, TUnicodeCharSet& Characters) {
  // Loading comes before the first AddString, so an exception here leaves Characters untouched.
  const TTavrelMOFile Catalogue(Url);
  for (int32_t I = 0; I < Catalogue.Count(); ++I) Characters.AddString(Catalogue.TranslatedString(I));
}

}  // namespace tavrel
