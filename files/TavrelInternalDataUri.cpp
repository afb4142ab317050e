/*
 * Splits a data URI into its header fields and hands its data out as a stream. SetUriText parses
 * the header and records where the data starts. ContentStream later copies the data into a memory
 * stream, puts a base64 decoder over it when the header asks for one, and keeps the result until
 * TakeStream gives it away or new text is set. The decoder pulls single characters from its source
 * and holds up to three decoded bytes between reads.
 */
#include "files/TavrelInternalDataUri.h"

#include <algorithm>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

// TBase64DecodingStream ---------------------------------------------------------------------------

namespace {
// Gives 0 to 63 for the alphabet. The two negative results must stay distinct: DecodeGroup skips a
// character on -1 but stops for good on -2.
int Base64Value(uint8_t C) {
  if (C >= 'A' && C <= 'Z') return C - 'A';
  if (C >= 'a' && C <= 'z') return C - 'a' + 26;
  if (C >= '0' && C <= '9') return C - '0' + 52;
  if (C == '+') return 62;
  if (C == '/') return 63;
  if (C == '=') return -2;
  return -1;
}
}  // namespace

TBase64DecodingStream::TBase64DecodingStream(std::unique_ptr<TStream> Source) : FSource(std::move(Source)) {}

// Decodes the next group of up to four alphabet characters into FOut. An incomplete last group
// delivers the whole bytes it holds (two characters give one byte, three give two).
bool TBase64DecodingStream::DecodeGroup() {
  if (FEnded) return false;
  uint32_t Bits = 0;
  int N = 0;
  uint8_t C;
  while (N < 4) {
    if (FSource->Read(&C, 1) != 1) {
      FEnded = true;
      break;
    }
    const int V = Base64Value(C);
    if (V == -1) continue;
    if (V == -2) {
      FEnded = true;
      break;
    }
    Bits = (Bits << 6) | static_cast<uint32_t>(V);
    ++N;
  }
  // A lone character carries 6 bits, less than a byte, so it is dropped and Read finds nothing
  // more to deliver.
  if (N < 2) return false;
  // Moves a short group up to the full 24 bits. For "TWE=" the values 19, 22 and 4 become 0x4D6100
  // after a shift by 6, which gives the bytes "Ma" and an FOutCount of 2.
  Bits <<= 6 * (4 - N);
  FOut[0] = static_cast<uint8_t>(Bits >> 16);
  FOut[1] = static_cast<uint8_t>(Bits >> 8);
  FOut[2] = static_cast<uint8_t>(Bits);
  FOutCount = N - 1;
  FOutPos = 0;
  return true;
}

int64_t TBase64DecodingStream::Read(void* Buffer, int64_t Count) {
  auto* P = static_cast<uint8_t*>(Buffer);
  int64_t Done = 0;
  while (Done < Count) {
    // Bytes left from the previous group go out first, so a Count that is not a multiple of three
    // loses nothing. A result below Count means that the data has ended.
    if (FOutPos >= FOutCount && !DecodeGroup()) break;
    const int64_t N = std::min<int64_t>(Count - Done, FOutCount - FOutPos);
    std::copy(FOut + FOutPos, FOut + FOutPos + N, P + Done);
    FOutPos += static_cast<int>(N);
    Done += N;
  }
  FPosition += Done;
  return Done;
}

int64_t TBase64DecodingStream::Write(const void*, int64_t) { throw EStreamError("Base64 decoding stream is read-only"); }

int64_t TBase64DecodingStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Asking for the position is the one seek that works, since delivered bytes are not kept for
  // going back.
  if (Origin == soCurrent && Offset == 0) return FPosition;
  throw EStreamError("Base64 decoding stream cannot seek");
}

// TDataURI ----------------------------------------------------------------------------------------

bool TDataURI::IsDataUri(const std::string& Url) {
  int ColonPos;
  return IsDataUri(Url, ColonPos);
}

