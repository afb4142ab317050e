/*
 * Checks two profilers against exact times and log text: one builds a tree of named measurements,
 * the other sums fixed metrics over frames. A test typically installs a clock it moves by hand,
 * sets it between Start and Stop calls, then compares the summary, the metric times or the log
 * ring, whose index 0 is the newest line. Clock and log are global, so the fixture resets them
 * before each test. The replaced allocation operators count allocations for the last test, which
 * requires that running frame metrics allocates nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"

using namespace tavrel;

// A counting allocator for the whole test program: counts the allocations made while
// GCounting is set, and forwards to malloc.
namespace {
// Atomic because the replaced operators serve the whole program, so any thread may allocate while
// a test reads or sets these.
std::atomic<bool> GCounting{false};
std::atomic<long> GAllocations{0};

void* CountedAlloc(size_t Size) {
  if (GCounting) ++GAllocations;
  // malloc(0) may return null, which operator new would take for lack of memory and throw. Asking
  // for at least one byte keeps null as the sign of failure.
  return std::malloc(Size ? Size : 1);
}
// Out of line, so that the compiler does not take the replaced operators for the built-in ones.
[[gnu::noinline]] void CountedFree(void* P) noexcept { std::free(P); }
}  // namespace

void* operator new(size_t Size) {
  void* P = CountedAlloc(Size);
  if (!P) throw std::bad_alloc();
  return P;
}
// Goes through the scalar form, so an array allocation is counted once and throws on failure in
// the same way.
void* operator new[](size_t Size) { return operator new(Size); }
// The nothrow forms call CountedAlloc directly, because they must report failure as null and not
// as an exception.
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return CountedAlloc(Size); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return CountedAlloc(Size); }
void operator delete(void* P) noexcept { CountedFree(P); }
void operator delete[](void* P) noexcept { CountedFree(P); }
// The sized forms drop the size, as free does not need it. They are replaced too, so that memory
// from malloc goes back to free whichever form the compiler picks.
void operator delete(void* P, size_t) noexcept { CountedFree(P); }
void operator delete[](void* P, size_t) noexcept { CountedFree(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { CountedFree(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { CountedFree(P); }

namespace {

// A clock the test moves by hand.
TTimerValue GWall = 0, GProcess = 0;
TTimerValue FakeWall() { return GWall; }
TTimerValue FakeProcess() { return GProcess; }
// Moves both clocks at once. Times are absolute ticks, so a measured span is the difference
// between two calls.
void At(TTimerValue Wall, TTimerValue Process) {
  GWall = Wall;
  GProcess = Process;
}

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogInternalReset();
    At(0, 0);
  }
  void TearDown() override { LogInternalReset(); }
};

}  // namespace

// A new profiler is disabled. Start then returns a handle with a null Time, and Stop must accept
// that handle without logging, even when asked to log.
TEST_F(ProfilerTest, DisabledHandsOutEmptyHandles) {
  TTavrelProfiler P;
  const TTavrelProfilerTime T = P.Start("x");
  EXPECT_EQ(T.Time, nullptr);
  P.Stop(T, true);
  EXPECT_EQ(LogRingCount(), 0);
  EXPECT_TRUE(P.SummaryList().empty());
}

TEST_F(ProfilerTest, NestedSummaryIsExact) {
  TTavrelProfiler P;
  P.SetClock(TProfilerClock{&FakeWall, &FakeProcess, 1000.0});  // milliseconds
  P.SetEnabled(true);
  const TTavrelProfilerTime Loading = P.Start("Loading");
  At(100, 90);
  const TTavrelProfilerTime Textures = P.Start("Textures");
  At(150, 130);
  P.Stop(Textures);
  const TTavrelProfilerTime Shaders = P.Start("Shaders");
  At(200, 180);
  const TTavrelProfilerTime Compile = P.Start("Compile");
  At(210, 185);
  P.Stop(Compile);
  At(350, 300);
  P.Stop(Shaders);
  At(520, 500);
  // The summary can be read while the root still runs: the root shows UNFINISHED in place of its
  // times, and the finished children are already sorted by length.
  EXPECT_EQ(P.SummaryList()[0]->Summary("", 2), "UNFINISHED - Loading\r\n> 0.20 [0.17] - Shaders\r\n"
                                                "> > 0.01 [0.01] - Compile\r\n> 0.05 [0.04] - Textures\r\n");
  P.Stop(Loading, true);
  // Children come longest first.
  const std::string Summary =
      "0.52 [0.50] - Loading\r\n> 0.20 [0.17] - Shaders\r\n> > 0.01 [0.01] - Compile\r\n> 0.05 [0.04] - Textures\r\n";
  // The final line break is cut off and put back before the end marker, which shows that the log
  // has no blank line there.
  EXPECT_EQ(LogRingLine(0), "-------------------- Loading begin\r\n" + Summary.substr(0, Summary.size() - 2) +
                                "\r\n-------------------- Loading end\r\n");
  EXPECT_EQ(LogRingCount(), 1);
  EXPECT_EQ(P.SummaryList()[0]->Summary("", 3),
            "0.520 [0.500] - Loading\r\n> 0.200 [0.170] - Shaders\r\n> > 0.010 [0.005] - Compile\r\n"
            "> 0.050 [0.040] - Textures\r\n");

  // Only long measurements are logged with LogOnlyWhenLong.
  const TTavrelProfilerTime Short = P.Start("Short");
  At(525, 505);
  P.Stop(Short, true, true);
  EXPECT_EQ(LogRingCount(), 1);
  const TTavrelProfilerTime Long = P.Start("Long");
  At(545, 525);
  P.Stop(Long, true, true);
  EXPECT_EQ(LogRingCount(), 2);
  EXPECT_EQ(LogRingLine(0), "-------------------- Long begin\r\n0.02 [0.02] - Long\r\n-------------------- Long end\r\n");
}

TEST_F(ProfilerTest, MisuseWarnsAndGoesOn) {
  TTavrelProfiler P;
  P.SetClock(TProfilerClock{&FakeWall, &FakeProcess, 1000.0});
  P.SetEnabled(true);
  const TTavrelProfilerTime A = P.Start("A");
  const TTavrelProfilerTime B = P.Start("B");
  // A is stopped while B is still on top of the stack. The profiler warns, then removes B along
  // with A instead of failing.
  P.Stop(A);
  ASSERT_EQ(LogRingCount(), 1);
  EXPECT_EQ(LogRingLine(0),
            "Warning: Mismatched Profiler.Start/Stop calls, the currently stopped time measurement (A) is not the "
            "last measurement started (B). Use try...finally to always run \"Profiler.Stop\" for each "
            "\"Profiler.Start\".\r\n");
  P.Stop(B);  // B left the stack with A: only the not-found warning
  ASSERT_EQ(LogRingCount(), 2);
  EXPECT_EQ(LogRingLine(0),
            "Warning: Cannot find in stack the start of \"B\", profiler information is corrupt, possible Access "
            "Violations errors later\r\n");

  const TTavrelProfilerTime C = P.Start("C");
  At(10, 10);
  P.Stop(C);
  At(40, 40);
  // The second Stop measures again from the same start at 0, so Elapsed changes from 0.01 to 0.04.
  // The warning is read at index 1 because a newer line follows it.
  P.Stop(C);
  EXPECT_EQ(LogRingLine(1), "Warning: Called Stop on the same TTavrelProfilerTime instance (C) multiple times\r\n");
  EXPECT_EQ(P.SummaryList().back()->Elapsed, 0.04);  // overwritten
}

namespace {

// One frame of 200 ticks at 1024 ticks per second, starting at Base.
void RunFrame(TTavrelFrameProfiler& F, TTimerValue Base) {
  // Runs one metric between two offsets and leaves the clock at the second one. Later calls rely
  // on that: fmRender starts at 50 and stops at 150 without an At of its own.
  const auto Span = [&](TFrameMetric M, TTimerValue From, TTimerValue To) {
    At(Base + From, 0);
    F.StartMetric(M);
    At(Base + To, 0);
    F.StopMetric(M);
  };
  At(Base, 0);
  F.StartMetric(fmUpdate);
  Span(fmUpdatePhysics, 10, 12);
  // Update covers 0 to 40, which is 40 of 200 ticks or 20%. The physics inside it takes 2 ticks:
  // 1%, or 2 / 1024 = 0.00195 seconds.
  At(Base + 40, 0);
  F.StopMetric(fmUpdate);
  Span(fmBeforeRender, 40, 50);
  F.StartMetric(fmRender);
  Span(fmRenderDrawPrimitive2D, 50, 70);
  At(Base + 60, 0);
  // A user metric is addressed by its group and a slot number. These 4 ticks give the 2% shown
  // under the name set for slot 3.
  F.StartUserMetric(umgRender, 3);
  At(Base + 64, 0);
  F.StopUserMetric(umgRender, 3);
  At(Base + 70, 0);
  F.StartMetric(fmRenderScene);
  Span(fmRenderShapesFilter, 72, 77);
  Span(fmRenderShapesSorting, 80, 87);
  Span(fmRenderRenderer, 90, 100);
  At(Base + 120, 0);
  F.StopMetric(fmRenderScene);
  Span(fmRenderSwapFlush, 130, 150);
  F.StopMetric(fmRender);
  At(Base + 150, 0);
  F.StartUserMetric(umgOther, 0);
  At(Base + 160, 0);
  F.StopUserMetric(umgOther, 0);
  At(Base + 200, 0);
  // Ends this frame and begins the next at the same tick, so the caller must pass a Base 200
  // higher for the next frame.
  F.FrameFinish();
}

struct TSummaryListener {
  std::vector<int> Frames;
  double FrameTime = 0, RenderTime = 0;
  // Reads the results inside the callback, where CurrentFrame still gives the number of the frame
  // being finished.
  void OnSummary(TObject* Sender) {
    auto* F = static_cast<TTavrelFrameProfiler*>(Sender);
    Frames.push_back(F->CurrentFrame());
    FrameTime = F->FrameTime();
    RenderTime = F->MetricTime(fmRender);
  }
};

}  // namespace

TEST_F(ProfilerTest, FrameSummaryIsExact) {
  auto F = std::make_unique<TTavrelFrameProfiler>();
  // With a power of two as the rate, 200 / 1024 and 100 / 1024 are exact in binary, so the times
  // can be compared with EXPECT_EQ.
  F->SetClock(TProfilerClock{&FakeWall, &FakeProcess, 1024.0});
  F->SetEnabled(true);
  F->SetFramesPerSummary(2);
  F->SetLogSummary(true);
  F->SetUserMetricName(umgRender, 3, "Sprites");
  F->SetUserMetricName(umgOther, 0, "Audio");
  TSummaryListener L;
  F->OnSummaryAvailable = TNotifyEvent(&L, &TSummaryListener::OnSummary);
  F->FrameFinish();  // starts frame 0
  // The three frames are alike, so the time per frame is 200 / 1024 = 0.195 seconds, printed as
  // 0.20, and the rate is 1024 / 200 = 5.12 FPS.
  for (int I = 0; I < 3; ++I) RunFrame(*F, static_cast<TTimerValue>(I) * 200);
  EXPECT_EQ(L.Frames, std::vector<int>{2});  // frame 0 never offers a summary
  EXPECT_EQ(L.FrameTime, 200.0 / 1024);
  EXPECT_EQ(L.RenderTime, 100.0 / 1024);
  const std::string Text =
      "Frame time: 0.20 secs (we should have 5.12 FPS based on this):\r\n"
      "- BeforeRender: 5%\r\n"
      "- Render: 50% (0.10 secs, we should have 10.24 \"only render FPS\" based on this)\r\n"
      "  - DrawPrimitive2D: 10%\r\n"
      "  - TDrawableImage.DrawNoBatch: 0%\r\n"
      "  - TTavrelScene.Render: 25%\r\n"
      "    - ShapesFilter: 2%\r\n"  // 2.5 rounds to even
      "  - Sorting shapes in TShapesRenderer.Render: 4%\r\n"  // 3.5 rounds to even
      "  - TRenderer: 5%\r\n"
      "  - Swap / flush buffers (includes waiting for v-sync): 10%\r\n"
      "  - Sprites: 2%\r\n"
      "- Update: 20%\r\n"
      "  - TTavrelScene.UpdateGeneratedTextures: 0%\r\n"
      "  - TTavrelSceneCore.Update: 0%\r\n"
      "  - Update Kraft Physics: 1% (0.00195 secs)\r\n"
      "- Other:\r\n"
      "  - Audio: 5%\r\n";
  ASSERT_EQ(LogRingCount(), 1);
  EXPECT_EQ(LogRingLine(0), "-------------------- FrameProfiler begin\r\n" + Text.substr(0, Text.size() - 2) +
                                "\r\n-------------------- FrameProfiler end\r\n");
}

TEST_F(ProfilerTest, FrameSummarySchedule) {
  auto F = std::make_unique<TTavrelFrameProfiler>();
  F->SetEnabled(true);
  TSummaryListener L;
  F->OnSummaryAvailable = TNotifyEvent(&L, &TSummaryListener::OnSummary);
  // The first call starts frame 0 and the other 1099 each finish a frame. No clock is set, as the
  // test checks frame numbers and not times.
  for (int I = 0; I < 1100; ++I) F->FrameFinish();
  std::vector<int> Expected;
  for (int Frame = 60; Frame <= 960; Frame += 60) Expected.push_back(Frame);
  Expected.push_back(60);  // 1000 is no multiple of 60: the next comes 100 frames later
  EXPECT_EQ(L.Frames, Expected);
  EXPECT_EQ(LogRingCount(), 0);
}

TEST_F(ProfilerTest, FrameMetricMisuse) {
  auto F = std::make_unique<TTavrelFrameProfiler>();
  F->SetClock(TProfilerClock{&FakeWall, &FakeProcess, 1000.0});
  F->SetEnabled(true);
  F->FrameFinish();
  F->StartMetric(fmRenderDrawPrimitive2D);
  // The repeated start warns and the metric goes on. The 3 in the message is the metric's ordinal,
  // and the later stop at 5 gives 0.005 seconds.
  F->StartMetric(fmRenderDrawPrimitive2D);
  ASSERT_EQ(LogRingCount(), 1);
  EXPECT_EQ(LogRingLine(0),
            "Warning: Frame metric 3 not stopped yet (but started again). Possible causes: mismatched Start/Stop "
            "calls, or broken by exception\r\n");
  At(5, 0);
  F->StopMetric(fmRenderDrawPrimitive2D);
  F->StopMetric(fmRenderDrawPrimitive2D);
  EXPECT_EQ(LogRingLine(0),
            "Warning: Frame metric 3 not started. Possible cause: called FrameProfiler.Enabled between Start/Stop, "
            "this can be ignored.\r\n");
  EXPECT_EQ(F->MetricTime(fmRenderDrawPrimitive2D), 0.005);

  // While generated textures are updated, other metrics are ignored entirely.
  F->StartMetric(fmUpdateGeneratedTextures);
  // Neither this start nor the two stops below count or warn, so the ring stays at two lines. The
  // outer metric still gets its 3 ticks, from 5 to 8.
  F->StartMetric(fmRenderScene);
  At(8, 0);
  F->StopMetric(fmRenderScene);
  F->StopMetric(fmRenderScene);
  F->StopMetric(fmUpdateGeneratedTextures);
  EXPECT_EQ(LogRingCount(), 2);
  EXPECT_EQ(F->MetricTime(fmRenderScene), 0.0);
  EXPECT_EQ(F->MetricTime(fmUpdateGeneratedTextures), 0.003);

  // A metric left running is closed with the frame.
  F->StartMetric(fmUpdate);
  At(10, 0);
  F->FrameFinish();
  EXPECT_EQ(LogRingLine(0),
            "Warning: Frame metric 10 not stopped within this frame. Possible causes: mismatched Start/Stop calls, or "
            "broken by exception\r\n");
  EXPECT_EQ(F->CurrentFrame(), 1);
  // Disabling clears the frame number and the times gathered so far.
  F->SetEnabled(false);
  EXPECT_EQ(F->CurrentFrame(), 0);
  EXPECT_EQ(F->FrameTime(), 0.0);
  EXPECT_EQ(F->MetricTime(fmUpdate), 0.0);
  F->StartMetric(fmUpdate);  // disabled: nothing
  EXPECT_EQ(LogRingCount(), 3);
}

TEST_F(ProfilerTest, FrameProfilerDoesNotAllocatePerMetric) {
  TTavrelFrameProfiler& F = FrameProfiler();
  F.SetEnabled(true);
  F.FrameFinish();
  GAllocations = 0;
  GCounting = true;
  // Proves that the replaced operators are in use. Without this, a count of zero below could mean
  // only that nothing was being counted.
  delete new int(1);  // the counter counts
  const long Sanity = GAllocations;
  // 130 frames go past frames 60 and 120, where a summary falls due by default, so that path is
  // covered by the count as well.
  for (int Frame = 0; Frame < 130; ++Frame) {
    for (int M = fmBeforeRender; M <= fmUpdatePhysics; ++M) {
      F.StartMetric(static_cast<TFrameMetric>(M));
      F.StopMetric(static_cast<TFrameMetric>(M));
    }
    F.FrameFinish();
  }
  // Counting ends before the checks, because the test framework may itself allocate.
  GCounting = false;
  EXPECT_EQ(Sanity, 1);
  EXPECT_EQ(GAllocations, Sanity);
  EXPECT_EQ(F.CurrentFrame(), 130);
  EXPECT_EQ(&Profiler(), &Profiler());
  ProfilerFinalize();
}
