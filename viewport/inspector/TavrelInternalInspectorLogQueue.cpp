/*
 * Passes log lines between threads under one mutex: Take swaps the whole vector out instead of
 * copying lines, and after Close, which nothing here reverses, Push refuses each new line.
 */
#include "viewport/inspector/TavrelInternalInspectorLogQueue.h"

namespace tavrel {

bool TInspectorLogQueue::Push(const std::string& Line) {
  std::lock_guard<std::mutex> Lock(FMutex);
  if (FClosed) return false;
  FLines.push_back(Line);
  return true;
}

std::vector<std::string> TInspectorLogQueue::Take() {
  std::vector<std::string> Lines;
  std::lock_guard<std::mutex> Lock(FMutex);
  Lines.swap(FLines);
  return Lines;
}

void TInspectorLogQueue::Close() {
  std::lock_guard<std::mutex> Lock(FMutex);
  FClosed = true;
  FLines.clear();
}

bool TInspectorLogQueue::Closed() const {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FClosed;
}

}  // namespace tavrel
