/*
 * Turns bytes into Blowfish blocks and back, either in place on a whole buffer or through a pair
 * of one-way streams. Both routes key a context with SetKey and then go through Encipher or
 * Decipher, which expect whole 8-byte blocks. The streams hide block boundaries from callers: the
 * writer holds back an incomplete block until more bytes or Finish complete it, and the reader
 * keeps the unread rest of a deciphered block for the next Read. Data therefore has to pass in
 * order, and Seek only reports the position.
 */
#include "files/TavrelInternalBlowFish.h"

#include <nettle/blowfish.h>

#include <cstring>
#include <vector>

namespace tavrel {

namespace {

// The key schedule of a key phrase.
void SetKey(blowfish_ctx& Ctx, const std::string& KeyPhrase) {
  if (KeyPhrase.empty()) throw EBlowFishError("Blowfish key phrase must not be empty");
  // A 60-byte phrase is cut to its first 56 bytes, so phrases that differ only after that give the
  // same schedule.
  const size_t Length = KeyPhrase.size() < BLOWFISH_MAX_KEY_SIZE ? KeyPhrase.size() : BLOWFISH_MAX_KEY_SIZE;
  // The result only tells of weak keys; the schedule is complete either way, and stored files
  // must stay readable whatever key they were written with.
  (void)blowfish_set_key(&Ctx, Length, reinterpret_cast<const uint8_t*>(KeyPhrase.data()));
}

// The cipher works on big-endian halves, the format on little-endian ones: swap each half's
// bytes before and after.
void SwapHalves(uint8_t* Data, size_t Size) {
  // Bytes 1 2 3 4 5 6 7 8 become 4 3 2 1 8 7 6 5. The copy through W keeps the access valid for
  // unaligned Data.
  for (size_t I = 0; I + 4 <= Size; I += 4) {
    uint32_t W;
    std::memcpy(&W, Data + I, 4);
    W = __builtin_bswap32(W);
    std::memcpy(Data + I, &W, 4);
  }
}

// Size must be a multiple of 8, as nettle requires. Blocks do not depend on each other, so callers
// may split data at any block boundary and get the same result.
void Encipher(const blowfish_ctx& Ctx, uint8_t* Data, size_t Size) {
  if (Size == 0) return;
  SwapHalves(Data, Size);
  blowfish_encrypt(&Ctx, Size, Data, Data);
  SwapHalves(Data, Size);
}

void Decipher(const blowfish_ctx& Ctx, uint8_t* Data, size_t Size) {
  if (Size == 0) return;
  SwapHalves(Data, Size);
  blowfish_decrypt(&Ctx, Size, Data, Data);
  SwapHalves(Data, Size);
}

}  // namespace

void BlowFishEncipherBlocks(const std::string& KeyPhrase, uint8_t* Data, size_t Size) {
  blowfish_ctx Ctx;
  SetKey(Ctx, KeyPhrase);
  // With Size 20 the first 16 bytes are enciphered and the last 4 stay as they were.
  Encipher(Ctx, Data, Size - Size % 8);
}

void BlowFishDecipherBlocks(const std::string& KeyPhrase, uint8_t* Data, size_t Size) {
  blowfish_ctx Ctx;
  SetKey(Ctx, KeyPhrase);
  Decipher(Ctx, Data, Size - Size % 8);
}

// -------------------------------------------------------------------------------------------------

struct TBlowFishEncryptStream::TState {
  blowfish_ctx Ctx;
  std::vector<uint8_t> Buffer;
};

TBlowFishEncryptStream::TBlowFishEncryptStream(const std::string& KeyPhrase, TStream& Dest)
    : FState(std::make_unique<TState>()), FDest(Dest) {
  SetKey(FState->Ctx, KeyPhrase);
}

// An exception leaving a destructor would end the program, so it is swallowed here. Dest must
// still be alive at this point, as Finish may write to it.
TBlowFishEncryptStream::~TBlowFishEncryptStream() {
  if (!FFinished) {
    try {
      Finish();
    } catch (...) {
    }
  }
}

int64_t TBlowFishEncryptStream::Read(void*, int64_t) { throw EReadError("Cannot read from an enciphering stream"); }

int64_t TBlowFishEncryptStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Only a query of the position is answered; offset 0 from the beginning is refused even when
  // nothing has been written.
  if (Offset == 0 && Origin != soBeginning) return FPosition;
  throw EStreamError("Cannot seek in an enciphering stream");
}

