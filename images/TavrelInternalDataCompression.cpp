#include "images/TavrelInternalDataCompression.h"

#include <cstring>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"

namespace tavrel {

void TChannelsSplit::AllocateChannels() {
  for (std::unique_ptr<uint8_t[]>& C : Channels) C.reset(new uint8_t[ChannelSize]);
}

void TChannelsSplit::FreeChannels() {
  for (std::unique_ptr<uint8_t[]>& C : Channels) C.reset();
}

namespace {

[[noreturn]] void RaiseLeftover(uint32_t SourceSize, uint64_t Needed) {
  throw Exception(Format("Compressed stream ended in the middle of leftover chunk (has size %d, should have size at "
                         "least %d)",
                         SourceSize, Needed));
}

}  // namespace

void DecompressRunLength(const void* Source, uint32_t SourceSize, void* Dest, uint32_t DestSize) {
  const uint8_t* S = static_cast<const uint8_t*>(Source);
  // First pass: check the packets and count the output, so that nothing is written (and nothing
  // is read past the data) when the stream is malformed.
  uint64_t OutputSize = 0;
  uint64_t P = 0;
  while (P < SourceSize) {
    const uint8_t B = S[P++];
    if (B >= 128) {
      const uint64_t N = B - 128u;
      if (P + N > SourceSize) RaiseLeftover(SourceSize, P + N);
      OutputSize += N;
      P += N;
    } else {
      // The repeated byte is missing: the data would need one byte more.
      if (P + 1 > SourceSize) RaiseLeftover(SourceSize, P + 1);
      OutputSize += B;
      P += 1;
    }
  }
  if (OutputSize != DestSize)
    throw Exception(Format("Decompressed stream size %d is different than expected %d", OutputSize, DestSize));

  uint8_t* D = static_cast<uint8_t*>(Dest);
  P = 0;
  while (P < SourceSize) {
    const uint8_t B = S[P++];
    // Packets of no bytes copy nothing (Dest may be null when DestSize is 0).
    if (B >= 128) {
      const uint32_t N = B - 128u;
      if (N) std::memcpy(D, S + P, N);
      D += N;
      P += N;
    } else {
      if (B) std::memset(D, S[P], B);
      ++P;
      D += B;
    }
  }
}

void DataChannelsCombine(void* Dest, uint32_t DestSize, int32_t ChannelsCount, const TChannelsSplit& Split) {
  if (ChannelsCount <= 0 || size_t(ChannelsCount) > Split.Channels.size() ||
      DestSize / uint32_t(ChannelsCount) != Split.ChannelSize)
    throw EInternalError("Invalid input size to DataChannelsCombine");
  const size_t Stride = size_t(ChannelsCount);
  if (Split.ChannelSize != 0)
    for (size_t I = 0; I < Stride; ++I)
      if (!Split.Channels[I]) throw EInternalError("Invalid input size to DataChannelsCombine");
  uint8_t* D = static_cast<uint8_t*>(Dest);
  for (size_t I = 0; I < Stride; ++I) {
    const uint8_t* C = Split.Channels[I].get();
    for (size_t J = 0; J < Split.ChannelSize; ++J) D[J * Stride + I] = C[J];
  }
}

}  // namespace tavrel
