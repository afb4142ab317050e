// Helpers of the font data tests: the DejaVu faces of fonts-dejavu-core, log capture.
#pragma once

#include <unistd.h>

#include <string>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelStreams.h"
#include "base/LogTestUtils.h"
#include "files/FilesTestUtils.h"

namespace tavrel::testing {

inline const std::string DejaVuDir = "/usr/share/fonts/truetype/dejavu/";

inline std::string DejaVuFile(const std::string& Name) { return DejaVuDir + Name; }

inline bool DejaVuAvailable() { return ::access(DejaVuFile("DejaVuSans.ttf").c_str(), R_OK) == 0; }

#define TAVREL_REQUIRE_DEJAVU() \
  if (!::tavrel::testing::DejaVuAvailable()) GTEST_SKIP() << "fonts-dejavu-core is not installed"

}  // namespace tavrel::testing
