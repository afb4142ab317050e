/*
 * Raises the shared index error for the glTF containers and hashes their string keys with
 * xxHash32.
 */
#include "loaders/gltf/TavrelGltfContainers.h"

#include <xxhash.h>

namespace tavrel {

void RaiseGltfListIndexError() { throw ERangeError("Out of index range"); }

uint32_t GltfHashKey(std::string_view Key) {
  const uint32_t H = XXH32(Key.data(), Key.size(), 0x1337C0D3u);
  return H != 0 ? H : 0xFFFFFFFFu;
}

}  // namespace tavrel
