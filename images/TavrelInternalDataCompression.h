// Unpacking of the pixel data that generated code embeds: a run-length code per channel, and
// the interleaving of the channels (one per byte of the pixel) into an image's pixel block.
//
// Run-length stream: packets from the first byte, no header, no terminator. A control byte B of
// 128 or more is followed by B - 128 literal bytes; a control byte below 128 is followed by one
// byte repeated B times.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tavrel {

// The channels of one image: Channels[c] holds byte c of every pixel, in pixel order.
class TChannelsSplit {
 public:
  // One entry per channel; the owner sets the count, AllocateChannels fills them.
  std::vector<std::unique_ptr<uint8_t[]>> Channels;
  // Bytes per channel.
  uint32_t ChannelSize = 0;

  // A buffer of ChannelSize (uninitialised) bytes for every entry of Channels.
  void AllocateChannels();
  // Frees every buffer; the entries become null.
  void FreeChannels();
};

// Decodes SourceSize bytes of run-length data and writes exactly DestSize bytes to Dest. Raises
// Exception "Compressed stream ended in the middle of leftover chunk (has size %d, should have
// size at least %d)" when a packet needs more bytes than the data has (also for a repeat packet
// whose value byte is missing), and "Decompressed stream size %d is different than expected %d"
// when the decoded length is not DestSize. Nothing is written to Dest on failure.
void DecompressRunLength(const void* Source, uint32_t SourceSize, void* Dest, uint32_t DestSize);

// Dest[j * ChannelsCount + i] := Split.Channels[i][j]. Raises EInternalError "Invalid input size
// to DataChannelsCombine" when DestSize div ChannelsCount is not Split.ChannelSize, or when
// ChannelsCount is not positive or exceeds the channels the split has.
void DataChannelsCombine(void* Dest, uint32_t DestSize, int32_t ChannelsCount, const TChannelsSplit& Split);

}  // namespace tavrel
