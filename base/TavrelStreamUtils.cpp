/*
 * Implements look-ahead reading with lazy line counting, whole-stream copies and conversions, call
 * stack text and the shared standard streams. In the buffered reader, Fill loads a block, the read
 * methods advance FCur through it, and SyncLineColumn later counts the bytes between FCounted and
 * FCur. Those bytes must be counted before the buffer is overwritten or bypassed, or Line and
 * Column would miss them. The stream routines work on TStream alone and build on each other, the
 * shorter forms calling the fuller ones.
 */
#include "base/TavrelStreamUtils.h"

#include "base/TavrelInternalPlatform.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrel {

// TPeekCharStream ------------------------------------------------------------

TPeekCharStream::TPeekCharStream(TStream* SourceStream, bool OwnsSourceStream)
    : FSourceStream(SourceStream), FOwnsSourceStream(OwnsSourceStream) {}

// Ownership moves from the unique_ptr to the raw pointer here, so the flag must be true or nothing
// would delete the stream.
TPeekCharStream::TPeekCharStream(std::unique_ptr<TStream> SourceStream)
    : FSourceStream(SourceStream.release()), FOwnsSourceStream(true) {}

TPeekCharStream::~TPeekCharStream() {
  // A source that is not owned must outlive this object's use of it, as only the pointer is kept.
  if (FOwnsSourceStream) delete FSourceStream;
}

int64_t TPeekCharStream::Write(const void*, int64_t) {
  throw EStreamNotImplementedWrite("TPeekCharStream.Write not supported");
}

int64_t TPeekCharStream::Seek(int64_t, TSeekOrigin) {
  throw EStreamNotImplementedSeek("TPeekCharStream.Seek not supported");
}

void TPeekCharStream::SetSize(int64_t) {
  throw EStreamNotImplementedSetSize("TPeekCharStream.SetSize not supported");
}

namespace {

// The number of line feeds in [P, P + Count). Sixteen bytes at a time where the processor has
// SSE2 (every x86-64 does): the byte counters of one vector take at most 255 blocks before they
// are summed, so they cannot overflow. std::count widens every byte to 64 bits and is several
// times slower, which a byte-wise reader of large text files feels.
int64_t CountLineFeeds(const uint8_t* P, int64_t Count) {
  // Example for 5000 bytes with SSE2: a first round of 255 blocks takes 4080, a second of 57
  // blocks takes 912, and the byte loop counts the last 8.
  int64_t Total = 0;
  int64_t I = 0;
#if defined(__SSE2__)
  const __m128i LineFeed = _mm_set1_epi8(10);
  while (Count - I >= 16) {
    __m128i Counters = _mm_setzero_si128();
    const int64_t Blocks = std::min<int64_t>((Count - I) / 16, 255);
    for (int64_t B = 0; B < Blocks; ++B, I += 16) {
      const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I));
      // A matching byte compares as 0xFF, which is -1, so subtracting it adds 1 to that byte's
      // counter.
      Counters = _mm_sub_epi8(Counters, _mm_cmpeq_epi8(Bytes, LineFeed));
    }
    // Sums the eight counters of each half into a 64-bit number, at most 8 * 255 = 2040, and the
    // next line adds both halves.
    const __m128i Sums = _mm_sad_epu8(Counters, _mm_setzero_si128());
    Total += _mm_cvtsi128_si64(Sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(Sums, Sums));
  }
#endif
  for (; I < Count; ++I) Total += P[I] == 10;
  return Total;
}

}  // namespace

// Gives the same result as CountChar on each byte in turn. It is const because SyncLineColumn
// calls it from the const Line and Column; the two counters are mutable.
void TPeekCharStream::CountChars(const uint8_t* P, int64_t Count) const {
  if (Count <= 0) return;
  const uint8_t* End = P + Count;
  FLine += CountLineFeeds(P, Count);
  // The column restarts after the last CR or LF of the run.
  const uint8_t* Q = End;
  while (Q != P && Q[-1] != 10 && Q[-1] != 13) --Q;
  // Without a line break in the run the column just moves on. Otherwise Q stands right after the
  // last one: for "ab", LF, "cd" two bytes follow it, so the column becomes 3.
  if (Q == P)
    FColumn += Count;
  else
    FColumn = 1 + (End - Q);
}

std::string TPeekCharStream::ReadUpto(const TSetOfChars& EndingChars) {
  std::string Result;
  size_t Length = 0;
  for (;;) {
    const int32_t C = PeekChar();
    // The end must be tested first, since -1 cast to a byte is 255 and could be taken for a member
    // of EndingChars.
    if (C == -1 || EndingChars.Contains(static_cast<uint8_t>(C))) break;
    // Result grows 100 bytes at a time and Length holds the true count; the final resize cuts off
    // the unused tail.
    if (Length == Result.size()) Result.resize(Length + 100);
    Result[Length++] = static_cast<char>(ReadChar());
  }
  Result.resize(Length);
  return Result;
}

// TBufferedReadStream --------------------------------------------------------

