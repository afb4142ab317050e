/*
 * Registers the agent and the behaviour profile as serializable components, both under the "AI"
 * path with a Czech label.
 */
#include "files/TavrelComponentSerialize.h"
#include "game/ai/TavrelAIAgent.h"
#include "game/ai/TavrelAIProfile.h"

namespace tavrel {

void RegisterAIComponents() {
  RegisterSerializableComponentPath(TAIAgent::StaticClassInfo(), {"AI", "Agent (mozek postavy)"});
  RegisterSerializableComponentPath(TAIProfile::StaticClassInfo(), {"AI", "Profil chování"});
}

}  // namespace tavrel
