#include "files/TavrelGzip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "files/FilesTestShell.h"
#include "files/FilesTestUtils.h"

using namespace tavrel;
using tavrel::testing::ReadAll;
using tavrel::testing::ReadFile;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

namespace {

std::string SampleData(size_t Size) {
  std::mt19937 R(7);
  std::string S;
  S.reserve(Size);
  static const char* const Words[] = {"gzip ", "stream ", "tavrel ", "quillan ", "\n", "0123 "};
  while (S.size() < Size) {
    S += Words[R() % 6];
    if (R() % 8 == 0) S += static_cast<char>(R() & 0xFF);
  }
  S.resize(Size);
  return S;
}

std::string Compress(const std::string& Data) {
  auto Mem = std::make_unique<TMemoryStream>();
  TMemoryStream* M = Mem.get();
  std::string Result;
  {
    TGZFileStream G(std::move(Mem), true);
    if (!Data.empty()) G.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    G.Finish();
    Result.assign(reinterpret_cast<const char*>(M->Memory()), static_cast<size_t>(M->Size()));
  }
  return Result;
}

std::unique_ptr<TGZFileStream> Reader(const std::string& Compressed) {
  auto M = std::make_unique<TMemoryStream>();
  if (!Compressed.empty()) M->WriteBuffer(Compressed.data(), static_cast<int64_t>(Compressed.size()));
  M->SetPosition(0);
  return std::make_unique<TGZFileStream>(std::move(M), false);
}

bool HaveGzip() { return tavrel::testing::HaveShellTool("gzip"); }

}  // namespace

