#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "files/FilesTestShell.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelLocalizationGetText.h"
#include "files/TavrelUriUtils.h"

using namespace tavrel;
using tavrel::testing::ReadFile;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

namespace {

// Compiles a PO text with msgfmt; the MO file's name, or empty when msgfmt is missing.
std::string Compile(const TTempDir& T, const std::string& Name, const std::string& Po) {
  WriteFile(T / (Name + ".po"), Po);
  const std::string Mo = T / (Name + ".mo");
  if (tavrel::testing::RunShell("msgfmt -o '" + tavrel::testing::ShellPath(Mo) + "' '" +
                                tavrel::testing::ShellPath(T / (Name + ".po")) + "'") != 0)
    return "";
  return Mo;
}

std::string Base64(const std::string& Bytes) {
  static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string R;
  for (size_t I = 0; I < Bytes.size(); I += 3) {
    uint32_t V = static_cast<uint8_t>(Bytes[I]) << 16;
    if (I + 1 < Bytes.size()) V |= static_cast<uint8_t>(Bytes[I + 1]) << 8;
    if (I + 2 < Bytes.size()) V |= static_cast<uint8_t>(Bytes[I + 2]);
    R += Alphabet[(V >> 18) & 63];
    R += Alphabet[(V >> 12) & 63];
    R += I + 1 < Bytes.size() ? Alphabet[(V >> 6) & 63] : '=';
    R += I + 2 < Bytes.size() ? Alphabet[V & 63] : '=';
  }
  return R;
}

}  // namespace

TEST(MessageCatalogues, FromABase64DataUri) {
  // One entry, "Yes" -> "Ano", laid out by hand: the header (seven words), the tables of
  // original and translated strings (length and offset each), then the strings.
  std::string Mo;
  for (uint32_t W : {0x950412DEu, 0u, 1u, 28u, 36u, 0u, 44u, 3u, 44u, 3u, 48u})
    Mo.append(reinterpret_cast<const char*>(&W), 4);
  Mo.append("Yes\0Ano\0", 8);
  ASSERT_EQ(Mo.size(), 52u);
  const std::string Url = "data:application/x-gettext-translation;base64," + Base64(Mo);
  TTavrelMOFile F(Url);
  ASSERT_EQ(F.Count(), 1);
  EXPECT_EQ(F.Translate("Yes"), "Ano");
  TUnicodeCharSet S;
  AddTranslatedCharacters(Url, S);
  EXPECT_EQ(S.ToString(), "Ano");
}

TEST(MessageCatalogues, TranslatedCharactersInFirstOccurrenceOrder) {
  if (!tavrel::testing::HaveShellTool("msgfmt")) GTEST_SKIP() << "msgfmt (gettext) is not installed";
  TTempDir T;
  const std::string Mo = Compile(T, "cs",
                                 "msgid \"Yes\"\nmsgstr \"Ano\"\n\n"
                                 "msgid \"Horse\"\nmsgstr \"K\xC5\xAF\xC5\x88\"\n\n"
                                 "msgid \"Untranslated\"\nmsgstr \"\"\n\n"
                                 "msgid \"Again\"\nmsgstr \"Ano k\xC5\xAF\xC5\x88\"\n");
  ASSERT_FALSE(Mo.empty());
  TTavrelMOFile F(FilenameToFileUrl(Mo));
  ASSERT_EQ(F.Count(), 3);  // msgfmt leaves untranslated messages out; entries sorted by source
  EXPECT_EQ(F.OriginalString(0), "Again");
  EXPECT_EQ(F.TranslatedString(1), "K\xC5\xAF\xC5\x88");
  EXPECT_EQ(F.Translate("Yes"), "Ano");
  EXPECT_EQ(F.Translate("Missing"), "Missing");

  TUnicodeCharSet S;
  S.AddString("A");
  AddTranslatedCharacters(FilenameToFileUrl(Mo), S);
  // Again -> "Ano kůň", Horse -> "Kůň", Yes -> "Ano"; source strings add nothing.
  EXPECT_EQ(S.ToString(), "Ano k\xC5\xAF\xC5\x88K");

  // msgfmt writes no file without messages: a catalogue of no entries made by hand.
  std::string Empty;
  for (uint32_t W : {0x950412DEu, 0u, 0u, 28u, 28u, 0u, 28u}) Empty.append(reinterpret_cast<const char*>(&W), 4);
  WriteFile(T / "empty.mo", Empty);
  TUnicodeCharSet E;
  AddTranslatedCharacters(FilenameToFileUrl(T / "empty.mo"), E);
  EXPECT_EQ(E.Count(), 0);
}

