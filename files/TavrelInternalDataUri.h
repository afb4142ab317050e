// Data URIs (data:[type][;parameters],data): parsing and the data as a stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelStreams.h"

namespace tavrel {

// Reads base64 text from a source stream it owns and delivers the decoded bytes. Lenient MIME
// rule: characters outside the alphabet are skipped, padding ends the data, nothing raises.
class TBase64DecodingStream : public TStream {
 public:
  explicit TBase64DecodingStream(std::unique_ptr<TStream> Source);
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

 private:
  bool DecodeGroup();
  std::unique_ptr<TStream> FSource;
  uint8_t FOut[3] = {};
  int FOutCount = 0, FOutPos = 0;
  bool FEnded = false;
  int64_t FPosition = 0;
};

class TDataURI {
 public:
  TDataURI() = default;
  ~TDataURI() = default;
  TDataURI(const TDataURI&) = delete;
  TDataURI& operator=(const TDataURI&) = delete;

  // True when the URL's protocol is data (ignoring case); the second form also gives the
  // position of the colon (counted from 1).
  static bool IsDataUri(const std::string& Url);
  static bool IsDataUri(const std::string& Url, int& ColonPos);

  const std::string& UriText() const { return FUriText; }
  // Assigning parses the URI.
  void SetUriText(const std::string& Value);

  int32_t DataStart() const { return FDataStart; }
  const std::string& MimeType() const { return FMimeType; }
  bool IsBase64() const { return FIsBase64; }
  const std::string& Charset() const { return FCharset; }
  bool IsValid() const { return FIsValid; }
  const std::string& Header() const { return FHeader; }
  bool CopyToMemory() const { return FCopyToMemory; }
  void SetCopyToMemory(bool Value) { FCopyToMemory = Value; }
  // Parse problems are not logged (for display forms of URLs).
  void SetQuiet(bool Value) { FQuiet = Value; }

  // The data as a stream (made on first request, owned by this object), or nullptr when the URI
  // is not valid.
  TStream* ContentStream();
  // The same stream, with ownership handed to the caller.
  std::unique_ptr<TStream> TakeStream();

 private:
  void Warn(const std::string& Message) const;
  int32_t FDataStart = 0;
  std::unique_ptr<TStream> FContentStream;
  std::string FUriText;
  std::string FMimeType = "text/plain";
  bool FIsBase64 = false;
  std::string FCharset = "US-ASCII";
  bool FIsValid = false;
  std::string FHeader;
  bool FCopyToMemory = false;
  bool FQuiet = false;
};

}  // namespace tavrel