TBufferedReadStream::TBufferedReadStream(TStream* SourceStream, bool OwnsSourceStream, uint32_t BufferSize)
    : TPeekCharStream(SourceStream, OwnsSourceStream),
      FBuffer(new uint8_t[std::max<uint32_t>(BufferSize, 1)]),
      FBufferSize(std::max<uint32_t>(BufferSize, 1)),
      FCur(FBuffer.get()),
      FEnd(FBuffer.get()),
      FCounted(FBuffer.get()) {}

// The base class takes the stream before the buffer is allocated, so the stream is still destroyed
// if that allocation throws.
TBufferedReadStream::TBufferedReadStream(std::unique_ptr<TStream> SourceStream, uint32_t BufferSize)
    : TBufferedReadStream(SourceStream.release(), true, BufferSize) {}

void TBufferedReadStream::SyncLineColumn() const {
  if (FCounted == FCur) return;
  CountChars(FCounted, FCur - FCounted);
  FCounted = FCur;
}

bool TBufferedReadStream::Fill() {
  // Must come before the read, which overwrites the bytes not counted yet.
  SyncLineColumn();
  // Keeps Position continuous: the whole old block is now behind the buffer start. On the first
  // call, and after a refill that found the end, FEnd equals the start and this adds 0.
  FBufferStart += FEnd - FBuffer.get();
  // The source may now stand up to FBufferSize bytes ahead of Position, so reading it directly
  // would skip the buffered bytes.
  int64_t N = SourceStream()->Read(FBuffer.get(), FBufferSize);
  if (N < 0) N = 0;
  if (N > static_cast<int64_t>(FBufferSize)) N = FBufferSize;
  FCur = FCounted = FBuffer.get();
  FEnd = FBuffer.get() + N;
  return N > 0;
}

std::string TBufferedReadStream::ReadUpto(const TSetOfChars& EndingChars) {
  std::string Result;
  // A single ending byte (the common "up to the line end" case) is searched with memchr.
  int Single = -1;
  // With no ending byte or several, Single stays -1 and the byte loop below tests the set; an
  // empty set therefore reads to the end.
  if (EndingChars.Count() == 1)
    for (int C = 0; C < 256 && Single < 0; ++C)
      if (EndingChars.Contains(static_cast<uint8_t>(C))) Single = C;
  for (;;) {
    if (FCur == FEnd && !Fill()) break;
    const uint8_t* Run;
    if (Single >= 0) {
      Run = static_cast<const uint8_t*>(std::memchr(FCur, Single, static_cast<size_t>(FEnd - FCur)));
      if (!Run) Run = FEnd;
    } else {
      Run = FCur;
      while (Run != FEnd && !EndingChars.Contains(*Run)) ++Run;
    }
    Result.append(reinterpret_cast<const char*>(FCur), static_cast<size_t>(Run - FCur));
    FCur = Run;
    // Run short of FEnd means an ending byte was found, and it stays unconsumed. Otherwise the
    // block is used up and the text goes on in the next one.
    if (Run != FEnd) break;
  }
  return Result;
}

int64_t TBufferedReadStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  auto* Dest = static_cast<uint8_t*>(Buffer);
  const int64_t Buffered = FEnd - FCur;
  if (Buffered >= Count) {
    std::memcpy(Dest, FCur, static_cast<size_t>(Count));
    FCur += Count;
    return Count;
  }
  if (Buffered > 0) std::memcpy(Dest, FCur, static_cast<size_t>(Buffered));
  FCur = FEnd;
  const int64_t Rest = Count - Buffered;
  // With an 8-byte buffer holding 3 bytes, a request for 10 leaves 7, so the buffer is refilled
  // and serves them. A request for 11 leaves 8 and goes past the buffer.
  if (Rest < static_cast<int64_t>(FBufferSize)) {
    if (!Fill()) return Buffered;
    const int64_t More = std::min<int64_t>(Rest, FEnd - FCur);
    std::memcpy(Dest + Buffered, FCur, static_cast<size_t>(More));
    FCur += More;
    return Buffered + More;
  }
  // Large requests go straight from the source into the destination; the bytes consumed from
  // the buffer are counted first so that lines and columns stay in order.
  SyncLineColumn();
  int64_t Direct = SourceStream()->Read(Dest + Buffered, Rest);
  if (Direct < 0) Direct = 0;
  CountChars(Dest + Buffered, Direct);
  // Both the old block and the bytes read directly are now consumed. With the pointers reset to
  // the buffer start, Position is FBufferStart alone and the next read refills.
  FBufferStart += (FEnd - FBuffer.get()) + Direct;
  FCur = FEnd = FCounted = FBuffer.get();
  return Buffered + Direct;
}

// Stream routines ------------------------------------------------------------

