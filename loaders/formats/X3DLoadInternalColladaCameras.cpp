// Cameras (a Group of a viewpoint and a navigation info) and lights.
#include <cfloat>

#include "base/TavrelLog.h"
#include "loaders/formats/X3DLoadInternalCollada.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// Turns the cameras and lights of a Collada document into X3D nodes and appends them to the
// reader's Cameras and Lights. A camera becomes a group named by its id, whose viewpoint and
// navigation info both come from one projection element; a light becomes a single light node.
// Elements without an id are skipped, and unsupported ones are reported and passed over, so one
// bad entry does not stop the rest. Angles are read in degrees and stored in radians through the
// factor below.
constexpr double ColladaDegToRad = 0.017453292519943295;

bool ColladaCameraIsNamed(TDOMElement E, std::string_view Name) {
  return E.type() == pugi::node_element && std::string_view(E.name()) == Name;
}

// Coefficients start at (1, 0, 0), no falloff with distance, and just those present are replaced:
// a lone linear_attenuation of 0.5 gives (1, 0.5, 0).
TVector3 ReadColladaAttenuation(TDOMElement Kind) {
  TVector3 A(1, 0, 0);
  const char* Names[3] = {"constant_attenuation", "linear_attenuation", "quadratic_attenuation"};
  for (int I = 0; I < 3; ++I) {
    double Value;
    if (ReadColladaChildFloat(Kind, Names[I], Value)) A[I] = static_cast<float>(Value);
  }
  return A;
}

// The range of a positional light: the blender extra's dist, else unlimited.
float ColladaLightRange(TDOMElement Light) {
  // The extra hangs on the light element itself, not on its technique_common, so the caller must
  // pass the light.
  double Range = FLT_MAX;
  if (const TDOMElement Extra = ColladaChild(Light, "extra"))
    if (const TDOMElement Technique = ColladaChild(Extra, "technique");
        Technique && std::string_view(Technique.attribute("profile").value()) == "blender")
      ReadColladaChildFloat(Technique, "dist", Range);
  return static_cast<float>(Range);
}

}  // namespace

void TColladaReader::ReadColladaNavigationInfo(TGroupNode* Group, const std::string& Id, TDOMElement Projection) {
  auto* Navigation = new TNavigationInfoNode(Id + "_navigation_info", BaseUrl);
  Group->FdChildren->Add(Navigation);
  double Value;
  if (ReadColladaChildFloat(Projection, "znear", Value)) {
    TSingleList& Size = Navigation->FdAvatarSize->Items();
    // The list may be empty, and the first item must exist before it is assigned.
    if (Size.Count() == 0) Size.SetCount(1);
    // X3D viewers place the near plane at about half the avatar radius, hence the doubling: a
    // znear of 0.1 is stored as 0.2.
    Size[0] = static_cast<float>(2 * Value);
  }
  if (ReadColladaChildFloat(Projection, "zfar", Value)) Navigation->FdVisibilityLimit->SetValue(static_cast<float>(Value));
}

