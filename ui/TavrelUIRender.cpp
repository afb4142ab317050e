#include "ui/TavrelUIRender.h"

namespace tavrel {

namespace {
TUIRenderBackend* GBackend = nullptr;
}

TUIRenderBackend* UIRenderBackend() { return GBackend; }
void SetUIRenderBackend(TUIRenderBackend* Backend) { GBackend = Backend; }

}  // namespace tavrel
