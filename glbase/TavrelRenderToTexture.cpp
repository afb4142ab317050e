/*
 * Renders into textures or renderbuffers by redirecting GL drawing to a framebuffer object.
 * GLContextOpen builds and checks that object, then RenderBegin and RenderEnd bracket the drawing.
 * Where framebuffers are missing, unusable for a cube face or unsupported in the requested
 * combination, FFramebuffer ends up 0, and RenderEnd copies pixels out of the back buffer instead.
 * Bindings go through one process-wide stack, so a render to texture may start inside another,
 * provided they end in reverse order.
 */
#include "glbase/TavrelRenderToTexture.h"

#include <epoxy/gl.h>

#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelGLVersion.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelRenderContext.h"

namespace tavrel {

namespace {

// ScreenFramebuffer is what gets bound again once Stack is empty; ScreenRead tells "not asked yet"
// apart from a screen framebuffer that really is 0.
struct TBindings {
  std::vector<uint32_t> Stack;
  uint32_t ScreenFramebuffer = 0;
  bool ScreenRead = false;
};
TBindings& Bindings() {
  static TBindings B;
  return B;
}

// False also while no features are known. The stack is maintained even then; just the
// glBindFramebuffer calls are skipped.
bool FramebufferAvailable() { return GLFeatures() && GLFeatures()->Framebuffer; }

// The count is the nesting depth: 0 while drawing to the screen, 2 for a render to texture started
// inside another.
void TellRenderContext() {
  if (TRenderContext* C = RenderContext()) C->SetRenderToTextureCount(static_cast<int32_t>(Bindings().Stack.size()));
}

// Relies on GL numbering the six face targets consecutively, from positive X to negative Z.
bool IsCubeMapFace(uint32_t Target) {
  return Target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && Target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

}  // namespace

void BindFramebuffer(uint32_t Framebuffer) {
  TBindings& B = Bindings();
  // With an empty stack nothing pushed here is bound, so the current binding must be the screen's.
  // It is asked for once and then kept, because some platforms draw the window through a non-zero
  // framebuffer and binding 0 later would miss it.
  if (B.Stack.empty() && !B.ScreenRead) {
    B.ScreenRead = true;
    B.ScreenFramebuffer = static_cast<uint32_t>(GLGetInteger(GL_FRAMEBUFFER_BINDING));
    if (B.ScreenFramebuffer != 0)
      LogWriteNoCategory(Format("The screen FBO is not 0, it is %d. This known to happen on iOS, iPhone Simulator, "
                                "GTK 3, Qt6.",
                                B.ScreenFramebuffer));
  }
  B.Stack.push_back(Framebuffer);
  TellRenderContext();
  if (FramebufferAvailable()) glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
}

// With screen framebuffer 0 and a stack of 5, 8, the first call binds 5 and gives
// GL_COLOR_ATTACHMENT0; the second empties the stack, binds 0 and gives GL_BACK. A call on an
// empty stack pops nothing and binds the screen's again.
void UnbindFramebuffer(uint32_t& ColorBuffer) {
  TBindings& B = Bindings();
  if (!B.Stack.empty()) B.Stack.pop_back();
  TellRenderContext();
  const uint32_t Now = B.Stack.empty() ? B.ScreenFramebuffer : B.Stack.back();
  if (FramebufferAvailable()) glBindFramebuffer(GL_FRAMEBUFFER, Now);
  ColorBuffer = Now == B.ScreenFramebuffer ? GL_BACK : GL_COLOR_ATTACHMENT0;
}

std::string FramebufferStatusToString(uint32_t Status) {
  switch (Status) {
    // glCheckFramebufferStatus returns 0 when the call itself failed, so this is no completeness
    // status.
    case 0: return "OpenGL error during CheckFramebufferStatus";
    case GL_FRAMEBUFFER_COMPLETE: return "Complete (no error)";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "INCOMPLETE_ATTACHMENT: Not all framebuffer attachment points are \"framebuffer attachment complete\"";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "INCOMPLETE_MISSING_ATTACHMENT: None image attached to the framebuffer. On some GPUs/drivers (fglrx) it "
             "may also mean that desired image size is too large";
    case 0x8CD9: return "INCOMPLETE_DIMENSIONS: Not all attached images have the same width and height";
    case 0x8CDA:
      return "INCOMPLETE_FORMATS: Not all images attached to the attachment points COLOR_ATTACHMENT* have the same "
             "internal format";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
      return "INCOMPLETE_DRAW_BUFFER: The value of FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE is NONE for some color "
             "attachment point(s) named by DRAW_BUFFERi";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
      return "INCOMPLETE_READ_BUFFER: READ_BUFFER is not NONE, and the value of FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE is "
             "NONE for the color attachment point named by READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
      return "UNSUPPORTED: The combination of internal formats of the attached images violates an "
             "implementation-dependent set of restrictions";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
      return "INCOMPLETE_MULTISAMPLE: The value of RENDERBUFFER_SAMPLES is not the same for all attached images.";
  }
  return "Unknown FramebufferStatus error: " + GLErrorString(Status);
}

TGLRenderToTexture::TGLRenderToTexture(uint32_t Width, uint32_t Height) : FWidth(Width), FHeight(Height) {
  TTavrelApplicationProperties* A = ApplicationProperties(false);
  if (!A || !A->IsGLContextOpen() || !GLFeatures())
    throw EFramebufferError(
        "Cannot create TGLRenderToTexture when OpenGL context is not available. Do this later, e.g. from events like "
        "TTavrelUserInterface.Render, TTavrelUserInterface.GLContextOpen, Application.OnInitialize.");
}

TGLRenderToTexture::~TGLRenderToTexture() { GLContextClose(); }

// Before GLContextOpen the values are just stored, to be attached there. Afterwards the existing
// framebuffer is re-pointed, so one object can render to several textures or cube faces in turn,
// even between RenderBegin and RenderEnd.
void TGLRenderToTexture::SetTexture(uint32_t Texture, uint32_t TextureTarget) {
  if (Texture == FTexture && TextureTarget == FTextureTarget) return;
  FTexture = Texture;
  FTextureTarget = TextureTarget;
  if (FFramebuffer == 0) return;
  const bool WasBound = FBound;
  // Attaching acts on the bound framebuffer, so it is bound for the moment and the previous
  // binding restored. When already bound, pushing again would be needless.
  if (!WasBound) BindFramebuffer(FFramebuffer);
  if (FramebufferAvailable()) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, TextureTarget, Texture, 0);
  if (!WasBound) {
    uint32_t ColorBuffer;
    UnbindFramebuffer(ColorBuffer);
  }
}

// Attaches to whichever framebuffer is bound, so the caller must have bound its own. AlsoStencil
// hangs the same buffer on the stencil point too, for packed depth and stencil formats. The
// renderbuffer stays bound on return; GLContextOpen unbinds it.
uint32_t TGLRenderToTexture::MakeRenderbuffer(uint32_t Format, uint32_t Attachment, bool AlsoStencil) {
  const uint32_t Name = GLCreateRenderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, Name);
  if (MultiSampling > 1 && GLFeatures()->FBOMultiSampling)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(MultiSampling), Format,
                                     static_cast<GLsizei>(FWidth), static_cast<GLsizei>(FHeight));
  else
    glRenderbufferStorage(GL_RENDERBUFFER, Format, static_cast<GLsizei>(FWidth), static_cast<GLsizei>(FHeight));
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, Attachment, GL_RENDERBUFFER, Name);
  if (AlsoStencil) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, Name);
  return Name;
}

