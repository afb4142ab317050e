// Character streams with look-ahead and line counting, and stream routines used across the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/TavrelExceptions.h"
#include "base/TavrelSets.h"
#include "base/TavrelStreams.h"

namespace tavrel {

// An operation that a stream does not support.
TAVREL_EXCEPTION(EStreamNotImplemented, Exception);
TAVREL_EXCEPTION(EStreamNotImplementedWrite, EStreamNotImplemented);
TAVREL_EXCEPTION(EStreamNotImplementedSeek, EStreamNotImplemented);
TAVREL_EXCEPTION(EStreamNotImplementedSetSize, EStreamNotImplemented);

// A read-only stream over another stream that reads one byte at a time with one byte of
// look-ahead and counts lines and columns of the consumed bytes: a carriage return sets the
// column to 1, a line feed adds a line and sets the column to 1, any other byte adds a column
// (so CR LF is one line break and a lone CR only resets the column).
//
// Writing, seeking (also setting the position) and setting the size raise
// EStreamNotImplemented...; reading the position goes through seeking and raises too, except in
// subclasses that know how many bytes they consumed.
class TPeekCharStream : public TStream {
 public:
  // Reads from SourceStream; when OwnsSourceStream, destroys it with itself.
  TPeekCharStream(TStream* SourceStream, bool OwnsSourceStream);
  explicit TPeekCharStream(std::unique_ptr<TStream> SourceStream);
  ~TPeekCharStream() override;

  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FSourceStream->Size(); }
  void SetSize(int64_t NewSize) override;

  // The next byte (0 .. 255) without consuming it, or -1 at the end.
  virtual int32_t PeekChar() = 0;
  // The next byte, consumed, or -1 at the end.
  virtual int32_t ReadChar() = 0;
  // Consumes the bytes up to, not including, the first byte in EndingChars (or the end) and
  // returns them.
  virtual std::string ReadUpto(const TSetOfChars& EndingChars);

  TStream* SourceStream() const { return FSourceStream; }
  bool OwnsSourceStream() const { return FOwnsSourceStream; }
  // Line and column of the next byte to be consumed, both from 1.
  int64_t Line() const {
    SyncLineColumn();
    return FLine;
  }
  int64_t Column() const {
    SyncLineColumn();
    return FColumn;
  }

 protected:
  // Counts one consumed byte.
  void CountChar(uint8_t C) {
    if (C == 10) {
      ++FLine;
      FColumn = 1;
    } else if (C == 13) {
      FColumn = 1;
    } else {
      ++FColumn;
    }
  }
  // Counts Count consumed bytes at P.
  void CountChars(const uint8_t* P, int64_t Count) const;
  // Brings Line and Column up to date with bytes consumed but not counted yet (subclasses that
  // count lazily).
  virtual void SyncLineColumn() const {}

  mutable int64_t FLine = 1;
  mutable int64_t FColumn = 1;

 private:
  TStream* FSourceStream;
  bool FOwnsSourceStream;
};

// TPeekCharStream with a large buffer, so that byte-wise reading never calls the source stream
// per byte. PeekChar and ReadChar are inline on the buffered bytes; ReadUpto copies whole runs
// of the buffer; Read requests at least as large as the buffer bypass it. Position is the
// number of consumed bytes.
class TBufferedReadStream final : public TPeekCharStream {
 public:
  static constexpr uint32_t DefaultBufferSize = 1048576;

  // A BufferSize of 0 is taken as 1.
  TBufferedReadStream(TStream* SourceStream, bool OwnsSourceStream, uint32_t BufferSize = DefaultBufferSize);
  explicit TBufferedReadStream(std::unique_ptr<TStream> SourceStream, uint32_t BufferSize = DefaultBufferSize);

