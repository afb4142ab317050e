// Reading what the "url" field of a node names (shader source, scripts) through the URL layer's
// synchronous read, trying the entries in order.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace tavrel {

class TMFString;
class TX3DNode;

// Takes the contents of one entry (Url: resolved, empty for an inline entry; MimeType: empty when
// unknown): true to stop there. May raise; that counts as a failure of the entry.
using TNodeUrlContentsUse =
    std::function<bool(const std::string& Url, const std::string& Contents, const std::string& MimeType)>;
// Reports the failure of the entry Url (resolved); must not raise.
using TNodeUrlFailure = std::function<void(const std::exception& E, const std::string& Url)>;

// Gives the entries of Urls in order to Use until it takes one, and says whether one was taken.
// An entry that IsInline (when given) says is contents itself goes to Use as it is. Other entries
// are resolved against Node's base URL and read whole with their MIME type; an empty entry names
// nothing and is skipped (resolved, it would be the model's own file). The read is synchronous:
// remote (http, https) entries are read only when the application allows blocking downloads
// (EnableBlockingDownloads), else their read fails. A failing read or Use goes to Failed, and the
// next entry is tried.
bool UseFirstNodeUrl(const TX3DNode* Node, const TMFString& Urls, const TNodeUrlContentsUse& Use,
                     const TNodeUrlFailure& Failed, const std::function<bool(const std::string&)>& IsInline = nullptr);

// The class name of E for messages: its own for the engine's exceptions, else "Exception".
const char* ExceptionClassNameForMessage(const std::exception& E);

}  // namespace tavrel
