// Helpers of the GL base tests.
#pragma once

#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"

namespace tavrel::testing {

// Collects the warnings that go through the log while it lives.
class TWarningCollector {
 public:
  TWarningCollector() { ApplicationProperties()->OnWarning().Add({this, &TWarningCollector::Warning}); }
  ~TWarningCollector() { ApplicationProperties()->OnWarning().Remove({this, &TWarningCollector::Warning}); }
  TWarningCollector(const TWarningCollector&) = delete;
  TWarningCollector& operator=(const TWarningCollector&) = delete;

  struct TItem {
    std::string Category, Message;
  };
  std::vector<TItem> Items;

  int CountContaining(const std::string& Text) const {
    int N = 0;
    for (const TItem& I : Items)
      if (I.Message.find(Text) != std::string::npos) ++N;
    return N;
  }

 private:
  void Warning(const std::string& Category, const std::string& Message) { Items.push_back({Category, Message}); }
};

}  // namespace tavrel::testing
