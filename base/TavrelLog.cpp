#include "base/TavrelLog.h"

#include <array>

namespace tavrel {

namespace {
constexpr int RingSize = 10;
std::array<std::string, RingSize> Ring;
int RingHead = 0;
int RingCountValue = 0;

void EmitLine(const std::string& Line) {
  RingHead = RingHead == 0 ? RingSize - 1 : RingHead - 1;
  Ring[static_cast<size_t>(RingHead)] = Line;
  if (RingCountValue < RingSize) ++RingCountValue;
}
}  // namespace

void LogWrite(const std::string& Category, const std::string& Message) {
  EmitLine((Category.empty() ? std::string() : Category + ": ") + Message + "\r\n");
}

void LogWriteNoCategory(const std::string& Message) { LogWrite(std::string(), Message); }

void LogWriteMultiline(const std::string& Category, const std::string& Text) {
  std::string T = Text;
  if (T.size() >= 2 && T.compare(T.size() - 2, 2, "\r\n") == 0) T.resize(T.size() - 2);
  else if (!T.empty() && T.back() == '\n') T.pop_back();
  EmitLine("-------------------- " + Category + " begin\r\n" + T + "\r\n-------------------- " + Category +
           " end\r\n");
}

void LogWarning(const std::string& Category, const std::string& Message) {
  LogWrite(Category.empty() ? std::string("Warning") : "Warning: " + Category, Message);
}

void LogWarningNoCategory(const std::string& Message) { LogWarning(std::string(), Message); }

void LogWarningOnce(bool& Done, const std::string& Message) {
  if (Done) return;
  LogWarningNoCategory(Message);
  Done = true;
}

int LogRingCount() { return RingCountValue; }

std::string LogRingLine(int Index) {
  if (Index < 0 || Index >= RingCountValue) return std::string();
  return Ring[static_cast<size_t>((RingHead + Index) % RingSize)];
}

}  // namespace tavrel
