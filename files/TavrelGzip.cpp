/*
 * Reads and writes gzip data over another stream, leaving only the raw deflate coding to zlib and
 * handling the header, checksum and length here. One TState holds the zlib stream, a 16 KiB buffer
 * and the running totals, for whichever direction the stream was opened in. For reading, the
 * constructor consumes the first header, then Read inflates from the buffer, checks each trailer
 * and goes on into a following member. For writing, the constructor sends the header, Write
 * deflates into the buffer and passes it on when full, and Finish must come last to flush the rest
 * and append the trailer. Seek works in uncompressed positions by reading, rewinding or writing
 * zeros.
 */
#include "files/TavrelGzip.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/TavrelInternalZLib.h"

namespace tavrel {

namespace {
constexpr size_t BufferSize = 16384;
// The zlib counters are uInt while callers pass 64-bit counts, so larger requests are handed over
// in slices of at most 1 GiB.
constexpr uInt MaxChunk = 1u << 30;
}  // namespace

struct TGZFileStream::TState {
  const TZLibApi* Z = nullptr;
  bool Writing = false;
  z_stream Strm{};
  bool StrmInit = false;
  // Reading: input not yet consumed, described by next_in and avail_in. Writing: deflate output
  // not yet sent, described by next_out and avail_out.
  uint8_t Buf[BufferSize];
  uint32_t Crc = 0;
  uint32_t MemberLength = 0;  // uncompressed bytes of the current member, modulo 2^32
  int64_t Position = 0;       // uncompressed bytes delivered or accepted
  int LastStatus = Z_OK;
  // The source did not begin with the gzip magic bytes, so Read hands its bytes on unchanged.
  bool Transparent = false;
  bool Failed = false;  // reading: every later Read fails; writing: the deflate state is unusable
  bool SourceFailed = false;
  bool AtEnd = false;
  bool Finished = false;
  int64_t SourceStart = 0;  // source position where the gzip data begins
  std::string ErrorText;
  int64_t OutputLimit = -1;  // reading: the most bytes decompressed, or -1
  std::string OutputLimitText;
  bool OverLimit = false;

