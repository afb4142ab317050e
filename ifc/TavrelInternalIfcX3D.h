// What the sources of the IFC to X3D conversion share: the guard of a node under construction,
// the scope of an object's build in the mapping's set and the class name written as metadata.
#pragma once

#include <string>

#include "ifc/TavrelIfcX3D.h"

namespace tavrel::internal {

// Owns a node under construction until it is handed over; deletes it (and what it holds) when
// the build raises first.
template <class T>
class TIfcNodeGuard {
 public:
  explicit TIfcNodeGuard(T* Node) : FNode(Node) {}
  ~TIfcNodeGuard() { delete FNode; }
  TIfcNodeGuard(const TIfcNodeGuard&) = delete;
  TIfcNodeGuard& operator=(const TIfcNodeGuard&) = delete;
  T* operator->() const { return FNode; }
  T* Get() const { return FNode; }
  T* Release() {
    T* N = FNode;
    FNode = nullptr;
    return N;
  }

 private:
  T* FNode;
};

// Holds an object's (or an item's) place in the mapping's set of objects being built.
class TIfcBuildScope {
 public:
  template <class TObj>
  TIfcBuildScope(TTavrelIfcMapping& Mapping, const TObj* Obj)
      : FMapping(Mapping), FObj(Obj), FEntered(Mapping.BeginBuild(Obj)) {}
  ~TIfcBuildScope() {
    if (FEntered) FMapping.EndBuild(FObj);
  }
  TIfcBuildScope(const TIfcBuildScope&) = delete;
  TIfcBuildScope& operator=(const TIfcBuildScope&) = delete;
  bool Entered() const { return FEntered; }

 private:
  TTavrelIfcMapping& FMapping;
  const TIfcPersistent* FObj;
  bool FEntered;
};

// The class name of an IFC object, as the "IFC_ClassName" metadata gives it.
inline std::string IfcClassName(const TObject& Obj) { return Obj.ClassInfo().Name; }

}  // namespace tavrel::internal
