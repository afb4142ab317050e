/*
 * Picks the backend for drawing controls: the installed one first, otherwise OpenGL's, which may
 * be null.
 */
#include "ui/TavrelUIRender.h"

namespace tavrel {

namespace {
TUIRenderBackend* GBackend = nullptr;
}

TUIRenderBackend* GLUIRenderBackend();

TUIRenderBackend* UIRenderBackend() { return GBackend ? GBackend : GLUIRenderBackend(); }
void SetUIRenderBackend(TUIRenderBackend* Backend) { GBackend = Backend; }

}  // namespace tavrel
