// Reading of the rules' files by URL, until the engine's URL layer takes this over.
//
// Understands "tavrel-data:/" URLs (resolved against the data directory), "file://" URLs and plain
// file names. A resource that cannot be read raises EDorvekReadError with the text the URL layer
// gives: "Error when downloading "URL": " followed by the reason.
#pragma once

#include <string>

#include "base/TavrelExceptions.h"

namespace quillan {

using tavrel::Exception;

TAVREL_EXCEPTION(EDorvekReadError, Exception);

// The whole content of the resource that Url names.
std::string DorvekInternalReadUrl(const std::string& Url);

// The directory that "tavrel-data:/" names; by default the folder "data" next to the executable.
std::string DorvekInternalDataDirectory();
// Sets that directory; an empty text restores the default.
void DorvekInternalSetDataDirectory(const std::string& Directory);

}  // namespace quillan