void TColladaReader::ReadColladaCameras(TDOMElement Library) {
  for (TDOMElement E = Library.first_child(); E; E = E.next_sibling()) {
    if (!ColladaCameraIsNamed(E, "camera") || !E.attribute("id")) continue;
    const std::string Id = E.attribute("id").value();
    auto* Group = new TGroupNode(Id, BaseUrl);
    // Added before the optics are checked, so a camera that turns out unsupported still leaves an
    // empty group under its id.
    Cameras.Add(Group);
    const TDOMElement Optics = ColladaChild(E, "optics");
    if (!Optics) {
      LogWarning("Collada", "No <optics> inside camera");
      continue;
    }
    const TDOMElement Technique = ColladaChild(Optics, "technique_common");
    if (!Technique) {
      LogWarning("Collada", "No supported camera technique inside <optics>");
      continue;
    }
    if (const TDOMElement Perspective = ColladaChild(Technique, "perspective")) {
      auto* Viewpoint = new TViewpointNode(Id + "_viewpoint", BaseUrl);
      Group->FdChildren->Add(Viewpoint);
      if (EngineX3DExtensions) Viewpoint->SetAutoCenterOfRotation(true);
      Viewpoint->FdPosition->SetValue(TVector3(0, 0, 0));
      double YFov, XFov, Aspect;
      if (ReadColladaChildFloat(Perspective, "yfov", YFov)) {
        Viewpoint->FdFieldOfView->SetValue(static_cast<float>(YFov * ColladaDegToRad));
      } else if (ReadColladaChildFloat(Perspective, "xfov", XFov) &&
                 ReadColladaChildFloat(Perspective, "aspect_ratio", Aspect) && Aspect > 0.0001) {
        // The X3D field is set from the vertical angle, so a horizontal one is divided by the
        // aspect ratio: 60 degrees at 1.5 gives 40, about 0.698 radians. The lower bound on Aspect
        // keeps the division away from zero.
        Viewpoint->FdFieldOfView->SetValue(static_cast<float>(XFov * ColladaDegToRad / Aspect));
      }
      ReadColladaNavigationInfo(Group, Id, Perspective);
    } else if (const TDOMElement Ortho = ColladaChild(Technique, "orthographic")) {
      auto* Viewpoint = new TOrthoViewpointNode(Id + "_viewpoint", BaseUrl);
      Group->FdChildren->Add(Viewpoint);
      if (EngineX3DExtensions) Viewpoint->SetAutoCenterOfRotation(true);
      Viewpoint->FdPosition->SetValue(TVector3(0, 0, 0));
      TSingleList& Fov = Viewpoint->FdFieldOfView->Items();
      // The items are minimum x, minimum y, maximum x, maximum y; all four must exist before
      // single ones are overwritten below.
      if (Fov.Count() < 4) Fov.AssignArray({-1, -1, 1, 1});
      double YMag, XMag, Aspect;
      if (ReadColladaChildFloat(Ortho, "ymag", YMag)) {
        // Magnitudes are half extents: a ymag of 5 spans -5 to 5. The x items keep their values.
        Fov[1] = static_cast<float>(-YMag);
        Fov[3] = static_cast<float>(YMag);
      } else if (ReadColladaChildFloat(Ortho, "xmag", XMag)) {
        if (ReadColladaChildFloat(Ortho, "aspect_ratio", Aspect) && Aspect > 0.0001) {
          // With an aspect ratio the height is derived instead: an xmag of 8 at ratio 2 gives -4
          // to 4.
          Fov[1] = static_cast<float>(-(XMag / Aspect));
          Fov[3] = static_cast<float>(XMag / Aspect);
        } else {
          Fov[0] = static_cast<float>(-XMag);
          Fov[2] = static_cast<float>(XMag);
        }
      }
      ReadColladaNavigationInfo(Group, Id, Ortho);
    } else {
      LogWarning("Collada", "No supported camera inside <technique_common>");
    }
  }
}

void TColladaReader::ReadColladaLights(TDOMElement Library) {
  for (TDOMElement E = Library.first_child(); E; E = E.next_sibling()) {
    if (!ColladaCameraIsNamed(E, "light") || !E.attribute("id")) continue;
    const std::string Id = E.attribute("id").value();
    const TDOMElement Technique = ColladaChild(E, "technique_common");
    if (!Technique) {
      LogWarning("Collada", "No supported technique inside <light>");
      continue;
    }
    TAbstractLightNode* Light = nullptr;
    TDOMElement Kind;
    // Cleared for directional lights, which have no radius; it guards the cast at the end of the
    // loop.
    bool Positional = true;
    if ((Kind = ColladaChild(Technique, "point"))) {
      auto* Point = new TPointLightNode(Id, BaseUrl);
      Light = Point;
      Lights.Add(Light);
      Point->FdAttenuation->SetValue(ReadColladaAttenuation(Kind));
    } else if ((Kind = ColladaChild(Technique, "directional"))) {
      Light = new TDirectionalLightNode(Id, BaseUrl);
      Lights.Add(Light);
      Positional = false;
    } else if ((Kind = ColladaChild(Technique, "spot"))) {
      auto* Spot = new TSpotLightNode(Id, BaseUrl);
      Light = Spot;
      Lights.Add(Light);
      Spot->FdAttenuation->SetValue(ReadColladaAttenuation(Kind));
      // Spots without a falloff_angle use 180 degrees, stored as pi.
      double Falloff = 180;
      ReadColladaChildFloat(Kind, "falloff_angle", Falloff);
      Spot->FdCutOffAngle->SetValue(static_cast<float>(Falloff * ColladaDegToRad));
    } else if ((Kind = ColladaChild(Technique, "ambient"))) {
      // X3D has no separate ambient light node, so a point light stands in: zero intensity removes
      // its direct light and full ambient intensity leaves the ambient part.
      auto* Point = new TPointLightNode(Id, BaseUrl);
      Light = Point;
      Lights.Add(Light);
      Point->FdIntensity->SetValue(0);
      Point->FdAmbientIntensity->SetValue(1);
    } else {
      LogWarning("Collada", "No supported light inside <technique_common>");
      continue;
    }
    // A global light is not confined to the group it is placed in.
    Light->FdGlobal->SetValue(true);
    TVector3 Color;
    if (ReadColladaChildVector3(Kind, "color", Color)) Light->FdColor->SetValue(Color);
    // This static_cast is valid just for the point and spot nodes made above, so a new light kind
    // without a radius must clear Positional.
    if (Positional) static_cast<TAbstractPositionalLightNode*>(Light)->FdRadius->SetValue(ColladaLightRange(E));
  }
}

}  // namespace tavrel
