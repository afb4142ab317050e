// Helpers of the window tests.
#pragma once

#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "base/LogTestUtils.h"

namespace tavrel::test {

// Every log line written while it lives, without line ends.
using TWindowLogLines = ::tavrel::testing::TLogLines;

}  // namespace tavrel::test
