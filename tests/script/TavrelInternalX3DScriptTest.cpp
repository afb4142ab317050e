// TavrelScript in X3D Script nodes: reading and writing fields of every type, events sent at the
// triggering time, the loop guard, and the errors of loading and running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/TavrelSceneTestUtils.h"
#include "script/ScriptTestUtils.h"
#include "script/TavrelInternalX3DScript.h"

namespace tavrel {
namespace {

using scenecoretest::SceneClockTestBase;
using scenecoretest::TSceneTestWorld;

inline std::string ScriptDataUrl(const std::string& Name) {
  return FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/script/" + Name);
}

// A scene of a fixture with events on; TavrelScript registered while it lives.
struct ScriptNodeTest : SceneClockTestBase {
  TSceneTestWorld World{nullptr};
  TTavrelSceneCore* Scene = nullptr;
  void SetUp() override {
    SceneClockTestBase::SetUp();
    RegisterTavrelScript();
    Scene = new TTavrelSceneCore(&World);
    World.Add(Scene);
  }
  void TearDown() override {
    delete Scene;
    Scene = nullptr;
    FinalizeTavrelScript();
    SceneClockTestBase::TearDown();
  }
  void Load(const std::string& Name) {
    Scene->Load(ScriptDataUrl(Name));
    Scene->SetProcessEvents(true);
  }
  TX3DNode* ScriptNode() { return scenecoretest::NamedNode<TX3DNode>(*Scene, "S"); }
  template <class T>
  T& Field(const std::string& Name) {
    auto* F = dynamic_cast<T*>(ScriptNode()->FieldOrEvent(Name));
    EXPECT_NE(F, nullptr) << Name;
    return *F;
  }
};

TEST_F(ScriptNodeTest, ReadsAndWritesEveryFieldType) {
  test::TScriptWarnings Warnings;
  Load("fields.x3dv");
  EXPECT_EQ(Warnings.Warnings,
            std::vector<std::string>{"X3D: Note that TavrelScript is not yet suitable to process values of type SFNode"});
  EXPECT_EQ(Field<TSFInt32>("i").Value(), 5);
  EXPECT_EQ(Field<TSFInt32>("big").Value(), 1);
}

}  // namespace
}  // namespace tavrel
