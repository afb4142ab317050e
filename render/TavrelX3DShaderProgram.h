// The linked GLSL program of a shape: the standard uniforms and attributes looked up once at
// link time, the fields of ComposedShader and Effect nodes bound to uniforms of the same names
// and kept current through their events, the lights' last sent values, and the texture fields
// the renderer binds to samplers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glbase/TavrelGLShaders.h"
#include "render/TavrelRendererInternalShader.h"

namespace tavrel {

class TX3DEvent;
class TX3DField;
class TX3DNode;
struct TX3DTime;

class TX3DShaderProgramBase : public TGLSLProgram {
 public:
  TGLSLUniform UniformModelViewMatrix, UniformProjectionMatrix, UniformNormalMatrix, UniformMaterialDiffuseAlpha,
      UniformMaterialBaseAlpha, UniformMaterialEmissiveAlpha, UniformMaterialShininess, UniformMaterialEmissive,
      UniformMaterialAmbient, UniformMaterialSpecular, UniformMaterialMetallic, UniformMaterialRoughness,
      UniformGlobalAmbient, UniformUnlitColor;
  TGLSLAttribute AttributeVertex, AttributeNormal, AttributeTangent, AttributeColorPerVertex, AttributeFogCoord,
      AttributeSkinWeights0, AttributeSkinJoints0;

  // The inherited link, then the standard uniforms (missing ones set nothing) and attributes.
  void Link() override;
  // Grows at every link of any program (never the same for two links): a vertex array set up
  // for this program's attribute locations names it.
  uint64_t LinkSerial() const { return FLinkSerial; }

  // The attribute "tavrel_MultiTexCoord<Unit>", and a user attribute of that name: looked up once
  // per link, kept at a fixed address (Location -1 when the program has none).
  TGLSLAttribute& TexCoordAttribute(int32_t Unit);
  TGLSLAttribute& CustomAttribute(const std::string& Name);

 private:
  std::vector<std::unique_ptr<TGLSLAttribute>> FTexCoordAttributes;
  std::vector<std::unique_ptr<TGLSLAttribute>> FCustomAttributes;
  uint64_t FLinkSerial = 0;
};

class TX3DShaderProgram : public TX3DShaderProgramBase {
 public:
  TX3DShaderProgram();
  // Stops listening to every observed event.
  ~TX3DShaderProgram() override;

  // The declared fields of each node become uniforms (node fields go to TextureFields); the
  // program listens to their input events and sends each new value to its uniform.
  void BindUniforms(const std::vector<TX3DNode*>& Nodes, bool EnableDisable);
  void BindUniforms(TX3DNode* Node, bool EnableDisable);
  // Sends the value of Field to the uniform Name, by the field's class; other classes warn.
  void SetUniformFromField(const std::string& Name, TX3DField* Field, TUniformMissing Policy, bool EnableDisable);
  // Sends again the declared fields of each bound node written since they were sent (its change
  // counter moved: a setter, reading into the field, told or not), so that the uniforms follow
  // the fields however they are written. The program in use stays in use.
  void SendWrittenUniforms();

  const std::vector<TX3DEvent*>& EventsObserved() const { return FEventsObserved; }
  TLightUniformsList& LightUniformsList() { return FLightUniformsList; }
  // SFNode and MFNode fields whose texture nodes the renderer binds to samplers.
  std::vector<TX3DField*> TextureFields;

 private:
  void EventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void NodeDestroyed(TX3DNode* Node);
  void Observe(TX3DEvent* Event, TX3DNode* Node);

  // Sends the declared fields of Node (not its node fields) to their uniforms.
  void SendFields(TX3DNode* Node);
  // Asks Node to tell us before it dies (once for each node).
  void NotifyOfDestruction(TX3DNode* Node);

  std::vector<TX3DEvent*> FEventsObserved;
  // The node of each observed event, told to us before it dies.
  std::vector<TX3DNode*> FEventNodes;
  // Each node whose fields are uniforms, with its change counter when they were last sent.
  struct TBoundNode {
    TX3DNode* Node;
    uint64_t Counter;
  };
  std::vector<TBoundNode> FBoundNodes;
  // The nodes told to us before they die.
  std::vector<TX3DNode*> FNotifyingNodes;
  TLightUniformsList FLightUniformsList;
};

// The missing-uniform policy a node asks for: its "uniformMissing" ("IGNORE" ignores) for
// ComposedShader and Effect, a warning for other nodes.
TUniformMissing NodeUniformMissing(const TX3DNode* Node);

}  // namespace tavrel
