// Byte streams: the abstract TStream and the memory and file streams every layer reads through.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"

namespace tavrel {

TAVREL_EXCEPTION(EStreamError, Exception);
TAVREL_EXCEPTION(EReadError, EStreamError);
TAVREL_EXCEPTION(EWriteError, EStreamError);
TAVREL_EXCEPTION(EFOpenError, EStreamError);
TAVREL_EXCEPTION(EFCreateError, EFOpenError);

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position. Read and Write transfer at most Count bytes and return
// how many they transferred (Read returns 0 at the end); ReadBuffer and WriteBuffer raise
// EReadError "Stream read error" and EWriteError "Stream write error" on a short transfer.
class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Moves the position and returns the new one.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Position() { return Seek(0, soCurrent); }
  virtual void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize);

  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes (all from the position to the end when Count is 0) from Source.
  int64_t CopyFrom(TStream& Source, int64_t Count);
};

// A stream over a growable block of memory that it owns.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Position() override { return FPosition; }
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t NewSize) override;

  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  void Clear();
  // Takes the bytes of Data as its contents, position 0.
  void Assign(std::vector<uint8_t> Data);
  void LoadFromStream(TStream& Source);
  void SaveToStream(TStream& Dest) const;
  std::vector<uint8_t>& Data() { return FData; }

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

// A stream over a range of memory that it does not own (read and overwrite only).
class TReadOnlyMemoryStream : public TStream {
 public:
  TReadOnlyMemoryStream(const void* Data, int64_t Size) : FData(static_cast<const uint8_t*>(Data)), FSize(Size) {}
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Position() override { return FPosition; }
  int64_t Size() override { return FSize; }
  const uint8_t* Memory() const { return FData; }

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPosition = 0;
};

enum TFileMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

// A stream over an open file. Opening raises EFOpenError (EFCreateError for fmCreate) with the
// message "Cannot open file "NAME": REASON" (or "Cannot create file ...").
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& FileName, TFileMode Mode);
  ~TFileStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;
  const std::string& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

 private:
  std::string FFileName;
  int FHandle = -1;
};

// A stream over a file descriptor that it does not close (standard input, output, error).
class THandleStream : public TStream {
 public:
  explicit THandleStream(int Handle) : FHandle(Handle) {}
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int Handle() const { return FHandle; }

 private:
  int FHandle;
};

}  // namespace tavrel
