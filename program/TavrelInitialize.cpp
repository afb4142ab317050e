#include "program/TavrelInitialize.h"

#include "audio/TavrelSoundEngine.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelParameters.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelTimeUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelDataInformation.h"
#include "files/TavrelFileMonitor.h"
#include "files/TavrelXmlConfig.h"
#include "files/TavrelZip.h"

namespace tavrel {

void TavrelInitialize(int ArgC, char** ArgV) {
  // Core: the random generator's seed, the program's parameters.
  InitializeTimeUtils();
  InitializeParameters(ArgC, ArgV);
  // Files: the packed data directory and its index, the file monitor (switched on by the
  // debug initialisation), the user configuration, the classes that design files may name.
  RegisterPackedDataDirectory();
  RegisterDataInformation();
  RegisterFileMonitor();
  RegisterUserConfig();
  RegisterComponentSerialize();
  // Sound: the Ogg Vorbis reader by MIME type (WAV is built in), the design class "Sound".
  RegisterSound();
  // A program with windows: its log goes by default to the file in the configuration directory.
  SetLogConsoleProcess(false);
}

void TavrelFinalize() {
  FinalizeSound();
  FinalizeComponentSerialize();
  FinalizeUserConfig();
  FinalizeFileMonitor();
  ProfilerFinalize();
  LogFinalize();
  ApplicationPropertiesFinalize();
}

}  // namespace tavrel
