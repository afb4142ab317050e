#include "files/TavrelInternalStandIns.h"

#include <unistd.h>

#include <climits>

#include "base/TavrelExceptions.h"

namespace tavrel::standins {

std::string ExceptionMessageText(const std::exception& E) {
  const auto* TE = dynamic_cast<const Exception*>(&E);
  const std::string Message = E.what();
  if (TE && dynamic_cast<const EShortErrorMessage*>(TE) && !Message.empty()) return Message;
  std::string Result = std::string("Exception \"") + (TE ? TE->ClassName() : "Exception") + "\"";
  if (!Message.empty()) Result += ":\r\n" + Message;
  return Result;
}

std::string ExecutableFileName() {
  char Buf[PATH_MAX + 1];
  const ssize_t N = ::readlink("/proc/self/exe", Buf, PATH_MAX);
  if (N <= 0) return std::string();
  return std::string(Buf, static_cast<size_t>(N));
}

std::string BareFileName(const std::string& Name) {
  const size_t Sep = Name.find_last_of("/\\:");
  std::string S = Sep == std::string::npos ? Name : Name.substr(Sep + 1);
  const size_t Dot = S.rfind('.');
  if (Dot != std::string::npos && Dot != 0) S.resize(Dot);
  return S;
}

std::string ApplicationName() { return BareFileName(ExecutableFileName()); }

bool FilesAccessible() { return true; }

std::string LowerCase(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return S;
}

std::string UpperCase(std::string S) {
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return S;
}

std::string Trim(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return S.substr(B, E - B);
}

bool SameTextAscii(const std::string& A, const std::string& B) { return LowerCase(A) == LowerCase(B); }

}  // namespace tavrel::standins

#include <algorithm>
#include <charconv>
#include <vector>

namespace tavrel::standins {

double StrToFloatWithDot(const std::string& S) {
  size_t B = 0;
  while (B < S.size() && S[B] == ' ') ++B;
  const char* First = S.data() + B;
  const char* Last = S.data() + S.size();
  if (First < Last && *First == '+') ++First;
  double V = 0;
  const auto R = std::from_chars(First, Last, V);
  if (S.size() >= 256 || First == Last || R.ec != std::errc() || R.ptr != Last)
    throw EConvertError("\"" + S + "\" is an invalid float");
  return V;
}

int32_t StrToInt(const std::string& S) {
  const char* First = S.data();
  const char* Last = S.data() + S.size();
  if (First < Last && *First == '+') ++First;
  int32_t V = 0;
  const auto R = std::from_chars(First, Last, V);
  if (First == Last || R.ec != std::errc() || R.ptr != Last) throw EConvertError("\"" + S + "\" is an invalid integer");
  return V;
}

namespace {
std::vector<std::pair<void*, TUpdateListener>>& Listeners() {
  static std::vector<std::pair<void*, TUpdateListener>> L;
  return L;
}
}  // namespace

void NotifyUpdate() {
  // Copy: a listener may free itself (and others) while being called.
  auto Copy = Listeners();
  for (const auto& [Data, Fn] : Copy) {
    auto& L = Listeners();
    if (std::find(L.begin(), L.end(), std::make_pair(Data, Fn)) != L.end()) Fn(Data);
  }
}

void AddUpdateListener(void* Data, TUpdateListener Listener) { Listeners().emplace_back(Data, Listener); }

void RemoveUpdateListener(void* Data) {
  auto& L = Listeners();
  L.erase(std::remove_if(L.begin(), L.end(), [&](const auto& P) { return P.first == Data; }), L.end());
}

}  // namespace tavrel::standins
