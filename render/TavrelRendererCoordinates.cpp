// The coordinate renderers: one shape's arrays pointed at (attributes or fixed-function client
// arrays, from buffers or memory), its per-shape uniforms and program, the draw calls, and the
// feature layers (face orientation, texture-coordinate generation, fog coordinates, per-vertex
// colour, skinning, the program) around them.
#include <epoxy/gl.h>

#include <cstdint>

#include "base/TavrelLog.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "math/TavrelTransformMatrices.h"
#include "render/TavrelRenderer.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// Indexed by Arrays->Primitive in Render, so the order of entries must follow the order of the
// primitive enumeration. A new primitive needs an entry at the matching position.
constexpr GLenum PrimitiveModes[] = {GL_TRIANGLES, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP, GL_LINE_STRIP,
                                     GL_LINE_LOOP, GL_LINES,        GL_POINTS};

// Without a features object the answer is false, which sends the callers down the shader path.
bool CoordinatesFixedFunction() {
  const TGLFeatures* F = GLFeatures();
  return F && F->EnableFixedFunction;
}

// Base + Offset as a pointer: a byte offset into the bound buffer when Base is null.
const void* Offset(const uint8_t* Base, int64_t ByteOffset) {
  // With a null Base and ByteOffset 12 the result is the pointer value 12, which GL reads as byte
  // 12 of the bound buffer. With client memory it is the real address 12 bytes past Base.
  return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(Base) + static_cast<uintptr_t>(ByteOffset));
}

TVector4 WithAlpha(const TVector3& V, float A) { return {V.X, V.Y, V.Z, A}; }

// Takes the upper-left 3x3 part, so translation has no influence. Its sign tells whether the
// transformation mirrors the shape.
float Determinant3x3Of(const TMatrix4& M) {
  return Determinant3x3(M.Data[0][0], M.Data[0][1], M.Data[0][2], M.Data[1][0], M.Data[1][1], M.Data[1][2],
                        M.Data[2][0], M.Data[2][1], M.Data[2][2]);
}

}  // namespace

// Geometry and State are read from the shape right here, so AShape must not be null.
TMeshRenderer::TMeshRenderer(TRenderer* ARenderer, TX3DRendererShape* AShape)
    : Renderer(ARenderer),
      Shape(AShape),
      Geometry(AShape->Geometry()),
      State(AShape->State()),
      ModelView(TMatrix4::Identity()) {}

// ---------------------------------------------------------------------------------------------
// The draw

bool TBaseCoordinateRenderer::ColorPerVertexUsed() const {
  // Vertex colours count in full rendering alone. In the other modes the colour array is neither
  // pointed at nor built into the shader, even when the arrays hold one.
  return RenderOptions->InternalRenderingMode() == rmFull && Arrays->ColorType() != ctNone;
}

void TBaseCoordinateRenderer::EnableAttribute(TGLSLAttribute& Attribute, int32_t Components, int32_t Stride,
                                              const void* Pointer) {
  // GL gives location -1 to an attribute that the linked program doesn't use, so callers may pass
  // any attribute without testing it first.
  if (Attribute.Location < 0) return;
  Attribute.SetArrayPointer(Vao, 0, Components, GL_FLOAT, false, Stride, Pointer);
  // The clean-up in Render walks this list, either to disable the arrays or to record their
  // locations. An array enabled without being listed would stay on unnoticed.
  Renderer->EnabledAttributes.push_back(&Attribute);
}

