// File filters of file dialogs ("All Images", "All Files", one per format), in the common
// dialog notation: names and pattern lists alternating, separated by "|", patterns by ";".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class TFileFilter {
 public:
  std::string Name;
  std::vector<std::string> Patterns;  // wildcards such as *.png; may be empty
};

class TFileFilterList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TFileFilter& Items(int Index) { return *FItems.at(static_cast<size_t>(Index)); }
  const TFileFilter& Items(int Index) const { return *FItems.at(static_cast<size_t>(Index)); }

  // The filter a dialog preselects: 0 unless the filter text marked another one with "*".
  int32_t DefaultFilter = 0;

  void AddFilter(const std::string& Name, const std::vector<std::string>& Patterns);
  void AddFiltersFromString(const std::string& FiltersText);
  // Whether the URL's file name matches a pattern of any filter, ignoring ASCII case. The
  // patterns "*" and "*.*" match everything and do not count.
  bool Matches(const std::string& Url) const;
  static bool Matches(const std::string& FiltersText, const std::string& Url);

 private:
  std::vector<std::unique_ptr<TFileFilter>> FItems;
};

// Wildcard matching: "*" matches any run of characters (also none), "?" exactly one.
bool WildcardMatches(const std::string& Name, const std::string& Mask, bool IgnoreCase);

}  // namespace tavrel
