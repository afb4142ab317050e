// The log lines that other threads hand to the inspector. Its controls belong to the main thread,
// so a line written on another thread waits here until the inspector's next update takes it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace tavrel {

class TInspectorLogQueue {
 public:
  // Any thread: keeps the line for the next Take. A closed queue drops it and answers false.
  bool Push(const std::string& Line);
  // The lines kept so far, oldest first; the queue is empty after.
  std::vector<std::string> Take();
  // Drops the lines kept and every later one.
  void Close();
  bool Closed() const;

 private:
  mutable std::mutex FMutex;
  std::vector<std::string> FLines;
  bool FClosed = false;
};

}  // namespace tavrel
