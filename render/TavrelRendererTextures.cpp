// Texture resources: the GL texture of each texture node (through the renderer cache), bound to
// a unit and told to the shader when a shape is drawn, and the generated textures (rendered
// textures, generated cube maps, shadow maps) drawn again on request.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelGLVersion.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "math/TavrelProjection.h"
#include "math/TavrelVectorGeometry.h"
#include "render/TavrelRenderUnlitMesh.h"
#include "render/TavrelRenderer.h"
#include "scene/TavrelSceneCore.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// Checked downcast through the class info: a null node or a node of another class gives nullptr.
// The IsClassForTextureNode methods also use the result as a plain yes or no.
template <class T>
T* TextureNodeAs(TX3DNode* Node) {
  return Node && Node->InheritsFrom(T::StaticClassInfo()) ? static_cast<T*>(Node) : nullptr;
}

// Throws instead of returning null, so callers can read a feature without a check.
// TexturesFixedFunction below answers false in the same situation.
const TGLFeatures& TextureFeatures() {
  const TGLFeatures* F = GLFeatures();
  if (!F) throw EInternalError("Texture resources need an open OpenGL context");
  return *F;
}

bool TexturesFixedFunction() {
  const TGLFeatures* F = GLFeatures();
  return F && F->EnableFixedFunction;
}

// The features are read only when Repeat is false, so GL_REPEAT can be answered without an open
// context, while clamping needs one.
uint32_t RepeatWrap(bool Repeat) { return Repeat ? GL_REPEAT : TextureFeatures().ClampToEdge; }

// Names that match none of the tests, including CLAMP_TO_EDGE, end up as edge clamping without a
// message. CLAMP_TO_BOUNDARY gets the same wrap but logs a warning first.
uint32_t BoundaryModeWrap(const std::string& Mode) {
  if (Mode == "MIRRORED_REPEAT") return GL_MIRRORED_REPEAT;
  if (Mode == "REPEAT") return GL_REPEAT;
  if (Mode == "CLAMP_TO_BOUNDARY")
    LogWarning("VRML/X3D", "Boundary mode CLAMP_TO_BOUNDARY is not supported. Behaves like CLAMP_TO_EDGE.");
  return TextureFeatures().ClampToEdge;
}

// The TextureProperties node of a texture node, and its repeat fields (false when it has none).
TTexturePropertiesNode* PropertiesOf(TX3DNode* Node, bool Repeat[3]) {
  // Cleared before the class tests because the cube map branches have no repeat fields to read and
  // leave these values as they are.
  Repeat[0] = Repeat[1] = Repeat[2] = false;
  if (auto* T = TextureNodeAs<TAbstractTexture2DNode>(Node)) {
    Repeat[0] = T->FdRepeatS->Value();
    Repeat[1] = T->FdRepeatT->Value();
    return T->GetTextureProperties();
  }
  if (auto* T = TextureNodeAs<TAbstractTexture3DNode>(Node)) {
    Repeat[0] = T->FdRepeatS->Value();
    Repeat[1] = T->FdRepeatT->Value();
    Repeat[2] = T->FdRepeatR->Value();
    return T->GetTextureProperties();
  }
  if (auto* T = TextureNodeAs<TRenderedTextureNode>(Node)) {
    Repeat[0] = T->FdRepeatS->Value();
    Repeat[1] = T->FdRepeatT->Value();
    Repeat[2] = T->FdRepeatR->Value();
    // The field can hold any node, so its value goes through the checked cast; a node of another
    // class counts as no properties.
    return TextureNodeAs<TTexturePropertiesNode>(T->FdTextureProperties->Value());
  }
  const TSFNode* Field = nullptr;
  if (auto* T = TextureNodeAs<TComposedCubeMapTextureNode>(Node)) Field = T->FdTextureProperties;
  if (auto* T = TextureNodeAs<TImageCubeMapTextureNode>(Node)) Field = T->FdTextureProperties;
  if (auto* T = TextureNodeAs<TGeneratedCubeMapTextureNode>(Node)) Field = T->FdTextureProperties;
  return Field ? TextureNodeAs<TTexturePropertiesNode>(Field->Value()) : nullptr;
}

// A magenta (or, on drivers that need it, light grey) image for a texture drawn later.
std::unique_ptr<TRGBImage> GeneratedImage(TX3DNode* Node, uint32_t Width, uint32_t Height, bool Grey = false) {
  auto Image = std::make_unique<TRGBImage>(Width, Height, 1);
  Image->SetURL("generated:/" + Node->DescriptiveName());
  // This colour is what a shape shows until the first drawing replaces it. Where drawing into the
  // texture is skipped, as for cube maps on drivers flagged BuggyFBOCubeMap, it stays visible,
  // which is why those get grey.
  Image->Clear(Grey ? TVector4Byte{237, 237, 237, 255} : TVector4Byte{255, 0, 255, 255});
  return Image;
}

// glBindTexture acts on the active unit, so the unit is selected first. It stays active
// afterwards, and the glTexEnv calls that follow a successful Enable rely on that.
void BindTexture(GLenum Target, int32_t TextureUnit, uint32_t Name) {
  TRenderer::ActiveTexture(TextureUnit);
  glBindTexture(Target, Name);
}

// The fixed-function texture environment mode of a combine value.
GLint CombineMode(int32_t Combine) {
  // Indexed by the combine value, so the order must not change: 0 is modulate, 4 subtract and 5
  // interpolate, the value tested in SetFixedFunctionCombine. Values outside 0 to 7 fall back to
  // modulate.
  static constexpr GLint Modes[] = {GL_MODULATE, GL_REPLACE,     GL_ADD_SIGNED, GL_ADD,
                                    GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB,   GL_DOT3_RGBA};
  return Combine >= 0 && Combine < 8 ? Modes[Combine] : GL_MODULATE;
}

GLint EnvSource(int32_t Source) {
  // Indexed by the source number: 0 primary colour, 1 texture, 2 constant, 3 the previous unit.
  // Other numbers are treated as 3.
  static constexpr GLint Sources[] = {GL_PRIMARY_COLOR, GL_TEXTURE, GL_CONSTANT, GL_PREVIOUS};
  return Source >= 0 && Source < 4 ? Sources[Source] : GL_PREVIOUS;
}

// The fixed-function combiner of one unit for a MultiTexture child.
void SetFixedFunctionCombine(const TTextureEnv& Env, const TVector4& ConstantColor) {
  // The separate RGB and alpha functions, sources and operands set below take effect only while
  // the environment mode is GL_COMBINE. The calls apply to the unit that is active on entry.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, CombineMode(Env.Combine.RGB));
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, CombineMode(Env.Combine.Alpha));
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, Env.Scale.RGB);
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, Env.Scale.Alpha);
  // Argument is the one-based combiner slot to fill, and zero or less means the operation does not
  // use this argument. Index 0 stands for the node's own texture, index 1 for the source chosen in
  // Env.Source.
  auto Argument = [&Env](int32_t Argument, bool Alpha, int32_t Index) {
    if (Argument <= 0) return;
    // The GL names of the slots are consecutive, so slot 2 for RGB becomes GL_SOURCE0_RGB + 1,
    // which is GL_SOURCE1_RGB.
    const GLenum SourceName = (Alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB) + static_cast<GLenum>(Argument - 1);
    const GLenum OperandName = (Alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB) + static_cast<GLenum>(Argument - 1);
    glTexEnvi(GL_TEXTURE_ENV, SourceName,
              Index == 0 ? GL_TEXTURE : EnvSource(Alpha ? Env.Source.Alpha : Env.Source.RGB));
    glTexEnvi(GL_TEXTURE_ENV, OperandName, Alpha ? GL_SRC_ALPHA : GL_SRC_COLOR);
  };
  Argument(Env.Argument0.RGB, false, 0);
  Argument(Env.Argument1.RGB, false, 1);
  Argument(Env.Argument0.Alpha, true, 0);
  Argument(Env.Argument1.Alpha, true, 1);
  // Interpolation is the one mode here that takes a third argument, the blend factor. It is read
  // from the alpha of BlendAlphaSource, for the RGB part as well as for the alpha part below.
  if (Env.Combine.RGB == 5) {
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, EnvSource(Env.BlendAlphaSource));
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
  }
  if (Env.Combine.Alpha == 5) {
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_ALPHA, EnvSource(Env.BlendAlphaSource));
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, GL_SRC_ALPHA);
  }
  if (Env.NeedsConstantColor) GLTexEnv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, ConstantColor);
}

