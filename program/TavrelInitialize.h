// Initialises every engine and game library in dependency order, and finalises them in reverse.
#pragma once

namespace tavrel {

// Module initialisation of the libraries (the random seed, the program's parameters). The
// program then sets its identity, parses the standard options and starts the log. The parameters
// are ArgV's when given, else the process's own command line in UTF-8 (the program passes none:
// on Windows main's narrow argv has lost every letter that the ANSI code page cannot hold).
void TavrelInitialize(int ArgC = 0, char** ArgV = nullptr);

// Module finalisation: frees what the libraries made (the profilers, the log file, the
// application properties).
void TavrelFinalize();

}  // namespace tavrel
