/*
 * Checks reading, writing, seeking and resizing on a memory stream, and the errors a file stream
 * raises when opening fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/PlatformTestUtils.h"
#include "base/TavrelStreams.h"

using namespace tavrel;

TEST(Streams, MemoryStreamReadWriteSeek) {
  TMemoryStream S;
  S.WriteBuffer("hello", 5);
  EXPECT_EQ(S.Size(), 5);
  S.SetPosition(1);
  char B[4] = {};
  S.ReadBuffer(B, 3);
  EXPECT_EQ(std::string(B, 3), "ell");
  // Position is 4 of 5, so one byte is left; ReadBuffer raises instead of returning less than
  // asked.
  EXPECT_THROW(S.ReadBuffer(B, 2), EReadError);
  // Shrinking below the current position pulls it back to the new end.
  S.SetSize(2);
  EXPECT_EQ(S.Position(), 2);
}

TEST(Streams, FileStreamErrors) {
  const std::string Dir = tavrel::testing::MakeTempDir("tavrel_streams");
  const std::string Name = std::string(Dir) + "/f.bin";
  {
    TFileStream W(Name, fmCreate);
    W.WriteBuffer("abc", 3);
  }
  {
    TFileStream R(Name, fmOpenRead);
    EXPECT_EQ(R.Size(), 3);
  }
  try {
    TFileStream Missing(std::string(Dir) + "/none", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), "Cannot open file \"" + std::string(Dir) + "/none\": No such file or directory");
  }
  EXPECT_THROW(TFileStream(Dir, fmOpenRead), EFOpenError);
  std::filesystem::remove_all(Dir);
}
