#include <gtest/gtest.h>

#include "viewport/TavrelViewport.h"

namespace tavrel {
namespace {
TEST(ViewportCore, Builds) { SUCCEED(); }
}  // namespace
}  // namespace tavrel
