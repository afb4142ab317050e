// The process-wide clipboard text. The base keeps the text privately in the process; a window
// backend with a system clipboard registers its own class.
#pragma once

#include <string>

namespace tavrel {

class TTavrelClipboard {
 public:
  virtual ~TTavrelClipboard() = default;
  virtual std::string GetAsText();
  virtual void SetAsText(const std::string& Value);
  std::string AsText() { return GetAsText(); }

 private:
  std::string FText;
};

// The current clipboard; a base TTavrelClipboard is made when there is none.
TTavrelClipboard* Clipboard();
// Frees the current clipboard and makes Value (owned from now on) current.
void RegisterClipboard(TTavrelClipboard* Value);
// Frees the current clipboard (module finalisation).
void FreeClipboard();

}  // namespace tavrel
