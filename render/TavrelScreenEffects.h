// Screen effects: a control that renders its content and children into a texture and runs a
// chain of GLSL post-processing programs over it (two colour textures in turn for any number of
// effects), the last one drawing onto the control's rectangle; and the program of one effect,
// its fragment code linked after the screen-effect GLSL library with the full-screen vertex
// shader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "glbase/TavrelGLShaders.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TGLRenderToTexture;
class TPrepareParams;
class TRenderer;
class TShapesRenderer;
class TTavrelCamera;
class TTavrelRootTransform;
class TTavrelScene;
class TVertexArrayObject;
class TX3DNode;
class TX3DRootNode;

// The program of one screen effect.
class TGLSLScreenEffect : public TGLSLProgram {
 public:
  // Named "TGLSLScreenEffect"; uniforms missing from the effect's code are not reported.
  TGLSLScreenEffect();

  const std::string& ScreenEffectShader() const { return FScreenEffectShader; }
  // The effect's fragment code, without the library.
  void AttachScreenEffectShader(const std::string& Source) { FScreenEffectShader = Source; }
  // The code reads the depth texture ("screen_depth" and the depth functions).
  bool NeedsDepth = false;

  // EGLSLError "TGLSLScreenEffect shader not assigned by AttachScreenEffectShader method"
  // without code; else attaches the vertex shader and the library with the code, and links.
  void Link() override;

 private:
  std::string FScreenEffectShader;
};

// The vertex shader of every screen effect (attributes "vertex" and "tex_coord").
std::string ScreenEffectVertexShader();

// A control whose content and children go through screen effects. Its own effects are the
// screen-effect nodes given to AddScreenEffect; a descendant adds more through the three
// InternalExtra... operations and renders its content in RenderContent.
class TTavrelScreenEffects : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelScreenEffects, TTavrelUserInterface)

 public:
  explicit TTavrelScreenEffects(TComponent* Owner);
  ~TTavrelScreenEffects() override;

  // Adds an X3D screen-effect node to the effects scene (made on first use, with its world and
  // camera); its program is made before the next frame, and a node whose shader does not link
  // is warned about and left out.
  void AddScreenEffect(TX3DNode* Node);
  // 0 when ScreenEffectsEnable is false; else the ready effects of the nodes plus the extra
  // ones.
  int32_t ScreenEffectsCount();
  bool ScreenEffectsNeedDepth();
  // The program of effect Index (below ScreenEffectsCount); null for an extra effect that has
  // none, which is then left out of the frame.
  TGLSLProgram* ScreenEffects(int32_t Index);

  float ScreenEffectsTimeScale() const { return FScreenEffectsTimeScale; }
  void SetScreenEffectsTimeScale(float Value) { FScreenEffectsTimeScale = Value; }
  bool ScreenEffectsEnable() const { return FScreenEffectsEnable; }
  void SetScreenEffectsEnable(bool Value) { FScreenEffectsEnable = Value; }

  // The scene holding the nodes of AddScreenEffect, named "ScreenEffectsScene", its root node,
  // and the world holding it with a camera as the main camera (all null before the first one;
  // owned by the control, never stored in design files).
  TTavrelScene* ScreenEffectsScene() const { return FScreenEffectsScene; }
  TX3DRootNode* ScreenEffectsRoot() const { return FScreenEffectsRoot; }
  TTavrelRootTransform* ScreenEffectsItems() const { return FScreenEffectsItems; }
  // The renderer that prepares the effects scene, and the parameters handing it over.
  TRenderer* Renderer() const;
  TPrepareParams& PrepareParams() const { return *FPrepareParams; }

  // The GL state of the capture, for diagnostics: the two colour textures, the depth texture
  // (0 without), their target and size, and whether the last frame went through the effects.
  uint32_t TextureDest() const { return FTextureDest; }
  uint32_t TextureSrc() const { return FTextureSrc; }
  uint32_t TextureDepth() const { return FTextureDepth; }
  uint32_t TextureTarget() const { return FTextureTarget; }
  int32_t TextureWidth() const { return FTextureWidth; }
  int32_t TextureHeight() const { return FTextureHeight; }
  bool RenderScreenEffects() const { return FRenderScreenEffects; }

  void Update(float SecondsPassed, bool& HandleInput) override;
  void BeforeRender() override;
  void Render() override;
  void RenderOverChildren() override;
  void GLContextClose() override;

 protected:
  // The control's own content, without effects; nothing here.
  virtual void RenderContent() {}
  // The program of extra effect Index; EInternalError here (there are none).
  virtual TGLSLProgram* InternalExtraGetScreenEffects(int32_t Index);
  virtual int32_t InternalExtraScreenEffectsCount() { return 0; }
  virtual bool InternalExtraScreenEffectsNeedDepth() { return false; }

  void BeforeDestruction() override;

 private:
  // Why a frame with effects renders directly; each is warned about once.
  enum TCannotRun : uint8_t { crFixedFunction, crMultiTexturing, crSize, crDepthTexture, crCount };

  // Effects are enabled and some node or extra effect asks for them (whether or not its
  // program could be made).
  bool ScreenEffectsWanted();
  void DecideScreenEffects();
  void BeginCapture();
  void RenderOneEffect(TGLSLProgram* Program);
  // A colour or depth texture of the current size on FTextureTarget.
  uint32_t CreateScreenTexture(bool Depth);
  void WarnCannotRun(TCannotRun Cause, const std::string& Message);
  // The ready programs of the scene's nodes (their resources prepared first).
  int32_t SceneScreenEffectsCount();
  void ContextCloseNotify(TObject* Sender);
  void ReleaseGL();

  TTavrelScene* FScreenEffectsScene = nullptr;
  TX3DRootNode* FScreenEffectsRoot = nullptr;
  TTavrelRootTransform* FScreenEffectsItems = nullptr;
  // Prepares the effects scene (through its TRenderer); PrepareParams hands it over.
  std::unique_ptr<TShapesRenderer> FShapesRenderer;
  std::unique_ptr<TPrepareParams> FPrepareParams;
  float FScreenEffectsTimeScale = 1;
  bool FScreenEffectsEnable = true;
  uint32_t FTextureDest = 0, FTextureSrc = 0, FTextureDepth = 0;
  uint32_t FTextureTarget = 0;
  std::unique_ptr<TGLRenderToTexture> FRenderToTexture;
  int32_t FTextureWidth = 0, FTextureHeight = 0;
  int32_t FCurrentScreenEffectsCount = 0;
  bool FCurrentScreenEffectsNeedDepth = false;
  uint32_t FQuadBuffer = 0;
  std::unique_ptr<TVertexArrayObject> FQuadVertexArray;
  bool FRenderScreenEffects = false;
  bool FCannotRunWarned[crCount] = {false, false, false, false};
  // The rectangle of the frame being captured.
  TRectangle FCaptureRect;
};

}  // namespace tavrel