void StreamWriteString(TStream& Stream, const std::string& S) {
  if (!S.empty()) Stream.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

std::string StreamReadUpto(TStream& Stream, const TSetOfChars& EndingChars, bool BackEndingChar, char& EndingChar) {
  std::string Result;
  size_t Length = 0;
  for (;;) {
    char C;
    // Raises at the end of the stream, so the bytes gathered so far are lost to the caller and
    // EndingChar is not set.
    Stream.ReadBuffer(&C, 1);
    if (EndingChars.Contains(C)) {
      EndingChar = C;
      break;
    }
    if (Length == Result.size()) Result.resize(Length + 100);
    Result[Length++] = C;
  }
  Result.resize(Length);
  // Needs a stream that can seek; a TPeekCharStream raises here, after the bytes are consumed.
  if (BackEndingChar) Stream.Seek(-1, soCurrent);
  return Result;
}

std::string StreamReadUpto(TStream& Stream, const TSetOfChars& EndingChars, bool BackEndingChar) {
  char Ignored;
  return StreamReadUpto(Stream, EndingChars, BackEndingChar, Ignored);
}

std::string StreamReadUpto(TStream& Stream, const TSetOfChars& EndingChars) {
  return StreamReadUpto(Stream, EndingChars, false);
}

std::string StreamReadZeroEndString(TStream& Stream) { return StreamReadUpto(Stream, TSetOfChars{'\0'}, false); }

void CopyStreamBuffered(TStream& Source, TStream& Destination, bool ResetDestinationPosition, int64_t BufferSize) {
  if (BufferSize <= 0) BufferSize = 10000;
  std::vector<uint8_t> Buffer(static_cast<size_t>(BufferSize));
  for (;;) {
    const int64_t N = Source.Read(Buffer.data(), BufferSize);
    // A short read does not end the copy; only 0 or a negative result does.
    if (N <= 0) break;
    Destination.WriteBuffer(Buffer.data(), N);
  }
  if (ResetDestinationPosition) Destination.SetPosition(0);
}

std::unique_ptr<TMemoryStream> ReadStreamToMemory(TStream& Stream) {
  constexpr int64_t Step = 1000000;
  auto Result = std::make_unique<TMemoryStream>();
  int64_t Total = 0;
  for (;;) {
    // Makes room for a full step behind the bytes held, even after a short read. The last round
    // finds nothing, and the SetSize after the loop trims its unused room.
    Result->SetSize(Total + Step);
    const int64_t N = Stream.Read(Result->Memory() + Total, Step);
    if (N <= 0) break;
    Total += std::min(N, Step);
  }
  Result->SetSize(Total);
  Result->SetPosition(0);
  return Result;
}

std::string ReadStreamToString(TStream& Stream) {
  const std::unique_ptr<TMemoryStream> M = ReadStreamToMemory(Stream);
  // The size is passed explicitly, so zero bytes are kept. The memory stream lives until the
  // string is built, so the data is briefly held twice.
  return std::string(reinterpret_cast<const char*>(M->Memory()), static_cast<size_t>(M->Size()));
}

void MemoryStreamLoadFromString(TMemoryStream& Stream, const std::string& S, bool Rewind) {
  // The contents become exactly S, whatever the position was before.
  Stream.SetSize(static_cast<int64_t>(S.size()));
  Stream.SetPosition(0);
  StreamWriteString(Stream, S);
  if (Rewind) Stream.SetPosition(0);
}

std::unique_ptr<TMemoryStream> MemoryStreamFromString(const std::string& S, bool Rewind) {
  auto Result = std::make_unique<TMemoryStream>();
  MemoryStreamLoadFromString(*Result, S, Rewind);
  return Result;
}

// Back-traces ----------------------------------------------------------------

namespace {

std::string BackTraceText(int Skip) { return platform::CallStack(Skip); }

}  // namespace

std::string CallStackToText(int SkipFrames) {
  // Skip BackTraceText and this function.
  return BackTraceText(2 + SkipFrames);
}

std::string ExceptionCallStackToText() {
  // Outside a handler there is no current exception and the result is empty. Inside one the stack
  // is already unwound to the handler, so the frames of the throw are not listed.
  if (!std::current_exception()) return std::string();
  return BackTraceText(2);
}

// Standard streams -----------------------------------------------------------

namespace {

struct TStandardStreams {
  std::unique_ptr<THandleStream> In, Out, Err;
  TStandardStreams() : In(Make(0)), Out(Make(1)), Err(Make(2)) {}
  static std::unique_ptr<THandleStream> Make(int Handle) {
    if (!platform::HandleValid(Handle)) return nullptr;
    return std::make_unique<THandleStream>(Handle);
  }
};

// The first call of any of the three accessors checks all three handles, and the outcome stays for
// the whole run, even if a handle is opened or closed later.
TStandardStreams& StandardStreams() {
  static TStandardStreams Streams;
  return Streams;
}

}  // namespace

// The static object keeps ownership, so callers must not delete the stream, and they must check
// for null.
THandleStream* StdInStream() { return StandardStreams().In.get(); }
THandleStream* StdOutStream() { return StandardStreams().Out.get(); }
THandleStream* StdErrStream() { return StandardStreams().Err.get(); }

}  // namespace tavrel
