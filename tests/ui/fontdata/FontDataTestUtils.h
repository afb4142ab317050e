// Helpers of the font data tests: the DejaVu faces of fonts-dejavu-core, log capture.
#pragma once

#include <unistd.h>

#include <string>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelStreams.h"
#include "files/FilesTestUtils.h"

namespace tavrel::testing {

inline const std::string DejaVuDir = "/usr/share/fonts/truetype/dejavu/";

inline std::string DejaVuFile(const std::string& Name) { return DejaVuDir + Name; }

inline bool DejaVuAvailable() { return ::access(DejaVuFile("DejaVuSans.ttf").c_str(), R_OK) == 0; }

// Every log line written while it lives, without line ends (the log's own ring keeps only the
// last few).
class TLogLines {
 public:
  TLogLines() {
    // Listeners hear a started log only; this one writes into memory that lives to the end.
    if (!LogInitialized()) {
      static TMemoryStream* Sink = new TMemoryStream;
      LogStart(Sink);
    }
    ApplicationProperties()->OnLog().Add(TLogEvent::FromCallable(this, [this](const std::string& L) {
      std::string S = L;
      while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) S.pop_back();
      FLines.push_back(S);
    }));
  }
  ~TLogLines() { ApplicationProperties()->OnLog().Remove(TLogEvent::FromCallable(this, [](const std::string&) {})); }
  TLogLines(const TLogLines&) = delete;
  TLogLines& operator=(const TLogLines&) = delete;
  const std::vector<std::string>& Lines() const { return FLines; }
  int CountContaining(const std::string& Text) const {
    int N = 0;
    for (const std::string& L : FLines)
      if (L.find(Text) != std::string::npos) ++N;
    return N;
  }

 private:
  std::vector<std::string> FLines;
};

#define TAVREL_REQUIRE_DEJAVU() \
  if (!::tavrel::testing::DejaVuAvailable()) GTEST_SKIP() << "fonts-dejavu-core is not installed"

}  // namespace tavrel::testing
