// Rendering into a texture through a framebuffer object (or into the back buffer, copied into
// the texture at the end), with begin/end brackets that nest through a stack of bindings.
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelExceptions.h"

namespace tavrel {

TAVREL_EXCEPTION(EFramebufferError, Exception);
TAVREL_EXCEPTION(EFramebufferSizeTooLow, EFramebufferError);
TAVREL_EXCEPTION(EFramebufferInvalid, EFramebufferError);

// tbColor: the texture as colour, a depth renderbuffer; tbDepth: the texture as depth only;
// tbColorAndDepth: the texture and DepthTexture; tbNone: renderbuffers only.
enum TGLRenderToTextureBuffer : uint8_t { tbColor, tbDepth, tbColorAndDepth, tbNone };

class TGLRenderToTexture {
 public:
  // EFramebufferError without an open context.
  TGLRenderToTexture(uint32_t Width, uint32_t Height);
  ~TGLRenderToTexture();
  TGLRenderToTexture(const TGLRenderToTexture&) = delete;
  TGLRenderToTexture& operator=(const TGLRenderToTexture&) = delete;

  uint32_t Width() const { return FWidth; }
  uint32_t Height() const { return FHeight; }
  uint32_t Texture() const { return FTexture; }
  uint32_t TextureTarget() const { return FTextureTarget; }
  void SetTexture(uint32_t Texture, uint32_t TextureTarget);

  // Set before GLContextOpen.
  uint32_t CompleteTextureTarget = 0x0DE1;  // GL_TEXTURE_2D
  uint32_t DepthTextureTarget = 0x0DE1;
  TGLRenderToTextureBuffer Buffer = tbColor;
  bool Stencil = true;
  uint32_t DepthTexture = 0;
  bool ColorBufferAlpha = false;
  uint32_t MultiSampling = 1;

  // Makes and checks the framebuffer: EFramebufferSizeTooLow, EFramebufferInvalid; an
  // unsupported combination falls back to copying.
  void GLContextOpen();
  void GLContextClose();
  void RenderBegin();
  // Unbinds (unless KeepBound), or copies the back buffer into the texture without a
  // framebuffer.
  void RenderEnd(bool KeepBound = false);
  void GenerateTextureMipmap();
  uint32_t Framebuffer() const { return FFramebuffer; }

 private:
  uint32_t MakeRenderbuffer(uint32_t Format, uint32_t Attachment, bool AlsoStencil);

  uint32_t FWidth, FHeight;
  uint32_t FTexture = 0;
  uint32_t FTextureTarget = 0x0DE1;
  bool FGLContextOpened = false;
  uint32_t FFramebuffer = 0, FColorBuffer = 0, FDepthBuffer = 0, FStencilBuffer = 0;
  bool FBound = false;
};

// The binding stack shared by every render target: pushes (and binds) Framebuffer; pops and
// binds the one below (the screen's at the bottom), giving the colour buffer now current.
void BindFramebuffer(uint32_t Framebuffer);
void UnbindFramebuffer(uint32_t& ColorBuffer);
// The text of a glCheckFramebufferStatus value.
std::string FramebufferStatusToString(uint32_t Status);

}  // namespace tavrel
