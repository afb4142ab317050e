// ScreenEffect: a shader applied to the rendered image; the screen-effect renderer keeps its
// resource in the node until the rendering context closes. Included by
// x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TScreenEffectNode : public TScreenEffectNodeGen {
  TAVREL_X3D_NODE(TScreenEffectNode, TScreenEffectNodeGen)
 public:
  using TScreenEffectNodeGen::TScreenEffectNodeGen;

  // The VRML 1.0 children, then each node of "shaders".
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;

  // The renderer's resource (owned by the node from the moment it is attached), or nullptr.
  TInternalRendererResource* RendererResource() const { return FRendererResource.Resource(); }
  // Attaches Resource (nothing when it is attached already); the first time, the node starts
  // listening to context closes, which free it.
  void SetRendererResource(TInternalRendererResource* Resource) { FRendererResource.SetResource(Resource); }
  void FreeRendererResource() { FRendererResource.Free(); }
  bool ContextCloseListenerRegistered() const { return FRendererResource.ContextCloseListenerRegistered(); }

 private:
  TRendererResourceHolder FRendererResource;
};

}  // namespace tavrel
