// The base of every light: light instances handed to the traverse state, the light's place in
// world space and the matrices shadow maps and projective texturing ask for. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

struct TLightInstance;
struct TBox3D;
class TX3DGraphTraverseState;
class TX3DGraphTraverseStateStack;

class TAbstractLightNode : public TAbstractLightNodeGen {
  TAVREL_X3D_NODE(TAbstractLightNode, TAbstractLightNodeGen)
 public:
  explicit TAbstractLightNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // The transformation the light was last traversed under (identity until then).
  TTransformation Transformation;

  // Fills the node-specific parts of Instance (location, direction, radius) for Transformation.
  virtual void TransformLightInstance(TLightInstance& Instance, const TTransformation& Transformation) const {}
  // 0: the scene collects the light itself; 1: the enclosing group; 2: what follows the light
  // in its group.
  virtual int32_t LightScope() const { return TraverseCopy().Global ? 0 : 1; }
  // An instance of this light seen under Transformation, in the scene's coordinates.
  void CreateLightInstance(TLightInstance& Instance, const TTransformation& Transformation) const;

  void RegisterInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) override;
  // "global" and Transformation; the light types add the fields their instances read.
  void PrefetchTraverseData(bool WithChildren) const override;
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) override;
  // "global" or a field the light type keeps in its traversal copy was written.
  void FieldValueWritten(TX3DField& Field) override { FTraverseCopy.Known = false; }

  // --- Projection (punctual lights; the defaults are what a light without a projection gives)
  virtual TVector3 GetProjectionLocationLocal() const { return {}; }
  virtual void SetProjectionLocationLocal(const TVector3& Value) {}
  virtual TVector3 GetProjectionDirectionLocal() const { return {}; }
  virtual void SetProjectionDirectionLocal(const TVector3& Value) {}
  virtual TMatrix4 ProjectionMatrix() const { return IdentityMatrix4; }
  virtual TMatrix4 ModelviewMatrix() const { return IdentityMatrix4; }
  virtual TMatrix4 ModelviewRotationMatrix() const { return IdentityMatrix4; }
  // The near and far distance the box occupies as seen from the light (0, 0 for lights
  // without a projection).
  virtual void ShadowProjectionRange(const TBox3D& Box, float& Near, float& Far) const {
    Near = 0;
    Far = 0;
  }
  virtual TVector4 HomogeneousPositionLocal() const { return {}; }

  // The light's transformation in world space: the scene's world matrix times Transformation,
  // or the local matrices (with a one-time warning) when the scene's place is not known.
  TMatrix4 WorldTransform() const;
  TMatrix4 WorldInverseTransform() const;
  TVector3 WorldLocation() const;
  TVector3 WorldDirection() const;
  TMatrix4 ProjectorMatrix() const { return ProjectionMatrix() * ModelviewMatrix(); }

  // The headlight mark: set by the viewport on the node it uses as its headlight. The renderer
  // keeps a marked node on for the shapes of the node's own scene, whose other global lights
  // light them already.
  bool InternalHeadlight() const { return FInternalHeadlight; }
  void SetInternalHeadlight(bool Value) { FInternalHeadlight = Value; }

 protected:
  // The light frame in world space from the light's world location, world direction and its
  // local up vector ((0, 1, 0) when zero).
  void LightFrame(const TVector3& UpLocal, TVector3& Position, TVector3& Direction, TVector3& Side,
                  TVector3& Up) const;
  // The modelview matrix of that frame, and its rotation part alone.
  TMatrix4 LightFrameModelview(const TVector3& UpLocal) const;
  TMatrix4 LightFrameModelviewRotation(const TVector3& UpLocal) const;
  // projectionNear, 1 when 0; projectionFar, 100 when 0.
  static float ProjectionNearOr(float Value) { return Value == 0 ? 1 : Value; }
  static float ProjectionFarOr(float Value) { return Value == 0 ? 100 : Value; }

  // What traversals read of the fields, copied from them when first needed after one of them
  // was written: it lies right after Transformation, which every traversal writes, instead of
  // in fields of its own. The light types that keep a direction here (directional lights)
  // watch that field and fill Direction in UpdateTraverseCopy.
  struct TTraverseCopy {
    bool Known = false;
    bool Global = false;
    TVector3 Direction;
  };
  const TTraverseCopy& TraverseCopy() const {
    if (!FTraverseCopy.Known) UpdateTraverseCopy(FTraverseCopy);
    return FTraverseCopy;
  }
  // Fills Copy from the fields; the base sets Known and Global.
  virtual void UpdateTraverseCopy(TTraverseCopy& Copy) const;

 private:
  // Appends an instance of this light under the state's transformation to the state's lights.
  void AddInstanceTo(TX3DGraphTraverseState* State) const;
  bool WorldMatrices(TMatrix4* Transform, TMatrix4* Inverse) const;
  mutable TTraverseCopy FTraverseCopy;
  mutable bool FWorldTransformWarningDone = false;
  bool FInternalHeadlight = false;
};

}  // namespace tavrel
