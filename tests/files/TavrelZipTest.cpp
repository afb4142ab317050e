/*
 * Exercises TTavrelZip from four sides: direct reads by entry name, archives with false or damaged
 * records, stream ownership, and access through a registered URL protocol. Most tests build a real
 * archive in a temporary directory with the external zip program and are skipped when it is not
 * installed; two cases use bytes written out in the source instead. Where a test needs a broken
 * archive, it loads the finished bytes, overwrites fields at offsets from the ZIP format and opens
 * the result. Reads return a new stream, which StreamText drains for comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "files/FilesTestShell.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelFindFiles.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelZip.h"

using namespace tavrel;
using tavrel::testing::ReadFile;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

using tavrel::testing::Message;

namespace {

// Makes Zip from the files (relative name, contents) with the zip program, run inside Dir.
bool MakeZip(const std::string& Dir, const std::string& Zip,
             const std::vector<std::pair<std::string, std::string>>& Files) {
  // Dir has to exist even when Files is empty or holds only plain names, because the shell command
  // below starts with a cd into it.
  tavrel::testing::MakeDirs(Dir);
  std::string Names;
  for (const auto& [Name, Contents] : Files) {
    const size_t Slash = Name.rfind('/');
    // Only the directory part is created: "data/sub/b.txt" gives "data/sub", while a name without
    // a slash needs nothing beyond Dir.
    if (Slash != std::string::npos) tavrel::testing::MakeDirs(Dir + "/" + Name.substr(0, Slash));
    WriteFile(Dir + "/" + Name, Contents);
    // The quotes let a name such as "c d.txt" reach zip as one argument. A name that itself holds
    // a single quote would end the quoting early.
    Names += " '" + Name + "'";
  }
  // Names are passed in the order of Files, which is the order the tests expect from the listing.
  // Zip has to be an absolute path, since the cd makes a relative one resolve inside Dir. The -X
  // option leaves out extra file attributes, and true means the whole command exited with 0.
  return tavrel::testing::RunShell("cd '" + tavrel::testing::ShellPath(Dir) + "' && zip -q -X '" +
                                   tavrel::testing::ShellPath(Zip) + "'" + Names) == 0;
}

bool HaveZip() { return tavrel::testing::HaveShellTool("zip"); }

std::string StreamText(TStream& S) {
  // Takes what lies between the current position and the end, so a stream that has been read in
  // part gives only its remainder.
  std::string R(static_cast<size_t>(S.Size() - S.Position()), '\0');
  if (!R.empty()) S.ReadBuffer(R.data(), static_cast<int64_t>(R.size()));
  return R;
}

}  // namespace

TEST(Zip, ReadsEntriesExactlyByName) {
  if (!HaveZip()) GTEST_SKIP() << "the zip program is not installed";
  TTempDir T;
  std::string Big;
  for (int I = 0; I < 200000; ++I) Big += static_cast<char>('a' + I % 23);
  ASSERT_TRUE(MakeZip(T / "src", T / "a.zip", {{"data/a.png", "PNG"}, {"big.txt", Big}, {"empty", ""}}));
  TTavrelZip Z;
  EXPECT_FALSE(Z.IsOpenForReading());
  // Reading before Open and reading an unknown name are told apart by type: EZipNotOpen here,
  // EDownloadError further down.
  EXPECT_THROW(Z.Read("big.txt"), EZipNotOpen);
  Z.Open(FilenameToFileUrl(T / "a.zip"));
  EXPECT_TRUE(Z.IsOpenForReading());
  EXPECT_FALSE(Z.IsOpenForWriting());
  // zip stores the directory entry "data/" too; the list leaves it out.
  EXPECT_EQ(Z.Files(), (std::vector<std::string>{"data/a.png", "big.txt", "empty"}));
  // The stream returned by Read is a temporary that lives until the end of the full expression,
  // long enough for StreamText to drain it.
  EXPECT_EQ(StreamText(*Z.Read("data/a.png")), "PNG");
  EXPECT_EQ(StreamText(*Z.Read("big.txt")), Big);
  EXPECT_EQ(Z.Read("empty")->Size(), 0);
  // A missing entry is an error, not an empty file; names are compared exactly.
  for (const char* Missing : {"data/A.png", "DATA/a.png", "nothing", "data/", "data"})
    EXPECT_THROW(Z.Read(Missing), EDownloadError) << Missing;
  EXPECT_EQ(Message([&] { Z.Read("x.txt"); }), "File \"x.txt\" does not exist in the ZIP archive");
  EXPECT_EQ(Message([&] {
              TMemoryStream M;
              Z.Write("x", M);
            }),
            "Cannot write to ZIP, it is not open for writing");
  Z.Close();
  // Close brings the object back to its state before Open: an empty list, and EZipNotOpen on a
  // read.
  EXPECT_TRUE(Z.Files().empty());
  EXPECT_THROW(Z.Read("big.txt"), EZipNotOpen);
}

TEST(Zip, DeclaredSizesBeyondTheDataAreNotAllocated) {
  if (!HaveZip()) GTEST_SKIP() << "the zip program is not installed";
  TTempDir T;
  const std::string Text(200000, 'a');  // deflates to a few hundred bytes
  ASSERT_TRUE(MakeZip(T / "src", T / "a.zip", {{"big.txt", Text}}));
  std::string Bytes = ReadFile(T / "a.zip");
  // The entry claims about 4 GiB, compressed and uncompressed, in both of its headers.
  const size_t Central = Bytes.find("PK\x01\x02");
  // The archive must begin with the entry's local header, because the fixed offset 18 below counts
  // from byte 0.
  ASSERT_EQ(Bytes.compare(0, 4, "PK\x03\x04"), 0);
  ASSERT_NE(Central, std::string::npos);
  // In a local header the compressed size is at offset 18 and the full size at 22; in a central
  // header they are at 20 and 24. Each pass therefore patches two neighbouring 4-byte fields.
  for (const size_t At : {size_t(18), Central + 20}) {
    // Both values stay below 0xFFFFFFFF, which in a ZIP header means that the real size is in a
    // zip64 record. They are copied in the byte order of the machine, so the test counts on a
    // little-endian one.
    const uint32_t Compressed = 0xFFFFFF00u, Size = 0xFFFFFFF0u;
    std::memcpy(&Bytes[At], &Compressed, 4);
    std::memcpy(&Bytes[At + 4], &Size, 4);
  }
  WriteFile(T / "claims.zip", Bytes);
  TTavrelZip Z;
  Z.Open(FilenameToFileUrl(T / "claims.zip"));
  Z.RegisterUrlProtocol("claimszip");
  std::unique_ptr<TStream> S = DownloadUrl("claimszip:/big.txt");
  // The concrete type is needed to look at the capacity of the buffer, which TStream does not
  // show.
  auto* M = dynamic_cast<TMemoryStream*>(S.get());
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(StreamText(*M), Text);  // the real data, however much was claimed
  // The text takes 200000 bytes and the limit is 1048576, so a buffer that grows in steps passes,
  // while one reserved from the claimed 4 GiB does not.
  EXPECT_LT(M->Data().capacity(), size_t(1) << 20);
}

TEST(Zip, ArchivesAfterOtherData) {
  if (!HaveZip()) GTEST_SKIP() << "the zip program is not installed";
  TTempDir T;
  const std::string Text(3000, 'q');
  // A launcher script or a self-extracting program in front of the archive, whose offsets count
  // from the archive's own start; with and without the zip64 records.
  for (const bool Zip64 : {false, true}) {
    const std::string Name = Zip64 ? "z64.zip" : "plain.zip";
    // Both rounds share the src directory, so it is emptied before the files are written again.
    tavrel::testing::RemoveTree(T / "src");
    ASSERT_TRUE(MakeZip(T / "src", T / Name, {{"d/t.txt", Text}, {"e", "E"}}));
    if (Zip64) {
      // The -fz option forces zip64 records, which zip would not write for files this small. The
      // archive is made under another name and then renamed over the plain one, so that zip
      // creates it afresh instead of updating an existing archive.
      ASSERT_EQ(tavrel::testing::RunShell("cd '" + tavrel::testing::ShellPath(T / "src") + "' && zip -q -X -fz '" +
                                          tavrel::testing::ShellPath(T / "f.zip") + "' d/t.txt e"),
                0);
      std::filesystem::rename(tavrel::testing::TestPath(T / "f.zip"), tavrel::testing::TestPath(T / Name));
    }
    const std::string Bytes = ReadFile(T / Name);
    for (const std::string& Prefix : {std::string("#!/bin/sh\nexit 0\n"), std::string(70000, '\x90')}) {
      // M is declared before Z because Open(M) does not take ownership: the stream has to outlive
      // the reader. It is also handed over as WriteBuffer left it, without being rewound.
      TMemoryStream M;
      const std::string All = Prefix + Bytes;
      M.WriteBuffer(All.data(), static_cast<int64_t>(All.size()));
      TTavrelZip Z;
      Z.Open(M);
      EXPECT_EQ(Z.Files(), (std::vector<std::string>{"d/t.txt", "e"})) << Name;
      EXPECT_EQ(StreamText(*Z.Read("d/t.txt")), Text) << Name;
      EXPECT_EQ(StreamText(*Z.Read("e")), "E") << Name;
    }
  }
  // An end record whose central directory would lie in the data before it is no archive.
  TMemoryStream M;
  // The end record is 22 bytes long and claims one entry with a directory of 0x2E = 46 bytes at
  // offset 0. Counting back from the record at 100, the directory would fill bytes 54 to 99, which
  // are all 'x' and hold no central header. The explicit length 16 keeps the embedded zero bytes,
  // at which a plain C string would end.
  const std::string Junk = std::string(100, 'x') + std::string("PK\x05\x06\0\0\0\0\x01\0\x01\0\x2E\0\0\0", 16) +
                           std::string(6, '\0');
  M.WriteBuffer(Junk.data(), static_cast<int64_t>(Junk.size()));
  TTavrelZip Z;
  EXPECT_THROW(Z.Open(M), EZipError);
}

TEST(Zip, LzmaEntries) {
  // One entry a.txt, LZMA-compressed with an end marker: "Ahoj, svete! " 40 times.
  const std::string Archive(
      "\x50\x4b\x03\x04\x3f\x00\x02\x00\x0e\x00\x62\x18\x90\x5d\x0b\xb4\x44\x83\x25\x00\x00\x00\x08\x02\x00\x00"
      "\x05\x00\x00\x00\x61\x2e\x74\x78\x74\x09\x04\x05\x00\x5d\x00\x00\x80\x00\x00\x20\x9a\x09\xe6\xc0\x77\x99"
      "\x5e\x73\xa8\xfb\xb8\x54\x80\xeb\x16\x21\x60\xae\xa7\xf2\xff\xff\xfc\xc0\xd0\x00\x50\x4b\x01\x02\x3f\x03"
      "\x3f\x00\x02\x00\x0e\x00\x62\x18\x90\x5d\x0b\xb4\x44\x83\x25\x00\x00\x00\x08\x02\x00\x00\x05\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\x61\x2e\x74\x78\x74\x50\x4b\x05\x06\x00\x00\x00"
      "\x00\x01\x00\x01\x00\x33\x00\x00\x00\x48\x00\x00\x00\x00\x00",
      145);
  // Offset of the central header in Archive; the changes below add field offsets to it.
  constexpr size_t Central = 0x48;
  std::string Text;
  for (int I = 0; I < 40; ++I) Text += "Ahoj, svete! ";
  struct TCase {
    const char* What;
    std::vector<std::pair<size_t, char>> Changes;
    bool Readable;
  };
  // The entry data starts at 30 + 5 = 35, after the fixed header and the name. ZIP puts two
  // version bytes, two bytes of properties size and five bytes of properties before the LZMA data,
  // so 39 is the first property byte and 40 to 43 hold the little-endian dictionary size. Setting
  // the upper three bytes to 0xFF asks for at least 0xFFFFFF00 bytes.
  const std::vector<std::pair<size_t, char>> HugeDictionary = {{41, '\xff'}, {42, '\xff'}, {43, '\xff'}};
  std::vector<std::pair<size_t, char>> HugeDictionaryAndSize = HugeDictionary;
  // 0x16 and Central + 24 are the uncompressed size in the two headers. Setting the upper two
  // bytes of each to 0x7F gives a size of 0x7F7F0000 plus the old low half, just under 2 GiB.
  for (const size_t At : {size_t(0x16), Central + 24}) HugeDictionaryAndSize.insert(HugeDictionaryAndSize.end(), {{At + 2, '\x7f'}, {At + 3, '\x7f'}});
  // Each case lists byte offsets with their new values and says whether the entry can still be
  // read. The text has 40 * 13 = 520 = 0x0208 bytes, so the value 3 at Central + 25 declares
  // 0x0308 = 776, more than the data yields. The CRC and this size are changed in the central
  // header alone, and that is enough to make the read fail.
  const TCase Cases[] = {
      {"intact", {}, true},
      // The dictionary asked for is far beyond what the data needs; what it needs is used.
      {"dictionary of 4 GiB", HugeDictionary, true},
      {"dictionary and declared size of 2 GiB", HugeDictionaryAndSize, false},
      {"central CRC", {{Central + 16, '\x0c'}}, false},
      {"declared size above the data", {{Central + 25, '\x03'}}, false},
      {"properties size", {{37, '\x06'}}, false},
      {"properties", {{39, '\xff'}}, false},
      {"compressed data", {{50, '\x55'}}, false},
  };
  for (const TCase& C : Cases) {
    std::string Bytes = Archive;
    for (const auto& [At, Value] : C.Changes) Bytes[At] = Value;
    TMemoryStream M;
    M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    TTavrelZip Z;
    Z.Open(M);
    // Every damaged variant still opens and lists its entry; the error comes only when the entry
    // is read.
    ASSERT_EQ(Z.Files(), std::vector<std::string>{"a.txt"}) << C.What;
    if (!C.Readable)
      EXPECT_THROW(Z.Read("a.txt"), EZipError) << C.What;
    else
      EXPECT_EQ(StreamText(*Z.Read("a.txt")), Text) << C.What;
  }
}

TEST(Zip, StreamOwnership) {
  if (!HaveZip()) GTEST_SKIP() << "the zip program is not installed";
  TTempDir T;
  ASSERT_TRUE(MakeZip(T / "src", T / "a.zip", {{"f", "x"}}));
  const std::string Bytes = ReadFile(T / "a.zip");
  // Not owned: the stream stays the caller's, and usable after Close.
  TMemoryStream M;
  M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  {
    TTavrelZip Z;
    Z.Open(M);
    EXPECT_EQ(StreamText(*Z.Read("f")), "x");
    Z.Close();
    // Seeking after Close shows that M is still alive and was only borrowed.
    M.SetPosition(0);
    EXPECT_EQ(M.Size(), static_cast<int64_t>(Bytes.size()));
  }
  // Owned: freed at Close (the sanitizer reports a leak otherwise).
  TTavrelZip Z;
  auto Owned = std::make_unique<TMemoryStream>();
  Owned->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // There is no explicit Close in this half, so releasing the stream is left to the destruction of
  // Z at the end of the test.
  Z.Open(std::move(Owned));
  EXPECT_EQ(StreamText(*Z.Read("f")), "x");
}

TEST(Zip, MalformedArchives) {
  if (!HaveZip()) GTEST_SKIP() << "the zip program is not installed";
  TTempDir T;
  std::string Text;
  for (int I = 0; I < 5000; ++I) Text += "line " + std::to_string(I) + "\n";
  ASSERT_TRUE(MakeZip(T / "src", T / "a.zip", {{"t.txt", Text}}));
  const std::string Good = ReadFile(T / "a.zip");
  TTavrelZip Z;
  // Rewrites one file and reopens the same Z each time, so the cases also show that a failed Open
  // leaves the object usable for the next one.
  const auto OpenBytes = [&](const std::string& B) {
    WriteFile(T / "bad.zip", B);
    Z.Open(FilenameToFileUrl(T / "bad.zip"));
  };
  EXPECT_THROW(OpenBytes(""), EZipError);
  EXPECT_THROW(OpenBytes("PK\x03\x04 not really"), EZipError);
  // The first half of the archive keeps its local header but loses the end record, which is at the
  // tail.
  EXPECT_THROW(OpenBytes(Good.substr(0, Good.size() / 2)), EZipError);
  EXPECT_FALSE(Z.IsOpenForReading());
  EXPECT_TRUE(Z.Files().empty());
  // Damaged compressed data: the CRC or the inflater finds it.
  std::string Damaged = Good;
  // 30 bytes of local header and 5 of the name "t.txt" come before the compressed data, so the
  // damage starts a quarter of the archive's length into that data. The headers and the central
  // directory stay intact, which is why the open below succeeds.
  const size_t Middle = 30 + 5 + Damaged.size() / 4;
  // XOR with a nonzero value is certain to change each of the 16 bytes.
  for (size_t I = Middle; I < Middle + 16; ++I) Damaged[I] = static_cast<char>(Damaged[I] ^ 0x5A);
  OpenBytes(Damaged);
  EXPECT_THROW(Z.Read("t.txt"), EZipError);
}

TEST(Zip, UrlProtocol) {
  if (!HaveZip()) GTEST_SKIP() << "the zip program is not installed";
  TTempDir T;
  ASSERT_TRUE(MakeZip(T / "src", T / "a.zip",
                      {{"data/a.png", "PNG"}, {"data/sub/b.txt", "B"}, {"data/sub/c d.txt", "CD"}, {"top.txt", "T"}, {"doc.pdf", "%PDF"}}));
  TTavrelZip Z;
  Z.Open(FilenameToFileUrl(T / "a.zip"));
  Z.RegisterUrlProtocol("testzip");
  // One archive holds one protocol at a time; a second registration throws and the first stays in
  // force, as the message below shows.
  EXPECT_THROW(Z.RegisterUrlProtocol("testzip2"), Exception);
  EXPECT_EQ(Message([&] { Z.RegisterUrlProtocol("other"); }),
            "Cannot register ZIP as URL protocol \"other\", already registered \"testzip\"");
  // The path loses its leading slash and is percent-decoded, which gives the form in which entry
  // names are stored.
  EXPECT_EQ(TTavrelZip::UrlToPathInZip("testzip:/data/sub/c%20d.txt"), "data/sub/c d.txt");
  EXPECT_EQ(TTavrelZip::UrlToPathInZip("testzip:/"), "");

  EXPECT_EQ(ReadUrlToString("testzip:/data/sub/c%20d.txt"), "CD");
  std::string Mime;
  DownloadUrlWithMime("testzip:/doc.pdf", {}, Mime);
  EXPECT_EQ(Mime, "application/pdf");
  // Through the protocol, too, names are compared with their case: the entry is "data/a.png".
  EXPECT_THROW(DownloadUrl("testzip:/data/A.png"), EDownloadError);

  // A directory exists when some entry starts with its name followed by a slash, so "data" is
  // found with or without the trailing slash but "dat" is not. A file does not accept a trailing
  // slash.
  const std::pair<const char*, TUrlExistence> Existence[] = {
      {"testzip:/", uxDirectory},         {"testzip:/data", uxDirectory},   {"testzip:/data/", uxDirectory},
      {"testzip:/DATA", uxMissing},       {"testzip:/data/a.png", uxFile},  {"testzip:/data/A.PNG", uxMissing},
      {"testzip:/data/sub/", uxDirectory}, {"testzip:/dat", uxMissing},      {"testzip:/top.txt/", uxMissing},
  };
  for (const auto& [Url, Expected] : Existence) EXPECT_EQ(UriExists(Url), Expected) << Url;

  // Writing is refused when the URL is opened.
  EXPECT_THROW(OpenUrlForWriting("testzip:/new.txt"), EZipNotOpen);

  // Listings through FindFiles: directories exist only as prefixes and are reported once.
  auto Root = FindFilesList("testzip:/", "*", true, {});
  // Five entries become three items: "data", "top.txt" and "doc.pdf". The three entries below
  // data/ fold into one directory.
  ASSERT_EQ(Root->Count(), 3);
  EXPECT_EQ(Root->Items(0).Name, "data");
  EXPECT_TRUE(Root->Items(0).IsDirectory);
  EXPECT_EQ(Root->Items(0).Url, "testzip:/data");
  EXPECT_EQ(Root->Items(1).Url, "testzip:/top.txt");
  auto Data = FindFilesList("testzip:/data", "*", true, {});
  ASSERT_EQ(Data->Count(), 2);
  EXPECT_EQ(Data->Items(0).Url, "testzip:/data/a.png");
  // The listing gives 0 as the size, although the entry holds the three bytes "PNG".
  EXPECT_EQ(Data->Items(0).Size, 0u);
  EXPECT_EQ(Data->Items(1).Url, "testzip:/data/sub");
  EXPECT_EQ(FindFilesList("testzip:/data/", "*.PNG", true, {})->Count(), 0);  // case-sensitive mask
  auto All = FindFilesList("testzip:/", "*.txt", false, {ffRecursive});
  std::vector<std::string> Urls;
  for (const TFileInfo& F : *All) Urls.push_back(F.Url);
  // Files of a directory come before those of its subdirectories, so top.txt is first although it
  // was archived after the others. The space in "c d.txt" is encoded again in the URL.
  EXPECT_EQ(Urls, (std::vector<std::string>{"testzip:/top.txt", "testzip:/data/sub/b.txt", "testzip:/data/sub/c%20d.txt"}));

  // Registered but closed: reads fail, nothing exists but the root, listings are empty.
  Z.Close();
  // The protocol stays registered after Close. Through a URL the closed archive shows up as
  // EDownloadError, not as the EZipNotOpen that a direct Read throws.
  EXPECT_THROW(DownloadUrl("testzip:/top.txt"), EDownloadError);
  EXPECT_EQ(UriExists("testzip:/top.txt"), uxMissing);
  EXPECT_EQ(UriExists("testzip:/"), uxDirectory);
  EXPECT_EQ(FindFilesList("testzip:/", "*", true, {})->Count(), 0);
  Z.UnregisterUrlProtocol();
  EXPECT_EQ(FindRegisteredProtocol("testzip"), nullptr);
}
