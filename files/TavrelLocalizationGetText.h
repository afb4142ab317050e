// Message catalogues: gettext MO files read from any URL, and the characters their
// translations use.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelStreams.h"
#include "base/TavrelUnicode.h"

namespace tavrel {

// Data that is not a valid MO catalogue.
TAVREL_EXCEPTION(EMOFileError, Exception);

// A gettext MO catalogue, parsed whole at construction (both byte orders). Every count and
// offset is checked against the data before it is used.
class TMOFile {
 public:
  // Reads the stream from its position to its end. Raises EMOFileError.
  explicit TMOFile(TStream& Stream);
  TMOFile(const void* Data, size_t Size);
  virtual ~TMOFile() = default;
  TMOFile(const TMOFile&) = delete;
  TMOFile& operator=(const TMOFile&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FOriginals.size()); }
  // The stored bytes of entry Index (0 .. Count-1): a context is joined to its message by the
  // byte 4, plural forms by zero bytes.
  const std::string& OriginalString(int32_t Index) const { return FOriginals.at(static_cast<size_t>(Index)); }
  const std::string& TranslationString(int32_t Index) const { return FTranslations.at(static_cast<size_t>(Index)); }
  // The translation of a message, or the message itself when the catalogue lacks it.
  std::string Translate(const std::string& Original) const;

 private:
  void Parse(const uint8_t* Data, size_t Size);
  std::vector<std::string> FOriginals, FTranslations;
  std::unordered_map<std::string, size_t> FIndex;
};

// A catalogue read from a URL.
class TTavrelMOFile : public TMOFile {
 public:
  // Reads the URL (DownloadUrl into memory); errors of reading and parsing propagate.
  explicit TTavrelMOFile(const std::string& Url);
  // The translated string of entry Index as UTF-8.
  std::string TranslatedString(int32_t Index) const { return TranslationString(Index); }
};

// Adds the characters of every translated string of the catalogue, in entry order, to
// Characters (with TUnicodeCharSet::AddString). Nothing is added when the catalogue cannot be
// read.
void AddTranslatedCharacters(const std::string& Url, TUnicodeCharSet& Characters);

}  // namespace tavrel
