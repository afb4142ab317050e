// FreeType stays loaded between the tests of the executable; it is let go before the process
// ends. One environment for the whole executable, whichever tests include this.
#pragma once

#include <gtest/gtest.h>

#include "ui/fontdata/TavrelInternalFreeType.h"

namespace tavrel::testing {

class TFreeTypeEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { FinalizeFreeType(); }
};
[[maybe_unused]] inline ::testing::Environment* const FreeTypeEnvironment =
    ::testing::AddGlobalTestEnvironment(new TFreeTypeEnvironment);

}  // namespace tavrel::testing
