/*
 * Turns arbitrary names into forms the classic and XML encodings can hold and back again, averages
 * ambient-to-diffuse ratios and finds texture files near a model. Both encodings share one encoder
 * and one decoder, differing in the escape character ('$' or '.') and in the characters kept
 * unescaped. A name that needs no escaping passes through without the prefix, and the decoder
 * returns text without the prefix as it is. The functions share no mutable state; problems are
 * logged as warnings and a usable result is still returned.
 */
#include "x3d/fields/X3DNames.h"

#include <cmath>

#include "base/TavrelLog.h"
#include "base/TavrelSets.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUnicode.h"
#include "files/TavrelFindFiles.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

namespace {

constexpr TSetOfChars NotAllowedAnywhere =
    TSetOfChars::Range(0, 32) +
    TSetOfChars{'"', '#', '\'', '(', ')', ',', '.', ':', '[', ']', '\\', '{', '}', '|'};
// A leading sign or digit is barred only in first position, as the text could be read as a number:
// "a1" is valid, "1a" is not.
constexpr TSetOfChars NotAllowedFirst = NotAllowedAnywhere + TSetOfChars{'+', '-'} + TSetOfChars::Range('0', '9');

// The next code point of S from Pos: a well-formed UTF-8 sequence gives its code point, any
// other byte (also a zero byte) its own value.
uint32_t NextCodePoint(std::string_view S, size_t& Pos) {
  // Pos must be below S.size(). It moves by at least one byte on each call, so loops over
  // malformed text end.
  const auto B0 = static_cast<uint8_t>(S[Pos]);
  // Gives the low six bits of a continuation byte, or -1 past the end or for another kind of byte.
  // Later bytes are tried only after earlier ones fit.
  auto Cont = [&](size_t I) -> int {
    if (Pos + I >= S.size()) return -1;
    const auto B = static_cast<uint8_t>(S[Pos + I]);
    return (B & 0xC0) == 0x80 ? (B & 0x3F) : -1;
  };
  // Starting at 0xC2 excludes overlong two-byte forms. Bytes C3 A9 give (3 << 6) | 41 = 233.
  if (B0 >= 0xC2 && B0 <= 0xDF) {
    const int C1 = Cont(1);
    if (C1 >= 0) {
      Pos += 2;
      return ((B0 & 0x1Fu) << 6) | static_cast<uint32_t>(C1);
    }
  } else if (B0 >= 0xE0 && B0 <= 0xEF) {
    const int C1 = Cont(1), C2 = C1 >= 0 ? Cont(2) : -1;
    if (C2 >= 0) {
      const uint32_t CP = ((B0 & 0x0Fu) << 12) | (static_cast<uint32_t>(C1) << 6) | static_cast<uint32_t>(C2);
      // Rejects overlong forms and surrogates; the first byte is then taken alone by the fallback
      // at the end.
      if (CP >= 0x800 && !(CP >= 0xD800 && CP <= 0xDFFF)) {
        Pos += 3;
        return CP;
      }
    }
  } else if (B0 >= 0xF0 && B0 <= 0xF4) {
    const int C1 = Cont(1), C2 = C1 >= 0 ? Cont(2) : -1, C3 = C2 >= 0 ? Cont(3) : -1;
    if (C3 >= 0) {
      const uint32_t CP = ((B0 & 0x07u) << 18) | (static_cast<uint32_t>(C1) << 12) |
                          (static_cast<uint32_t>(C2) << 6) | static_cast<uint32_t>(C3);
      if (CP >= 0x10000 && CP <= 0x10FFFF) {
        Pos += 4;
        return CP;
      }
    }
  }
  ++Pos;
  return B0;
}

}  // namespace

namespace {
// The prefix, then the code points Keep accepts as they are and each other one as its number
// enclosed in Escape.
template <class TKeep>
std::string EncodeEscapedName(std::string_view Name, char Escape, TKeep Keep) {
  std::string Result(X3DEncodedNamePrefix);
  Result.reserve(Result.size() + Name.size() + 8);
  size_t Pos = 0;
  while (Pos < Name.size()) {
    const size_t Start = Pos;
    const uint32_t CP = NextCodePoint(Name, Pos);
    if (Keep(CP)) {
      Result.append(Name.substr(Start, Pos - Start));
    } else {
      // The number is decimal and closed by a second escape, so a digit may follow it: with '$',
      // "a 1" becomes the prefix and "a$32$1".
      Result.push_back(Escape);
      Result += UIntToStr(CP);
      Result.push_back(Escape);
    }
  }
  return Result;
}
}  // namespace

// Works on bytes, and those of non-ASCII characters are in neither set, so such names count as
// valid.
bool IsValidX3DName(std::string_view Name) {
  if (Name.empty()) return true;
  if (NotAllowedFirst.Contains(Name[0])) return false;
  for (char C : Name)
    if (NotAllowedAnywhere.Contains(C)) return false;
  return true;
}

std::string EncodeX3DName(std::string_view Name) {
  if (IsEncodedX3DName(Name))
    LogWarningFormatNoCategory("Encoding X3D name \"%s\", it seems like you encode it twice (EncodeX3DName)", Name);
  if (IsValidX3DName(Name)) return std::string(Name);
  // '$' itself is escaped here, or the decoder would take it for the start of a number. A name
  // wrong only in its first character, such as "2x", gains just the prefix.
  return EncodeEscapedName(Name, '$', [](uint32_t CP) {
    return CP <= 127 && CP != '$' && !NotAllowedAnywhere.Contains(static_cast<uint8_t>(CP));
  });
}

