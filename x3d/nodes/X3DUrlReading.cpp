// Trying the entries of a node's "url" field through the URL layer's synchronous read.
#include "x3d/nodes/X3DUrlReading.h"

#include "files/TavrelFilesUtils.h"
#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

// Tries the entries in order until Use returns true. An exception is passed to Failed and the next
// entry is tried; a plain false from Use moves on without a report.
bool UseFirstNodeUrl(const TX3DNode* Node, const TMFString& Urls, const TNodeUrlContentsUse& Use,
                     const TNodeUrlFailure& Failed, const std::function<bool(const std::string&)>& IsInline) {
  const TTavrelStringList& Items = Urls.Items();
  for (int32_t I = 0; I < Items.Count(); ++I) {
    const std::string& S = Items[I];
    // Inline content is its own text, so nothing is read and Use gets an empty URL and MIME type.
    if (IsInline && IsInline(S)) {
      try {
        if (Use(std::string(), S, std::string())) return true;
      } catch (const std::exception& E) {
        Failed(E, std::string());
      }
      continue;
    }
    if (S.empty()) continue;
    // Starts as the raw entry, so Failed has something to name if resolving throws.
    std::string Url = S;
    try {
      Url = Node->PathFromBaseUrl(S);
      std::string Mime;
      const std::string Contents = ReadUrlToStringWithMime(Url, Mime);
      if (Use(Url, Contents, Mime)) return true;
    } catch (const std::exception& E) {
      Failed(E, Url);
    }
  }
  return false;
}

const char* ExceptionClassNameForMessage(const std::exception& E) {
  const auto* Ours = dynamic_cast<const Exception*>(&E);
  return Ours ? Ours->ClassName() : "Exception";
}

}  // namespace tavrel