TEST(Gzip, EmptyStreamIsValidGzip) {
  const std::string Z = Compress("");
  ASSERT_EQ(Z.size(), 20u);
  EXPECT_EQ(Z.substr(0, 10), std::string("\x1F\x8B\x08\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(Z.substr(12), std::string(8, '\0'));
  EXPECT_EQ(ReadAll(*Reader(Z), 10000), "");
}

TEST(Gzip, SystemGzipAcceptsOurOutputAndWeReadItsOutput) {
  if (!HaveGzip()) GTEST_SKIP() << "the gzip program is not installed";
  TTempDir T;
  const std::string Data = SampleData(300000);
  {
    // Written through the destructor, as URL saving does.
    TGZFileStream G(std::make_unique<TFileStream>(T / "ours.gz", fmCreate), true);
    G.WriteBuffer(Data.data(), 1);
    G.WriteBuffer(Data.data() + 1, static_cast<int64_t>(Data.size()) - 1);
    EXPECT_EQ(G.Position(), static_cast<int64_t>(Data.size()));
  }
  WriteFile(T / "empty.gz", Compress(""));
  const std::string Dir = "'" + tavrel::testing::ShellPath(T.Path()) + "'";
  EXPECT_EQ(tavrel::testing::RunShell("cd " + Dir + " && gzip -t ours.gz empty.gz"), 0);
  EXPECT_EQ(tavrel::testing::RunShell("cd " + Dir + " && gzip -dc ours.gz > ours.out"), 0);
  EXPECT_EQ(ReadFile(T / "ours.out"), Data);

  // The system's gzip stores the file name (a header field we skip).
  WriteFile(T / "plain.txt", Data);
  ASSERT_EQ(tavrel::testing::RunShell("cd " + Dir + " && gzip -k -9 plain.txt"), 0);
  TGZFileStream R(std::make_unique<TFileStream>(T / "plain.txt.gz", fmOpenRead), false);
  EXPECT_EQ(ReadAll(R, 777), Data);
  EXPECT_EQ(R.Read(nullptr, 0), 0);
}

TEST(Gzip, ReadingPlainAndConcatenatedData) {
  EXPECT_EQ(ReadAll(*Reader("plain text, not compressed"), 10000), "plain text, not compressed");
  EXPECT_EQ(ReadAll(*Reader("\x1F"), 10000), "\x1F");
  EXPECT_EQ(ReadAll(*Reader(""), 10000), "");
  const std::string A = SampleData(50000), B = "second member";
  EXPECT_EQ(ReadAll(*Reader(Compress(A) + Compress("") + Compress(B)), 10000), A + B);
}

TEST(Gzip, DamagedDataDeliversWhatPrecedesThenFails) {
  const std::string Data = SampleData(40000);
  std::string Z = Compress(Data);
  Z[Z.size() - 8] ^= 0x55;  // the stored CRC
  auto R = Reader(Z);
  std::string Got;
  char B[4096];
  std::string Error;
  try {
    for (;;) {
      const int64_t N = R->Read(B, sizeof(B));
      if (N <= 0) break;
      Got.append(B, static_cast<size_t>(N));
    }
  } catch (const EZlibError& E) {
    Error = E.what();
  }
  EXPECT_EQ(Got, Data);
  EXPECT_EQ(Error, "Gzip decompression error: data error");
  EXPECT_THROW(R->Read(B, 1), EZlibError);  // and every later read fails

  // Data cut short is an error, never a silent end.
  const std::string Cut = Compress(Data).substr(0, 500);
  auto R2 = Reader(Cut);
  EXPECT_THROW(ReadAll(*R2, 10000), EZlibError);
  // Corrupt deflate data.
  std::string Bad = Compress(Data);
  for (size_t I = 10; I < 40; ++I) Bad[I] = static_cast<char>(0xFF);
  EXPECT_THROW(ReadAll(*Reader(Bad), 10000), EZlibError);
  // A header with reserved flags.
  std::string Flags = Compress("x");
  Flags[3] = static_cast<char>(0x20);
  try {
    ReadAll(*Reader(Flags), 10000);
    ADD_FAILURE();
  } catch (const EZlibError& E) {
    EXPECT_STREQ(E.what(), "Gzip decompression error: data error");
  }
}

TEST(Gzip, SeekingAndDirectionErrors) {
  const std::string Data = SampleData(100000);
  auto R = Reader(Compress(Data));
  char B[1000];
  R->ReadBuffer(B, sizeof(B));
  R->ReadBuffer(B, sizeof(B));
  EXPECT_EQ(R->Seek(0, soBeginning), 0);
  R->ReadBuffer(B, 10);
  EXPECT_EQ(std::string(B, 10), Data.substr(0, 10));
  EXPECT_EQ(R->Seek(50000, soBeginning), 50000);
  R->ReadBuffer(B, 10);
  EXPECT_EQ(std::string(B, 10), Data.substr(50000, 10));
  EXPECT_EQ(R->Seek(-10, soCurrent), 50000);
  try {
    R->Seek(0, soEnd);
    ADD_FAILURE();
  } catch (const EZlibError& E) {
    EXPECT_STREQ(E.what(), "Compression stream seek error");
  }
  EXPECT_THROW(R->Size(), EZlibError);
  EXPECT_THROW(R->Seek(200000, soBeginning), EZlibError);
  try {
    R->Write(B, 1);
    ADD_FAILURE();
  } catch (const EZlibError& E) {
    EXPECT_STREQ(E.what(), "Decompression streams are read-only");
  }

  auto Plain = Reader("0123456789");
  Plain->ReadBuffer(B, 5);
  EXPECT_EQ(Plain->Seek(2, soBeginning), 2);
  Plain->ReadBuffer(B, 3);
  EXPECT_EQ(std::string(B, 3), "234");

  auto Mem = std::make_unique<TMemoryStream>();
  TMemoryStream* M = Mem.get();
  {
    TGZFileStream W(std::move(Mem), true);
    W.WriteBuffer("ab", 2);
    EXPECT_EQ(W.Seek(5, soBeginning), 5);
    EXPECT_THROW(W.Seek(1, soBeginning), EZlibError);
    try {
      W.Read(B, 1);
      ADD_FAILURE();
    } catch (const EZlibError& E) {
      EXPECT_STREQ(E.what(), "Compression streams are write-only");
    }
    W.WriteBuffer("c", 1);
    W.Finish();
    std::string Z(reinterpret_cast<const char*>(M->Memory()), static_cast<size_t>(M->Size()));
    EXPECT_EQ(ReadAll(*Reader(Z), 10000), std::string("ab\0\0\0c", 6));
    EXPECT_EQ(W.Write("x", 1), 0);  // finished
  }
}

namespace {
// Takes at most Limit bytes, then refuses.
class TLimitedStream : public TMemoryStream {
 public:
  explicit TLimitedStream(int64_t Limit) : FLimit(Limit) {}
  int64_t Write(const void* Buffer, int64_t Count) override {
    const int64_t N = std::min(Count, FLimit - Size());
    return N <= 0 ? 0 : TMemoryStream::Write(Buffer, N);
  }

 private:
  int64_t FLimit;
};
}  // namespace

TEST(Gzip, ShortWritesOfTheSource) {
  const std::string Data = SampleData(400000);
  TGZFileStream W(std::make_unique<TLimitedStream>(2000), true);
  EXPECT_THROW(W.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())), EWriteError);
  EXPECT_THROW(W.Finish(), EWriteError);
}