  // Copies the message, because Strm.msg points to text that belongs to zlib and does not outlast
  // the stream's state. Without a message the general text for Status is used.
  void SetError(int Status) {
    LastStatus = Status;
    std::string T = Strm.msg ? Strm.msg : Z->zError(Status);
    if (T.size() > 79) T.resize(79);
    ErrorText = T;
    Failed = true;
  }
};

// Reading helpers -------------------------------------------------------------------------------

namespace {

// Makes at least N bytes available at the front of the input buffer, unless the source ends.
// Returns false when the source failed.
bool EnsureAvail(TStream& Source, z_stream& S, uint8_t* Buf, uInt N) {
  if (S.avail_in >= N) return true;
  // Moves the unread bytes to the front so that the rest of the buffer is free for the source.
  // With 1 byte left and N = 2, that byte goes to Buf[0] and up to 16383 more are requested. N
  // must not exceed BufferSize.
  if (S.avail_in > 0 && S.next_in != Buf) std::memmove(Buf, S.next_in, S.avail_in);
  S.next_in = Buf;
  while (S.avail_in < N) {
    const int64_t Got = Source.Read(Buf + S.avail_in, static_cast<int64_t>(BufferSize - S.avail_in));
    // The source has ended; avail_in then stays below N, and that is what the callers test.
    if (Got <= 0) break;
    S.avail_in += static_cast<uInt>(Got);
  }
  return true;
}

// Takes bytes from the same buffer that inflate reads, so whatever follows a header or trailer
// stays in place for the next step. False means that the source has ended.
bool GetByte(TStream& Source, z_stream& S, uint8_t* Buf, uint8_t& B) {
  if (S.avail_in == 0) EnsureAvail(Source, S, Buf, 1);
  if (S.avail_in == 0) return false;
  B = *S.next_in++;
  --S.avail_in;
  return true;
}

// Parses a gzip member header whose magic bytes are available. Returns Z_OK, Z_DATA_ERROR for
// a header the stream cannot read, or Z_BUF_ERROR when the data ends inside the header.
int ParseHeader(TStream& Source, z_stream& S, uint8_t* Buf) {
  uint8_t B[10];
  for (uint8_t& X : B)
    if (!GetByte(Source, S, Buf, X)) return Z_BUF_ERROR;
  // Method 8 is deflate, and the top three flag bits are reserved, so a header that sets one may
  // have fields this parser cannot skip. The time, extra flags and system bytes are ignored.
  if (B[0] != 0x1F || B[1] != 0x8B || B[2] != 8 || (B[3] & 0xE0) != 0) return Z_DATA_ERROR;
  const uint8_t Flags = B[3];
  uint8_t X;
  if (Flags & 0x04) {  // extra field
    uint8_t L0, L1;
    if (!GetByte(Source, S, Buf, L0) || !GetByte(Source, S, Buf, L1)) return Z_BUF_ERROR;
    // The length is stored low byte first: L0 = 2 and L1 = 1 skip 258 bytes. The optional fields
    // must be passed in this fixed order for next_in to end on the first deflate byte.
    for (unsigned N = L0 | (L1 << 8); N > 0; --N)
      if (!GetByte(Source, S, Buf, X)) return Z_BUF_ERROR;
  }
  for (int Mask : {0x08, 0x10}) {  // file name, comment
    if (Flags & Mask) {
      do {
        if (!GetByte(Source, S, Buf, X)) return Z_BUF_ERROR;
      } while (X != 0);
    }
  }
  if (Flags & 0x02)  // header CRC
    for (int I = 0; I < 2; ++I)
      if (!GetByte(Source, S, Buf, X)) return Z_BUF_ERROR;
  return Z_OK;
}

// Dest may accept only part of the data, so the rest is offered again. A result of zero or less
// counts as failure, which also keeps the loop from running forever.
bool WriteAll(TStream& Dest, const uint8_t* P, size_t N) {
  while (N > 0) {
    const int64_t W = Dest.Write(P, static_cast<int64_t>(N));
    if (W <= 0) return false;
    P += W;
    N -= static_cast<size_t>(W);
  }
  return true;
}

}  // namespace

// Construction ----------------------------------------------------------------------------------

TGZFileStream::TGZFileStream(std::unique_ptr<TStream> Source, bool ForWriting)
    : FSource(std::move(Source)), FState(std::make_unique<TState>()) {
  TState& St = *FState;
  St.Z = ZLib();
  St.Writing = ForWriting;
  if (!St.Z || !FSource) throw Exception("Error when opening gz stream");
  z_stream& S = St.Strm;
  if (ForWriting) {
    // Negative window bits select raw deflate without zlib's own header and trailer, which would
    // otherwise end up inside the gzip framing.
    if (St.Z->deflateInit2_(&S, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                            static_cast<int>(sizeof(z_stream))) != Z_OK)
      throw Exception("Error when opening gz stream");
    St.StrmInit = true;
    // No flags are set, so no optional field follows and the deflate data begins right after these
    // ten bytes.
    static const uint8_t Header[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0};
    if (!WriteAll(*FSource, Header, sizeof(Header))) St.SourceFailed = true;
    S.next_out = St.Buf;
    S.avail_out = BufferSize;
    return;
  }
  if (St.Z->inflateInit2_(&S, -MAX_WBITS, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK)
    throw Exception("Error when opening gz stream");
  St.StrmInit = true;
  // The gzip data need not begin at position 0 of the source; Seek returns to this place to
  // rewind.
  St.SourceStart = FSource->Position();
  S.next_in = St.Buf;
  S.avail_in = 0;
  try {
    EnsureAvail(*FSource, S, St.Buf, 2);
  } catch (const std::exception&) {
    // A source that raises here does not stop the construction; the error is kept and the first
    // Read raises it.
    St.SetError(Z_ERRNO);
    return;
  }
  // An empty or one-byte source also lands here. The bytes already fetched stay in Buf and are the
  // first that Read delivers.
  if (S.avail_in < 2 || S.next_in[0] != 0x1F || S.next_in[1] != 0x8B) {
    St.Transparent = true;
    return;
  }
  const int H = ParseHeader(*FSource, S, St.Buf);
  if (H != Z_OK) St.SetError(H);
}

TGZFileStream::~TGZFileStream() {
  // A Finish that has already run is not repeated, even if it raised.
  if (FState->Writing && !FState->Finished) {
    try {
      Finish();
    } catch (...) {
      // The trailer is left out; destruction cannot report it.
    }
  }
  if (FState->StrmInit) {
    if (FState->Writing) FState->Z->deflateEnd(&FState->Strm);
    else FState->Z->inflateEnd(&FState->Strm);
  }
}

// Reading ----------------------------------------------------------------------------------------

int64_t TGZFileStream::Read(void* Buffer, int64_t Count) {
  TState& St = *FState;
  if (St.Writing) throw EZlibError("Compression streams are write-only");
  if (St.Failed) throw EZlibError("Gzip decompression error: " + St.ErrorText);
  if (Count <= 0) return 0;
  z_stream& S = St.Strm;
  auto* Out = static_cast<uint8_t*>(Buffer);

  if (St.Transparent) {
    // The bytes fetched while looking for the magic come first, then the source is read directly.
    // With 16384 buffered and Count 20000, the source is asked for the remaining 3616.
    int64_t Done = std::min<int64_t>(Count, S.avail_in);
    std::memcpy(Out, S.next_in, static_cast<size_t>(Done));
    S.next_in += Done;
    S.avail_in -= static_cast<uInt>(Done);
    if (Done < Count) {
      const int64_t N = FSource->Read(Out + Done, Count - Done);
      if (N > 0) Done += N;
    }
    St.Position += Done;
    return Done;
  }
  if (St.AtEnd) return 0;
  if (St.OverLimit) throw EZlibError(St.OutputLimitText);
  // One byte past the limit is enough to tell that it is passed.
  if (St.OutputLimit >= 0) Count = std::min(Count, St.OutputLimit - St.Position + 1);

  int64_t Delivered = 0;
  try {
    while (Delivered < Count && !St.AtEnd && !St.Failed) {
      S.next_out = Out + Delivered;
      S.avail_out = static_cast<uInt>(std::min<int64_t>(Count - Delivered, MaxChunk));
      if (S.avail_in == 0) {
        EnsureAvail(*FSource, S, St.Buf, 1);
        if (S.avail_in == 0) {
          St.SetError(Z_BUF_ERROR);  // the data ends inside a member
          break;
        }
      }
      uint8_t* const Before = S.next_out;
      const int Status = St.Z->inflate(&S, Z_NO_FLUSH);
      const uInt Produced = static_cast<uInt>(S.next_out - Before);
      // The checksum covers the uncompressed bytes, so it is updated with just what this round
      // produced.
      St.Crc = static_cast<uint32_t>(St.Z->crc32(St.Crc, Before, Produced));
      St.MemberLength += Produced;
      Delivered += Produced;
      if (Status == Z_STREAM_END) {
        uint8_t T[8];
        bool Complete = true;
        // Read byte by byte because the trailer may straddle a refill of the buffer.
        for (uint8_t& X : T)
          if (!GetByte(*FSource, S, St.Buf, X)) Complete = false;
        if (!Complete) {
          St.SetError(Z_BUF_ERROR);
          break;
        }
        // Both values are stored low byte first. The top byte is widened before the shift because
        // 0x80 or more shifted by 24 does not fit a signed int. The length field is modulo 2^32,
        // as MemberLength is: a member of 2^32 + 5 bytes stores 5.
        const uint32_t StoredCrc = T[0] | (T[1] << 8) | (T[2] << 16) | (static_cast<uint32_t>(T[3]) << 24);
        const uint32_t StoredLen = T[4] | (T[5] << 8) | (T[6] << 16) | (static_cast<uint32_t>(T[7]) << 24);
        if (StoredCrc != St.Crc || StoredLen != St.MemberLength) {
          St.SetError(Z_DATA_ERROR);
          break;
        }
        // Another member may follow; anything else after a member ends the data.
        EnsureAvail(*FSource, S, St.Buf, 2);
        if (S.avail_in < 2 || S.next_in[0] != 0x1F || S.next_in[1] != 0x8B) {
          St.AtEnd = true;
          break;
        }
        const int H = ParseHeader(*FSource, S, St.Buf);
        if (H != Z_OK) {
          St.SetError(H);
          break;
        }
        // Prepares zlib for a new deflate stream but keeps the unread input. The checksum and
        // length start again for each member, while Position runs on across them.
        St.Z->inflateReset(&S);
        St.Crc = 0;
        St.MemberLength = 0;
      } else if (Status != Z_OK) {
        // Z_NEED_DICT is not an error code in zlib, but decoding cannot continue from it, so it is
        // recorded as bad data.
        St.SetError(Status == Z_NEED_DICT ? Z_DATA_ERROR : Status);
        break;
      }
    }
  } catch (const std::exception&) {
    // Cleared so that SetError does not report an old zlib message for what is a failure of the
    // source.
    St.Strm.msg = nullptr;
    St.SetError(Z_ERRNO);
  }
  // Bytes produced before a failure still count and are returned; Failed stays set, so the next
  // Read raises the error.
  St.Position += Delivered;
  // Data of exactly the limit passes. With a limit of 100 and Position 100, one more byte is
  // requested: if it arrives Position becomes 101 and this raises, otherwise the data has simply
  // ended.
  if (St.OutputLimit >= 0 && St.Position > St.OutputLimit) {
    St.OverLimit = true;
    throw EZlibError(St.OutputLimitText);
  }
  // A failure met before any byte of this call is reported now, not taken for the end.
  if (St.Failed && Delivered == 0) throw EZlibError("Gzip decompression error: " + St.ErrorText);
  return Delivered;
}

// The limit is compared with Position, so bytes delivered before this call count too. A negative
// Limit means no bound.
void TGZFileStream::SetOutputLimit(int64_t Limit, const std::string& ErrorText) {
  FState->OutputLimit = Limit;
  FState->OutputLimitText = ErrorText;
}

// Writing ----------------------------------------------------------------------------------------

int64_t TGZFileStream::Write(const void* Buffer, int64_t Count) {
  TState& St = *FState;
  if (!St.Writing) throw EZlibError("Decompression streams are read-only");
  if (St.Failed) throw EZlibError("Gzip compression error: " + St.ErrorText);
  // After a failed write to the source this returns 0 without raising; Finish is what raises the
  // write error.
  if (Count <= 0 || St.SourceFailed || St.Finished) return 0;
  z_stream& S = St.Strm;
  const auto* In = static_cast<const uint8_t*>(Buffer);
  int64_t Consumed = 0;
  while (Consumed < Count) {
    S.next_in = const_cast<Bytef*>(In + Consumed);
    S.avail_in = static_cast<uInt>(std::min<int64_t>(Count - Consumed, MaxChunk));
    const uInt Given = S.avail_in;
    bool Stop = false;
    while (S.avail_in > 0) {
      // A full buffer is sent only when deflate needs room again, so compressed bytes may wait
      // here until a later Write or Finish.
      if (S.avail_out == 0) {
        if (!WriteAll(*FSource, St.Buf, BufferSize)) {
          St.SourceFailed = true;
          Stop = true;
          break;
        }
        S.next_out = St.Buf;
        S.avail_out = BufferSize;
      }
      const int Status = St.Z->deflate(&S, Z_NO_FLUSH);
      // Z_BUF_ERROR only means that this call could make no progress, and the stream stays usable.
      if (Status != Z_OK && Status != Z_BUF_ERROR) {
        St.SetError(Status);
        Stop = true;
        break;
      }
    }
    // Only the bytes deflate accepted enter the checksum, length and result, so the totals match
    // the compressed data even when the loop stops midway.
    const uInt Taken = Given - S.avail_in;
    St.Crc = static_cast<uint32_t>(St.Z->crc32(St.Crc, In + Consumed, Taken));
    St.MemberLength += Taken;
    Consumed += Taken;
    if (Stop) break;
  }
  St.Position += Consumed;
  if (St.Failed && Consumed == 0) throw EZlibError("Gzip compression error: " + St.ErrorText);
  return Consumed;
}

void TGZFileStream::Finish() {
  TState& St = *FState;
  if (!St.Writing || St.Finished) return;
  // Set before the work begins, so that after a failure neither a second call nor the destructor
  // tries again.
  St.Finished = true;
  if (St.SourceFailed) throw EWriteError("Stream write error");
  if (St.Failed) throw EZlibError("Gzip compression error: " + St.ErrorText);
  z_stream& S = St.Strm;
  S.next_in = nullptr;
  S.avail_in = 0;
  for (;;) {
    if (S.avail_out == 0) {
      if (!WriteAll(*FSource, St.Buf, BufferSize)) throw EWriteError("Stream write error");
      S.next_out = St.Buf;
      S.avail_out = BufferSize;
    }
    // Z_FINISH has to be repeated with fresh output room until zlib reports Z_STREAM_END; Z_OK
    // here means that more output is pending.
    const int Status = St.Z->deflate(&S, Z_FINISH);
    if (Status == Z_STREAM_END) break;
    if (Status != Z_OK && Status != Z_BUF_ERROR) {
      St.SetError(Status);
      throw EZlibError("Gzip compression error: " + St.ErrorText);
    }
  }
  uint8_t Trailer[8];
  for (int I = 0; I < 4; ++I) {
    // Low byte first: a checksum of 0x11223344 is written as 44 33 22 11.
    Trailer[I] = static_cast<uint8_t>(St.Crc >> (8 * I));
    Trailer[4 + I] = static_cast<uint8_t>(St.MemberLength >> (8 * I));
  }
  // The filled part of the buffer must go out before the trailer. With avail_out at 16000, that is
  // 384 bytes.
  if (!WriteAll(*FSource, St.Buf, BufferSize - S.avail_out) || !WriteAll(*FSource, Trailer, sizeof(Trailer)))
    throw EWriteError("Stream write error");
}

// Seeking ----------------------------------------------------------------------------------------

int64_t TGZFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  TState& St = *FState;
  // Asking for the current position works in both directions and after a failure, since it touches
  // neither zlib nor the source.
  if (Origin == soCurrent && Offset == 0) return St.Position;
  auto Fail = []() -> int64_t { throw EZlibError("Compression stream seek error"); };
  if (Origin == soEnd) return Fail();
  const int64_t Target = Origin == soBeginning ? Offset : St.Position + Offset;
  if (Target < 0) return Fail();
  if (St.Writing) {
    // Output already compressed cannot be taken back, so a writer only moves forward. The gap is
    // filled through Write, which keeps checksum and length right: from 100 to 10000 it writes
    // 4096, 4096 and 1708 zeros.
    if (Target < St.Position) return Fail();
    static const uint8_t Zeros[4096] = {};
    while (St.Position < Target) {
      const int64_t N = std::min<int64_t>(sizeof(Zeros), Target - St.Position);
      if (Write(Zeros, N) != N) return Fail();
    }
    return St.Position;
  }
  z_stream& S = St.Strm;
  if (St.Transparent) {
    if (FSource->Seek(St.SourceStart + Target, soBeginning) != St.SourceStart + Target) return Fail();
    // The buffered bytes belong to the old position and must be dropped, or Read would deliver
    // them first.
    S.avail_in = 0;
    S.next_in = St.Buf;
    St.Position = Target;
    return Target;
  }
  if (Target < St.Position) {
    // Restart from the beginning of the compressed data.
    if (FSource->Seek(St.SourceStart, soBeginning) != St.SourceStart) return Fail();
    St.Z->inflateReset(&S);
    S.next_in = St.Buf;
    S.avail_in = 0;
    S.msg = nullptr;
    St.Crc = 0;
    St.MemberLength = 0;
    St.Position = 0;
    St.AtEnd = false;
    // Rewinding also clears an earlier failure, so the data before the damaged place can be read
    // again.
    St.Failed = false;
    St.ErrorText.clear();
    EnsureAvail(*FSource, S, St.Buf, 2);
    // inflate expects to start on deflate data, so the first header has to be passed again after a
    // rewind.
    const int H = ParseHeader(*FSource, S, St.Buf);
    if (H != Z_OK) {
      St.SetError(H);
      return Fail();
    }
  }
  uint8_t Scratch[BufferSize];
  while (St.Position < Target) {
    int64_t N = 0;
    try {
      // Read moves Position itself, and its output is discarded. A target beyond the end of the
      // data gets 0 bytes and becomes a seek error, with Position left where reading stopped.
      N = Read(Scratch, std::min<int64_t>(sizeof(Scratch), Target - St.Position));
    } catch (const EZlibError&) {
      N = 0;
    }
    if (N <= 0) return Fail();
  }
  return St.Position;
}

}  // namespace tavrel