bool TDataURI::IsDataUri(const std::string& Url, int& ColonPos) {
  ColonPos = 0;
  if (GetUrlProtocol(Url) != "data") return false;
  // The position counted from 1 is also the index from 0 of the character after the colon, and
  // SetUriText uses it so: 5 for "data:,Hi".
  ColonPos = static_cast<int>(Url.find(':')) + 1;
  return true;
}

void TDataURI::Warn(const std::string& Message) const {
  if (!FQuiet) LogWarning("Data URI", Message);
}

void TDataURI::SetUriText(const std::string& Value) {
  // The stream was made from the old text; pointers that ContentStream returned earlier become
  // invalid here.
  FContentStream.reset();
  FUriText = Value;
  FIsValid = false;
  FMimeType = "text/plain";
  FIsBase64 = false;
  FCharset = "US-ASCII";
  FHeader.clear();
  int ColonPos;
  if (!IsDataUri(Value, ColonPos)) {
    Warn("Not a data URI scheme");
    return;
  }
  // Parsed values stay in locals until the end of the header is found, so a URI that breaks off
  // keeps the defaults set above.
  std::string Mime = "text/plain", Charset = "US-ASCII";
  bool Base64 = false;
  const std::string& S = FUriText;
  auto ScanEnd = [&](size_t From) {
    size_t I = From;
    while (I < S.size() && S[I] != ';' && S[I] != ',' && S[I] != ' ') ++I;
    return I;
  };
  size_t I = static_cast<size_t>(ColonPos);  // the character after the colon (0-based)
  size_t E = ScanEnd(I);
  if (E > I) Mime = S.substr(I, E - I);
  I = E;
  for (;;) {
    if (I >= S.size()) {
      Warn("Unexpected end (expected \",\")");
      return;
    }
    if (S[I] == ';') {
      E = ScanEnd(I + 1);
      const std::string Param = S.substr(I + 1, E - I - 1);
      if (Param == "base64") {
        Base64 = true;
      } else if (Param.size() >= 8 && SameText(Param.substr(0, 8), "charset=")) {
        Charset = Param.substr(8);
      } else {
        Warn(Format("Invalid part \"%s\" (expected \"base64\" or \"charset=...\")", Param));
      }
      I = E;
      continue;
    }
    if (S[I] == ' ')
      Warn("Header terminated by space, which is invalid (you should terminate with a comma)");
    FHeader = S.substr(0, I);
    FIsValid = true;
    FMimeType = Mime;
    FIsBase64 = Base64;
    FCharset = Charset;
    FDataStart = static_cast<int32_t>(I + 2);
    return;
  }
}

TStream* TDataURI::ContentStream() {
  if (!FIsValid) return nullptr;
  // A repeated call returns the same stream at the position where reading left it; changing
  // FCopyToMemory affects only the next stream built.
  if (!FContentStream) {
    auto Raw = std::make_unique<TMemoryStream>();
    const size_t From = static_cast<size_t>(FDataStart - 1);
    if (From < FUriText.size()) Raw->WriteBuffer(FUriText.data() + From, static_cast<int64_t>(FUriText.size() - From));
    Raw->SetPosition(0);
    if (!FIsBase64) {
      FContentStream = std::move(Raw);
    } else {
      auto Decoder = std::make_unique<TBase64DecodingStream>(std::move(Raw));
      // The decoder alone reads forward only. Decoding everything into memory costs space but
      // gives a stream that can seek.
      if (!FCopyToMemory) {
        FContentStream = std::move(Decoder);
      } else {
        auto Mem = std::make_unique<TMemoryStream>();
        uint8_t Buf[10000];
        for (;;) {
          const int64_t N = Decoder->Read(Buf, sizeof(Buf));
          if (N <= 0) break;
          Mem->WriteBuffer(Buf, N);
        }
        Mem->SetPosition(0);
        FContentStream = std::move(Mem);
      }
    }
  }
  return FContentStream.get();
}

std::unique_ptr<TStream> TDataURI::TakeStream() {
  // Moving the stream out leaves FContentStream null, so a later request builds a fresh one from
  // the text.
  ContentStream();
  return std::move(FContentStream);
}

}  // namespace tavrel