// Needs a non-null ShaderProgram. The branches are tested in the same order as the choice of
// LightingModel in TShaderCoordinateRenderer::RenderCoordinateBegin. Keep the two in step, or a
// program built for one model would get the uniforms of another.
void TBaseCoordinateRenderer::SetMaterialUniforms() {
  TX3DShaderProgramBase& P = *ShaderProgram;
  TMaterialInfo* Info = Shader->MaterialInfo;
  if (CustomShaders) {
    P.UniformMaterialEmissiveAlpha.SetVector4({1, 1, 1, 1});
  } else if (RenderOptions->InternalRenderingMode() == rmSolidColor) {
    const TTavrelColorRGB S = RenderOptions->SolidColor();
    P.UniformMaterialEmissiveAlpha.SetVector4({S.X, S.Y, S.Z, 1});
  } else if (!RenderOptions->Lighting() && Info) {
    // With lighting off, the material's main colour goes out through the emissive uniform, because
    // the unlit model is the one chosen for this case.
    P.UniformMaterialEmissiveAlpha.SetVector4(WithAlpha(Info->MainColor(), Info->Opacity()));
  } else if (Arrays->ForceUnlit) {
    P.UniformMaterialEmissiveAlpha.SetVector4(Arrays->ForcedUnlitColor);
  } else if (Info && Info->InheritsFrom(TPhongMaterialInfo::StaticClassInfo())) {
    auto* M = static_cast<TPhongMaterialInfo*>(Info);
    const float A = M->Opacity();
    const TVector3 Emissive = M->EmissiveLikeColor();
    P.UniformMaterialDiffuseAlpha.SetVector4(WithAlpha(M->DiffuseLikeColor(), A));
    P.UniformMaterialShininess.SetSingle(M->ShininessExp());
    P.UniformMaterialAmbient.SetVector3(M->AmbientColor());
    P.UniformMaterialSpecular.SetVector3(M->SpecularLikeColor());
    P.UniformMaterialEmissive.SetVector3(Emissive);
    P.UniformGlobalAmbient.SetVector3(RenderContext()->GlobalAmbient);
    P.UniformUnlitColor.SetVector4(WithAlpha(Emissive, A));
  } else if (Info && Info->InheritsFrom(TPhysicalMaterialInfo::StaticClassInfo())) {
    auto* M = static_cast<TPhysicalMaterialInfo*>(Info);
    P.UniformMaterialBaseAlpha.SetVector4(WithAlpha(M->BaseColor(), M->Opacity()));
    P.UniformMaterialEmissive.SetVector3(M->EmissiveLikeColor());
    P.UniformMaterialMetallic.SetSingle(M->Metallic());
    P.UniformMaterialRoughness.SetSingle(M->Roughness());
  } else if (Info && Info->InheritsFrom(TUnlitMaterialInfo::StaticClassInfo())) {
    P.UniformMaterialEmissiveAlpha.SetVector4(WithAlpha(Info->EmissiveLikeColor(), Info->Opacity()));
  } else {
    // No recognised material: the shape is drawn opaque white.
    P.UniformMaterialEmissiveAlpha.SetVector4({1, 1, 1, 1});
  }
}

