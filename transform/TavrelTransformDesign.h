// Reusing content in a world: TTavrelTransformDesign shows a transform design file loaded by
// URL, TTavrelTransformReference shows another transform of the same world a second time. Both
// keep their content in a hidden, transient child, so it is never written back into the
// design of the world that uses them.
#pragma once

#include <memory>
#include <string>

#include "transform/TavrelTransform.h"

namespace tavrel {

// A design whose root is not of the class asked for: EInvalidCast (base/TavrelExceptions.h).
// Designs nested deeper than 64 (usually a design that includes itself).
TAVREL_EXCEPTION(EMaximumTransformDesignDepth, Exception);

// The root of the design at Url, owned (with everything it contains) by Owner; raises when the
// root is not a transform (freeing what was loaded).
TTavrelTransform* LoadTransformDesign(const std::string& Url, TComponent* Owner);

class TTavrelTransformDesign : public TTavrelTransform {
  TAVREL_COMPONENT(TTavrelTransformDesign, TTavrelTransform)

 public:
  static constexpr int MaxDesignDepth = 64;

  explicit TTavrelTransformDesign(TComponent* Owner);
  ~TTavrelTransformDesign() override;
  static void Publish(TPropertyTable& T);

  const std::string& Url() const { return FUrl; }
  // Frees the old content, then loads the new one (errors propagate, leaving no content).
  void SetUrl(const std::string& Value);
  const std::string& RevertUrl() const { return FRevertUrl; }
  void SetRevertUrl(const std::string& Value) { FRevertUrl = Value; }
  // The loaded design's root, or null.
  TTavrelTransform* DesignRoot() const { return FDesignRoot; }
  // The hidden child that holds the loaded root.
  TTavrelTransform* InternalContainer() const { return FContainer; }

 private:
  void DesignRootFreed(TFreeNotificationObserver* Sender);

  std::string FUrl;
  std::string FRevertUrl;
  TTavrelTransform* FContainer = nullptr;
  TTavrelTransform* FDesignRoot = nullptr;
  std::unique_ptr<TFreeNotificationObserver> FDesignRootObserver;
  TComponent* FDesignOwner = nullptr;
};

enum TReferenceTransformation : uint8_t { rtIgnoreTransform, rtIgnoreTranslation, rtDoNotIgnore };
const TEnumTypeInfo& TavrelEnumTypeInfo(TReferenceTransformation*);

class TTavrelTransformReference : public TTavrelTransform {
  TAVREL_COMPONENT(TTavrelTransformReference, TTavrelTransform)

 public:
  explicit TTavrelTransformReference(TComponent* Owner);
  ~TTavrelTransformReference() override;
  static void Publish(TPropertyTable& T);

  TTavrelTransform* Reference() const { return FReference; }
  // Exception for itself, an ancestor, or a transform of another world; the previous target
  // stays then.
  void SetReference(TTavrelTransform* Value);
  TTavrelTransform* RevertReference() const { return FRevertReference; }
  void SetRevertReference(TTavrelTransform* Value);
  TReferenceTransformation ReferenceTransformation() const { return FReferenceTransformation; }
  void SetReferenceTransformation(TReferenceTransformation Value) { FReferenceTransformation = Value; }
  // The hidden child that holds the referenced transform.
  TTavrelTransform* InternalContainer() const { return FContainer; }

  void RenderLocal(TRenderParams& Params) override;
  TBox3D LocalBoundingBox() const override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 private:
  void UpdateContainer() const;
  void ReferenceFreed(TFreeNotificationObserver* Sender);
  void RevertReferenceFreed(TFreeNotificationObserver* Sender);

  TTavrelTransform* FReference = nullptr;
  TTavrelTransform* FRevertReference = nullptr;
  TReferenceTransformation FReferenceTransformation = rtIgnoreTransform;
  std::unique_ptr<TFreeNotificationObserver> FReferenceObserver;
  std::unique_ptr<TFreeNotificationObserver> FRevertReferenceObserver;
  TTavrelTransform* FContainer = nullptr;
  mutable TMatrix4 FCachedInverse;
  mutable bool FCachedInverseValid = false;
};

}  // namespace tavrel
