#include "program/TavrelInitialize.h"

namespace tavrel {

void TavrelInitialize(int ArgC, char** ArgV) {
  (void)ArgC;
  (void)ArgV;
}

}  // namespace tavrel
