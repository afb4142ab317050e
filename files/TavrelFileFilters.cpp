/*
 * Parses the dialog notation into a list of filters and tests a URL's file name against their
 * wildcards. The text is cut at "|" into names and pattern lists and each list at ";", then
 * Matches tries pattern after pattern until one fits. The static Matches builds a list for a
 * single question.
 */
#include "files/TavrelFileFilters.h"

#include "files/TavrelUriUtils.h"

namespace tavrel {

namespace {

char Lower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// Returns at least one piece: an empty text gives one empty piece, so an empty pattern list
// becomes one empty pattern, which WildcardMatches rejects.
std::vector<std::string> Split(const std::string& S, char Delimiter) {
  std::vector<std::string> R;
  size_t Start = 0;
  for (;;) {
    const size_t P = S.find(Delimiter, Start);
    if (P == std::string::npos) {
      R.push_back(S.substr(Start));
      return R;
    }
    R.push_back(S.substr(Start, P - Start));
    Start = P + 1;
  }
}

}  // namespace

bool WildcardMatches(const std::string& Name, const std::string& Mask, bool IgnoreCase) {
  if (Mask.empty()) return false;
  // Iterative matching with one backtracking point (the last "*"): linear in practice, never
  // exponential.
  size_t N = 0, M = 0, StarM = std::string::npos, StarN = 0;
  const auto Same = [IgnoreCase](char A, char B) { return IgnoreCase ? Lower(A) == Lower(B) : A == B; };
  while (N < Name.size()) {
    if (M < Mask.size() && Mask[M] == '*') {
      while (M < Mask.size() && Mask[M] == '*') ++M;
      StarM = M;
      StarN = N;
    } else if (M < Mask.size() && (Mask[M] == '?' || Same(Mask[M], Name[N]))) {
      ++M;
      ++N;
    } else if (StarM != std::string::npos) {
      // Lets the last "*" take one more character and retries the mask behind it. With "a.b.png"
      // and "*.png", the "." at 1 fits but "b" is not "p", so the match resumes at 2 and succeeds
      // from 3.
      M = StarM;
      N = ++StarN;
    } else {
      return false;
    }
  }
  while (M < Mask.size() && Mask[M] == '*') ++M;
  return M == Mask.size();
}

void TFileFilterList::AddFilter(const std::string& Name, const std::vector<std::string>& Patterns) {
  auto F = std::make_unique<TFileFilter>();
  F->Name = Name;
  F->Patterns = Patterns;
  FItems.push_back(std::move(F));
}

void TFileFilterList::AddFiltersFromString(const std::string& FiltersText) {
  const std::vector<std::string> Pieces = Split(FiltersText, '|');
  // A last name without a pattern list is dropped.
  for (size_t I = 0; I + 1 < Pieces.size(); I += 2) {
    std::string Name = Pieces[I];
    if (!Name.empty() && Name[0] == '*') {
      // Read before the filter is added, so the count is its index: "All|*|*Images|*.png" gives 1.
      DefaultFilter = Count();
      Name.erase(0, 1);
    }
    AddFilter(Name, Split(Pieces[I + 1], ';'));
  }
}

bool TFileFilterList::Matches(const std::string& Url) const {
  const std::string Name = UrlFileName(Url);
  for (const auto& F : FItems)
    for (const std::string& P : F->Patterns) {
      if (P == "*" || P == "*.*") continue;
      if (WildcardMatches(Name, P, true)) return true;
    }
  return false;
}

bool TFileFilterList::Matches(const std::string& FiltersText, const std::string& Url) {
  TFileFilterList L;
  L.AddFiltersFromString(FiltersText);
  return L.Matches(Url);
}

}  // namespace tavrel
