// Blowfish streams of the enciphered XML file form.
//
// This is a compatibility format of stored files, not protection: electronic-codebook mode,
// no authentication, no initialisation vector, a key taken from a phrase. Never use it to keep
// secrets. The format: Blowfish on 8-byte blocks, each block read as two 32-bit halves in
// little-endian byte order (the first four bytes the left half); the key is the phrase's bytes,
// at most the first 56; the last partial block is padded with zero bytes; no header or length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelStreams.h"

namespace tavrel {

// A key phrase that cannot key the cipher, or enciphered data of a length that is not a whole
// number of blocks.
TAVREL_EXCEPTION(EBlowFishError, EStreamError);

// Enciphers what is written to it into Dest (not owned).
class TBlowFishEncryptStream : public TStream {
 public:
  // Raises EBlowFishError for an empty key phrase.
  TBlowFishEncryptStream(const std::string& KeyPhrase, TStream& Dest);
  // Finishes (errors are not reported) when Finish was not called.
  ~TBlowFishEncryptStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Writes the last block, padded with zero bytes (nothing when no bytes are pending). Later
  // writes are refused.
  void Finish();

 private:
  struct TState;
  std::unique_ptr<TState> FState;
  TStream& FDest;
  uint8_t FBlock[8] = {};
  int FBlockUsed = 0;
  int64_t FPosition = 0;
  bool FFinished = false;
};

// Deciphers what it reads from Source (not owned). A source whose length is not a whole number
// of blocks raises EBlowFishError at its end.
class TBlowFishDecryptStream : public TStream {
 public:
  TBlowFishDecryptStream(const std::string& KeyPhrase, TStream& Source);
  ~TBlowFishDecryptStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

 private:
  struct TState;
  std::unique_ptr<TState> FState;
  TStream& FSource;
  uint8_t FBlock[8] = {};
  int FBlockPos = 8, FBlockSize = 8;  // deciphered bytes of FBlock not yet read
  int64_t FPosition = 0;
  bool FEnd = false;
};

// Enciphers or deciphers the whole blocks of Data in place, in the format above.
void BlowFishEncipherBlocks(const std::string& KeyPhrase, uint8_t* Data, size_t Size);
void BlowFishDecipherBlocks(const std::string& KeyPhrase, uint8_t* Data, size_t Size);

}  // namespace tavrel
