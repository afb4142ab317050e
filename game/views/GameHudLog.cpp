// The HUD's combat log: one rich-text label per line, rebuilt only when the text changes, with
// the numbers and key words of the battle messages coloured.
#include <algorithm>
#include <regex>
#include <string_view>
#include <vector>

#include "game/views/GameHud.h"
#include "game/views/GameHudInternal.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;

namespace {

// std::regex recurses once per character it walks, so a very long line would exhaust the stack:
// beyond this length a line is only escaped. Battle messages are far shorter.
constexpr size_t HudLogColourLimit = 1024;

struct THudLogRule {
  std::regex Pattern;
  std::string Replacement;
};

std::string HudLogColour(std::string_view Hex, std::string_view Text) {
  std::string R = "<font color=\"#";
  R += Hex;
  R += "\">";
  R += Text;
  R += "</font>";
  return R;
}

std::vector<THudLogRule> HudMakeLogRules(bool Detail) {
  const auto Re = [](const char* P) { return std::regex(P, std::regex::ECMAScript); };
  if (!Detail)
    return {
        {Re(", zranění (\\d+)"), ", <b>zranění</b> " + HudLogColour("ff6b5a", "$1")},
        {Re(", (\\d+)/(\\d+) zásahů"), ", " + HudLogColour("ffd166", "$1") + "/$2 zásahů"},
        {Re(" (minul[aoy]?) \\((\\d+) proti (\\d+)\\)"),
         " " + HudLogColour("9aa0ad", "$1") + " (" + HudLogColour("ffd166", "$2") + " proti " +
             HudLogColour("7fb3ff", "$3") + ")"},
        {Re("(, KRITICKÝ)"), "<b>" + HudLogColour("ff6b5a", "$1") + "</b>"},
        {Re(" – (mrtev|mrtva|vyřazen|vyřazena)$"), " – <b>" + HudLogColour("ff6b5a", "$1") + "</b>"},
        {Re(", ([^,]+ vyřazen[ao]?)"), ", " + HudLogColour("ff8c7a", "$1")},
        {Re("^Na řadě: ([^(.]+)"), "Na řadě: <b>$1</b>"},
        {Re("^(Kolo \\d+):"), "<b>$1</b>:"},
        {Re(": \\+(\\d+) (životů|životy|život)"), ": " + HudLogColour("7ee787", "+$1 $2")},
        {Re("(neuspěla? při zahájení kola)"), HudLogColour("9aa0ad", "$1")},
    };
  return {
      {Re("^(.*): útok (\\d+) = "), "$1: <b>útok</b> " + HudLogColour("ffd166", "$2") + " = "},
      {Re("^(.*): obrana (\\d+) = "), "$1: <b>obrana</b> " + HudLogColour("7fb3ff", "$2") + " = "},
      {Re("^zásah (.+?): zranění (\\d+) = (.*?)( → .*)?$"),
       "<b>zásah $1</b>: <b>zranění</b> " + HudLogColour("ff6b5a", "$2") + " = $3" + HudLogColour("ff8c7a", "$4")},
      {Re("^dávka: přesnost (\\d+) / rozptyl (\\d+) → (\\d+) zásah"),
       "<b>dávka</b>: přesnost " + HudLogColour("ffd166", "$1") + " / rozptyl " + HudLogColour("7fb3ff", "$2") + " → " +
           HudLogColour("ff6b5a", "$3") + " zásah"},
      {Re("^minul$"), HudLogColour("9aa0ad", "minul")},
      {Re("hází jen 2k6"), HudLogColour("ffd166", "hází jen 2k6")},
      {Re("(KRITICKÝ[^,]*)"), "<b>" + HudLogColour("ff6b5a", "$1") + "</b>"},
  };
}

const std::vector<THudLogRule>& HudLogRules(bool Detail) {
  static const std::vector<THudLogRule> Normal = HudMakeLogRules(false);
  static const std::vector<THudLogRule> Details = HudMakeLogRules(true);
  return Detail ? Details : Normal;
}

}  // namespace