// RenderCoordinateBegin has to run first, since it selects ShaderProgram and sets the Shader flags
// read below. With PrepareOnly the shape goes through Begin and End, so its program gets built,
// but nothing is drawn.
void TBaseCoordinateRenderer::Render() {
  RenderCoordinateBegin();
  if (!PrepareOnly) {
    TRenderContext* C = RenderContext();
    const TGLFeatures* F = GLFeatures();
    const bool Multitexturing = F && F->UseMultiTexturing;
    const bool NeedsNormals = Shader->NeedsNormals();
    TX3DShaderProgramBase* P = ShaderProgram;
    // The shape's vertex array holds what the pointers below set, in both pipelines. With a
    // program and buffers it keeps them between draws: they are set again only when the
    // program, the arrays, the buffers or the attributes drawn are others than at the last setup.
    TShapeCache* Cache = Shape->Cache;
    // Client memory rules out keeping, because its addresses are not part of the key compared
    // below. The vertex array must also be the shape's own, as the record of its setup lives in
    // the shape's cache.
    const bool Keep = P && Vao && Cache && Vao == Cache->Vao.get() && Vbo[vtCoordinate] && Vbo[vtAttribute] &&
                      F && F->VertexArrayObject && C;
    TShapeCache::TVaoSetup Setup;
    if (Keep) {
      // The link serial, rather than the program's address, identifies the program, because
      // linking again may move attributes to other locations. A serial of 0 is never accepted as a
      // match below.
      Setup.Program = P->LinkSerial();
      Setup.ArraysStamp = Cache->ArraysStamp;
      // Vertex array objects are not shared between GL contexts, so the context and the handle in
      // it are both part of the key.
      Setup.Context = C;
      Setup.Handle = Vao->InternalHandle(C);
      for (int I = 0; I < 3; ++I) Setup.Vbo[I] = Vbo[I];
      Setup.Normals = NeedsNormals;
      Setup.ColorPerVertex = ColorPerVertexUsed();
      Setup.Skin = Shader->SkinEnabled;
    }
    // True when this vertex array already holds exactly the pointers this draw needs. The pointer
    // calls are then skipped, while uniforms and draw calls still run.
    const bool SetUp = Keep && Setup.Program != 0 && Cache->VaoSetup == Setup;
    VaoSetUpNow = false;
    // Enabled arrays and pointers are stored in the current vertex array, so it must be current
    // before the disabling and pointer calls that follow.
    C->SetCurrentVao(Vao);
    if (!SetUp && Cache && Vao && Vao == Cache->Vao.get()) {
      // Another setup, or a draw that sets its arrays itself: the arrays of the last setup off.
      if (!Cache->VaoEnabledLocations.empty())
        for (uint32_t L : Cache->VaoEnabledLocations) glDisableVertexAttribArray(L);
      Cache->VaoEnabledLocations.clear();
      Cache->VaoSetup = {};
    }

    // Coordinates.
    if (Vbo[vtCoordinate] && !SetUp) C->BindBuffer(btArray, Vbo[vtCoordinate]);
    const uint8_t* CoordinateBase = Vbo[vtCoordinate] ? nullptr : Arrays->CoordinateArray();
    const int32_t CoordinateSize = Arrays->CoordinateSize();
    // Uniforms belong to the program and not to the vertex array, so matrices and material are
    // sent at each draw, kept setup or not.
    if (P) {
      P->UniformModelViewMatrix.SetMatrix4(ModelView);
      P->UniformProjectionMatrix.SetMatrix4(C->ProjectionMatrix());
      if (NeedsNormals) P->UniformNormalMatrix.SetMatrix3(ModelViewToNormalMatrix(ModelView));
      SetMaterialUniforms();
      Renderer->EnabledAttributes.clear();
    }
    if (SetUp) {
      // The vertex array draws as it was set up.
    } else if (P) {
      // Position and normal are interleaved: three floats of position take bytes 0 to 11, so the
      // normal starts at byte 12. The stride CoordinateSize leads to the next vertex.
      EnableAttribute(P->AttributeVertex, 3, CoordinateSize, Offset(CoordinateBase, 0));
      if (NeedsNormals) EnableAttribute(P->AttributeNormal, 3, CoordinateSize, Offset(CoordinateBase, 12));
      if (Arrays->HasTangent())
        EnableAttribute(P->AttributeTangent, 4, CoordinateSize, Offset(CoordinateBase, Arrays->TangentOffset()));
    } else {
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, CoordinateSize, Offset(CoordinateBase, 0));
      if (NeedsNormals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, CoordinateSize, Offset(CoordinateBase, 12));
      }
    }

    // Attributes.
    if (Vbo[vtAttribute] && !SetUp) C->BindBuffer(btArray, Vbo[vtAttribute]);
    const uint8_t* AttributeBase = Vbo[vtAttribute] ? nullptr : Arrays->AttributeArray();
    const int32_t AttributeSize = Arrays->AttributeSize();
    const bool ColorPerVertex = ColorPerVertexUsed();
    const int32_t ColorComponents = Arrays->ColorType() == ctRgb ? 3 : 4;
    const int32_t TexCoordsCount = Arrays->TexCoordsCount();
    if (SetUp) {
      // As above.
    } else if (P) {
      if (ColorPerVertex)
        EnableAttribute(P->AttributeColorPerVertex, ColorComponents, AttributeSize,
                        Offset(AttributeBase, Arrays->ColorOffset()));
      if (Arrays->HasFogCoord())
        EnableAttribute(P->AttributeFogCoord, 1, AttributeSize, Offset(AttributeBase, Arrays->FogCoordOffset()));
      if (Shader->SkinEnabled) {
        EnableAttribute(P->AttributeSkinWeights0, 4, AttributeSize, Offset(AttributeBase, Arrays->SkinWeightsOffset()));
        EnableAttribute(P->AttributeSkinJoints0, 4, AttributeSize, Offset(AttributeBase, Arrays->SkinJointsOffset()));
      }
      // Generated texture coordinates have no data in the arrays. RenderCoordinateBegin has
      // already set up their generation.
      for (int32_t I = 0; I < TexCoordsCount; ++I)
        if (const TGeometryTexCoord* T = Arrays->TexCoords(I); T && T->Generation == tgExplicit)
          EnableAttribute(P->TexCoordAttribute(I), T->Dimensions, AttributeSize, Offset(AttributeBase, T->Offset));
      const TGeometryAttribList& Attribs = Arrays->Attribs();
      for (int32_t I = 0; I < Attribs.Count(); ++I) {
        const TGeometryAttrib& A = *Attribs[I];
        TGLSLAttribute& G = P->CustomAttribute(A.Name);
        // A custom attribute the program doesn't use is skipped. The warning is kept for
        // attributes not marked Internal.
        if (G.Location < 0) {
          if (!A.Internal) LogWarningParts("VRML/X3D", {"Shader attribute \"", A.Name, "\" not found (or not used)"});
          continue;
        }
        const void* Pointer = Offset(AttributeBase, A.Offset);
        switch (A.AttribType) {
          case gaFloat: EnableAttribute(G, 1, AttributeSize, Pointer); break;
          case gaVector2: EnableAttribute(G, 2, AttributeSize, Pointer); break;
          case gaVector3: EnableAttribute(G, 3, AttributeSize, Pointer); break;
          case gaVector4: EnableAttribute(G, 4, AttributeSize, Pointer); break;
          case gaMatrix3:
            // A matrix attribute takes one location per column, three here and four for gaMatrix4.
            // That is why the clean-up looks at several offsets from Location.
            G.EnableArrayMatrix3(Vao, AttributeSize, Pointer);
            Renderer->EnabledAttributes.push_back(&G);
            break;
          case gaMatrix4:
            G.EnableArrayMatrix4(Vao, AttributeSize, Pointer);
            Renderer->EnabledAttributes.push_back(&G);
            break;
          default: throw EInternalError("Arrays.Attribs[I].AType?");
        }
      }
    } else {
      if (ColorPerVertex) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(ColorComponents, GL_FLOAT, AttributeSize, Offset(AttributeBase, Arrays->ColorOffset()));
      } else if (RenderOptions->InternalRenderingMode() == rmFull && Arrays->ForceUnlit) {
        GLColor(Arrays->ForcedUnlitColor);
      }
      // Without multitexturing there is one texture unit, so the limit becomes 1 for three
      // coordinate sets and stays 0 for none. The disabling loop below must use the same limit.
      for (int32_t I = 0; I < (Multitexturing ? TexCoordsCount : std::min(TexCoordsCount, 1)); ++I)
        if (const TGeometryTexCoord* T = Arrays->TexCoords(I); T && T->Generation == tgExplicit) {
          if (Multitexturing) glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(I));
          glEnableClientState(GL_TEXTURE_COORD_ARRAY);
          glTexCoordPointer(T->Dimensions, GL_FLOAT, AttributeSize, Offset(AttributeBase, T->Offset));
        }
    }

    // Draw.
    const GLenum Mode = PrimitiveModes[Arrays->Primitive];
    const TCardinalList* Counts = Arrays->Counts.get();
    if (Arrays->HasIndexes()) {
      // The element buffer binding is stored in the vertex array, so the vertex array is made
      // current again just before binding.
      if (Vbo[vtIndex]) {
        C->SetCurrentVao(Vao);
        C->BindBuffer(btElementArray, Vbo[vtIndex]);
      }
      // Counts splits the indexes into consecutive runs, each drawn as its own primitive. Counts
      // of 4, 3 and 5 give draws that start at indexes 0, 4 and 7, so separate strips or fans are
      // not joined.
      if (Counts) {
        int64_t First = 0;
        for (int64_t K = 0; K < Counts->Count(); ++K) {
          const uint32_t N = Counts->ItemsPointer()[K];
          glDrawElements(Mode, static_cast<GLsizei>(N), GL_UNSIGNED_INT, Arrays->IndexesPtr(First));
          First += N;
        }
      } else {
        glDrawElements(Mode, Arrays->IndexesCount(), GL_UNSIGNED_INT, Arrays->IndexesPtr(0));
      }
    } else if (Counts) {
      GLint First = 0;
      for (int64_t K = 0; K < Counts->Count(); ++K) {
        const GLsizei N = static_cast<GLsizei>(Counts->ItemsPointer()[K]);
        glDrawArrays(Mode, First, N);
        First += N;
      }
    } else {
      glDrawArrays(Mode, 0, Arrays->Count());
    }
    // Each run is one draw call: three strips add 3, an empty Counts adds 0, and a shape without
    // Counts adds 1.
    if (TRenderStatistics* S = Renderer->Statistics) S->DrawCalls += Counts ? static_cast<int32_t>(Counts->Count()) : 1;

    // Clean-up: a kept vertex array keeps its arrays on.
    if (Keep) {
      if (!SetUp) {
        // Locations are saved as plain numbers so that a later setup can disable them without the
        // old program. An attribute at location 5 with offsets 0 to 2 flagged is recorded as 5, 6
        // and 7.
        for (TGLSLAttribute* A : Renderer->EnabledAttributes)
          for (int32_t I = 0; I < 4; ++I)
            if (A->LocationOffsetsToDisable[I])
              Cache->VaoEnabledLocations.push_back(static_cast<uint32_t>(A->Location + I));
        // Stored after all pointers are set. An exception on the way leaves the cleared record,
        // not a key for a half-finished setup.
        Cache->VaoSetup = Setup;
        VaoSetUpNow = true;
      }
      // Empties the list without disabling anything, because the enabled arrays are what the next
      // draw reuses.
      Renderer->EnabledAttributes.clear();
    } else if (P) {
      // Arrays that are not kept must go off, or the next draw through the same vertex array would
      // still fetch from them.
      for (TGLSLAttribute* A : Renderer->EnabledAttributes) A->DisableArray();
      Renderer->EnabledAttributes.clear();
    } else {
      glDisableClientState(GL_VERTEX_ARRAY);
      // Disabling a client array that was never enabled is harmless, so there is no need to repeat
      // the NeedsNormals test.
      glDisableClientState(GL_NORMAL_ARRAY);
      if (RenderOptions->InternalRenderingMode() == rmFull) glDisableClientState(GL_COLOR_ARRAY);
      for (int32_t I = 0; I < (Multitexturing ? TexCoordsCount : std::min(TexCoordsCount, 1)); ++I)
        if (const TGeometryTexCoord* T = Arrays->TexCoords(I); T && T->Generation == tgExplicit) {
          if (Multitexturing) glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(I));
          glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
      // Later code that sets texture coordinate pointers without choosing a unit expects unit 0.
      if (Multitexturing && TexCoordsCount > 0) glClientActiveTexture(GL_TEXTURE0);
    }
  }
  // Runs for PrepareOnly too, so that whatever the layers switched on in Begin is undone.
  RenderCoordinateEnd();
}

