// Helpers of the font data tests: the DejaVu faces of fonts-dejavu-core, log capture.
#pragma once

#include <string>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelStreams.h"
#include "base/LogTestUtils.h"
#include "files/FilesTestUtils.h"

namespace tavrel::testing {

#if defined(_WIN32)
// (Under wine the Linux file system is drive Z:.)
inline const std::string DejaVuDir = "Z:/usr/share/fonts/truetype/dejavu/";
#else
inline const std::string DejaVuDir = "/usr/share/fonts/truetype/dejavu/";
#endif

inline std::string DejaVuFile(const std::string& Name) { return DejaVuDir + Name; }

inline bool DejaVuAvailable() { return FileExists(DejaVuFile("DejaVuSans.ttf")); }

#define TAVREL_REQUIRE_DEJAVU() \
  if (!::tavrel::testing::DejaVuAvailable()) GTEST_SKIP() << "fonts-dejavu-core is not installed"

}  // namespace tavrel::testing
