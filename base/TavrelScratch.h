// Scratch lists: temporary storage that a thread reuses across loads and builds, so that what a
// reader or a build needs only while it runs is faulted in once, not at every load.
//
// A TScratchList takes a list from its thread's pool and gives it back when it goes. The list
// comes empty (Count 0, its capacity kept from earlier use): what an earlier user wrote is never
// seen, as growing zero-fills (SetCount, AddNew) or leaves the new items to the caller, who
// writes them (AddUninitialized). Leases nest: each one gets a list of its own. The pool belongs
// to its thread (thread_local): a list never passes between threads, and a lease must end on the
// thread that took it. The pool keeps at most MaxScratchKeptBytes of capacity per item type;
// what is beyond that is freed when it comes back.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "base/TavrelLists.h"

namespace tavrel {

inline constexpr size_t MaxScratchKeptBytes = size_t(64) << 20;

template <class T>
class TScratchList {
 public:
  TScratchList() : FList(Pool().Take()) {}
  ~TScratchList() { Pool().Give(std::move(FList)); }
  TScratchList(const TScratchList&) = delete;
  TScratchList& operator=(const TScratchList&) = delete;

  TStructList<T>& operator*() { return *FList; }
  const TStructList<T>& operator*() const { return *FList; }
  TStructList<T>* operator->() { return FList.get(); }
  const TStructList<T>* operator->() const { return FList.get(); }

 private:
  struct TPool {
    std::vector<std::unique_ptr<TStructList<T>>> Free;
    size_t KeptBytes = 0;

    std::unique_ptr<TStructList<T>> Take() {
      if (Free.empty()) return std::make_unique<TStructList<T>>();
      std::unique_ptr<TStructList<T>> List = std::move(Free.back());
      Free.pop_back();
      KeptBytes -= Bytes(*List);
      return List;
    }
    void Give(std::unique_ptr<TStructList<T>> List) {
      List->SetCount(0);
      const size_t Size = Bytes(*List);
      if (Size == 0 || Size > MaxScratchKeptBytes - KeptBytes) return;  // freed here
      try {
        Free.push_back(std::move(List));  // unchanged when the pool cannot grow, and freed
        KeptBytes += Size;
      } catch (...) {
      }
    }
    static size_t Bytes(const TStructList<T>& List) { return static_cast<size_t>(List.Capacity()) * sizeof(T); }
  };
  static TPool& Pool() {
    thread_local TPool P;
    return P;
  }

  std::unique_ptr<TStructList<T>> FList;
};

}  // namespace tavrel
