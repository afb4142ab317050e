// Initialises every engine and game library in dependency order, and finalises them in reverse.
#pragma once

namespace tavrel {

// Module initialisation of the libraries (the random seed, the program's parameters). The
// program then sets its identity, parses the standard options and starts the log.
void TavrelInitialize(int ArgC, char** ArgV);

// Module finalisation: frees what the libraries made (the profilers, the log file, the
// application properties).
void TavrelFinalize();

}  // namespace tavrel
