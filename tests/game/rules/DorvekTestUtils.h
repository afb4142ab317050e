// Shared set-up of the rules tests: the checked-in fixture database.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "game/rules/DorvekData.h"
#include "game/rules/DorvekInternalUrl.h"

namespace quillan::test {

// Points "tavrel-data:/" at the test data.
inline void UseTestData() { DorvekInternalSetDataDirectory(TAVREL_TEST_DATA); }

// The program's database, loaded once from the fixture set of tests/data/dorvek/.
inline TDorvekDB& FixtureDB() {
  static TDorvekDB* Db = [] {
    UseTestData();
    auto D = std::make_unique<TDorvekDB>();
    D->Load("tavrel-data:/dorvek/");
    TDorvekDB* P = D.get();
    SetDorvekDB(std::move(D));
    return P;
  }();
  return *Db;
}

inline const TItemDef& Item(const char* Id) {
  const TItemDef* D = FixtureDB().FindItem(Id);
  if (!D) throw std::runtime_error(std::string("fixture item missing: ") + Id);
  return *D;
}

}  // namespace quillan::test
