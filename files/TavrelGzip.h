// TGZFileStream: a gzip (RFC 1952) stream over another stream, compressing what is written to
// it or decompressing what is read from it. Compression is zlib's raw deflate; the gzip framing
// (header, CRC-32 and length trailer, concatenated members) is done here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelStreams.h"

namespace tavrel {

TAVREL_EXCEPTION(EZlibError, EStreamError);

class TGZFileStream : public TStream {
 public:
  // Takes ownership of Source. Raises Exception "Error when opening gz stream" when zlib cannot
  // be loaded or initialised.
  TGZFileStream(std::unique_ptr<TStream> Source, bool ForWriting);
  // Finishes the gzip data when writing (errors are not reported), then frees the source.
  ~TGZFileStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Positions are in uncompressed bytes; seeking from the end is not supported.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  // Writing: finishes the compressed data and writes the trailer now, raising EZlibError (or the
  // source's write error) when that fails. Later writes are refused. Called by the destructor
  // when it was not called before.
  void Finish();
  TStream& Source() { return *FSource; }
  // Reading: decompressing more than Limit bytes raises EZlibError with ErrorText (now and at
  // every later read). Data that is not gzip-compressed passes unbounded.
  void SetOutputLimit(int64_t Limit, const std::string& ErrorText);

 private:
  struct TState;
  std::unique_ptr<TStream> FSource;
  std::unique_ptr<TState> FState;
};

}  // namespace tavrel