void TGLRenderToTexture::GLContextOpen() {
  const TGLFeatures& F = *GLFeatures();
  // Leaving FFramebuffer at 0 is what selects the copying path in RenderEnd.
  if (!F.Framebuffer || (GLVersion() && GLVersion()->BuggyFBOCubeMap && IsCubeMapFace(FTextureTarget))) {
    FGLContextOpened = true;
    return;
  }
  // Checked before anything is created or pushed, so this exception leaves nothing to undo. The
  // 64-bit casts keep signed and unsigned sizes from being mixed in the comparison.
  if (static_cast<int64_t>(F.MaxRenderbufferSize) < FWidth || static_cast<int64_t>(F.MaxRenderbufferSize) < FHeight)
    throw EFramebufferSizeTooLow(Format(
        "Maximum renderbuffer (within framebuffer) size is %d x %d in your OpenGL implementation, while we require %d "
        "x %d",
        F.MaxRenderbufferSize, F.MaxRenderbufferSize, FWidth, FHeight));

  FFramebuffer = GLCreateFramebuffer();
  BindFramebuffer(FFramebuffer);
  bool Success = false;
  try {
    // Packed means one buffer or texture serves both depth and stencil; otherwise a requested
    // stencil gets a renderbuffer of its own below.
    const bool Packed = Stencil && F.PackedDepthStencil;
    const GLenum DepthFormat = Packed ? GL_DEPTH_STENCIL : F.DepthRenderbufferFormat;
    auto AttachDepthTexture = [&](uint32_t Target, uint32_t Texture) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, Target, Texture, 0);
      if (Packed) {
        LogWrite("FBO", "Setting GL_DEPTH_ATTACHMENT and GL_STENCIL_ATTACHMENT to the same texture");
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, Target, Texture, 0);
      }
    };
    switch (Buffer) {
      case tbColor:
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, FTextureTarget, FTexture, 0);
        FDepthBuffer = MakeRenderbuffer(DepthFormat, GL_DEPTH_ATTACHMENT, Packed);
        break;
      case tbDepth:
        // Without a colour attachment, desktop GL may report the framebuffer incomplete unless
        // drawing and reading colour are switched off before the status check.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        AttachDepthTexture(FTextureTarget, FTexture);
        break;
      case tbColorAndDepth:
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, FTextureTarget, FTexture, 0);
        AttachDepthTexture(DepthTextureTarget, DepthTexture);
        break;
      case tbNone:
        FColorBuffer = MakeRenderbuffer(ColorBufferAlpha ? GL_RGBA : GL_RGB, GL_COLOR_ATTACHMENT0, false);
        FDepthBuffer = MakeRenderbuffer(DepthFormat, GL_DEPTH_ATTACHMENT, Packed);
        break;
      default:
        throw EInternalError("Buffer 1?");
    }
    if (Stencil && !Packed) FStencilBuffer = MakeRenderbuffer(GL_STENCIL_INDEX, GL_STENCIL_ATTACHMENT, false);

    CheckGLErrors("Check errors before checking FBO status");
    const GLenum Status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (Status == GL_FRAMEBUFFER_COMPLETE) {
      Success = true;
    } else if (Status == GL_FRAMEBUFFER_UNSUPPORTED) {
      // No exception here: Success stays false, and the objects are dropped after unbinding.
      LogWarning("FBO",
                 "Unsupported framebuffer configuration, will fallback to glCopyTexSubImage2D approach. If your window "
                 "is invisible (like for \"tavrel-model-viewer --screenshot\"), you may get only a black screen.");
    } else {
      throw EFramebufferInvalid(Format("Framebuffer check failed: %s (FBO error number %d)",
                                       FramebufferStatusToString(Status), static_cast<int64_t>(Status)));
    }
  } catch (...) {
    // The pushed binding must be popped before the exception leaves, or later rendering would go
    // on into this framebuffer. The GL objects made so far stay in the fields until
    // GLContextClose, which the destructor calls.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    uint32_t ColorBuffer;
    UnbindFramebuffer(ColorBuffer);
    if (Buffer == tbDepth) {
      glDrawBuffer(ColorBuffer);
      glReadBuffer(ColorBuffer);
    }
    throw;
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  uint32_t ColorBuffer;
  UnbindFramebuffer(ColorBuffer);
  // Must follow UnbindFramebuffer, which supplies ColorBuffer and makes current the framebuffer
  // these calls act on.
  if (Buffer == tbDepth) {
    glDrawBuffer(ColorBuffer);
    glReadBuffer(ColorBuffer);
  }
  // FBound is not set during opening, so GLContextClose would not pop the binding itself; it has
  // to be gone by now.
  if (!Success) GLContextClose();
  FGLContextOpened = true;
}