namespace {
// The decoding of both forms, whose escapes are enclosed in Escape.
std::string DecodeEscapedName(std::string_view Name, char Escape) {
  if (!IsEncodedX3DName(Name)) return std::string(Name);
  const std::string_view Rest = Name.substr(X3DEncodedNamePrefix.size());
  std::string Result;
  Result.reserve(Rest.size());
  size_t I = 0;
  while (I < Rest.size()) {
    if (Rest[I] != Escape) {
      Result.push_back(Rest[I++]);
      continue;
    }
    // Searching from I + 1 skips the opening escape. In "$233$$32$" the first pair closes at index
    // 4 and decoding resumes at 5, on the next opening escape.
    const size_t Close = Rest.find(Escape, I + 1);
    if (Close == std::string_view::npos) {
      LogWarningFormatNoCategory(
          "No matching %s found in encoded X3D name %s. Invalid encoding of X3D name, assuming not encoded at all.",
          std::string(1, Escape), Rest);
      // Drops what was decoded so far and returns the whole text after the prefix, escapes
      // included.
      return std::string(Rest);
    }
    int32_t Code = 0;
    if (!TryStrToInt(Rest.substr(I + 1, Close - I - 1), Code) || Code < 0 || Code > 0x10FFFF) {
      LogWarningFormatNoCategory(
          "Invalid UTF-8 code in encoded X3D name %s. Invalid encoding of X3D name, assuming not encoded at all.",
          Rest);
      return std::string(Rest);
    }
    // Zero is appended directly, so an encoded zero byte does not depend on how UnicodeToUtf8
    // treats it.
    if (Code == 0)
      Result.push_back('\0');
    else
      Result += UnicodeToUtf8(static_cast<uint32_t>(Code));
    I = Close + 1;
  }
  return Result;
}

bool IsAsciiLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsAsciiDigit(char C) { return C >= '0' && C <= '9'; }

bool IsPlainXmlElementName(std::string_view Name) {
  if (Name.empty() || !(IsAsciiLetter(Name[0]) || Name[0] == '_' || Name[0] == ':')) return false;
  // A name already carrying the prefix must be encoded again, or decoding would strip a prefix
  // that belongs to the name.
  if (IsEncodedX3DName(Name)) return false;
  for (char C : Name)
    if (!(IsAsciiLetter(C) || IsAsciiDigit(C) || C == '_' || C == '-' || C == '.' || C == ':')) return false;
  return true;
}
}  // namespace

std::string DecodeX3DName(std::string_view Name) { return DecodeEscapedName(Name, '$'); }

std::string EncodeX3DXmlElementName(std::string_view Name) {
  if (IsPlainXmlElementName(Name)) return std::string(Name);
  return EncodeEscapedName(Name, '.', [](uint32_t CP) {
    const char C = static_cast<char>(CP);
    // The range test must come first: the cast to char cuts U+0141 down to 0x41, which would pass
    // as 'A'.
    return CP < 128 && (IsAsciiLetter(C) || IsAsciiDigit(C) || C == '_' || C == '-');
  });
}

std::string DecodeX3DXmlElementName(std::string_view Name) { return DecodeEscapedName(Name, '.'); }

// Components whose diffuse is about zero are skipped to avoid the division, yet the divisor stays
// 3: ambient 0.2 throughout with diffuse (1, 0.5, 0) gives (0.2 + 0.4) / 3 = 0.2.
float AmbientIntensity(const TVector3& Ambient, const TVector3& Diffuse) {
  float Sum = 0;
  for (int I = 0; I < 3; ++I)
    if (std::fabs(Diffuse[I]) > 0.0001f) Sum += Ambient[I] / Diffuse[I];
  return Sum / 3;
}

float AmbientIntensity(const TVector4& Ambient, const TVector4& Diffuse) {
  return AmbientIntensity(Ambient.XYZ(), Diffuse.XYZ());
}

std::string SearchTextureFile(const std::string& ModelUrl, const std::string& TextureName) {
  const std::string Dir = UrlDirectory(ModelUrl);
  const std::string Name = ReplaceChar(TextureName, '\\', '/');
  std::string Result;
  // Tries the model's directory before the two subdirectories; on success Result holds the path
  // with the subdirectory in front, on failure it stays untouched.
  auto TryName = [&](const std::string& Candidate) {
    std::string Found;
    if (SearchFileIgnoringCase(Dir, Candidate, Found)) {
      Result = Found;
      return true;
    }
    for (const char* Sub : {"textures/", "Textures/"})
      if (SearchFileIgnoringCase(Dir + Sub, Candidate, Found)) {
        Result = Sub + Found;
        return true;
      }
    return false;
  };
  bool Found = TryName(Name);
  const size_t Slash = Name.rfind('/');
  // Only when the full path fails is its last part tried, so "C:\maps\wood.png" can still be found
  // as "textures/wood.png".
  if (!Found && Slash != std::string::npos) Found = TryName(Name.substr(Slash + 1));
  // The unfound name comes back with forward slashes and no warning here.
  if (!Found) return Name;
  if (Result != Name)
    LogWarningFormat("Texture", "Exact texture URL \"%s\" not found, using instead \"%s\"", Name, Result);
  return Result;
}

}  // namespace tavrel