int64_t TBlowFishEncryptStream::Write(const void* Buffer, int64_t Count) {
  if (FFinished) throw EWriteError("Cannot write to a finished enciphering stream");
  if (Count <= 0) return 0;
  const uint8_t* P = static_cast<const uint8_t*>(Buffer);
  int64_t Left = Count;
  // Fill the pending block first.
  if (FBlockUsed > 0) {
    // With 5 bytes pending, a write of 20 takes 3 to fill the block, sends 16 as whole blocks and
    // leaves 1 pending.
    const int64_t N = Left < 8 - FBlockUsed ? Left : 8 - FBlockUsed;
    std::memcpy(FBlock + FBlockUsed, P, static_cast<size_t>(N));
    FBlockUsed += static_cast<int>(N);
    P += N;
    Left -= N;
    if (FBlockUsed < 8) {
      FPosition += Count;
      return Count;
    }
    Encipher(FState->Ctx, FBlock, 8);
    // Cleared before the write, so that if Dest throws, Finish does not encipher this block a
    // second time.
    FBlockUsed = 0;
    FDest.WriteBuffer(FBlock, 8);
  }
  // Whole blocks in large chunks.
  const int64_t Whole = Left - Left % 8;
  if (Whole > 0) {
    constexpr int64_t Chunk = 64 * 1024;
    // The caller's data is const and the cipher works in place, so each chunk is copied here
    // first. The chunk size is a multiple of 8, which keeps every piece on block boundaries.
    std::vector<uint8_t>& B = FState->Buffer;
    B.resize(static_cast<size_t>(Whole < Chunk ? Whole : Chunk));
    for (int64_t Done = 0; Done < Whole;) {
      const int64_t N = Whole - Done < Chunk ? Whole - Done : Chunk;
      std::memcpy(B.data(), P + Done, static_cast<size_t>(N));
      Encipher(FState->Ctx, B.data(), static_cast<size_t>(N));
      FDest.WriteBuffer(B.data(), N);
      Done += N;
    }
    P += Whole;
    Left -= Whole;
  }
  if (Left > 0) {
    // FBlock is empty here, because any earlier pending bytes were sent above; 1 to 7 bytes
    // remain.
    std::memcpy(FBlock, P, static_cast<size_t>(Left));
    FBlockUsed = static_cast<int>(Left);
  }
  FPosition += Count;
  return Count;
}

void TBlowFishEncryptStream::Finish() {
  if (FFinished) return;
  // Set before the write, so a failure in Dest is not followed by another attempt from the
  // destructor.
  FFinished = true;
  if (FBlockUsed > 0) {
    std::memset(FBlock + FBlockUsed, 0, static_cast<size_t>(8 - FBlockUsed));
    Encipher(FState->Ctx, FBlock, 8);
    FBlockUsed = 0;
    FDest.WriteBuffer(FBlock, 8);
  }
}

// -------------------------------------------------------------------------------------------------

struct TBlowFishDecryptStream::TState {
  blowfish_ctx Ctx;
};

TBlowFishDecryptStream::TBlowFishDecryptStream(const std::string& KeyPhrase, TStream& Source)
    : FState(std::make_unique<TState>()), FSource(Source) {
  SetKey(FState->Ctx, KeyPhrase);
}

// Defined here because unique_ptr needs the complete TState to delete it.
TBlowFishDecryptStream::~TBlowFishDecryptStream() = default;

int64_t TBlowFishDecryptStream::Write(const void*, int64_t) {
  throw EWriteError("Cannot write to a deciphering stream");
}

int64_t TBlowFishDecryptStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin != soBeginning) return FPosition;
  throw EStreamError("Cannot seek in a deciphering stream");
}

namespace {
// Reads up to Count bytes, stopping only at the end of the source.
int64_t ReadFully(TStream& S, uint8_t* P, int64_t Count) {
  // A source may return fewer bytes than asked before its end; without the loop such a short read
  // would look like a truncated block.
  int64_t Got = 0;
  while (Got < Count) {
    const int64_t N = S.Read(P + Got, Count - Got);
    if (N <= 0) break;
    Got += N;
  }
  return Got;
}
}  // namespace

// A first Read of 13 deciphers 8 bytes directly into Buffer, then one block into FBlock, copies 5
// of it and leaves 3 for the next call.
int64_t TBlowFishDecryptStream::Read(void* Buffer, int64_t Count) {
  uint8_t* P = static_cast<uint8_t*>(Buffer);
  int64_t Done = 0;
  while (Done < Count) {
    // Leftover bytes go out first to keep the order. Both fields start at 8, which means nothing
    // is left over.
    if (FBlockPos < FBlockSize) {
      const int64_t N = Count - Done < FBlockSize - FBlockPos ? Count - Done : FBlockSize - FBlockPos;
      std::memcpy(P + Done, FBlock + FBlockPos, static_cast<size_t>(N));
      FBlockPos += static_cast<int>(N);
      Done += N;
      continue;
    }
    if (FEnd) break;
    const int64_t Whole = (Count - Done) - (Count - Done) % 8;
    if (Whole > 0) {
      // Whole blocks straight into the caller's buffer.
      const int64_t Got = ReadFully(FSource, P + Done, Whole);
      const int64_t Blocks = Got - Got % 8;
      Decipher(FState->Ctx, P + Done, static_cast<size_t>(Blocks));
      Done += Blocks;
      if (Got == Whole) continue;
      FEnd = true;
      if (Got != Blocks) throw EBlowFishError("Enciphered data does not end on a whole block");
      break;
    }
    // Less than a block wanted: decipher one block into FBlock.
    const int64_t Got = ReadFully(FSource, FBlock, 8);
    if (Got < 8) {
      // Set before the exception, so a later Read returns 0 instead of reading the source again.
      FEnd = true;
      if (Got != 0) throw EBlowFishError("Enciphered data does not end on a whole block");
      break;
    }
    Decipher(FState->Ctx, FBlock, 8);
    FBlockPos = 0;
    FBlockSize = 8;
  }
  FPosition += Done;
  return Done;
}

}  // namespace tavrel