std::string FormatLogLineHtml(const std::string& Line, bool Detail) {
  std::string R;
  R.reserve(Line.size() + 16);
  for (const char Ch : Line) {
    switch (Ch) {
      case '&': R += "&amp;"; break;
      case '<': R += "&lt;"; break;
      case '>': R += "&gt;"; break;
      default: R += Ch;
    }
  }
  if (R.size() > HudLogColourLimit) return R;
  for (const THudLogRule& Rule : HudLogRules(Detail)) R = std::regex_replace(R, Rule.Pattern, Rule.Replacement);
  return R;
}

void THud::ShowLogText(const std::string& Text) {
  if (Text == LogText) return;
  LogText = Text;
  // Whether the player reads further up is seen against the lines shown so far.
  NoteLogScroll();
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    if (End > Start) Lines.emplace_back(Text, Start, End - Start);
    // CR LF is one line end; a CR or an LF alone is one too.
    if (End < Text.size() && Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ++End;
    Start = End + 1;
  }
  // Freeing and making labels and formatting their lines is not cheap: a log of hundreds of lines
  // that grows by a line per battle message must not be rebuilt whole each time. Labels shown
  // before are kept where the new lines begin with the old ones less some of the oldest, or else
  // for the lines both texts begin with.
  const std::vector<std::string>& Old = LogShownLines;
  size_t Dropped = 0;
  size_t Kept = 0;
  while (Kept < Old.size() && Kept < Lines.size() && Old[Kept] == Lines[Kept]) ++Kept;
  if (Kept < Old.size()) {
    for (size_t K = std::max<size_t>(1, Old.size() - std::min(Old.size(), Lines.size())); Old.size() - K > Kept;
         ++K) {
      if (std::equal(Old.begin() + static_cast<std::ptrdiff_t>(K), Old.end(), Lines.begin())) {
        Dropped = K;
        Kept = Old.size() - K;
        break;
      }
    }
  }
  for (size_t I = 0; I < Dropped; ++I) {
    TTavrelUserInterface* First = LogLines->Controls(0);
    ClearChildren(First);
    delete First;
  }
  while (static_cast<size_t>(LogLines->ChildrenCount()) > Kept) {
    TTavrelUserInterface* Last = LogLines->Controls(LogLines->ChildrenCount() - 1);
    ClearChildren(Last);
    delete Last;
  }
  const float MaxWidth = LogScroll->Width() - 24;
  for (size_t I = 0; I < Kept; ++I) {
    auto* L = static_cast<TTavrelLabel*>(LogLines->Controls(static_cast<int32_t>(I)));
    if (L->MaxWidth() != MaxWidth) L->SetMaxWidth(MaxWidth);
  }
  for (size_t I = Kept; I < Lines.size(); ++I) {
    const std::string& Line = Lines[I];
    const bool Detail = Line.front() == '\x01';
    auto* L = new TTavrelLabel(LogOwner);
    if (Detail)
      L->SetCaption("    " + FormatLogLineHtml(Line.substr(1), true));
    else
      L->SetCaption(FormatLogLineHtml(Line, false));
    L->SetFontSize(Detail ? 11 : 12);
    L->SetColor(Detail ? TTavrelColor{0.62f, 0.64f, 0.70f, 1} : TTavrelColor{0.80f, 0.85f, 0.90f, 1});
    if (HudFont) L->SetCustomFont(HudFont);
    L->SetHtml(true);
    L->SetMaxWidth(MaxWidth);
    // Only the few lines within the scroll view are drawn.
    L->SetCulling(true);
    LogLines->InsertFront(L);
  }
  LogShownLines = std::move(Lines);
  PinLog();
}

void THud::NoteLogScroll() {
  const float Scroll = LogScroll->GetScroll();
  // Moved from where it was left, short of the end: the player scrolled up to read. Back at the
  // end (however it got there), the log follows again.
  if (Scroll >= LogScroll->GetScrollMax())
    LogFollows = true;
  else if (Scroll != FLogPinnedScroll)
    LogFollows = false;
}

void THud::PinLog() {
  if (LogFollows) LogScroll->SetScroll(LogScroll->GetScrollMax());
  FLogPinnedScroll = LogScroll->GetScroll();
}

void THud::KeepLogInView() {
  NoteLogScroll();
  PinLog();
}

void THud::HideLogPanel() {
  if (LogPanel && LogPanel->Exists()) LogPanel->SetExists(false);
}

}  // namespace quillan
