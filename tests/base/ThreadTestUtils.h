// Running test code on a thread of its own with a stack of a chosen size (pthreads, as on Linux
// also with the Windows build's -posix runtime): for code that must not take stack per level of
// what it walks.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

namespace tavrel::testing {

// Runs Fn on a new thread whose stack has StackBytes and waits for it; what Fn raises is raised
// here. A stack overflow ends the process (run it in a child, RunSelf, where the test must go on).
inline void RunWithStack(size_t StackBytes, const std::function<void()>& Fn) {
  struct TCall {
    const std::function<void()>* Fn;
    std::exception_ptr Error;
    static void* Run(void* P) {
      auto* C = static_cast<TCall*>(P);
      try {
        (*C->Fn)();
      } catch (...) {
        C->Error = std::current_exception();
      }
      return nullptr;
    }
  } Call{&Fn, nullptr};
  pthread_attr_t Attributes;
  pthread_attr_init(&Attributes);
  pthread_attr_setstacksize(&Attributes, StackBytes);
  pthread_t Thread;
  const int Made = pthread_create(&Thread, &Attributes, &TCall::Run, &Call);
  pthread_attr_destroy(&Attributes);
  if (Made != 0) throw std::runtime_error("cannot start a thread");
  pthread_join(Thread, nullptr);
  if (Call.Error) std::rethrow_exception(Call.Error);
}

}  // namespace tavrel::testing
