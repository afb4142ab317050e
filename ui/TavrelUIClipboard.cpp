/*
 * Keeps a single clipboard object in a function-local static, made on first request and deleted
 * when replaced or freed.
 */
#include "ui/TavrelUIClipboard.h"

#include <memory>

namespace tavrel {

namespace {
std::unique_ptr<TTavrelClipboard>& Current() {
  static std::unique_ptr<TTavrelClipboard> C;
  return C;
}
}  // namespace

std::string TTavrelClipboard::GetAsText() { return FText; }
void TTavrelClipboard::SetAsText(const std::string& Value) { FText = Value; }

TTavrelClipboard* Clipboard() {
  if (!Current()) Current() = std::make_unique<TTavrelClipboard>();
  return Current().get();
}

// Passing null leaves none, so the next Clipboard call makes a base one.
void RegisterClipboard(TTavrelClipboard* Value) { Current().reset(Value); }

void FreeClipboard() { Current().reset(); }

}  // namespace tavrel
