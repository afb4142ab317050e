// Handing a document or a web address to the desktop, so that the user's default application
// opens it.
#pragma once

#include <string>

namespace tavrel {

// Opens an http, https or mailto URL, or an existing local document (a file name, a file: or
// tavrel-data: URL naming a local file or directory), with xdg-open. Nothing else is opened:
// other protocols, missing files, executable files and desktop entries give false, so that no
// program named by content is ever run. True when xdg-open reported success. Never uses a
// shell. An empty string gives false at once.
bool OpenDocument(const std::string& FileNameOrUrl);

}  // namespace tavrel
