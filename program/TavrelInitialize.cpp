#include "program/TavrelInitialize.h"

#include "base/TavrelParameters.h"
#include "base/TavrelTimeUtils.h"

namespace tavrel {

void TavrelInitialize(int ArgC, char** ArgV) {
  // Subsystem 1: the random generator's seed, the program's parameters.
  InitializeTimeUtils();
  InitializeParameters(ArgC, ArgV);
}

}  // namespace tavrel