// Text for the log line written while a shadow map is prepared; the default branch covers the
// variance mode.
const char* ShadowSamplingName(TShadowSampling S) {
  switch (S) {
    case ssSimple: return "Simple";
    case ssPCF4: return "PCF 4";
    case ssPCF4Bilinear: return "PCF 4 Bilinear";
    case ssPCF16: return "PCF 16";
    default: return "Variance Shadow Maps (Experimental)";
  }
}

const char* BoolText(bool V) { return V ? "True" : "False"; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Common

void TRendererResource::Prepare(TTavrelRenderOptions* RenderOptions) {
  // These two exception types end here with a warning, and others pass to the caller. After a
  // failure the resource stays attached to its node but holds no texture, so binding it fails and
  // the shape is drawn without it.
  try {
    PrepareCore(RenderOptions);
    // Reached only when PrepareCore succeeds. The list is emptied first because the counter words
    // are added to it, and words from an earlier preparation must not remain.
    PreparedWords.clear();
    AddChangeCounterWords(PreparedWords, Node, PreparedDepth);
  } catch (const EFramebufferError& E) {
    // PrepareCore may already hold a cache reference when the framebuffer fails: a rendered
    // texture takes its GL texture before opening the framebuffer. Unpreparing gives that
    // reference back.
    UnprepareCore();
    LogWarning("Renderer", std::string("Framebuffer error, generated texture not possible: ") + E.what());
  } catch (const ETextureLoadError& E) {
    UnprepareCore();
    LogWarning("Renderer", std::string("Cannot load texture to OpenGL: ") + E.what());
  }
}

// Turns automatic filter names into concrete ones in one pass: default, fastest and nicest are
// replaced by the switches. A default that is itself automatic is not looked up a second time but
// capped to the last concrete value, which relies on the enums listing concrete filters before
// automatic ones.
TTextureFilter TTextureResource::ResolveFilter(TAutoMinificationFilter Minification,
                                               TAutoMagnificationFilter Magnification) {
  switch (Minification) {
    case minDefault: Minification = DefaultMinificationFilter; break;
    case minFastest: Minification = minNearest; break;
    case minNicest: Minification = minLinearMipmapLinear; break;
    default: break;
  }
  switch (Magnification) {
    case magDefault: Magnification = DefaultMagnificationFilter; break;
    case magFastest: Magnification = magNearest; break;
    case magNicest: Magnification = magLinear; break;
    default: break;
  }
  // The defaults themselves may name an automatic value.
  if (Minification > minLinearMipmapLinear) Minification = minLinearMipmapLinear;
  if (Magnification > magLinear) Magnification = magLinear;
  return TextureFilter(Minification, Magnification);
}

// Filters are chosen in order of precedence: the TextureProperties node, then the render options,
// then the class defaults. RenderOptions may be null. With a properties node the wrap comes from
// its boundary modes and the repeat fields of the texture are ignored; without one, anisotropy and
// the GUI flag keep their initial values.
TTextureProperties TTextureResource::TexturePropertiesOf(TX3DNode* Node, TTavrelRenderOptions* RenderOptions,
                                                         bool CubeMapRepeat) {
  TTextureProperties R;
  bool Repeat[3];
  TTexturePropertiesNode* P = PropertiesOf(Node, Repeat);
  TAutoMinificationFilter Minification = RenderOptions ? RenderOptions->MinificationFilter() : minDefault;
  TAutoMagnificationFilter Magnification = RenderOptions ? RenderOptions->MagnificationFilter() : magDefault;
  if (P) {
    // A default value in the node means it has no opinion, so the filter from the render options
    // is kept. The two filters are decided independently.
    if (const TAutoMinificationFilter M = P->MinificationFilter(); M != minDefault) Minification = M;
    if (const TAutoMagnificationFilter M = P->MagnificationFilter(); M != magDefault) Magnification = M;
    R.Anisotropy = P->FdAnisotropicDegree->Value();
    R.GUITexture = P->FdGuiTexture->Value();
    R.Wrap.S = BoundaryModeWrap(P->FdBoundaryModeS->Value());
    R.Wrap.T = BoundaryModeWrap(P->FdBoundaryModeT->Value());
    R.Wrap.R = BoundaryModeWrap(P->FdBoundaryModeR->Value());
  } else if (CubeMapRepeat) {
    // Cube map nodes pass CubeMapRepeat because PropertiesOf finds no repeat fields for them and
    // would otherwise report false, meaning clamping.
    R.Wrap.S = R.Wrap.T = R.Wrap.R = GL_REPEAT;
  } else {
    R.Wrap.S = RepeatWrap(Repeat[0]);
    R.Wrap.T = RepeatWrap(Repeat[1]);
    R.Wrap.R = RepeatWrap(Repeat[2]);
  }
  // Resolved after the overrides so that an automatic value from either source is made concrete
  // before it reaches the cache.
  R.Filter = ResolveFilter(Minification, Magnification);
  return R;
}

// Draws with a single texture and takes at most one unit. TextureUnit is both input and output: it
// names the first free unit and moves on by one only when the texture was really enabled, so a
// failed texture leaves the unit free for the next user.
void TSingleTextureResource::EnableAll(TRenderer&, int32_t MaxTextureUnits, int32_t& TextureUnit, TShader& Shader,
                                       bool AfterFontTexture) {
  if (TextureUnit >= MaxTextureUnits) return;
  TTextureEnv Env;
  Env.Init(0);
  // Source 3 is the previous unit's result, so the texture is combined with what the font texture
  // produced.
  if (AfterFontTexture) Env.Source = {3, 3};
  if (!Enable(TextureUnit, Shader, Env)) return;
  // No unit is selected here: this call works on the one Bind has just made active.
  if (TexturesFixedFunction()) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, CombineMode(Env.Combine.RGB));
  ++TextureUnit;
}

// ---------------------------------------------------------------------------------------------
// MultiTexture

bool TMultiTextureResource::IsClassForTextureNode(TX3DNode* Node) { return TextureNodeAs<TMultiTextureNode>(Node); }

// A MultiTexture has no GL texture of its own; preparing it means preparing its children, each of
// which carries its own resource. A child that already has one is left as it is by
// TTextureResources::Prepare.
void TMultiTextureResource::PrepareCore(TTavrelRenderOptions* RenderOptions) {
  const TMFNode* Children = static_cast<TMultiTextureNode*>(Node)->FdTexture;
  for (int32_t I = 0; I < Children->Count(); ++I) {
    TX3DNode* Child = Children->Items(I);
    // Null entries and nodes that are not textures are passed over silently. They still occupy a
    // position in the list, and EnableAll counts that position when it assigns units.
    if (!TextureNodeAs<TAbstractTextureNode>(Child)) continue;
    if (TextureNodeAs<TMultiTextureNode>(Child)) {
      LogWarning("VRML/X3D", "Child of MultiTexture node cannot be another MultiTexture node");
      continue;
    }
    TTextureResources::Prepare(RenderOptions, Child);
  }
}

void TMultiTextureResource::UnprepareCore() {
  // A node being torn down (its own resource goes last) answers as its base class: its list is
  // gone, and its children free their own resources.
  if (!Node->InheritsFrom(TMultiTextureNode::StaticClassInfo())) return;
  const TMFNode* Children = static_cast<TMultiTextureNode*>(Node)->FdTexture;
  for (int32_t I = 0; I < Children->Count(); ++I) {
    TX3DNode* Child = Children->Items(I);
    // Nested MultiTexture nodes are left out here just as in PrepareCore, which did not prepare
    // them.
    if (TextureNodeAs<TAbstractTextureNode>(Child) && !TextureNodeAs<TMultiTextureNode>(Child))
      TTextureResources::Unprepare(Child);
  }
}