// ---------------------------------------------------------------------------------------------
// The layers

void TBaseCoordinateRenderer::RenderCoordinateBegin() {
  TRenderContext* C = RenderContext();
  C->SetCullFace(Arrays->CullFace);
  bool Ccw = Arrays->FrontFaceCcw;
  // A mirroring transformation reverses the winding on screen. With scale (-1, 1, 1) the
  // determinant is -1, so counter-clockwise front faces are declared clockwise and culling still
  // removes the back ones.
  if (RenderOptions->RobustNegativeScale() && Determinant3x3Of(ModelView) < 0) Ccw = !Ccw;
  C->SetFrontFaceCcw(Ccw);
}

void TTextureCoordinateRenderer::RenderCoordinateBegin() {
  TBaseCoordinateRenderer::RenderCoordinateBegin();
  for (int32_t I = 0; I < Arrays->TexCoordsCount(); ++I)
    if (const TGeometryTexCoord* T = Arrays->TexCoords(I); T && T->Generation != tgExplicit) EnableTextureGen(I, *T);
}

void TTextureCoordinateRenderer::EnableTextureGen(int32_t TextureUnit, const TGeometryTexCoord& TexCoord) {
  // RenderCoordinateEnd skips the same units. Change both tests together, so that generation is
  // disabled exactly where it was enabled.
  if (TextureUnit >= Renderer->TexCoordsNeeded) return;
  // Generation state and the texture matrix belong to the active unit on the fixed-function
  // pipeline, so the unit is chosen before anything else.
  TRenderer::ActiveTexture(TextureUnit);
  const bool Fixed = CoordinatesFixedFunction();
  const TGLFeatures* F = GLFeatures();
  // The dot product of these planes with a point (x, y, z, 1) gives x, y and z, so the position
  // itself becomes the texture coordinate.
  static const TVector4 UnitPlanes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // In calls with planes, Generation 1 goes with the shape's own coordinates and 0 with eye space.
  // In calls without planes the numbers differ: 0 sphere, 1 normal, 2 reflection, 3 mirror.
  auto Planes = [&](int32_t Generation, const TVector4* Vectors, int32_t Count) {
    for (int32_t K = 0; K < Count; ++K) Shader->EnableTexGen(TextureUnit, Generation, K, Vectors[K]);
  };
  // Normal and reflection vectors: a world-space form also turns them back by the camera's
  // rotation (a texture matrix on the fixed-function pipeline).
  auto Vectors = [&](int32_t Generation, bool WorldSpace, const char* ModeName) {
    // Normal and reflection vectors are meant for looking up cube maps. Without them the unit
    // falls back to the same planes as tgCoord, so it still gets coordinates.
    if (F && !F->TextureCubeMap) {
      LogWarning("VRML/X3D", std::string("Rendering context doesn't support cube maps, cannot generate texture "
                                         "coordinates with mode = \"") +
                                 ModeName + "\", will do \"COORD\" instead");
      Planes(1, UnitPlanes, 3);
      return;
    }
    Shader->EnableTexGen(TextureUnit, Generation, WorldSpace);
    if (Fixed && WorldSpace && Renderer->RenderingCamera) {
      // The pushed texture matrix has to stay in force during the draw, so it is not popped here
      // and the unit is noted in TextureTransformUnitsUsedMore. Returning to GL_MODELVIEW matters
      // because the eye-space cases push and load the modelview matrix without selecting the mode.
      glMatrixMode(GL_TEXTURE);
      glPushMatrix();
      GLLoadMatrix(Renderer->RenderingCamera->RotationInverseMatrix());
      glMatrixMode(GL_MODELVIEW);
      Renderer->TextureTransformUnitsUsedMore.push_back(TextureUnit);
      RestoreDefaultTexCoord = true;
    }
  };
  switch (TexCoord.Generation) {
    case tgBounds2D: Planes(1, TexCoord.GenerationVectors, 2); break;
    case tgBounds3D: Planes(1, TexCoord.GenerationVectors, 3); break;
    case tgSphere: Shader->EnableTexGen(TextureUnit, 0); break;
    case tgCoord: Planes(1, UnitPlanes, 3); break;
    case tgCoordEye:
      // Fixed-function GL multiplies eye planes by the inverse of the modelview matrix current
      // when they are given. Identity keeps the unit planes as they are, in true eye space.
      if (Fixed) {
        glPushMatrix();
        glLoadIdentity();
      }
      Planes(0, UnitPlanes, 3);
      if (Fixed) glPopMatrix();
      break;
    case tgCameraSpaceNormal: Vectors(1, false, "CAMERASPACENORMAL"); break;
    case tgWorldSpaceNormal: Vectors(1, true, "CAMERASPACENORMAL"); break;
    case tgCameraSpaceReflectionVector: Vectors(2, false, "CAMERASPACEREFLECTIONVECTOR"); break;
    case tgWorldSpaceReflectionVector: Vectors(2, true, "CAMERASPACEREFLECTIONVECTOR"); break;
    case tgProjection: {
      // Without a projector callback no generation is set up for this unit.
      if (!TexCoord.GenerationProjectorMatrix) break;
      // Maps the projector's clip range to texture range by 0.5 * x + 0.5, so -1 becomes 0 and 1
      // becomes 1. Data[3] holds the translation, and the matrix acts after the projector's.
      TMatrix4 Bias = TMatrix4::Identity();
      for (int K = 0; K < 3; ++K) {
        Bias.Data[K][K] = 0.5f;
        Bias.Data[3][K] = 0.5f;
      }
      TMatrix4 M = Bias * TexCoord.GenerationProjectorMatrix();
      TRenderingCamera* Camera = Renderer->RenderingCamera;
      if (Fixed) {
        // Eye planes are taken under the current modelview: the camera's.
        glPushMatrix();
        GLLoadMatrix(Camera ? Camera->Matrix : TMatrix4::Identity());
      } else if (Camera) {
        // The shader works from eye-space positions, so the inverse camera matrix first takes them
        // back to world space. On the fixed-function path GL does this itself, from the camera
        // matrix loaded above.
        M = M * Camera->InverseMatrix();
      }
      // The four rows give S, T, R and Q. Q carries the projector's perspective, so it can't be
      // dropped like the fourth plane in the other modes.
      for (int K = 0; K < 4; ++K) Shader->EnableTexGen(TextureUnit, 0, K, M.Row(K));
      if (Fixed) glPopMatrix();
      break;
    }
    case tgMirror: Shader->EnableTexGen(TextureUnit, 3); break;
    default: throw EInternalError("EnableTextureGen - Gen?");
  }
}

