// Running the video converter (ffmpeg) as a child process without a shell, one implementation per
// platform (TavrelVideoConverterPosix.cpp, TavrelVideoConverterWin32.cpp).
#pragma once

#include <string>
#include <vector>

namespace tavrel {

// Runs Executable (a bare name looked up along PATH, or a path) with Arguments, each passed as one
// argument, standard input empty, and waits: EVideoConverterError when it cannot be run or fails.
void RunVideoConverter(const std::string& Executable, const std::vector<std::string>& Arguments);

}  // namespace tavrel
