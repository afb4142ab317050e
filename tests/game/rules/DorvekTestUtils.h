// Shared set-up of the rules tests: the checked-in fixture database.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "game/rules/DorvekData.h"
#include "files/TavrelUriUtils.h"

namespace quillan::test {

// Points "tavrel-data:/" at the test data.
inline void UseTestData() {
  tavrel::ApplicationDataOverride = tavrel::FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/");
}

// The two databases of the tests, each loaded once: 0 the fixture set of tests/data/dorvek/, 1 the
// game's own data of data/dorvek/. The one asked for becomes the program's database; the other
// waits here, so that pointers into either stay valid for the whole run of the tests.
inline TDorvekDB& ActivateDB(int Which) {
  static std::unique_ptr<TDorvekDB> Parked[2];
  static TDorvekDB* Known[2] = {nullptr, nullptr};
  if (!Known[Which]) {
    auto D = std::make_unique<TDorvekDB>();
    if (Which == 0) {
      UseTestData();
      D->Load("tavrel-data:/dorvek/");
    } else {
      D->Load(std::string(TAVREL_SOURCE_DIR) + "/data/dorvek/");
    }
    Known[Which] = D.get();
    Parked[Which] = std::move(D);
  }
  if (DorvekDB() != Known[Which]) {
    std::unique_ptr<TDorvekDB> Old = SetDorvekDB(std::move(Parked[Which]));
    for (int I = 0; I < 2; ++I)
      if (Old && Old.get() == Known[I]) Parked[I] = std::move(Old);
  }
  return *Known[Which];
}

// The program's database, loaded once from the fixture set of tests/data/dorvek/.
inline TDorvekDB& FixtureDB() { return ActivateDB(0); }
// The program's database, loaded once from the game's own data.
inline TDorvekDB& GameDB() { return ActivateDB(1); }

inline const TItemDef& Item(const char* Id) {
  const TItemDef* D = FixtureDB().FindItem(Id);
  if (!D) throw std::runtime_error(std::string("fixture item missing: ") + Id);
  return *D;
}

}  // namespace quillan::test