void TTextureCoordinateRenderer::RenderCoordinateEnd() {
  const bool Fixed = CoordinatesFixedFunction();
  const TGLFeatures* F = GLFeatures();
  for (int32_t I = 0; I < Arrays->TexCoordsCount(); ++I) {
    const TGeometryTexCoord* T = Arrays->TexCoords(I);
    if (!T || T->Generation == tgExplicit || I >= Renderer->TexCoordsNeeded) continue;
    Shader->DisableTexGen(I);
    // Puts the current texture coordinate back to GL's default (0, 0, 0, 1) after a draw that had
    // loaded a texture matrix, so later shapes without coordinates don't inherit another value.
    if (Fixed && RestoreDefaultTexCoord) {
      if (F && F->UseMultiTexturing)
        glMultiTexCoord4f(GL_TEXTURE0 + static_cast<GLenum>(I), 0, 0, 0, 1);
      else
        glTexCoord4f(0, 0, 0, 1);
    }
  }
  TBaseCoordinateRenderer::RenderCoordinateEnd();
}

void TFogCoordinateRenderer::RenderCoordinateBegin() {
  TTextureCoordinateRenderer::RenderCoordinateBegin();
  // Fog changes when the arrays carry fog values to be used directly. Otherwise fog coordinates
  // may still be passed as an attribute, but the fog setup stays as it was.
  if (Arrays->HasFogCoord() && Arrays->FogDirectValues) Shader->ModifyFog(ftLinear, fcPassedCoordinate, 1.0f);
}

