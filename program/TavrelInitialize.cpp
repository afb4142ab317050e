#include "program/TavrelInitialize.h"

#include "base/TavrelParameters.h"

namespace tavrel {

void TavrelInitialize(int ArgC, char** ArgV) {
  // Subsystem 1: the program's parameters.
  InitializeParameters(ArgC, ArgV);
}

}  // namespace tavrel
