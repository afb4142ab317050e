// Helpers of the window tests.
#pragma once

#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"

namespace tavrel::test {

// Every log line written while it lives, without line ends.
class TWindowLogLines {
 public:
  TWindowLogLines() {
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
  ~TWindowLogLines() {
    ApplicationProperties()->OnLog().Remove(TLogEvent::FromCallable(this, [](const std::string&) {}));
  }
  TWindowLogLines(const TWindowLogLines&) = delete;
  TWindowLogLines& operator=(const TWindowLogLines&) = delete;
  int CountContaining(const std::string& Text) const {
    int N = 0;
    for (const std::string& L : FLines)
      if (L.find(Text) != std::string::npos) ++N;
    return N;
  }

 private:
  std::vector<std::string> FLines;
};

}  // namespace tavrel::test
