// The base of texture nodes: the renderer's resource attached to the node (freed when any
// rendering context closes; the holder also serves other nodes with a resource) and the
// alpha-channel kind the node reports. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

#include "images/TavrelImages.h"

namespace tavrel {

// The base of renderer-side objects attached to nodes; a node owns the one attached to it.
class TInternalRendererResource : public TObject {
  TAVREL_CLASS(TInternalRendererResource, TObject)
 public:
  TInternalRendererResource() = default;
  ~TInternalRendererResource() override = default;
  // Replaces the texture's contents with Width x Height float RGBA texels (four floats each,
  // row by row). EInternalError here: renderer classes override it.
  virtual void UpdateTextureContentsRgbaFloat(int32_t Width, int32_t Height, const float* Data);
};

// The renderer's resource of one node, owned: freed by Free, when any rendering context closes
// (the holder listens from its first resource on) and with the holder.
class TRendererResourceHolder {
 public:
  TRendererResourceHolder() = default;
  ~TRendererResourceHolder();
  TRendererResourceHolder(const TRendererResourceHolder&) = delete;
  TRendererResourceHolder& operator=(const TRendererResourceHolder&) = delete;

  TInternalRendererResource* Resource() const { return FResource; }
  // Stores Resource (the previous one is not freed here); nothing when it is already stored.
  void SetResource(TInternalRendererResource* Resource);
  // Frees the resource; nullptr afterwards.
  void Free();
  bool ContextCloseListenerRegistered() const { return FContextCloseListenerRegistered; }

 private:
  void ContextClose(TObject* Sender) { Free(); }

  TInternalRendererResource* FResource = nullptr;
  bool FContextCloseListenerRegistered = false;
};

class TAbstractTextureNode : public TAbstractTextureNodeGen {
  TAVREL_X3D_NODE(TAbstractTextureNode, TAbstractTextureNodeGen)
 public:
  explicit TAbstractTextureNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TAbstractTextureNode() override;

  // The renderer's resource (owned by the node), or nullptr.
  TInternalRendererResource* RendererResource() const { return FRendererResource.Resource(); }
  // Stores Resource (the previous one is not freed here). The first time, the node starts
  // listening to context closes, which free the resource.
  void SetRendererResource(TInternalRendererResource* Resource) { FRendererResource.SetResource(Resource); }
  // Frees the attached resource; nullptr afterwards.
  void FreeRendererResource() { FRendererResource.Free(); }
  bool ContextCloseListenerRegistered() const { return FRendererResource.ContextCloseListenerRegistered(); }

  // The alpha kind of the node's data (never loads anything): here acNone.
  virtual TAutoAlphaChannel AlphaChannelData() const { return acNone; }
  // Names the texture in messages: here its X3D type.
  virtual std::string TextureDescription() const { return X3DType(); }
  // The alpha kind the renderer uses: here AlphaChannelData.
  virtual TAutoAlphaChannel EffectiveAlphaChannel() const { return AlphaChannelData(); }

 private:
  TRendererResourceHolder FRendererResource;
};

}  // namespace tavrel
