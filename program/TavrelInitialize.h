// Initialises every engine and game library in dependency order.
#pragma once

namespace tavrel {
void TavrelInitialize(int ArgC, char** ArgV);
}
