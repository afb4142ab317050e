/*
 * Implements byte streams over owned memory, borrowed memory and file handles, together with the
 * transfer loops they share. A concrete class supplies Read, Write and Seek, which may move fewer
 * bytes than asked. ReadBuffer and WriteBuffer repeat those calls until the full count is done or
 * no progress is made, and CopyFrom builds on them. The memory streams keep their own position,
 * while the file and handle streams leave it to the platform calls.
 */
#include "base/TavrelStreams.h"

#include <algorithm>
#include <cstring>

#include "base/TavrelInternalPlatform.h"

namespace tavrel {

int64_t TStream::Size() {
  // Seeking to the end moves the position, so the old one is saved first and restored afterwards.
  const int64_t Old = Seek(0, soCurrent);
  const int64_t Result = Seek(0, soEnd);
  Seek(Old, soBeginning);
  return Result;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream cannot change its size"); }

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  int64_t Done = 0;
  auto* P = static_cast<uint8_t*>(Buffer);
  while (Done < Count) {
    const int64_t N = Read(P + Done, Count - Done);
    // No progress ends the loop with an exception. Bytes already read stay in Buffer, and the
    // position has moved past them.
    if (N <= 0) throw EReadError("Stream read error");
    Done += N;
  }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  int64_t Done = 0;
  auto* P = static_cast<const uint8_t*>(Buffer);
  while (Done < Count) {
    const int64_t N = Write(P + Done, Count - Done);
    if (N <= 0) throw EWriteError("Stream write error");
    Done += N;
  }
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  constexpr int64_t Chunk = 65536;
  std::vector<uint8_t> Buf(static_cast<size_t>(Chunk));
  int64_t Total = 0;
  // With Count 0 the end of Source simply stops the copy. With a positive Count an early end makes
  // ReadBuffer throw, after the earlier chunks were written.
  if (Count == 0) {
    for (;;) {
      const int64_t N = Source.Read(Buf.data(), Chunk);
      if (N <= 0) break;
      WriteBuffer(Buf.data(), N);
      Total += N;
    }
    return Total;
  }
  while (Total < Count) {
    // For Count 150000 the chunks are 65536, 65536 and 18928.
    const int64_t N = std::min(Chunk, Count - Total);
    Source.ReadBuffer(Buf.data(), N);
    WriteBuffer(Buf.data(), N);
    Total += N;
  }
  return Total;
}

// TMemoryStream --------------------------------------------------------------

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  const int64_t Size = static_cast<int64_t>(FData.size());
  // Seek may have put the position past the end, which reads as end of data.
  if (Count <= 0 || FPosition >= Size) return 0;
  const int64_t N = std::min(Count, Size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t End = FPosition + Count;
  // Writing past the end fills the gap with zeros: size 10, position 15 and Count 5 give size 20
  // with bytes 10 to 14 zero.
  if (End > static_cast<int64_t>(FData.size())) FData.resize(static_cast<size_t>(End));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t P = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset
                                                                     : static_cast<int64_t>(FData.size()) + Offset;
  // Just the lower bound is enforced. A position past the end is kept, and the next Write grows
  // the data.
  if (P < 0) P = 0;
  FPosition = P;
  return P;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  FData.resize(static_cast<size_t>(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::Assign(std::vector<uint8_t> Data) {
  FData = std::move(Data);
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Source) {
  Clear();
  // Rewinding loads Source whole, wherever its position was, and leaves it at its end.
  Source.SetPosition(0);
  CopyFrom(Source, 0);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Dest) const {
  if (!FData.empty()) Dest.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

// TReadOnlyMemoryStream ------------------------------------------------------

int64_t TReadOnlyMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  const int64_t N = std::min(Count, FSize - FPosition);
  std::memcpy(Buffer, FData + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TReadOnlyMemoryStream::Write(const void*, int64_t) { throw EWriteError("Stream write error"); }

int64_t TReadOnlyMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t P = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset : FSize + Offset;
  if (P < 0) P = 0;
  FPosition = P;
  return P;
}

// TFileStream ----------------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : FFileName(FileName) {
  std::string Reason;
  FHandle = platform::FileOpen(FileName, Mode, Reason);
  // The destructor does not run after a throw here, and a negative handle leaves nothing to close.
  if (FHandle < 0) {
    if (Mode == fmCreate) throw EFCreateError("Cannot create file \"" + FileName + "\": " + Reason);
    throw EFOpenError("Cannot open file \"" + FileName + "\": " + Reason);
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) platform::FileClose(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // A negative platform result becomes 0, which ReadBuffer turns into EReadError.
  return std::max<int64_t>(platform::FileRead(FHandle, Buffer, Count), 0);
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  return std::max<int64_t>(platform::FileWrite(FHandle, Buffer, Count), 0);
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) { return platform::FileSeek(FHandle, Offset, Origin); }

int64_t TFileStream::Size() { return platform::FileSize(FHandle); }

void TFileStream::SetSize(int64_t NewSize) {
  if (!platform::FileTruncate(FHandle, NewSize)) throw EWriteError("Stream write error");
}

// THandleStream --------------------------------------------------------------

int64_t THandleStream::Read(void* Buffer, int64_t Count) {
  // As in TFileStream, failures become 0. Size is inherited and works by seeking, and the
  // inherited SetSize throws.
  if (Count <= 0) return 0;
  return std::max<int64_t>(platform::FileRead(FHandle, Buffer, Count), 0);
}

int64_t THandleStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  return std::max<int64_t>(platform::FileWrite(FHandle, Buffer, Count), 0);
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) { return platform::FileSeek(FHandle, Offset, Origin); }

}  // namespace tavrel
