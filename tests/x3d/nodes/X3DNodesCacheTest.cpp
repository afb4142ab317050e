// The nodes cache with a test model format read from data: URLs: sharing, failed loads, models
// that load themselves, nesting depth, finalisation waiting for the last held model.
#include "X3DNodesTestUtils.h"
#include "base/TavrelStreams.h"
#include "x3d/nodes/X3DNodesCache.h"

namespace x3dtest {
namespace {

constexpr const char* TestMime = "model/x-tavrel-test";

// Registers a model format for its own lifetime and unregisters it by MIME type in the destructor.
// The Load lambda captures this, so the object must not be moved or copied and must outlive any
// load. Each test declares it before its own cache, so that cache is destroyed first.
struct TTestFormat {
  TX3DNodesCache* Cache = nullptr;
  int Loads = 0;
  bool FailNext = false;
  TTestFormat() {
    TModelFormat F;
    F.MimeTypes = {TestMime};
    F.Extensions = {".tavrel-test"};
    F.FileFilterName = "Test (*.tavrel-test)";
    F.Load = [this](TStream& Stream, const std::string& BaseUrl) -> TX3DRootNode* {
      // The body of the data: URL arrives as the stream and decides what the load does: "self"
      // loads its own URL again, text starting with "chain" loads a longer chain, and other text
      // becomes a plain root node.
      std::string Text(static_cast<size_t>(Stream.Size()), '\0');
      Stream.Read(Text.data(), static_cast<int64_t>(Text.size()));
      // Counted before the failure and the nested loads, so Loads is the number of loads started,
      // not of loads that succeeded.
      ++Loads;
      if (FailNext) {
        // Cleared before the throw, so one request fails one load and a retry of the same URL
        // succeeds.
        FailNext = false;
        throw EX3DError("test load failed");
      }
      if (Text == "self") Cache->LoadNode(BaseUrl);
      // Each level appends an x: "chain" loads "chainx", which loads "chainxx". No URL repeats, so
      // the check for self-reference cannot end the recursion and the depth limit has to.
      if (Text.rfind("chain", 0) == 0) Cache->LoadNode(std::string("data:") + TestMime + "," + Text + "x");
      return new TX3DRootNode(Text);
    };
    RegisterModelFormat(F);
  }
  ~TTestFormat() { UnregisterModelFormat(TestMime); }
};

std::string Url(const std::string& Text) { return std::string("data:") + TestMime + "," + Text; }

TEST(X3DNodesCache, OneUrlTwiceIsOneNodeNeedingTwoFrees) {
  TTestFormat Format;
  TX3DNodesCache Cache;
  Format.Cache = &Cache;
  TX3DNode* A = Cache.LoadNode(Url("a"));
  TX3DNode* B = Cache.LoadNode(Url("a"));
  EXPECT_EQ(A, B);
  EXPECT_EQ(Format.Loads, 1);
  // FreeNode takes the pointer by reference and sets it to null. The entry stays because B still
  // stands for the second LoadNode.
  Cache.FreeNode(A);
  EXPECT_EQ(A, nullptr);
  EXPECT_TRUE(Cache.Contains(Url("a")));
  Cache.FreeNode(B);
  EXPECT_FALSE(Cache.Contains(Url("a")));
  EXPECT_TRUE(Cache.Empty());
  TX3DNode* None = nullptr;
  Cache.FreeNode(None);
  // Lives on the stack and did not come from the cache, so FreeNode must raise instead of freeing
  // it.
  TTestLeafNode Stranger;
  TX3DNode* S = &Stranger;
  EXPECT_THROW(Cache.FreeNode(S), EInternalError);
}

TEST(X3DNodesCache, FailedLoadLeavesTheUrlLoadable) {
  TTestFormat Format;
  TX3DNodesCache Cache;
  Format.Cache = &Cache;
  Format.FailNext = true;
  EXPECT_THROW(Cache.LoadNode(Url("b")), EX3DError);
  EXPECT_FALSE(Cache.Contains(Url("b")));
  TX3DNode* N = Cache.LoadNode(Url("b"));
  ASSERT_NE(N, nullptr);
  Cache.FreeNode(N);
}

TEST(X3DNodesCache, SelfLoadingModelIsRefused) {
  TTestFormat Format;
  TX3DNodesCache Cache;
  Format.Cache = &Cache;
  // The refusal is raised by the inner LoadNode and passes out through the outer load, which must
  // drop its own half-made entry for Empty to hold.
  EXPECT_EQ(ThrownMessage<EX3DError>([&] { Cache.LoadNode(Url("self")); }),
            "Model references itself (through EXTERNPROTO or Inline), cannot load: " + Url("self"));
  EXPECT_TRUE(Cache.Empty());
}

TEST(X3DNodesCache, EndlessChainEndsAtTheDepthLimit) {
  TTestFormat Format;
  TX3DNodesCache Cache;
  Format.Cache = &Cache;
  EXPECT_THROW(Cache.LoadNode(Url("chain")), EX3DError);
  // Each level counts itself before loading the next, so exactly MaxLoadDepth loads start and the
  // LoadNode call after them throws before it reaches Load.
  EXPECT_EQ(Format.Loads, static_cast<int>(TX3DNodesCache::MaxLoadDepth));
  EXPECT_TRUE(Cache.Empty());
}

TEST(X3DNodesCache, FinalisationWaitsForTheLastHeldModel) {
  TTestFormat Format;
  TX3DNodesCache Cache;
  Format.Cache = &Cache;
  TX3DNode* N = Cache.LoadNode(Url("c"));
  bool Cleaned = false;
  // Registering while a model is held only stores the callback; the FreeNode that empties the
  // cache runs it. On an empty cache it runs inside the call.
  Cache.FinalizeWhenEmpty([&] { Cleaned = true; });
  EXPECT_FALSE(Cleaned);
  Cache.FreeNode(N);
  EXPECT_TRUE(Cleaned);
  bool AtOnce = false;
  TX3DNodesCache Empty;
  Empty.FinalizeWhenEmpty([&] { AtOnce = true; });
  EXPECT_TRUE(AtOnce);
}

TEST(X3DNodesCache, UnknownFormatFailsBeforeReading) {
  TTestFormat Format;
  EXPECT_EQ(ThrownMessage<Exception>([] { delete LoadNode("data:text/x-unknown,x"); }),
            "Unrecognized file type \"text/x-unknown\" for scene with base URL \"data:text/x-unknown,...\"");
}

}  // namespace
}  // namespace x3dtest

#include "x3d/nodes/X3DNodesModule.h"

namespace x3dtest {
namespace {

TEST(X3DNodesModule, SharedCacheLivesUntilItsLastModelIsGivenBack) {
  TTestFormat Format;
  RegisterX3DNodes();
  ASSERT_NE(SharedNodesCache(), nullptr);
  Format.Cache = SharedNodesCache();
  TX3DNode* N = SharedNodesCache()->LoadNode(Url("held"));
  // Kept in a local because SharedNodesCache() returns null once the last model is given back.
  // Cache must not be used after that FreeNode.
  TX3DNodesCache* Cache = SharedNodesCache();
  FinalizeX3DNodes();
  EXPECT_EQ(SharedNodesCache(), Cache);
  Cache->FreeNode(N);
  EXPECT_EQ(SharedNodesCache(), nullptr);
  RegisterX3DNodes();  // restore
  EXPECT_NE(SharedNodesCache(), nullptr);
}

}  // namespace
}  // namespace x3dtest
