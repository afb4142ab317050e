#include "x3d/nodes/X3DEventsEngine.h"

#include <mutex>
#include <unordered_set>

namespace tavrel {

namespace {

// The engines alive (nodes are freed on loading threads too: guarded).
struct TEngineRegistry {
  std::mutex Lock;
  std::unordered_set<const TX3DEventsEngine*> Engines;
};

TEngineRegistry& Registry() {
  static TEngineRegistry* R = new TEngineRegistry;  // never freed: engines may outlive statics
  return *R;
}

}  // namespace

TX3DEventsEngine::TX3DEventsEngine(TComponent* Owner) : TTavrelTransform(Owner) {
  TEngineRegistry& R = Registry();
  const std::lock_guard<std::mutex> Guard(R.Lock);
  R.Engines.insert(this);
}

TX3DEventsEngine::~TX3DEventsEngine() {
  TEngineRegistry& R = Registry();
  const std::lock_guard<std::mutex> Guard(R.Lock);
  R.Engines.erase(this);
}

bool TX3DEventsEngine::InternalExists(const TX3DEventsEngine* Engine) {
  TEngineRegistry& R = Registry();
  const std::lock_guard<std::mutex> Guard(R.Lock);
  return R.Engines.count(Engine) != 0;
}

}  // namespace tavrel
