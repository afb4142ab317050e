// The game's data folder as the program has it, for the benchmarks that start the game: links to
// the source's data/ and to the fonts that the build copies beside the program (the target defines
// QUILLAN_DEJAVU_SANS and QUILLAN_DEJAVU_SANS_BOLD as the tests do).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace quillan::bench {

namespace detail {
// Links in Dest to the entries of Source (Prefix their path in the data folder) but Without.
inline void LinkDataEntries(const std::filesystem::path& Source, const std::filesystem::path& Dest,
                            const std::string& Prefix, std::initializer_list<std::string> Without) {
  namespace fs = std::filesystem;
  fs::create_directories(Dest);
  for (const fs::directory_entry& E : fs::directory_iterator(Source)) {
    const std::string Relative = Prefix + E.path().filename().string();
    if (std::find(Without.begin(), Without.end(), Relative) != Without.end()) continue;
    const bool Holds = std::any_of(Without.begin(), Without.end(),
                                   [&Relative](const std::string& W) { return W.rfind(Relative + "/", 0) == 0; });
    if (Holds)
      LinkDataEntries(E.path(), Dest / E.path().filename(), Relative + "/", Without);
    else
      fs::create_symlink(E.path(), Dest / E.path().filename());
  }
}

// The folders GameDataFolder made, removed at the program's exit (never freed, so that they are
// still there then).
inline std::vector<std::string>& DataFolders() {
  static auto* Folders = [] {
    std::atexit([] {
      std::error_code Error;
      for (const std::string& Folder : DataFolders()) std::filesystem::remove_all(Folder, Error);
    });
    return new std::vector<std::string>();
  }();
  return *Folders;
}

}  // namespace detail

// A folder Name (in the temporary folder, by process) of links to the game's data, removed when
// the program exits. The paths Without (relative to the folder, such as "models/terrain") are
// left out; a folder holding one is made of links to the rest.
inline std::string GameDataFolder(const std::string& Name, std::initializer_list<std::string> Without = {}) {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / (Name + "-" + std::to_string(::getpid()));
  detail::LinkDataEntries(std::string(TAVREL_SOURCE_DIR) + "/data", Dir, "", Without);
  fs::create_directories(Dir / "fonts");
  fs::create_symlink(QUILLAN_DEJAVU_SANS, Dir / "fonts" / "DejaVuSans.ttf");
  fs::create_symlink(QUILLAN_DEJAVU_SANS_BOLD, Dir / "fonts" / "DejaVuSans-Bold.ttf");
  detail::DataFolders().push_back(Dir.string());
  return Dir.string();
}

}  // namespace quillan::bench
