// The HUD's combat log: one rich-text label per line, rebuilt only when the text changes, with
// the numbers and key words of the battle messages coloured.
#include <regex>
#include <string_view>
#include <vector>

#include "game/views/GameHud.h"
#include "game/views/GameHudInternal.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"

namespace quillan {

using namespace tavrel;

namespace {

// std::regex recurses once per character it walks, so a very long line would exhaust the stack:
// beyond this length a line is only escaped. Battle messages are far shorter.
constexpr size_t LogColourLimit = 1024;

struct TLogRule {
  std::regex Pattern;
  std::string Replacement;
};

std::string LogColour(std::string_view Hex, std::string_view Text) {
  std::string R = "<font color=\"#";
  R += Hex;
  R += "\">";
  R += Text;
  R += "</font>";
  return R;
}

std::vector<TLogRule> MakeLogRules(bool Detail) {
  const auto Re = [](const char* P) { return std::regex(P, std::regex::ECMAScript); };
  if (!Detail)
    return {
        {Re(", zranění (\\d+)"), ", <b>zranění</b> " + LogColour("ff6b5a", "$1")},
        {Re(", (\\d+)/(\\d+) zásahů"), ", " + LogColour("ffd166", "$1") + "/$2 zásahů"},
        {Re(" minul \\((\\d+) proti (\\d+)\\)"),
         " " + LogColour("9aa0ad", "minul") + " (" + LogColour("ffd166", "$1") + " proti " +
             LogColour("7fb3ff", "$2") + ")"},
        {Re("(, KRITICKÝ)"), "<b>" + LogColour("ff6b5a", "$1") + "</b>"},
        {Re(" – (mrtev|mrtva|vyřazen|vyřazena)$"), " – <b>" + LogColour("ff6b5a", "$1") + "</b>"},
        {Re(", ([^,]+ vyřazen[a]?)"), ", " + LogColour("ff8c7a", "$1")},
        {Re("^Na řadě: ([^(.]+)"), "Na řadě: <b>$1</b>"},
        {Re("^(Kolo \\d+):"), "<b>$1</b>:"},
        {Re(": \\+(\\d+) životů"), ": " + LogColour("7ee787", "+$1 životů")},
        {Re("(neuspěla? při zahájení kola)"), LogColour("9aa0ad", "$1")},
    };
  return {
      {Re("^(.*): útok (\\d+) = "), "$1: <b>útok</b> " + LogColour("ffd166", "$2") + " = "},
      {Re("^(.*): obrana (\\d+) = "), "$1: <b>obrana</b> " + LogColour("7fb3ff", "$2") + " = "},
      {Re("^zásah (.+?): zranění (\\d+) = (.*?)( → .*)?$"),
       "<b>zásah $1</b>: <b>zranění</b> " + LogColour("ff6b5a", "$2") + " = $3" + LogColour("ff8c7a", "$4")},
      {Re("^dávka: přesnost (\\d+) / rozptyl (\\d+) → (\\d+) zásah"),
       "<b>dávka</b>: přesnost " + LogColour("ffd166", "$1") + " / rozptyl " + LogColour("7fb3ff", "$2") + " → " +
           LogColour("ff6b5a", "$3") + " zásah"},
      {Re("^minul$"), LogColour("9aa0ad", "minul")},
      {Re("hází jen 2k6"), LogColour("ffd166", "hází jen 2k6")},
      {Re("(KRITICKÝ[^,]*)"), "<b>" + LogColour("ff6b5a", "$1") + "</b>"},
  };
}

const std::vector<TLogRule>& LogRules(bool Detail) {
  static const std::vector<TLogRule> Normal = MakeLogRules(false);
  static const std::vector<TLogRule> Details = MakeLogRules(true);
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
  if (R.size() > LogColourLimit) return R;
  for (const TLogRule& Rule : LogRules(Detail)) R = std::regex_replace(R, Rule.Pattern, Rule.Replacement);
  return R;
}

void THud::ShowLogText(const std::string& Text) {
  if (Text == LogText) return;
  LogText = Text;
  ClearChildren(LogLines);
  const float MaxWidth = LogScroll->Width() - 24;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    const std::string_view Line(Text.data() + Start, End - Start);
    if (!Line.empty()) {
      const bool Detail = Line.front() == '\x01';
      auto* L = new TTavrelLabel(Owner);
      if (Detail)
        L->SetCaption("    " + FormatLogLineHtml(std::string(Line.substr(1)), true));
      else
        L->SetCaption(FormatLogLineHtml(std::string(Line), false));
      L->SetFontSize(Detail ? 11 : 12);
      L->SetColor(Detail ? TTavrelColor{0.62f, 0.64f, 0.70f, 1} : TTavrelColor{0.80f, 0.85f, 0.90f, 1});
      if (HudFont) L->SetCustomFont(HudFont);
      L->SetHtml(true);
      L->SetMaxWidth(MaxWidth);
      LogLines->InsertFront(L);
    }
    // CR LF is one line end; a CR or an LF alone is one too.
    if (End < Text.size() && Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ++End;
    Start = End + 1;
  }
  ScrollLogFrames = 3;
}

void THud::HideLogPanel() {
  if (LogPanel && LogPanel->Exists()) LogPanel->SetExists(false);
}

}  // namespace quillan