TEST(MessageCatalogues, MalformedCataloguesAddNothing) {
  if (!tavrel::testing::HaveShellTool("msgfmt")) GTEST_SKIP() << "msgfmt (gettext) is not installed";
  TTempDir T;
  const std::string Mo = Compile(T, "x", "msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"c\"\nmsgstr \"d\"\n");
  ASSERT_FALSE(Mo.empty());
  const std::string Good = ReadFile(Mo);
  const auto Patch = [](std::string S, size_t Offset, uint32_t V) {
    std::memcpy(S.data() + Offset, &V, 4);
    return S;
  };
  // A big-endian catalogue: one entry "a" -> "bc".
  std::string BigEndian;
  for (uint32_t W : {0x950412DEu, 0u, 1u, 28u, 36u, 0u, 0u, 1u, 44u, 2u, 46u})
    for (int Shift = 24; Shift >= 0; Shift -= 8) BigEndian += static_cast<char>((W >> Shift) & 0xFF);
  BigEndian += std::string("a\0bc\0", 5);
  const TMOFile B(BigEndian.data(), BigEndian.size());
  ASSERT_EQ(B.Count(), 1);
  EXPECT_EQ(B.Translate("a"), "bc");
  const std::string Swapped = Patch(BigEndian, 4, 0x00000500);  // revision 5.0, unknown
  const std::string Bad[] = {
      "",
      Good.substr(0, 20),
      "not an MO file at all, really not",
      Patch(Good, 8, 0x10000000),    // more strings than the file holds
      Patch(Good, 12, 0xFFFFFFF0),   // table outside the file
      Patch(Good, 28, 0x7FFFFFFF),   // first string's length beyond the end
      Patch(Good, 32, 0xFFFFFFFF),   // first string's offset beyond the end
      Good.substr(0, Good.size() - 3),
      Swapped,
  };
  for (const std::string& B : Bad) {
    WriteFile(T / "bad.mo", B);
    TUnicodeCharSet S;
    EXPECT_THROW(AddTranslatedCharacters(FilenameToFileUrl(T / "bad.mo"), S), EMOFileError) << B.size();
    EXPECT_EQ(S.Count(), 0);
  }
  EXPECT_THROW(TTavrelMOFile(FilenameToFileUrl(T / "missing.mo")), EDownloadError);
}

TEST(MessageCatalogues, EntriesSharingBytes) {
  // Count entries whose originals and translations all name the same Length bytes.
  const auto Shared = [](uint32_t Count, uint32_t Length) {
    std::vector<uint32_t> Words = {0x950412DEu, 0u, Count, 28u, 28u + 8 * Count, 0u, 0u};
    const uint32_t Text = 28 + 16 * Count;
    for (uint32_t I = 0; I < 2 * Count; ++I) {
      Words.push_back(Length);
      Words.push_back(Text);
    }
    std::string Bytes(Words.size() * 4, '\0');
    std::memcpy(Bytes.data(), Words.data(), Bytes.size());
    return Bytes + std::string(Length, 'x') + '\0';
  };
  // A few entries reusing one text read as usual.
  const std::string Few = Shared(3, 10);
  const TMOFile M(Few.data(), Few.size());
  ASSERT_EQ(M.Count(), 3);
  EXPECT_EQ(M.TranslationString(2), std::string(10, 'x'));
  // Thousands naming one long text would copy far more than the file holds: refused.
  const std::string Many = Shared(20000, 20000);
  EXPECT_THROW(TMOFile(Many.data(), Many.size()), EMOFileError);
}
