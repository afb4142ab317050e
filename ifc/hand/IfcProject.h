// The hand-written part of TIfcProject (included by ifc/generated/IfcClassesRoot.h).
#pragma once

namespace tavrel {

class TIfcGeometricRepresentationContext;

class TIfcProject : public TIfcProjectGen {
  TAVREL_COMPONENT(TIfcProject, TIfcContext)

 public:
  // Named "My Project" (a project read from a file keeps that name when the file gives none).
  explicit TIfcProject(TComponent* Owner);

  // A new unit assignment of radian, metre, square metre and cubic metre as UnitsInContext; an
  // assignment set before stays owned by the file, unreferenced.
  void SetupDefaultUnits();
  // The first of RepresentationContexts that is a geometric context of ContextType "Model"
  // (case matters) and dimension 3; null when there is none.
  TIfcGeometricRepresentationContext* FindModelContext() const;
  // Adds a 3D "Model" context (precision 0.0001, the standard axes at the origin) unless
  // FindModelContext finds one.
  void SetupModelContext();
};

}  // namespace tavrel