void TFogCoordinateRenderer::RenderCoordinateEnd() { TTextureCoordinateRenderer::RenderCoordinateEnd(); }

void TColorPerVertexCoordinateRenderer::RenderCoordinateBegin() {
  TFogCoordinateRenderer::RenderCoordinateBegin();
  if (ColorPerVertexUsed()) {
    // A kept setup reuses its finished program, so the shader description is left alone. Otherwise
    // ColorMode 1 multiplies the vertex colour with the material's, and other values replace it.
    if (!KeptSetup) Shader->EnableColorPerVertex(Arrays->ColorMode() == 1 ? cmModulate : cmReplace, Arrays->ColorType());
    // Fixed-function lighting ignores vertex colours unless GL_COLOR_MATERIAL feeds them into the
    // material. The flag lets End disable exactly what was enabled here.
    ColorMaterialEnabled = CoordinatesFixedFunction() && Lighting;
    if (ColorMaterialEnabled) glEnable(GL_COLOR_MATERIAL);
  } else {
    ColorMaterialEnabled = false;
  }
}

void TColorPerVertexCoordinateRenderer::RenderCoordinateEnd() {
  if (ColorMaterialEnabled) glDisable(GL_COLOR_MATERIAL);
  TFogCoordinateRenderer::RenderCoordinateEnd();
}

