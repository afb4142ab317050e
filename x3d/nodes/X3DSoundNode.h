// "Sound": places its source clip in space and owns the sound source that plays it. Included by
// x3d/nodes/generated/X3DNodesSound.h after the class it builds on; include that.
#pragma once

#include <memory>

namespace tavrel {

class TTavrelTransform;
class TX3DSoundSource;

class TSoundNode : public TSoundNodeGen {
  TAVREL_X3D_NODE(TSoundNode, TSoundNodeGen)
 public:
  explicit TSoundNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TSoundNode() override;

  // The transformation at the last traversal and its scale.
  TMatrix4 Transform = IdentityMatrix4;
  float TransformScale = 1;

  // Puts the internal transform into the node's scene at WorldLocation, sets spatial.
  void UpdateSource();
  // location under Transform.
  TVector3 WorldLocation() const;
  // The transform the sound plays at (owned, transient).
  TTavrelTransform* InternalTransform() const { return FTransform; }
  // The sound source (owned), made on first need when a sound-source factory is registered.
  TX3DSoundSource* SoundSource();

  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  // The VRML 1.0 children, then source.
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;

 private:
  void LocationReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void EnabledReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);

  TTavrelTransform* FTransform;
  std::unique_ptr<TX3DSoundSource> FSoundSource;
};

}  // namespace tavrel
