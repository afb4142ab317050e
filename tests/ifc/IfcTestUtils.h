// Helpers of the IFC tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// The components of a vector, for exact comparisons with readable failures.
inline std::vector<float> Comps(const TVector2& V) { return {V.X, V.Y}; }
inline std::vector<float> Comps(const TVector3& V) { return {V.X, V.Y, V.Z}; }
inline std::vector<float> Comps(const TVector4& V) { return {V.X, V.Y, V.Z, V.W}; }

// Records the warnings logged while it lives, each as "Category|Message".
class TIfcWarnings {
 public:
  TIfcWarnings() { ApplicationProperties()->OnWarning().Add(TWarningEvent(this, &TIfcWarnings::OnWarning)); }
  ~TIfcWarnings() { ApplicationProperties()->OnWarning().Remove(TWarningEvent(this, &TIfcWarnings::OnWarning)); }
  TIfcWarnings(const TIfcWarnings&) = delete;
  TIfcWarnings& operator=(const TIfcWarnings&) = delete;

  std::vector<std::string> Items;
  void Clear() { Items.clear(); }

 private:
  void OnWarning(const std::string& Category, const std::string& Message) { Items.push_back(Category + "|" + Message); }
};

}  // namespace tavrel
