#include "program/TavrelInitialize.h"

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelParameters.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelTimeUtils.h"

namespace tavrel {

void TavrelInitialize(int ArgC, char** ArgV) {
  // Subsystem 1: the random generator's seed, the program's parameters.
  InitializeTimeUtils();
  InitializeParameters(ArgC, ArgV);
  // A program with windows: its log goes by default to the file in the configuration directory.
  SetLogConsoleProcess(false);
}

void TavrelFinalize() {
  ProfilerFinalize();
  LogFinalize();
  ApplicationPropertiesFinalize();
}

}  // namespace tavrel
