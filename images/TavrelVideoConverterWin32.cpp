// The video converter on Windows: CreateProcessW with each argument quoted, no shell between.
#include "images/TavrelInternalVideoConverter.h"

#include "base/TavrelFormat.h"
#include "base/TavrelInternalPlatform.h"
#include "files/TavrelFilesUtils.h"
#include "images/TavrelVideos.h"

namespace tavrel {

void RunVideoConverter(const std::string& Executable, const std::vector<std::string>& Arguments) {
  // A bare name is looked up as the system would run it: with its extensions along PATH.
  const std::string Found = FindExecutable(Executable);
  const std::string Program = Found.empty() ? Executable : Found;
  const int Code = platform::RunProgram(Program, Arguments, {});
  if (Code < 0) throw EVideoConverterError(Format("Cannot run \"%s\"", Executable));
  if (Code != 0)
    throw EVideoConverterError(Format("Video converter \"%s\" failed with exit status %d", Executable, Code));
}

}  // namespace tavrel
