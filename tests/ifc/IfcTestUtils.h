// Helpers of the IFC tests.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "ifc/TavrelIfc.h"
#include "ifc/TavrelInternalIfcJson.h"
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


// Parses an IFC-JSON text and reads the model in it.
inline std::unique_ptr<TIfcFile> ReadIfcText(std::string_view Text) { return JsonToIfc(ParseIfcJson(Text)); }

// The text of a fixture of tests/data/ifc/.
inline std::string IfcFixtureText(const std::string& Name) {
  std::ifstream In(std::string(TAVREL_TEST_DATA) + "/ifc/" + Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// The message of the EInvalidIfc that F raises, or a note that it raised none.
inline std::string IfcErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EInvalidIfc& E) {
    return E.what();
  }
  return "(no EInvalidIfc)";
}
}  // namespace tavrel
