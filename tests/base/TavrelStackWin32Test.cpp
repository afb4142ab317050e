// The Windows program's main thread has the stack that Linux gives (8 MiB, the linker's default
// being 2 MiB): the stack reserve that the executable's header asks for, and what the thread got.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

TEST(StackWin32, MainThreadHasEightMebibytes) {
  constexpr uint64_t Expected = uint64_t(8) << 20;
  const auto* Image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  ASSERT_NE(Image, nullptr);
  const auto* Dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Image);
  ASSERT_EQ(Dos->e_magic, IMAGE_DOS_SIGNATURE);
  const auto* Nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(Image + Dos->e_lfanew);
  ASSERT_EQ(Nt->Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(Nt->OptionalHeader.SizeOfStackReserve, Expected);
  // The test body runs on the main thread: its stack spans the reserve.
  ULONG_PTR Low = 0, High = 0;
  GetCurrentThreadStackLimits(&Low, &High);
  EXPECT_EQ(static_cast<uint64_t>(High - Low), Expected);
}