void TMultiTextureResource::EnableAll(TRenderer&, int32_t MaxTextureUnits, int32_t& TextureUnit, TShader& Shader,
                                      bool) {
  auto* Multi = static_cast<TMultiTextureNode*>(Node);
  const TMFNode* Children = Multi->FdTexture;
  const TGLFeatures* F = GLFeatures();
  const bool Multitexturing = F && F->UseMultiTexturing;
  const int32_t First = TextureUnit;
  // Children beyond the unit limit are dropped. With First 2, four children and a limit of 5,
  // TextureUnit becomes 5 and the children 0, 1 and 2 use the units 2, 3 and 4.
  TextureUnit = std::min(First + static_cast<int32_t>(Children->Count()), MaxTextureUnits);
  if (!Multitexturing) TextureUnit = std::min(TextureUnit, First + 1);
  // Keeps the counter from moving backwards when it already lies beyond the limit: First 9 with a
  // limit of 8 stays 9, and the loop does not run.
  TextureUnit = std::max(TextureUnit, First);
  const TVector3 Color = Multi->FdColor->Value();
  const TVector4 Constant{Color.X, Color.Y, Color.Z, Multi->FdAlpha->Value()};
  // The shader and the fixed-function combiner get the same constant colour: the node's colour
  // with its alpha as the fourth component.
  Shader.MultiTextureColor = Constant;
  static const std::string Empty;
  const TTavrelStringList& Modes = Multi->FdMode->Items();
  const TTavrelStringList& Sources = Multi->FdSource->Items();
  const TTavrelStringList& Functions = Multi->FdFunction->Items();
  for (int32_t I = 0; First + I < TextureUnit; ++I) {
    TX3DNode* Child = Children->Items(I);
    TTextureEnv Env;
    Env.Init(0);
    // The three lists may be shorter than the list of children, so each index is checked
    // separately before it is used.
    Env.Parse(I < Modes.Count() ? Modes[I] : Empty, I < Sources.Count() ? Sources[I] : Empty,
              I < Functions.Count() ? Functions[I] : Empty);
    bool Bound = false;
    if (TextureNodeAs<TMultiTextureNode>(Child))
      LogWarning("VRML/X3D", "Child of MultiTexture node cannot be another MultiTexture node");
    else
      Bound = TTextureResources::Enable(Child, First + I, Shader, Env);
    if (!Bound) {
      // The unit is already counted in TextureUnit, so it is switched off explicitly; otherwise a
      // texture left there by an earlier shape could take part in the drawing.
      TRenderer::DisableTexture(First + I);
      continue;
    }
    if (TexturesFixedFunction() && Multitexturing) {
      if (Env.Disabled)
        GLEnableTexture(etNone);
      else
        SetFixedFunctionCombine(Env, Constant);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// 2D textures

bool T2DTextureResource::Bind(int32_t TextureUnit) {
  // Read once because GLName is a computed value for movies, where it selects the texture for the
  // current time. Zero means nothing was prepared or loaded, and the unit is then not touched.
  const uint32_t Name = GLName();
  if (Name == 0) return false;
  BindTexture(GL_TEXTURE_2D, TextureUnit, Name);
  return true;
}

// The shader hears about the texture only after it is bound, so it gets no sampler for a unit
// without a texture. The false result tells the caller to reuse or disable the unit.
bool T2DTextureResource::Enable(int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) {
  if (!Bind(TextureUnit)) return false;
  Shader.EnableTexture(TextureUnit, tt2D, Node, Env);
  return true;
}

// Movie nodes also pass as 2D textures, so they are excluded here and left to
// TMovieTextureResource.
bool TImageTextureResource::IsClassForTextureNode(TX3DNode* Node) {
  auto* T = TextureNodeAs<TAbstractTexture2DNode>(Node);
  return T && !TextureNodeAs<TMovieTextureNode>(Node) && T->IsTextureImage();
}

// Without an image the method returns with FGLName still 0, and Bind then reports failure.
// Otherwise it takes one cache reference, which UnprepareCore must give back.
void TImageTextureResource::PrepareCore(TTavrelRenderOptions* RenderOptions) {
  auto* T = static_cast<TAbstractTexture2DNode*>(Node);
  TEncodedImage* Image = T->GetTextureImage();
  if (!Image) return;
  const TTextureProperties P = TexturePropertiesOf(Node, RenderOptions);
  auto* ImageNode = TextureNodeAs<TImageTextureNode>(Node);
  // Only ImageTexture nodes are asked for vertical flipping; other 2D nodes are uploaded
  // unflipped.
  const bool Flip = ImageNode && ImageNode->FdFlipVertically->Value();
  FGLName = RendererCache()->TextureImage_IncReference(*Image, T->TextureUsedFullUrl(), P.Filter, P.Anisotropy,
                                                       TTextureWrap2D{P.Wrap.S, P.Wrap.T}, T->GetTextureComposite(),
                                                       P.GUITexture, Flip);
  // Remembered so that UpdateTextureContentsRgbaFloat can tell whether new data fits the existing
  // storage.
  ImageWidth = Image->Width();
  ImageHeight = Image->Height();
}

// Setting the name to 0 after releasing it lets this run twice, for example after a failed
// preparation and again later, without giving back the same reference a second time.
void TImageTextureResource::UnprepareCore() {
  if (FGLName != 0) RendererCache()->TextureImage_DecReference(FGLName);
  FGLName = 0;
}

// Replaces the pixels of a prepared texture from Data, which must hold Width * Height * 4 floats
// in RGBA order. It binds through unit 0, so that unit is active and its 2D binding changed
// afterwards. Without a GL texture nothing happens.
void TImageTextureResource::UpdateTextureContentsRgbaFloat(int32_t Width, int32_t Height, const float* Data) {
  if (!Bind(0)) return;
  if (static_cast<uint32_t>(Width) == ImageWidth && static_cast<uint32_t>(Height) == ImageHeight) {
    // The size is unchanged, so the storage and its internal format are kept and just the pixels
    // are overwritten.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width, Height, GL_RGBA, GL_FLOAT, Data);
  } else {
    // A new size needs new storage, allocated as 32-bit float RGBA under the same GL name. The
    // sizes are then recorded so that the next update of that size takes the cheaper path above.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, Width, Height, 0, GL_RGBA, GL_FLOAT, Data);
    ImageWidth = static_cast<uint32_t>(Width);
    ImageHeight = static_cast<uint32_t>(Height);
  }
}

// A movie node whose video is not available is refused here, and the image class refuses it for
// being a movie, so neither of the two takes it.
bool TMovieTextureResource::IsClassForTextureNode(TX3DNode* Node) {
  auto* T = TextureNodeAs<TMovieTextureNode>(Node);
  return T && T->IsTextureVideo();
}

// A missing video leaves GLVideo null, and GLName then answers 0, which makes Bind fail just as
// for a missing image.
void TMovieTextureResource::PrepareCore(TTavrelRenderOptions* RenderOptions) {
  auto* T = static_cast<TMovieTextureNode*>(Node);
  TVideo* Video = T->GetTextureVideo();
  if (!Video) return;
  const TTextureProperties P = TexturePropertiesOf(Node, RenderOptions);
  GLVideo = RendererCache()->TextureVideo_IncReference(*Video, T->TextureUsedFullUrl(), T->FdFlipVertically->Value(),
                                                       P.Filter, P.Anisotropy, TTextureWrap2D{P.Wrap.S, P.Wrap.T},
                                                       P.GUITexture);
}

void TMovieTextureResource::UnprepareCore() {
  if (GLVideo) RendererCache()->TextureVideo_DecReference(GLVideo);
  GLVideo = nullptr;
}

// The frame depends on the time at the moment of the call, so two calls may return different
// names.
uint32_t TMovieTextureResource::GLName() const {
  if (!GLVideo) return 0;
  auto* T = static_cast<TMovieTextureNode*>(Node);
  const double Speed = T->FdSpeed->Value();
  double Time = Speed * T->TimeDependent()->ElapsedTime();
  // Playing backwards starts from the end. With Speed -1, a duration of 10 and 3 seconds elapsed,
  // the time is -3 + 10 = 7. Times before the start or past the end are handed to
  // GLTextureFromTime as they are.
  if (Speed < 0) Time += T->Duration();
  return GLVideo->GLTextureFromTime(Time);
}

// ---------------------------------------------------------------------------------------------
// Rendered textures

bool TRenderedTextureResource::IsClassForTextureNode(TX3DNode* Node) {
  return TextureNodeAs<TRenderedTextureNode>(Node);
}

// Defined here, where TGLRenderToTexture is a complete type, which the unique_ptr needs in order
// to delete it.
TRenderedTextureResource::~TRenderedTextureResource() = default;

// Settles filter and size, takes a placeholder texture from the cache and then attaches that
// texture to a framebuffer. Update relies on both FGLName and RenderToTexture being set, and does
// nothing if either is missing.
void TRenderedTextureResource::PrepareCore(TTavrelRenderOptions* RenderOptions) {
  auto* T = static_cast<TRenderedTextureNode*>(Node);
  TTextureProperties P = TexturePropertiesOf(Node, RenderOptions);
  // The wrap comes from the repeat fields even beside a TextureProperties node.
  P.Wrap.S = RepeatWrap(T->FdRepeatS->Value());
  P.Wrap.T = RepeatWrap(T->FdRepeatT->Value());
  // Kept as a member because Update must rebuild the smaller levels after each drawing; rendering
  // fills just the base level.
  NeedsMipmaps = P.Filter.NeedsMipmaps();
  if (NeedsMipmaps && !HasGenerateMipmap()) {
    LogWarning("VRML/X3D", "OpenGL(ES) doesn't have glGenerateMipmap, so you cannot use mipmaps for RenderedTexture");
    // A minification filter that reads mipmaps would find an incomplete texture, so it is lowered
    // together with the flag.
    P.Filter.Minification = minLinear;
    NeedsMipmaps = false;
  }
  const TInt32List& Dimensions = T->FdDimensions->Items();
  // A missing dimension counts as 0 and is then corrected below like an invalid one: the list
  // [256] gives width 256 and height 0.
  const int32_t W = Dimensions.Count() > 0 ? Dimensions[0] : 0;
  const int32_t H = Dimensions.Count() > 1 ? Dimensions[1] : 0;
  Width = static_cast<uint32_t>(std::max(W, 0));
  Height = static_cast<uint32_t>(std::max(H, 0));
  // GUI textures are accepted at any size, while others must pass the power-of-two check.
  const TTextureSizing Sizing = P.GUITexture ? tsAny : tsScalablePowerOf2;
  if (Width == 0 || Height == 0 || !IsTextureSized(Width, Height, Sizing)) {
    // Raised to at least 1 first, so that a zero or negative request still leads to a usable size.
    // The warning prints W and H as the node gave them, before negative values were turned into 0.
    const uint32_t NewWidth = TextureSize(std::max(Width, 1u), Sizing);
    const uint32_t NewHeight = TextureSize(std::max(Height, 1u), Sizing);
    LogWarning("VRML/X3D", Format("Rendered texture size %d x %d is incorrect (texture size must be a power of two, "
                                  "> 0 and <= GL_MAX_TEXTURE_SIZE = %d), corrected to %d x %d",
                                  W, H, TextureFeatures().MaxTextureSize, NewWidth, NewHeight));
    Width = NewWidth;
    Height = NewHeight;
  }
  const TMFBool* DepthMap = T->FdDepthMap;
  // Only the first entry of depthMap is looked at. Returning here leaves FGLName at 0, so the
  // texture is neither bound nor updated.
  if (DepthMap->Count() > 0 && DepthMap->Items()[0]) {
    LogWarning("VRML/X3D",
               "RenderedTexture with depthMap = TRUE is no longer supported. For shadow maps, use dedicated TVL nodes.");
    return;
  }
  {
    // The placeholder gives the texture its size and first contents. It is needed just for the
    // call that follows and is destroyed at the end of this block.
    const std::unique_ptr<TRGBImage> Image = GeneratedImage(Node, Width, Height);
    FGLName = RendererCache()->TextureImage_IncReference(*Image, std::string(), P.Filter, P.Anisotropy,
                                                         TTextureWrap2D{P.Wrap.S, P.Wrap.T}, nullptr, P.GUITexture,
                                                         false);
  }
  // The texture and the buffer kind are set before GLContextOpen. If that call raises a
  // framebuffer error, Prepare catches it and releases the texture reference taken above.
  RenderToTexture = std::make_unique<TGLRenderToTexture>(Width, Height);
  RenderToTexture->SetTexture(FGLName, GL_TEXTURE_2D);
  RenderToTexture->Buffer = tbColor;
  RenderToTexture->GLContextOpen();
}

void TRenderedTextureResource::UnprepareCore() {
  // The framebuffer goes before the texture attached to it is released to the cache.
  RenderToTexture.reset();
  if (FGLName != 0) RendererCache()->TextureImage_DecReference(FGLName);
  FGLName = 0;
}

namespace {

// The plane of a ViewpointMirror shape's coordinates (summed fan normals, averaged distance);
// false when they do not define one.
bool MirrorPlane(const TVector3List& Points, TVector4& Plane) {
  // Points are taken as they stand, in list order and without the shape's index list. Fewer than
  // three cannot define a plane, and Plane is left untouched when the result is false.
  if (Points.Count() < 3) return false;
  const TVector3* P = Points.ItemsPointer();
  TVector3 Normal;
  // Sums the normals of the triangles fanned out from the first point. The cross products are not
  // normalized, so larger triangles weigh more; collinear triples contribute nothing.
  for (int64_t I = 2; I < Points.Count(); ++I) {
    const TVector3 N = TVector3::CrossProduct(P[I - 1] - P[0], P[I] - P[0]);
    if (!N.IsZero()) Normal = Normal + N;
  }
  // Reached with zero when the points lie on one line or the normals cancel out. Normalizing needs
  // a length, so there is no plane to report.
  if (Normal.IsZero()) return false;
  Normal = Normal.Normalize();
  double Distance = 0;
  // For points on the plane, N * P + W = 0, so each point suggests W = -N * P, and the mean evens
  // out points that are slightly off. The plane z = 2 with normal (0, 0, 1) gives W = -2. The sum
  // is kept in double to limit rounding over many points.
  for (int64_t I = 0; I < Points.Count(); ++I) Distance += -TVector3::DotProduct(Normal, P[I]);
  Plane = TVector4{Normal.X, Normal.Y, Normal.Z, static_cast<float>(Distance / static_cast<double>(Points.Count()))};
  return true;
}

// Moves the point back by twice its signed distance, which is correct only for a plane with a unit
// normal. With the plane (0, 0, 1, 0), the point (0, 0, 5) has D = 5 and becomes (0, 0, -5).
TVector3 MirrorPoint(const TVector4& Plane, const TVector3& Point) {
  const TVector3 N{Plane.X, Plane.Y, Plane.Z};
  const float D = TVector3::DotProduct(N, Point) + Plane.W;
  return Point - N * (2 * D);
}

// Directions have no position, so the plane's W plays no part. Against the normal (0, 0, 1), the
// direction (0, 0, -1) turns into (0, 0, 1).
TVector3 MirrorDirection(const TVector4& Plane, const TVector3& Direction) {
  const TVector3 N{Plane.X, Plane.Y, Plane.Z};
  return Direction - N * (2 * TVector3::DotProduct(N, Direction));
}

}  // namespace

// First finds a view and a projection, from a ViewpointMirror or else from a viewpoint or the
// current camera, and then draws the scene into the texture through RenderFunction. The context's
// viewport and projection are put back afterwards, so normal drawing can continue.
void TRenderedTextureResource::Update(const TRenderFunction& RenderFunction, float ProjectionNear,
                                      float ProjectionFar, bool CameraViewKnown, const TViewVectors& CameraView,
                                      TAbstractViewpointNode* CurrentViewpoint, TX3DRendererShape* Shape) {
  if (FGLName == 0 || !RenderToTexture) return;
  auto* T = static_cast<TRenderedTextureNode*>(Node);
  const float Aspect = Height > 0 ? static_cast<float>(Width) / static_cast<float>(Height) : 1.0f;
  TX3DNode* ViewpointField = T->FdViewpoint->Value();
  // Used when there is neither a viewpoint nor a known camera: at the origin, looking along -Z
  // with Y up.
  TViewVectors View{{0, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  TMatrix4 Projection;
  // Becomes true only when the mirror branch has produced both view and projection. Each of its
  // warnings leaves it false, and the ordinary camera is used below instead.
  bool Done = false;

  if (TextureNodeAs<TViewpointMirrorNode>(ViewpointField)) {
    auto* Mirror = static_cast<TViewpointMirrorNode*>(ViewpointField);
    // A null Shape gives a null Scene, which the first test below catches. The later branches can
    // therefore use Shape without checking it, so that test has to stay first.
    TTavrelSceneCore* Scene = Shape ? Shape->ParentScene() : nullptr;
    TMFVec3f* Coord = nullptr;
    TVector4 Plane;
    if (!Scene || !Scene->HasWorldTransform()) {
      LogWarningNoCategory(
          "ViewpointMirror can only work in TTavrelScene that is part of viewport exactly once (without "
          "TTavrelTransformReference)");
    } else if (!CameraViewKnown) {
      LogWarningNoCategory("ViewpointMirror will not work correctly until camera vectors are known");
    } else if (!Shape->Geometry()->CoordPoints(*Shape->State(), Coord) || !Coord) {
      LogWarningNoCategory("ViewpointMirror can only be used on node with coordinates");
    } else if (!MirrorPlane(Coord->Items(), Plane)) {
      LogWarningNoCategory("ViewpointMirror plane cannot be determined, the shape does not define a plane");
    } else {
      // The coordinates are local to the shape, while CameraView is in world space. The shape's
      // own transform applies first, then the scene's, so the mirroring happens entirely in world
      // space.
      const TMatrix4 ToWorld = Scene->WorldTransform() * Shape->State()->Transformation.Transform;
      TMatrix4 Inverse;
      if (!ToWorld.TryInverse(Inverse)) Inverse = TMatrix4::Identity();
      Plane = PlaneTransform(Plane, ToWorld);
      const TVector3 N = TVector3{Plane.X, Plane.Y, Plane.Z};
      const float Length = N.Length();
      // A scaled shape can change the length of the normal, and the mirror functions need it to be
      // 1. All four components are divided so that W remains the distance to the plane.
      if (Length > 0) Plane = Plane * (1.0f / Length);
      // The position is mirrored as a point, direction and up just as directions, since shifting
      // them by the plane's distance would be wrong.
      View.Position = MirrorPoint(Plane, CameraView.Position);
      View.Direction = MirrorDirection(Plane, CameraView.Direction);
      View.Up = MirrorDirection(Plane, CameraView.Up);
      TRenderingCamera Eye;
      // This camera serves only to bring the box corners into eye space, which needs no
      // projection, so identity is passed. The real projection depends on the result.
      Eye.FromViewVectors(View, TMatrix4::Identity());
      // The shape's box as seen from the mirrored camera, on the near plane.
      const float PlaneDistance = std::abs(TVector3::DotProduct(TVector3{Plane.X, Plane.Y, Plane.Z}, View.Position) +
                                           Plane.W);
      // The near plane sits at the mirror's distance plus the node's extra distance, so things
      // closer to the mirrored eye than that are cut off. The lower limit keeps it positive, which
      // a perspective frustum requires.
      const float Near = std::max(0.001f, PlaneDistance + Mirror->GetDistanceFromShape());
      // The box gets just the scene's transform, unlike the plane above, whose points also needed
      // the transform of the shape.
      const TBox3D Box = Shape->BoundingBox().Transform(Scene->WorldTransform());
      TFloatRectangle Frustum;
      float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
      bool First = true;
      for (int K = 0; K < 8 && !Box.IsEmpty(); ++K) {
        // The three low bits of K choose the upper or lower bound per axis, which yields the eight
        // corners. K = 5 is binary 101: upper X, lower Y, upper Z.
        const TVector3 Corner{K & 1 ? Box.Data[1].X : Box.Data[0].X, K & 2 ? Box.Data[1].Y : Box.Data[0].Y,
                              K & 4 ? Box.Data[1].Z : Box.Data[0].Z};
        const TVector3 E = Eye.Matrix.TransformPoint(Corner);
        // Eye space looks along -Z, so -E.Z is the depth. The limit prevents a division by zero
        // and a change of sign for corners beside or behind the eye. A corner at (2, 1, -4) with
        // Near 2 lands at X = 2 * 2 / 4 = 1 and Y = 0.5.
        const float Z = std::max(0.001f, -E.Z);
        const float X = E.X * Near / Z, Y = E.Y * Near / Z;
        if (First) {
          MinX = MaxX = X;
          MinY = MaxY = Y;
          First = false;
        } else {
          MinX = std::min(MinX, X);
          MaxX = std::max(MaxX, X);
          MinY = std::min(MinY, Y);
          MaxY = std::max(MaxY, Y);
        }
      }
      // The rectangle encloses the projected corners and need not be centred on the view axis. The
      // texture thus covers just the area of the mirror shape.
      Frustum = FloatRectangle(MinX, MinY, MaxX - MinX, MaxY - MinY);
      Projection = FrustumProjectionMatrix(Frustum, Near, ProjectionFar);
      // Created on first use and kept on the shape, then refilled at every update so that the
      // values match the picture in the texture.
      if (!Shape->MirrorPlaneUniforms) Shape->MirrorPlaneUniforms = std::make_unique<TMirrorPlaneUniforms>();
      TMirrorPlaneUniforms& U = *Shape->MirrorPlaneUniforms;
      U.NormalizedPlane = Plane;
      // Halfway between the mirrored eye and its reflection lies the foot of the perpendicular on
      // the plane: (0, 0, -5) and (0, 0, 5) with the plane z = 0 give (0, 0, 0).
      U.CameraPositionOnPlane = MirrorPoint(Plane, View.Position) * 0.5f + View.Position * 0.5f;
      U.CameraUp = View.Up.Normalize();
      U.CameraSide = TVector3::CrossProduct(View.Direction, View.Up).Normalize();
      U.FrustumDimensions = Frustum;
      Done = true;
    }
    // A mirror node is not a viewpoint to look through. After a failed mirror setup the field is
    // therefore treated as empty, and the current camera takes over.
    ViewpointField = nullptr;
  }

  if (!Done) {
    auto* Viewpoint = TextureNodeAs<TAbstractViewpointNode>(ViewpointField);
    // The kind of projection and the view are chosen separately: without a viewpoint in the field
    // the view may come from CameraView while the projection type still follows CurrentViewpoint.
    TAbstractViewpointNode* ProjectionSource = Viewpoint ? Viewpoint : CurrentViewpoint;
    if (Viewpoint) {
      TVector3 GravityUp;
      Viewpoint->GetView(View.Position, View.Direction, View.Up, GravityUp);
    } else if (CameraViewKnown) {
      // A known camera is preferred to the current viewpoint's own values, because the user may
      // have moved away from where the viewpoint was placed.
      View = CameraView;
    } else if (CurrentViewpoint) {
      TVector3 GravityUp;
      CurrentViewpoint->GetView(View.Position, View.Direction, View.Up, GravityUp);
    }
    if (ProjectionSource && ProjectionSource->ProjectionType() == ptOrthographic) {
      // The range of -1 to 1 stays in force for an orthographic source of another class, or when
      // its field of view has fewer than four numbers.
      float L = -1, B = -1, R = 1, Top = 1;
      if (auto* Ortho = TextureNodeAs<TOrthoViewpointNode>(ProjectionSource)) {
        const TSingleList& F = Ortho->FdFieldOfView->Items();
        if (F.Count() >= 4) {
          L = F[0];
          B = F[1];
          R = F[2];
          Top = F[3];
        }
      }
      // Widened to the texture's aspect ratio.
      const float W = R - L, H = Top - B;
      // Too narrow for the texture, so the width grows equally on both sides. For -1 to 1 both
      // ways and Aspect 2, Grow = (2 * 2 - 2) / 2 = 1, and X runs from -2 to 2.
      if (H > 0 && W / H < Aspect) {
        const float Grow = (H * Aspect - W) / 2;
        L -= Grow;
        R += Grow;
      } else if (W > 0 && H > 0) {
        // The other case grows the height. With the same box and Aspect 0.5, Grow = (2 / 0.5 - 2)
        // / 2 = 1, and Y runs from -2 to 2. A box without positive width and height is not
        // adjusted.
        const float Grow = (W / Aspect - H) / 2;
        B -= Grow;
        Top += Grow;
      }
      Projection = OrthoProjectionMatrix(FloatRectangle(L, B, R - L, Top - B), ProjectionNear, ProjectionFar);
    } else if (ProjectionSource && ProjectionSource->ProjectionType() != ptPerspective) {
      // Projection types other than orthographic and perspective have no matrix here. No source at
      // all is fine and takes the perspective branch below.
      throw EInternalError("TRenderedTextureResource.Update-ProjectionType?");
    } else {
      // 45 degrees, kept when the projection source is not a Viewpoint node or is missing.
      float Angle = static_cast<float>(M_PI) / 4;
      bool ForceVertical = false;
      if (auto* V = TextureNodeAs<TViewpointNode>(ProjectionSource)) {
        Angle = V->GetFieldOfView();
        ForceVertical = V->GetFieldOfViewForceVertical();
      }
      // The field of view is the smaller angle unless forced vertical.
      const float Vertical = ForceVertical || Aspect >= 1 ? Angle : ViewAngleRadForAspectRatio(Angle, 1 / Aspect);
      // The matrix takes the vertical angle in degrees, while the angles above are in radians: pi
      // / 4 becomes 45. For a 256 x 512 texture Aspect is 0.5, so an unforced angle counts as
      // horizontal and the vertical one is derived with the ratio 2.
      Projection = PerspectiveProjectionMatrixDeg(Vertical * 180.0f / static_cast<float>(M_PI), Aspect,
                                                  ProjectionNear, ProjectionFar);
    }
  }

  TRenderingCamera Camera;
  Camera.FromViewVectors(View, Projection);
  Camera.Target = rfOffScreen;
  // The matrices and the rendering flag are sent before drawing starts, so nodes routed to them
  // can react in time. The flag is sent as false once the texture is complete.
  T->EventViewing->SendAtSceneTime(Camera.Matrix);
  T->EventProjection->SendAtSceneTime(Projection);
  T->EventRendering->SendAtSceneTime(true);
  TRenderContext* C = RenderContext();
  RenderToTexture->RenderBegin();
  // Saved after RenderBegin and restored before RenderEnd, so both steps happen while the texture
  // is the render target. Changes to this sequence must keep the pairs nested.
  const TRectangle SavedViewport = C->Viewport();
  const TMatrix4 SavedProjection = C->ProjectionMatrix();
  // The viewport must cover the texture, not the window, or the picture would fill just part of it
  // or be cropped.
  C->SetViewport(Rectangle(0, 0, Width, Height));
  C->SetProjectionMatrix(Projection);
  RenderFunction(&Camera);
  C->SetProjectionMatrix(SavedProjection);
  C->SetViewport(SavedViewport);
  RenderToTexture->RenderEnd();
  // Runs after RenderEnd because the smaller levels are computed from the finished base level.
  // Without this they would still show the previous contents.
  if (NeedsMipmaps) RenderToTexture->GenerateTextureMipmap();
  T->EventRendering->SendAtSceneTime(false);
}

// ---------------------------------------------------------------------------------------------
// Cube maps

bool TCubeMapTextureResource::CheckCubeMapSupport(const char* NodeKind) const {
  // Callers return at once on false, which leaves GLName at 0 and makes Bind fail. Without an open
  // context, TextureFeatures throws before anything can be answered.
  if (TextureFeatures().TextureCubeMap) return true;
  LogWarning("VRML/X3D", std::string("Rendering context doesn't support cube maps, cannot use ") + NodeKind);
  return false;
}

bool TCubeMapTextureResource::Bind(int32_t TextureUnit) {
  // GLName is a plain field in the cube map and 3D classes, whereas the 2D classes compute it in a
  // method. Zero means preparation did not yield a texture.
  if (GLName == 0) return false;
  BindTexture(GL_TEXTURE_CUBE_MAP, TextureUnit, GLName);
  return true;
}

bool TCubeMapTextureResource::Enable(int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) {
  if (!Bind(TextureUnit)) return false;
  Shader.EnableTexture(TextureUnit, ttCubeMap, Node, Env);
  return true;
}

// Shared by the cube map classes. The generated one drops its framebuffer first and then calls
// this.
void TCubeMapTextureResource::UnprepareCore() {
  if (GLName != 0) RendererCache()->TextureCubeMap_DecReference(GLName);
  GLName = 0;
}

bool TComposedCubeMapTextureResource::IsClassForTextureNode(TX3DNode* Node) {
  return TextureNodeAs<TComposedCubeMapTextureNode>(Node);
}

// LoadSides has to succeed before the sides are read, because Side dereferences field values and
// images without checking them.
void TComposedCubeMapTextureResource::PrepareCore(TTavrelRenderOptions* RenderOptions) {
  if (!CheckCubeMapSupport("ComposedCubeMapTexture")) return;
  auto* C = static_cast<TComposedCubeMapTextureNode*>(Node);
  if (!C->LoadSides()) {
    LogWarning("VRML/X3D", "Not all sides of a CubeMapTexture are correctly set and loaded, cannot use cube map");
    return;
  }
  auto Side = [](const TSFNode* Field) -> const TTavrelImage& {
    // The reference cast throws std::bad_cast for an image that is not a TTavrelImage; the
    // rotation below needs that class.
    return dynamic_cast<const TTavrelImage&>(*static_cast<TAbstractTexture2DNode*>(Field->Value())->GetTextureImage());
  };
  const TTextureProperties P = TexturePropertiesOf(Node, RenderOptions, true);
  // The sides of X3D look at the cube from outside; GL's from inside.
  const std::unique_ptr<TTavrelImage> Right = Side(C->FdRight).MakeRotated(2), Left = Side(C->FdLeft).MakeRotated(2),
                                      Back = Side(C->FdBack).MakeRotated(2), Front = Side(C->FdFront).MakeRotated(2);
  // The arguments follow the order +X, -X, +Y, -Y, +Z, -Z, so the back side goes to +Z and the
  // front side to -Z. Top and bottom are passed without rotation. The rotated copies belong to
  // this method and are freed when it returns.
  GLName = RendererCache()->TextureCubeMap_IncReference(std::string(), P.Filter, P.Anisotropy, *Right, *Left,
                                                        Side(C->FdTop), Side(C->FdBottom), *Back, *Front, nullptr);
}

bool TImageCubeMapTextureResource::IsClassForTextureNode(TX3DNode* Node) {
  return TextureNodeAs<TImageCubeMapTextureNode>(Node);
}

// The loaded composite is owned here and freed on return. A null result leaves the node without a
// cube map.
void TImageCubeMapTextureResource::PrepareCore(TTavrelRenderOptions* RenderOptions) {
  if (!CheckCubeMapSupport("ImageCubeMapTexture")) return;
  const std::unique_ptr<TCompositeImage> Composite(static_cast<TImageCubeMapTextureNode*>(Node)->LoadImage());
  if (!Composite) return;
  const TTextureProperties P = TexturePropertiesOf(Node, RenderOptions, true);
  // Returns a reference into Composite, which therefore has to live until the cache call below is
  // finished.
  auto Face = [&Composite](TCubeMapSide S) -> const TEncodedImage& { return *Composite->CubeMapImage(S, 0); };
  GLName = RendererCache()->TextureCubeMap_IncReference(std::string(), P.Filter, P.Anisotropy, Face(csPositiveX),
                                                        Face(csNegativeX), Face(csPositiveY), Face(csNegativeY),
                                                        Face(csPositiveZ), Face(csNegativeZ), Composite.get());
}

bool TGeneratedCubeMapTextureResource::IsClassForTextureNode(TX3DNode* Node) {
  return TextureNodeAs<TGeneratedCubeMapTextureNode>(Node);
}

TGeneratedCubeMapTextureResource::~TGeneratedCubeMapTextureResource() = default;

// Follows the same steps as a rendered texture: settle mipmaps and size, fill the texture with a
// placeholder, then open the framebuffer for it.
void TGeneratedCubeMapTextureResource::PrepareCore(TTavrelRenderOptions* RenderOptions) {
  if (!CheckCubeMapSupport("GeneratedCubeMapTexture")) return;
  auto* G = static_cast<TGeneratedCubeMapTextureNode*>(Node);
  TTextureProperties P = TexturePropertiesOf(Node, RenderOptions, true);
  NeedsMipmaps = P.Filter.NeedsMipmaps();
  if (NeedsMipmaps && !HasGenerateMipmap()) {
    LogWarning("VRML/X3D",
               "OpenGL(ES) doesn't have glGenerateMipmap, so you cannot use mipmaps for GeneratedCubeMapTexture");
    P.Filter.Minification = minLinear;
    NeedsMipmaps = false;
  }
  // Negative sizes become 0 here, so the warning below reports them as 0 and not as the node's
  // value.
  const int32_t Requested = std::max(0, G->FdSize->Value());
  Size = static_cast<uint32_t>(Requested);
  if (!IsCubeMapTextureSized(Size) || Size == 0) {
    Size = CubeMapTextureSize(Size);
    LogWarning("VRML/X3D", Format("Cube map texture size %d is incorrect (cube map texture size must be a power of two, "
                                  "> 0 and <= GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB = %d), corrected to %d",
                                  Requested, TextureFeatures().MaxCubeMapTextureSize, Size));
  }
  const TGLVersion* V = GLVersion();
  {
    // One image serves for all six faces. On drivers flagged BuggyFBOCubeMap it is grey, since
    // Update will not draw over it there.
    const std::unique_ptr<TRGBImage> Image = GeneratedImage(Node, Size, Size, V && V->BuggyFBOCubeMap);
    GLName = RendererCache()->TextureCubeMap_IncReference(std::string(), P.Filter, P.Anisotropy, *Image, *Image,
                                                          *Image, *Image, *Image, *Image, nullptr);
  }
  RenderToTexture = std::make_unique<TGLRenderToTexture>(Size, Size);
  // A framebuffer takes one face at a time, so +X is attached first. Whole-texture operations need
  // the cube map target, because GL cannot bind a texture to a face target, and
  // CompleteTextureTarget supplies it.
  RenderToTexture->SetTexture(GLName, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
  RenderToTexture->CompleteTextureTarget = GL_TEXTURE_CUBE_MAP;
  RenderToTexture->Buffer = tbColor;
  RenderToTexture->GLContextOpen();
  // On Nvidia the mipmaps are also generated once during preparation, from the placeholder and
  // with the whole cube map set as target. Elsewhere they are first built by Update.
  if (V && V->VendorType == gvNvidia && NeedsMipmaps) {
    RenderToTexture->SetTexture(GLName, GL_TEXTURE_CUBE_MAP);
    RenderToTexture->GenerateTextureMipmap();
  }
}

void TGeneratedCubeMapTextureResource::UnprepareCore() {
  RenderToTexture.reset();
  TCubeMapTextureResource::UnprepareCore();
}

// Draws the surroundings of Position into the cube map through RenderFunction. The drawing is
// delegated to GLCaptureCubeMapTexture, which works with the framebuffer opened in PrepareCore.
void TGeneratedCubeMapTextureResource::Update(const TRenderFunction& RenderFunction, float ProjectionNear,
                                              float ProjectionFar, const TVector3& Position) {
  if (GLName == 0 || !RenderToTexture) return;
  const TGLVersion* V = GLVersion();
  if (V && V->BuggyFBOCubeMap) return;
  GLCaptureCubeMapTexture(GLName, Size, Position, RenderFunction, ProjectionNear, ProjectionFar, *RenderToTexture);
  // Built once after the capture, not per face, because the mipmaps belong to the cube map as a
  // whole.
  if (NeedsMipmaps) RenderToTexture->GenerateTextureMipmap();
}

// ---------------------------------------------------------------------------------------------
// 3D textures

bool T3DTextureResource::IsClassForTextureNode(TX3DNode* Node) { return TextureNodeAs<TAbstractTexture3DNode>(Node); }

void T3DTextureResource::PrepareCore(TTavrelRenderOptions* RenderOptions) {
  if (!TextureFeatures().Texture3D) {
    LogWarning("VRML/X3D", "Rendering context doesn't support 3D textures, cannot use Texture3D nodes");
    return;
  }
  auto* T = static_cast<TAbstractTexture3DNode*>(Node);
  // Loading has to be requested before the image is asked for; the check below then covers a node
  // that still has none, or an empty one.
  T->SetTextureLoaded(true);
  TEncodedImage* Image = T->TextureImage();
  if (!Image || Image->IsEmpty()) return;
  const TTextureProperties P = TexturePropertiesOf(Node, RenderOptions);
  // Unlike the 2D textures this passes the complete wrap, since the R axis matters for a volume.
  GLName =
      RendererCache()->Texture3D_IncReference(std::string(), P.Filter, P.Anisotropy, P.Wrap, *Image, T->TextureComposite());
}

void T3DTextureResource::UnprepareCore() {
  if (GLName != 0) RendererCache()->Texture3D_DecReference(GLName);
  GLName = 0;
}

// Same contract as the other Bind methods: false without touching the unit when there is no
// texture.
bool T3DTextureResource::Bind(int32_t TextureUnit) {
  if (GLName == 0) return false;
  BindTexture(GL_TEXTURE_3D, TextureUnit, GLName);
  return true;
}

bool T3DTextureResource::Enable(int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) {
  if (!Bind(TextureUnit)) return false;
  Shader.EnableTexture(TextureUnit, tt3D, Node, Env);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Shadow maps

bool TGeneratedShadowMapResource::IsClassForTextureNode(TX3DNode* Node) {
  return TextureNodeAs<TGeneratedShadowMapNode>(Node);
}

TGeneratedShadowMapResource::~TGeneratedShadowMapResource() = default;

// Creates a float colour texture for variance shadow maps or a depth texture for the other
// methods, and a framebuffer that draws into it. With fixed-function rendering, or without depth
// comparison when it is needed, it returns with FGLName at 0 and Update does nothing.
void TGeneratedShadowMapResource::PrepareCore(TTavrelRenderOptions* RenderOptions) {
  const TGLFeatures& F = TextureFeatures();
  if (F.EnableFixedFunction) return;
  auto* M = static_cast<TGeneratedShadowMapNode*>(Node);
  const TShadowSampling Sampling = RenderOptions ? RenderOptions->ShadowSampling() : ssSimple;
  // Variance shadow maps need shaders and float textures. If either is missing, the depth texture
  // path is used although the option asks for variance. Null options mean simple sampling.
  VarianceShadowMaps = Sampling == ssVarianceShadowMaps && F.Shaders && F.TextureFloat;
  LogWrite("Shadows", Format("Variance Shadow Maps used: %s (Reasons: RenderOptions.Shadow sampling = %s, GLSL "
                             "support = %s, texture_float support = %s)",
                             BoolText(VarianceShadowMaps), ShadowSamplingName(Sampling), BoolText(F.Shaders),
                             BoolText(F.TextureFloat)));
  Size = static_cast<uint32_t>(std::max(0, M->GetSize()));
  // Clamping keeps lookups at the border from wrapping round to the opposite side of the map.
  const TTextureWrap2D Wrap{F.ClampToEdge, F.ClampToEdge};
  TTextureFilter Filter = TextureFilter(minLinear, magLinear);
  // Mipmaps are used only for the variance texture, whose values can be averaged like colours.
  // Without glGenerateMipmap the filter stays linear; the depth texture takes no filter from here.
  VarianceShadowMapsMipmaps = VarianceShadowMaps && HasGenerateMipmap();
  if (VarianceShadowMapsMipmaps) Filter.Minification = minLinearMipmapLinear;
  // An unsupported compare mode is reported, but preparation goes on as for the supported one.
  if (M->FdCompareMode->Value() != "COMPARE_R_LEQUAL")
    LogWarning("VRML/X3D", Format("GeneratedShadowMap.compareMode value \"%s\" is not supported, only "
                                  "\"COMPARE_R_LEQUAL\" is supported",
                                  M->FdCompareMode->Value()));
  if (VarianceShadowMaps) {
    FGLName = RendererCache()->TextureFloat_IncReference(std::string(), Filter, Wrap, Size, Size, true);
  } else if (!F.TextureDepthCompare) {
    LogWarning("VRML/X3D", "Shadow maps not supported. OpenGL(ES) doesn't support shadow samplers with comparison "
                           "(TextureDepthCompare), cannot use GeneratedShadowMap nodes.");
    return;
  } else {
    FGLName = RendererCache()->TextureDepth_IncReference(std::string(), Wrap, Size, Size);
  }
  RenderToTexture = std::make_unique<TGLRenderToTexture>(Size, Size);
  RenderToTexture->SetTexture(FGLName, GL_TEXTURE_2D);
  // The variance method writes its values as colour, the other methods use the depth buffer
  // itself. This must match the kind of texture created above.
  RenderToTexture->Buffer = VarianceShadowMaps ? tbColor : tbDepth;
  // A depth texture has no stencil bits to share with the stencil attachment; a shadow map
  // needs no stencil.
  RenderToTexture->Stencil = false;
  RenderToTexture->GLContextOpen();
}

void TGeneratedShadowMapResource::UnprepareCore() {
  RenderToTexture.reset();
  if (FGLName != 0) {
    // Selects the matching release call, so VarianceShadowMaps must still have the value it had
    // when the texture was created. That is why it is a member and not worked out again from the
    // options.
    if (VarianceShadowMaps)
      RendererCache()->TextureFloat_DecReference(FGLName);
    else
      RendererCache()->TextureDepth_DecReference(FGLName);
  }
  FGLName = 0;
}

// Returns false even though the map gets bound, so the caller does not count the unit, or disables
// it inside a MultiTexture. The shader parameter is unused: the shader is not told about the map
// on this path.
bool TGeneratedShadowMapResource::Enable(int32_t TextureUnit, TShader&, const TTextureEnv&) {
  Bind(TextureUnit);
  LogWarningOnce(WarningDone,
                 "Not supported anymore: GeneratedShadowMap placed directly within Appearance.textures of a shadow "
                 "receiver. Use instead Appearance.receiveShadows or light.shadows to activate shadow maps.");
  return false;
}

// The scene is drawn from the light's position. The near and far distances passed in are ignored
// because the light supplies its own projection, and without a light there is nothing to draw.
void TGeneratedShadowMapResource::Update(const TRenderFunction& RenderFunction, float, float,
                                         TAbstractPunctualLightNode* Light) {
  if (FGLName == 0 || !RenderToTexture || !Light) return;
  auto* M = static_cast<TGeneratedShadowMapNode*>(Node);
  const TMatrix4 Projection = Light->ProjectionMatrix();
  TRenderingCamera Camera;
  // Tells the render function which kind of shadow map is being drawn; it has to agree with the
  // buffer chosen in PrepareCore.
  Camera.Target = VarianceShadowMaps ? rtVarianceShadowMap : rtShadowMap;
  Camera.Matrix = Light->ModelviewMatrix();
  Camera.RotationMatrix = Light->ModelviewRotationMatrix();
  // The camera is filled in field by field because the light supplies ready matrices instead of
  // view vectors. The frustum has to follow from the same matrices as the drawing.
  Camera.Frustum.Init(Projection, Camera.Matrix);
  TRenderContext* C = RenderContext();
  RenderToTexture->RenderBegin();
  const TRectangle SavedViewport = C->Viewport();
  const TMatrix4 SavedProjection = C->ProjectionMatrix();
  const TPolygonOffset SavedOffset = C->PolygonOffset();
  C->SetViewport(Rectangle(0, 0, Size, Size));
  C->SetProjectionMatrix(Projection);
  // The offset pushes the stored depths slightly away from the light, so that a lit surface does
  // not shadow itself through rounding. It comes from the node's scale and bias.
  C->PolygonOffsetEnable(M->FdScale->Value(), M->FdBias->Value());
  RenderFunction(&Camera);
  // The offset has to be undone along with the projection and viewport, or it would shift the
  // depths of ordinary shapes drawn later.
  C->SetPolygonOffset(SavedOffset);
  C->SetProjectionMatrix(SavedProjection);
  C->SetViewport(SavedViewport);
  RenderToTexture->RenderEnd();
  if (VarianceShadowMapsMipmaps) RenderToTexture->GenerateTextureMipmap();
}

// ---------------------------------------------------------------------------------------------
// Shader textures

bool TShaderTextureResource::IsClassForTextureNode(TX3DNode* Node) { return TextureNodeAs<TShaderTextureNode>(Node); }

// There is no GL texture to bind, so this cannot fail. The unit still counts as used, because the
// shader is given its number.
bool TShaderTextureResource::Enable(int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) {
  Shader.EnableTexture(TextureUnit, ttShader, Node, Env);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The registry

void TTextureResources::Prepare(TTavrelRenderOptions* RenderOptions, TX3DNode* Node) {
  auto* T = TextureNodeAs<TAbstractTextureNode>(Node);
  // A node that already has a resource is left alone, even if its preparation failed earlier. To
  // prepare it again, Unprepare has to be called first.
  if (!T || T->RendererResource()) return;
  TTextureResource* R = nullptr;
  if (TMultiTextureResource::IsClassForTextureNode(Node))
    R = new TMultiTextureResource(Node);
  else if (TImageTextureResource::IsClassForTextureNode(Node))
    R = new TImageTextureResource(Node);
  else if (TMovieTextureResource::IsClassForTextureNode(Node))
    R = new TMovieTextureResource(Node);
  else if (TRenderedTextureResource::IsClassForTextureNode(Node))
    R = new TRenderedTextureResource(Node);
  else if (TComposedCubeMapTextureResource::IsClassForTextureNode(Node))
    R = new TComposedCubeMapTextureResource(Node);
  else if (TImageCubeMapTextureResource::IsClassForTextureNode(Node))
    R = new TImageCubeMapTextureResource(Node);
  else if (TGeneratedCubeMapTextureResource::IsClassForTextureNode(Node))
    R = new TGeneratedCubeMapTextureResource(Node);
  else if (T3DTextureResource::IsClassForTextureNode(Node))
    R = new T3DTextureResource(Node);
  else if (TGeneratedShadowMapResource::IsClassForTextureNode(Node))
    R = new TGeneratedShadowMapResource(Node);
  else if (TShaderTextureResource::IsClassForTextureNode(Node))
    R = new TShaderTextureResource(Node);
  // No class accepted the node, for example a 2D texture whose image is not there. Nothing is
  // attached, so a later call can try again.
  if (!R) return;
  // Attached first: the node owns it whatever preparing does.
  T->SetRendererResource(R);
  // Runs after the resource is attached, so an exception that passes through Prepare does not leak
  // it.
  R->Prepare(RenderOptions);
}

// Freeing the resource also clears the way for a new Prepare. Null and nodes that are not textures
// are ignored.
void TTextureResources::Unprepare(TX3DNode* Node) {
  if (auto* T = TextureNodeAs<TAbstractTextureNode>(Node)) T->FreeRendererResource();
}

// The node stores its resource under a more general type, so the class is checked before the cast.
// Null means the node is not a texture, is not prepared, or carries another kind of resource.
TTextureResource* TTextureResources::Get(TX3DNode* Node) {
  auto* T = TextureNodeAs<TAbstractTextureNode>(Node);
  TInternalRendererResource* R = T ? T->RendererResource() : nullptr;
  return R && R->InheritsFrom(TTextureResource::StaticClassInfo()) ? static_cast<TTextureResource*>(R) : nullptr;
}

bool TTextureResources::Bind(TX3DNode* Node, int32_t TextureUnit) {
  TTextureResource* R = Get(Node);
  return R && R->Bind(TextureUnit);
}

// An unprepared node simply gives false, so drawing goes on without the texture. Nothing is
// prepared here on demand; that has to happen beforehand.
bool TTextureResources::Enable(TX3DNode* Node, int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) {
  TTextureResource* R = Get(Node);
  return R && R->Enable(TextureUnit, Shader, Env);
}

}  // namespace tavrel