// Turns on skinning in the shader if all its data is present. In each other case it returns early
// and the shape is drawn from its arrays unchanged.
void TSkinnedRenderer::RenderCoordinateBegin() {
  TColorPerVertexCoordinateRenderer::RenderCoordinateBegin();
  TSkinNode* Skin = State->Skin;
  if (!Skin || !State->ShapeIsSkinned() || Skin->InternalSkinningMode() == TSkinNode::smCpu) return;
  const TMatrix4List* Joints = Skin->JointMatrices();
  // The joint numbers stored per vertex index this list, so its size must match: 20 matrices for
  // 21 joints leave skinning off.
  if (!Joints || Joints->Count() != Skin->FdJoints->Count()) return;
  // Both arrays are required, because Render points both skin attributes whenever SkinEnabled is
  // set.
  if (!Arrays->HasSkinWeights() || !Arrays->HasSkinJoints()) return;
  Shader->EnableSkin(Joints);
}

// Outermost layer: the parent layers add their features to Shader first, because the code hash
// taken below must cover them all. The chosen program is left in ShaderProgram for Render.
void TShaderCoordinateRenderer::RenderCoordinateBegin() {
  TSkinnedRenderer::RenderCoordinateBegin();
  if (KeptSetup) {
    // The program of the kept set-up, with its uniforms as that set-up left them.
    ShaderProgram = Shape->ProgramCache[Renderer->RenderingPass()]->ShaderProgram.get();
    RenderContext()->SetCurrentProgram(ShaderProgram);
    return;
  }
  TMaterialInfo* Info = Shader->MaterialInfo;
  const TRenderingMode Mode = RenderOptions->InternalRenderingMode();
  if (CustomShaders || Mode == rmSolidColor || (!RenderOptions->Lighting() && Info) || Arrays->ForceUnlit)
    Shader->LightingModel = lmUnlit;
  else if (Info && Info->InheritsFrom(TPhongMaterialInfo::StaticClassInfo()))
    Shader->LightingModel = lmPhong;
  else if (Info && Info->InheritsFrom(TPhysicalMaterialInfo::StaticClassInfo()))
    Shader->LightingModel = lmPhysical;
  else
    Shader->LightingModel = lmUnlit;

  TX3DShaderProgramBase* Program = nullptr;
  if (CustomShaders) {
    Program = Shader->AlphaTestEnabled ? CustomShaders->ShaderAlphaTest.get() : CustomShaders->Shader.get();
  } else {
    Shader->EnableAppearanceEffects(State->Appearance);
    Shader->EnableGroupEffects(State->Effects());
    // Gamma correction applies to all materials with gcAlways, and to physical ones with
    // gcPhysicalMaterial. It is set, like the effects, before the code hash is read.
    Shader->GammaCorrection =
        GammaCorrection == gcAlways ||
        (GammaCorrection == gcPhysicalMaterial && Info && Info->InheritsFrom(TPhysicalMaterialInfo::StaticClassInfo()));
    if (!CoordinatesFixedFunction()) {
      // A reference to the slot, so the assignment below updates the shape's cache. Each rendering
      // pass has its own slot, so passes that need different code don't evict each other's
      // program.
      TShaderProgramCache*& Slot = Shape->ProgramCache[Renderer->RenderingPass()];
      const TShaderCodeHash& Hash = Shader->CodeHash();
      // The terms are compared as well as the hash, so two different shader descriptions that
      // happen to share a hash don't share a program.
      if (!Slot || Slot->Hash != Hash || Slot->HashTerms != Shader->CodeHashTerms()) {
        if (LogRenderer)
          LogWrite("GLSL", std::string("Creating shaders for shape \"") + Shape->NiceName() + "\" (new: " +
                               (!Slot || !Slot->ShaderProgram ? "true" : "false") +
                               ", pass: " + std::to_string(Renderer->RenderingPass()) + ")");
        // A slot holds one reference in the shared renderer cache. The old one is given back
        // before the slot is overwritten, or that program could never be released.
        if (Slot) RendererCache()->Program_DecReference(Slot);
        Slot = RendererCache()->Program_IncReference(*Shader, Shape->NiceName());
      }
      // May be null. Render then takes its path without a program, and the uniform calls here are
      // skipped.
      TX3DGLSLProgram* Linked = Slot->ShaderProgram.get();
      if (Linked) Shader->SetDynamicUniforms(*Linked, Renderer->RenderingCamera);
      Program = Linked;
    }
  }
  ShaderProgram = Program;
  // The program is made current before SetupUniforms. A null Program is passed on too, so that the
  // previous shape's program doesn't stay in use.
  RenderContext()->SetCurrentProgram(Program);
  if (Program) Program->SetupUniforms(BoundTextureUnits);
}

}  // namespace tavrel