void TGLRenderToTexture::GLContextClose() {
  if (FBound && FFramebuffer != 0) {
    // Still bound (KeepBound): the binding goes with the object.
    uint32_t ColorBuffer;
    UnbindFramebuffer(ColorBuffer);
    FBound = false;
  }
  FreeRenderbuffer(FColorBuffer);
  FreeRenderbuffer(FDepthBuffer);
  FreeRenderbuffer(FStencilBuffer);
  FreeFramebuffer(FFramebuffer);
}

// After RenderEnd(true) the framebuffer is still on the stack, so a further RenderBegin pushes
// nothing and a single plain RenderEnd is enough to leave it.
void TGLRenderToTexture::RenderBegin() {
  if (FFramebuffer == 0 || FBound) return;
  BindFramebuffer(FFramebuffer);
  FBound = true;
  if (Buffer == tbDepth) {
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
}

void TGLRenderToTexture::RenderEnd(bool KeepBound) {
  if (FFramebuffer != 0) {
    // FBound stays true, which tells RenderBegin, SetTexture and GLContextClose that the stack
    // entry is still there.
    if (KeepBound) return;
    uint32_t ColorBuffer;
    UnbindFramebuffer(ColorBuffer);
    FBound = false;
    if (Buffer == tbDepth) {
      glDrawBuffer(ColorBuffer);
      glReadBuffer(ColorBuffer);
    }
    return;
  }
  if (Buffer == tbNone) return;
  // A cube map is bound as a whole through CompleteTextureTarget, while the copy names the single
  // face in FTextureTarget. The copy reads FWidth x FHeight pixels from the lower left corner, so
  // the drawing must have been placed there.
  glBindTexture(CompleteTextureTarget, FTexture);
  glReadBuffer(GL_BACK);
  glCopyTexSubImage2D(FTextureTarget, 0, 0, 0, 0, 0, static_cast<GLsizei>(FWidth), static_cast<GLsizei>(FHeight));
  if (Buffer == tbColorAndDepth) {
    // The same call copies depth here, because GL picks the source buffer by the format of the
    // destination texture.
    glBindTexture(DepthTextureTarget, DepthTexture);
    glCopyTexSubImage2D(DepthTextureTarget, 0, 0, 0, 0, 0, static_cast<GLsizei>(FWidth),
                        static_cast<GLsizei>(FHeight));
  }
}

// Uses the complete target since mipmaps are made for a whole cube map, not for one face; with
// faces rendered one by one, call it after the last.
void TGLRenderToTexture::GenerateTextureMipmap() {
  glBindTexture(CompleteTextureTarget, FTexture);
  GenerateMipmap(CompleteTextureTarget);
}

}  // namespace tavrel
