// Helpers of the X3D field tests: a node and a scene standing in for the node graph, warnings
// caught while a test runs, lexers over texts and values written to strings.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/fields/X3DLexer.h"

namespace x3dtest {

using namespace tavrel;

// Collects the warnings logged while it lives.
class TWarnings {
 public:
  TWarnings() { ApplicationProperties()->OnWarning().Add(TWarningEvent(this, &TWarnings::OnWarning)); }
  ~TWarnings() { ApplicationProperties()->OnWarning().Remove(TWarningEvent(this, &TWarnings::OnWarning)); }
  TWarnings(const TWarnings&) = delete;
  TWarnings& operator=(const TWarnings&) = delete;

  std::vector<std::pair<std::string, std::string>> Items;
  size_t Count() const { return Items.size(); }
  // The messages, each as "Category|Message".
  std::string Last() const { return Items.empty() ? std::string() : Items.back().first + "|" + Items.back().second; }
  void Clear() { Items.clear(); }

 private:
  void OnWarning(const std::string& Category, const std::string& Message) { Items.emplace_back(Category, Message); }
};

// A scene that hands out stamps at a fixed time with growing ticks and records changed fields.
class TFakeScene : public TX3DEventsEngineInterface {
 public:
  double Time = 10;
  uint32_t Ticks = 0;
  std::vector<std::pair<TX3DField*, TX3DChangeKind>> Changes;
  TX3DTime NextEventTime() override { return TX3DTime{Time, ++Ticks}; }
  void InternalChangedField(TX3DField* Field, TX3DChangeKind ChangeKind) override {
    Changes.emplace_back(Field, ChangeKind);
  }
};

class TFakeNode : public TX3DNodeInterface {
 public:
  explicit TFakeNode(TFakeScene* Scene = nullptr, std::string Name = "Transform") : FScene(Scene), FName(std::move(Name)) {}
  TX3DEventsEngineInterface* EventsEngine() const override { return FScene; }
  std::string DescriptiveName() const override { return FName; }
  void SetScene(TFakeScene* Scene) { FScene = Scene; }

 private:
  TFakeScene* FScene;
  std::string FName;
};

inline TX3DVersion V1() { return {1, 0}; }
inline TX3DVersion V2() { return {2, 0}; }
inline TX3DVersion V3() { return {3, 3}; }

// A lexer over Text with Version and no signature line.
inline std::unique_ptr<TX3DLexer> LexerFor(const std::string& Text, TX3DVersion Version = V3()) {
  return TX3DLexer::CreateForString(Text, Version);
}

// A lexer over a whole file (signature line first).
inline std::unique_ptr<TX3DLexer> FileLexer(const std::string& Text) {
  // The lexer owns the stream, also when it fails.
  return std::make_unique<TX3DLexer>(new TBufferedReadStream(MemoryStreamFromString(Text), 1024), true);
}

// Parses Text as the classic value of Field (a reader of Version); the lexer must end there.
inline void ParseClassic(TX3DField& Field, const std::string& Text, TX3DVersion Version = V3(),
                         TX3DReader* Reader = nullptr) {
  TX3DReader Own("", Version);
  auto L = LexerFor(Text, Version);
  Field.Parse(*L, Reader ? *Reader : Own, false);
  EXPECT_EQ(L->Token, tokEnd) << "left over: " << L->DescribeToken();
}

// The value text of Field in Encoding.
inline std::string ValueText(TX3DField& Field, TX3DEncoding Encoding = encClassic, TX3DVersion Version = V3()) {
  TMemoryStream S;
  {
    TX3DWriter W(&S, Version, Encoding);
    Field.SaveToStreamValue(W);
    W.Flush();
  }
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// What FieldSaveToStream writes.
inline std::string SavedText(TX3DField& Field, TX3DEncoding Encoding, bool SaveWhenDefault = false,
                             bool ValueOnly = false, TX3DVersion Version = V3(), int IndentLevel = 0) {
  TMemoryStream S;
  {
    TX3DWriter W(&S, Version, Encoding);
    for (int I = 0; I < IndentLevel; ++I) W.IncIndent();
    Field.FieldSaveToStream(W, SaveWhenDefault, ValueOnly);
    W.Flush();
  }
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// Runs Fn, which must throw E, and returns the message.
template <class E, class F>
std::string ThrownMessage(F&& Fn) {
  try {
    Fn();
  } catch (const E& Ex) {
    return Ex.Message();
  }
  return "<nothing thrown>";
}

}  // namespace x3dtest
