// Log capture for the tests: every line the log writes while a capture lives.
#pragma once

#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"

namespace tavrel::testing {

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
  // The lines containing Text.
  std::vector<std::string> LinesContaining(const std::string& Text) const {
    std::vector<std::string> R;
    for (const std::string& L : FLines)
      if (L.find(Text) != std::string::npos) R.push_back(L);
    return R;
  }

 private:
  std::vector<std::string> FLines;
};

}  // namespace tavrel::testing