  // The refill is a branch out of the fast path that rejoins it at the byte load, so that a
  // caller's loop stays one tight loop (no merge of two return values to widen, no second
  // comparison after a refill).
  int32_t PeekChar() override {
    if (FCur == FEnd) [[unlikely]] {
      if (!Fill()) return -1;
      if (FCur == FEnd) __builtin_unreachable();  // a successful refill holds a byte
    }
    return *FCur;
  }
  int32_t ReadChar() override {
    if (FCur == FEnd) [[unlikely]] {
      if (!Fill()) return -1;
      if (FCur == FEnd) __builtin_unreachable();
    }
    return *FCur++;
  }
  std::string ReadUpto(const TSetOfChars& EndingChars) override;
  // Returns fewer bytes than asked for when the buffer ran out, even if the source has more.
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Position() override { return FBufferStart + (FCur - FBuffer.get()); }
  // For readers that scan runs of bytes in place: the buffered bytes not consumed yet, the buffer
  // refilled from the source when they are used up (empty at the end of the source); then
  // Consume(N) consumes the first N of them (N at most their count).
  std::string_view Buffered() {
    if (FCur == FEnd) Fill();
    return std::string_view(reinterpret_cast<const char*>(FCur), static_cast<size_t>(FEnd - FCur));
  }
  void Consume(size_t N) { FCur += N; }
  uint32_t BufferSize() const { return FBufferSize; }

 protected:
  // Bytes are counted for Line and Column when the buffer is refilled or when Line or Column
  // is read, a whole run at a time, which keeps ReadChar down to a pointer increment.
  void SyncLineColumn() const override;

 private:
  // Reads the next block from the source when the buffer is used up; false at the end, else
  // at least one byte is buffered.
  bool Fill();

  std::unique_ptr<uint8_t[]> FBuffer;
  uint32_t FBufferSize;
  const uint8_t* FCur;
  const uint8_t* FEnd;
  // Consumed bytes before this one are counted in FLine and FColumn.
  mutable const uint8_t* FCounted;
  // Bytes consumed before the start of the buffer.
  int64_t FBufferStart = 0;
};

// Writes the bytes of S (no length, no terminator).
void StreamWriteString(TStream& Stream, const std::string& S);

// Reads single bytes until one is in EndingChars and returns the bytes before it; EndingChar
// receives the ending byte, which is put back (the stream seeks one byte back) when
// BackEndingChar. Raises EReadError "Stream read error" at the end of the stream.
std::string StreamReadUpto(TStream& Stream, const TSetOfChars& EndingChars, bool BackEndingChar, char& EndingChar);
std::string StreamReadUpto(TStream& Stream, const TSetOfChars& EndingChars, bool BackEndingChar);
std::string StreamReadUpto(TStream& Stream, const TSetOfChars& EndingChars);
// Reads a zero-terminated string, consuming the zero.
std::string StreamReadZeroEndString(TStream& Stream);

// Copies Source from its position to its end into Destination in chunks of BufferSize bytes
// (a BufferSize of 0 or less is taken as 10000); then sets the destination position to 0 when
// ResetDestinationPosition.
void CopyStreamBuffered(TStream& Source, TStream& Destination, bool ResetDestinationPosition,
                        int64_t BufferSize = 10000);

// Reads the rest of Stream, whose size need not be known, into a new memory stream positioned
// at 0.
std::unique_ptr<TMemoryStream> ReadStreamToMemory(TStream& Stream);
// The rest of Stream as a string.
std::string ReadStreamToString(TStream& Stream);

// Makes the contents of Stream the bytes of S; the position ends after them, or at 0 when
// Rewind.
void MemoryStreamLoadFromString(TMemoryStream& Stream, const std::string& S, bool Rewind = true);
std::unique_ptr<TMemoryStream> MemoryStreamFromString(const std::string& S, bool Rewind = true);

// The current call stack, one line per frame, from the caller of CallStackToText outwards
// after skipping SkipFrames more frames.
std::string CallStackToText(int SkipFrames = 0);
// The call stack while an exception is being handled (taken in the handler), one line per
// frame; empty when no exception is being handled.
std::string ExceptionCallStackToText();

// Streams over the process's standard input, output and error; nullptr when the handle is not
// open.
THandleStream* StdInStream();
THandleStream* StdOutStream();
THandleStream* StdErrStream();

}  // namespace tavrel
