/*
 * Checks the buffered reader and the stream routines by consuming known data and comparing bytes
 * and counters with independently known results. Reader tests wrap a memory stream in a buffer of
 * chosen size; sizes such as 1 or 3 force refills inside tokens and between CR and LF. Where a
 * memory stream would be too obliging, a source with short reads, no seeking and refused writes
 * takes its place. Positions count from 0, lines and columns from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreamUtils.h"

using namespace tavrel;

namespace {

// A stream that cannot seek and hands out at most Chunk bytes per read, like a pipe or a
// decompressor; it counts its reads.
class TChunkedStream : public TStream {
 public:
  TChunkedStream(std::string Data, int64_t Chunk) : FData(std::move(Data)), FChunk(Chunk) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    ++Reads;
    // The smallest of request, chunk and remainder wins: with 100 bytes, chunk 1000 and 8 already
    // read, a request for 20 gives 20. At the end the remainder is 0, and a negative Count also
    // returns 0 without touching Buffer.
    const int64_t N = std::min({Count, FChunk, static_cast<int64_t>(FData.size()) - FPos});
    if (N <= 0) return 0;
    std::memcpy(Buffer, FData.data() + FPos, static_cast<size_t>(N));
    FPos += N;
    return N;
  }
  // Accepts no bytes, which is how the write tests below get their EWriteError.
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { throw EStreamError("not seekable"); }
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  int Reads = 0;

 private:
  std::string FData;
  int64_t FChunk;
  int64_t FPos = 0;
};

// Line and column after the bytes of S, by the counting rule: CR resets the column, LF starts
// a new line, anything else moves one column on.
std::pair<int64_t, int64_t> Expected(const std::string& S) {
  int64_t Line = 1, Column = 1;
  for (char C : S) {
    if (C == '\n') {
      ++Line;
      Column = 1;
    } else if (C == '\r') {
      Column = 1;
    } else {
      ++Column;
    }
  }
  return {Line, Column};
}

std::unique_ptr<TBufferedReadStream> Buffered(const std::string& S, uint32_t BufferSize) {
  return std::make_unique<TBufferedReadStream>(MemoryStreamFromString(S), BufferSize);
}

}  // namespace

TEST(BufferedReadStream, LineAndColumnAfterReadChar) {
  struct TCase {
    std::string Text;
    int64_t Line, Column;
  };
  const TCase Cases[] = {
      {"a\r\nb", 2, 2}, {"a\rb", 1, 2}, {"a\nb", 2, 2}, {"\n\n", 3, 1}, {"", 1, 1}, {"abc\r", 1, 1},
  };
  for (const TCase& C : Cases) {
    auto S = Buffered(C.Text, TBufferedReadStream::DefaultBufferSize);
    while (S->ReadChar() != -1) {
    }
    EXPECT_EQ(S->Line(), C.Line) << C.Text;
    EXPECT_EQ(S->Column(), C.Column) << C.Text;
  }
}

// Line, Column and Position are right after every step, whatever the buffer size and however the
// bytes are consumed (ReadChar, Read, ReadUpto), including CR and LF split across refills.
TEST(BufferedReadStream, CountingAcrossBufferBoundariesAndReadKinds) {
  const std::string Text = "ab\r\ncd\re\n\nfgh\r\n\r\nij\rk\nlmnopq\n";
  // With 3 bytes the first buffer ends in CR and the second starts with its LF, so the pair is
  // split.
  for (uint32_t BufferSize : {1u, 2u, 3u, 4u, 5u, 7u, 64u}) {
    for (int Kind = 0; Kind < 3; ++Kind) {
      auto S = Buffered(Text, BufferSize);
      size_t Done = 0;
      while (Done < Text.size()) {
        if (Kind == 0) {
          ASSERT_EQ(S->ReadChar(), static_cast<uint8_t>(Text[Done]));
          ++Done;
        } else if (Kind == 1) {
          char B[6];
          // Read may return fewer than 6 bytes, so Done advances by N. Six exceeds the buffer
          // sizes 1 to 5 but not 7 and 64, so requests larger and smaller than the buffer are both
          // counted.
          const int64_t N = S->Read(B, 6);
          ASSERT_GT(N, 0);
          ASSERT_EQ(std::string(B, static_cast<size_t>(N)), Text.substr(Done, static_cast<size_t>(N)));
          Done += static_cast<size_t>(N);
        } else {
          const std::string Part = S->ReadUpto(TSetOfChars{'\n'});
          ASSERT_EQ(Part, Text.substr(Done, Part.size()));
          Done += Part.size();
          if (Done < Text.size()) {
            // ReadUpto leaves the LF unread. Without this ReadChar the next ReadUpto would return
            // an empty string at the same place and the loop would not end.
            ASSERT_EQ(S->ReadChar(), '\n');
            ++Done;
          }
        }
        const auto [Line, Column] = Expected(Text.substr(0, Done));
        ASSERT_EQ(S->Line(), Line) << "buffer " << BufferSize << " kind " << Kind << " at " << Done;
        ASSERT_EQ(S->Column(), Column) << "buffer " << BufferSize << " kind " << Kind << " at " << Done;
        ASSERT_EQ(S->Position(), static_cast<int64_t>(Done));
      }
      EXPECT_EQ(S->ReadChar(), -1);
      EXPECT_EQ(S->PeekChar(), -1);
    }
  }
}

TEST(BufferedReadStream, CountingLongRuns) {
  // Runs longer than 16 * 255 bytes, dense and sparse in line feeds, counted a buffer at a time.
  std::string Text;
  uint32_t Seed = 7;
  for (int I = 0; I < 20000; ++I) {
    Seed = Seed * 1664525u + 1013904223u;
    const uint32_t R = Seed >> 24;
    // R is 0 to 255. In the first 9000 bytes 86 of the 256 values give LF, about one in three;
    // after that 0, 97 and 194 give LF, and 89 and 178 give CR.
    Text += I < 9000 ? (R % 3 == 0 ? '\n' : 'x') : (R % 97 == 0 ? '\n' : R % 89 == 0 ? '\r' : 'y');
  }
  Text.append(300, '\n');  // every byte a line feed, beyond one counter's 255
  for (uint32_t BufferSize : {17u, 4096u, 5000u, 65536u}) {
    auto S = Buffered(Text, BufferSize);
    for (size_t Done = 0; Done < Text.size(); ++Done) {
      ASSERT_EQ(S->ReadChar(), static_cast<uint8_t>(Text[Done]));
      // Expected rescans the whole prefix, so a check after each byte would take quadratic time.
      // Six checks per buffer size remain: at 0, 4093, 8186, 12279, 16372 and the last byte,
      // 20299.
      if (Done % 4093 == 0 || Done + 1 == Text.size()) {
        const auto [Line, Column] = Expected(Text.substr(0, Done + 1));
        ASSERT_EQ(S->Line(), Line) << "buffer " << BufferSize << " at " << Done;
        ASSERT_EQ(S->Column(), Column) << "buffer " << BufferSize << " at " << Done;
      }
    }
    EXPECT_EQ(S->ReadChar(), -1);
  }
}

TEST(BufferedReadStream, PeekAndEnd) {
  auto S = Buffered("xy", 1);
  EXPECT_EQ(S->PeekChar(), 'x');
  EXPECT_EQ(S->PeekChar(), 'x');
  EXPECT_EQ(S->Position(), 0);
  EXPECT_EQ(S->Column(), 1);
  EXPECT_EQ(S->ReadChar(), 'x');
  EXPECT_EQ(S->PeekChar(), 'y');
  EXPECT_EQ(S->ReadChar(), 'y');
  EXPECT_EQ(S->PeekChar(), -1);
  EXPECT_EQ(S->ReadChar(), -1);
  EXPECT_EQ(S->Position(), 2);
  EXPECT_EQ(S->Column(), 3);

  auto Empty = Buffered("", 16);
  EXPECT_EQ(Empty->PeekChar(), -1);
  EXPECT_EQ(Empty->ReadUpto(TSetOfChars{'a'}), "");
  EXPECT_EQ(Empty->ReadChar(), -1);
  char B[4];
  EXPECT_EQ(Empty->Read(B, 4), 0);
  EXPECT_EQ(Empty->Position(), 0);
}

TEST(BufferedReadStream, ReadUpto) {
  for (uint32_t BufferSize : {1u, 3u, 1024u}) {
    auto S = Buffered("key = value; rest", BufferSize);
    EXPECT_EQ(S->ReadUpto(TSetOfChars{'k'}), "");  // the first byte ends it: nothing consumed
    EXPECT_EQ(S->Position(), 0);
    EXPECT_EQ(S->ReadUpto(TSetOfChars{' ', '='}), "key");
    EXPECT_EQ(S->PeekChar(), ' ');
    EXPECT_EQ(S->ReadUpto(TSetOfChars::FromString(";")), " = value");
    EXPECT_EQ(S->ReadChar(), ';');
    EXPECT_EQ(S->ReadUpto(TSetOfChars()), " rest");  // empty set: the rest of the stream
    EXPECT_EQ(S->Position(), 17);
    EXPECT_EQ(S->Column(), 18);
  }
}

TEST(BufferedReadStream, ReadBypassesBufferForLargeRequests) {
  std::string Data;
  for (int I = 0; I < 100; ++I) Data += static_cast<char>('A' + I % 26);
  // Chunk 1000 exceeds the 100 bytes of data, so the source does not shorten a read and Reads
  // depends only on what the reader asks for.
  auto* Source = new TChunkedStream(Data, 1000);
  TBufferedReadStream S(Source, true, 8);
  EXPECT_EQ(S.ReadChar(), 'A');  // fills 8 bytes
  EXPECT_EQ(Source->Reads, 1);
  char B[64];
  // 7 buffered bytes, then 20 more straight from the source.
  ASSERT_EQ(S.Read(B, 27), 27);
  EXPECT_EQ(std::string(B, 27), Data.substr(1, 27));
  // One read for the fill and one for the 20 bytes: 20 is not less than the buffer's 8, so they
  // skip the buffer.
  EXPECT_EQ(Source->Reads, 2);
  EXPECT_EQ(S.Position(), 28);
  // Fewer than a buffer missing: the buffer is refilled and the read returns what it can.
  EXPECT_EQ(S.ReadChar(), Data[28]);
  ASSERT_EQ(S.Read(B, 10), 10);  // 7 buffered + 3 from a refill
  EXPECT_EQ(std::string(B, 10), Data.substr(29, 10));
  EXPECT_EQ(S.Position(), 39);
  EXPECT_EQ(S.Read(B, -1), 0);
  EXPECT_EQ(S.Read(B, 0), 0);
  EXPECT_EQ(S.Column(), 40);
}

TEST(BufferedReadStream, UnsupportedOperations) {
  auto S = Buffered("abc", 16);
  const struct {
    std::function<void()> Call;
    const char* Message;
  } Cases[] = {
      {[&] { S->Write("x", 1); }, "TPeekCharStream.Write not supported"},
      {[&] { S->Seek(0, soBeginning); }, "TPeekCharStream.Seek not supported"},
      {[&] { S->SetPosition(1); }, "TPeekCharStream.Seek not supported"},
      {[&] { S->SetSize(1); }, "TPeekCharStream.SetSize not supported"},
  };
  // The messages name the base class, and SetPosition reports Seek because it is carried out
  // through Seek.
  for (const auto& C : Cases) {
    try {
      C.Call();
      ADD_FAILURE() << C.Message;
    } catch (const EStreamNotImplemented& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
  EXPECT_THROW(S->Write("x", 1), EStreamNotImplementedWrite);
  EXPECT_THROW(S->Seek(0, soCurrent), EStreamNotImplementedSeek);
  EXPECT_THROW(S->SetSize(0), EStreamNotImplementedSetSize);
  EXPECT_EQ(S->Size(), 3);
  S->ReadChar();
  EXPECT_EQ(S->Position(), 1);
}

TEST(PeekCharStream, BaseReadUptoAndPositionThroughSeek) {
  // A minimal unbuffered reader over the source, using the base class's ReadUpto.
  class TSimple : public TPeekCharStream {
   public:
    using TPeekCharStream::TPeekCharStream;
    int32_t PeekChar() override {
      if (FPeeked == -2) {
        uint8_t C;
        FPeeked = SourceStream()->Read(&C, 1) == 1 ? C : -1;
      }
      return FPeeked;
    }
    int32_t ReadChar() override {
      const int32_t C = PeekChar();
      if (C != -1) {
        // Line and Column move on consumption, not on peeking. Without the reset to -2 the same
        // byte would be returned forever.
        CountChar(static_cast<uint8_t>(C));
        FPeeked = -2;
      }
      return C;
    }
    // Returning 0 shows that the base class's ReadUpto works through the character methods, not
    // through Read.
    int64_t Read(void*, int64_t) override { return 0; }

   private:
    // -2 means nothing is held, -1 the end, and 0 to 255 a byte. The end mark stays cached, so the
    // source is not read again after it.
    int32_t FPeeked = -2;
  };
  std::string Long(250, 'x');
  TSimple S(MemoryStreamFromString(Long + "\r\nend"));
  EXPECT_EQ(S.ReadUpto(TSetOfChars{'\r', '\n'}), Long);
  EXPECT_EQ(S.ReadUpto(TSetOfChars{'\r'}), "");
  EXPECT_EQ(S.ReadChar(), '\r');
  EXPECT_EQ(S.ReadChar(), '\n');
  EXPECT_EQ(S.ReadUpto(TSetOfChars()), "end");
  EXPECT_EQ(S.Line(), 2);
  EXPECT_EQ(S.Column(), 4);
  EXPECT_THROW(S.Position(), EStreamNotImplementedSeek);
}

TEST(StreamRoutines, ReadUptoAndZeroEndString) {
  // The explicit length keeps the NUL and the d after it in the string. The NUL is consumed but
  // not returned, so Position becomes 4.
  auto S = MemoryStreamFromString(std::string("abc\0d", 5));
  EXPECT_EQ(StreamReadZeroEndString(*S), "abc");
  EXPECT_EQ(S->Position(), 4);

  auto K = MemoryStreamFromString("key=value");
  char Ending = 0;
  EXPECT_EQ(StreamReadUpto(*K, TSetOfChars{'=', ';'}, true, Ending), "key");
  EXPECT_EQ(Ending, '=');
  EXPECT_EQ(K->Position(), 3);  // the '=' was put back
  // With false the ending byte is consumed: nothing precedes the '=', so the result is empty, yet
  // Position goes from 3 to 4.
  EXPECT_EQ(StreamReadUpto(*K, TSetOfChars{'='}, false), "");
  EXPECT_EQ(K->Position(), 4);
  // The end before an ending byte is a read error.
  try {
    StreamReadUpto(*K, TSetOfChars{';'});
    FAIL();
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), "Stream read error");
  }
  // Longer than the 100-byte growth step.
  auto L = MemoryStreamFromString(std::string(345, 'z') + "|");
  EXPECT_EQ(StreamReadUpto(*L, TSetOfChars{'|'}), std::string(345, 'z'));
}

TEST(StreamRoutines, WriteStringAndCopyBuffered) {
  TMemoryStream M;
  StreamWriteString(M, "");
  EXPECT_EQ(M.Size(), 0);
  StreamWriteString(M, "hello");
  EXPECT_EQ(M.Size(), 5);

  TChunkedStream Refusing("", 1);
  try {
    StreamWriteString(Refusing, "x");
    FAIL();
  } catch (const EWriteError& E) {
    EXPECT_EQ(E.Message(), "Stream write error");
  }

  std::string Data;
  for (int I = 0; I < 25000; ++I) Data += static_cast<char>(I * 7);
  for (int64_t BufferSize : {int64_t(1), int64_t(7), int64_t(10000), int64_t(0)}) {
    auto Source = MemoryStreamFromString(Data);
    // The copy starts at the current position, so the first 3 bytes are left out; a buffer size of
    // 0 must still copy the other 24997.
    Source->SetPosition(3);
    TMemoryStream Dest;
    StreamWriteString(Dest, "<>");
    CopyStreamBuffered(*Source, Dest, true, BufferSize);
    // With true, Dest is rewound to its own start, not to where the copy began, so the earlier
    // "<>" is read back too.
    EXPECT_EQ(Dest.Position(), 0);
    EXPECT_EQ(ReadStreamToString(Dest), "<>" + Data.substr(3));
  }
  TChunkedStream Chunked(Data, 333);
  TMemoryStream Dest;
  CopyStreamBuffered(Chunked, Dest, false);
  EXPECT_EQ(Dest.Position(), static_cast<int64_t>(Data.size()));
  auto Source = MemoryStreamFromString("abc");
  EXPECT_THROW(CopyStreamBuffered(*Source, Refusing, false), EWriteError);
}

TEST(StreamRoutines, ReadStreamToMemoryOfUnknownSize) {
  std::string Data;
  for (int I = 0; I < 2500000; ++I) Data += static_cast<char>(I % 251);
  // Chunks of 77777 bytes make short reads normal: only a read of 0 may count as the end, after at
  // least 33 with data.
  TChunkedStream Source(Data, 77777);
  std::unique_ptr<TMemoryStream> M = ReadStreamToMemory(Source);
  EXPECT_EQ(M->Position(), 0);
  ASSERT_EQ(M->Size(), static_cast<int64_t>(Data.size()));
  EXPECT_EQ(std::memcmp(M->Memory(), Data.data(), Data.size()), 0);

  TChunkedStream Empty("", 10);
  EXPECT_EQ(ReadStreamToString(Empty), "");
  const std::string Million(1000000, 'm');
  TChunkedStream Exact(Million, 1000000);
  EXPECT_EQ(ReadStreamToString(Exact), Million);
  // Reads the rest from the current position.
  auto Partial = MemoryStreamFromString("skip-rest");
  Partial->SetPosition(5);
  EXPECT_EQ(ReadStreamToString(*Partial), "rest");
}

TEST(StreamRoutines, MemoryStreamFromString) {
  auto E = MemoryStreamFromString("");
  EXPECT_EQ(E->Size(), 0);
  EXPECT_EQ(E->Position(), 0);

  // Loading replaces the contents whatever the old size and position were.
  TMemoryStream M;
  StreamWriteString(M, "0123456789");
  M.SetPosition(7);
  // Ten bytes shrink to three, and no old tail may remain. The last argument decides where
  // Position ends: false after the data, true at 0.
  MemoryStreamLoadFromString(M, "abc", false);
  EXPECT_EQ(M.Size(), 3);
  EXPECT_EQ(M.Position(), 3);
  MemoryStreamLoadFromString(M, std::string("xy\0z", 4), true);
  EXPECT_EQ(M.Position(), 0);
  EXPECT_EQ(ReadStreamToString(M), std::string("xy\0z", 4));
}

TEST(StreamRoutines, CallStacks) {
  const std::string Stack = CallStackToText();
  EXPECT_GE(std::count(Stack.begin(), Stack.end(), '\n'), 2);
  // The text is empty unless an exception is being handled, so the second check has to stand
  // inside the catch block.
  EXPECT_EQ(ExceptionCallStackToText(), "");
  try {
    throw EReadError("x");
  } catch (const EReadError&) {
    EXPECT_NE(ExceptionCallStackToText(), "");
  }
}

TEST(StreamRoutines, StandardStreams) {
  // The test runner gives the process an error output.
  ASSERT_NE(StdErrStream(), nullptr);
  EXPECT_EQ(StdErrStream()->Handle(), 2);
  EXPECT_EQ(StdErrStream(), StdErrStream());
  // Output and input may be missing, and are then null, so their handles are checked only if
  // present.
  if (StdOutStream()) {
    EXPECT_EQ(StdOutStream()->Handle(), 1);
  }
  if (StdInStream()) {
    EXPECT_EQ(StdInStream()->Handle(), 0);
  }
}

TEST(BufferedReadStream, BufferedAndConsume) {
  // Scanning in place: the buffered bytes, refilled when used up, and the lines they counted.
  auto S = Buffered("ab\ncd\nef", 3);
  std::string Seen;
  for (;;) {
    const std::string_view V = S->Buffered();
    if (V.empty()) break;
    EXPECT_LE(V.size(), 3u);
    // One byte is taken per round and the view is fetched again, so the refills after bytes 3 and
    // 6 must neither drop nor repeat a byte.
    Seen.append(V.substr(0, 1));
    S->Consume(1);
  }
  EXPECT_EQ(Seen, "ab\ncd\nef");
  EXPECT_EQ(S->Line(), 3);
  EXPECT_EQ(S->Column(), 3);
  EXPECT_EQ(S->ReadChar(), -1);
  auto T = Buffered("xyz", 8);
  // The 8-byte buffer holds all three letters, so 2 are consumed and z is left. An empty view
  // would make size() - 1 wrap.
  T->Consume(T->Buffered().size() - 1);
  EXPECT_EQ(T->ReadChar(), 'z');
  EXPECT_EQ(T->Position(), 3);
}
