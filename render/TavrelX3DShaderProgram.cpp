/*
 * Values reach the uniforms by three routes that meet in SetUniformFromField: the first send while
 * BindUniforms walks a node's declarations, a later event caught by EventReceive, and
 * SendWrittenUniforms, which compares change counters and sends again the nodes that moved. Link
 * has to come before them, because it looks up the locations and drops the attributes found on
 * demand since the previous link. The program keeps plain pointers to nodes and events it does not
 * own. Each such node is therefore asked to report its death, and NodeDestroyed drops its entries
 * before a later send or the destructor can follow them.
 */
#include "render/TavrelX3DShaderProgram.h"

#include <algorithm>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelVectorLists.h"
#include "x3d/nodes/X3DEventsEngine.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesShaders.h"

namespace tavrel {

namespace {

// Field must not be null. The class test comes before the static_cast, so a field of another class
// gives nullptr, while a field of a class derived from T is accepted.
template <class T>
const T* FieldAs(const TX3DField* Field) {
  return Field->InheritsFrom(T::StaticClassInfo()) ? static_cast<const T*>(Field) : nullptr;
}

// The vector setters used below take single precision, so double vectors are narrowed one
// component at a time and lose the extra digits.
TVector2 VectorToSingle(const TVector2Double& V) { return {static_cast<float>(V.X), static_cast<float>(V.Y)}; }
TVector3 VectorToSingle(const TVector3Double& V) {
  return {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z)};
}
TVector4 VectorToSingle(const TVector4Double& V) {
  return {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z), static_cast<float>(V.W)};
}

}  // namespace

// A null node, or one that is neither of the two classes, leaves Field null and gets umWarning.
// EventReceive relies on this when the event's parent is not a node.
TUniformMissing NodeUniformMissing(const TX3DNode* Node) {
  const TSFStringEnum* Field = nullptr;
  if (Node && Node->InheritsFrom(TComposedShaderNode::StaticClassInfo()))
    Field = static_cast<const TComposedShaderNode*>(Node)->FdUniformMissing;
  else if (Node && Node->InheritsFrom(TEffectNode::StaticClassInfo()))
    Field = static_cast<const TEffectNode*>(Node)->FdUniformMissing;
  // Only the exact text "IGNORE" silences the message; any other value of the field warns.
  return Field && Field->Value() == "IGNORE" ? umIgnore : umWarning;
}

// ---------------------------------------------------------------------------------------------
// Standard uniforms and attributes

void TX3DShaderProgramBase::Link() {
  TGLSLProgram::Link();
  // The counter is shared by all programs and is raised before use, so the first link gets 1 and 0
  // stays the mark of a program that was never linked.
  static uint64_t LastLinkSerial = 0;
  FLinkSerial = ++LastLinkSerial;
  // A shader may leave out any standard uniform, and GLSL compilers drop the ones that do not
  // affect the output, so a missing one is normal here and must not warn.
  UniformModelViewMatrix = Uniform("tavrel_ModelViewMatrix", umIgnore);
  UniformProjectionMatrix = Uniform("tavrel_ProjectionMatrix", umIgnore);
  UniformNormalMatrix = Uniform("tavrel_NormalMatrix", umIgnore);
  UniformMaterialDiffuseAlpha = Uniform("tavrel_MaterialDiffuseAlpha", umIgnore);
  UniformMaterialBaseAlpha = Uniform("tavrel_MaterialBaseAlpha", umIgnore);
  UniformMaterialEmissiveAlpha = Uniform("tavrel_MaterialEmissiveAlpha", umIgnore);
  UniformMaterialShininess = Uniform("tavrel_MaterialShininess", umIgnore);
  UniformMaterialEmissive = Uniform("tavrel_MaterialEmissive", umIgnore);
  UniformMaterialAmbient = Uniform("tavrel_MaterialAmbient", umIgnore);
  UniformMaterialSpecular = Uniform("tavrel_MaterialSpecular", umIgnore);
  UniformMaterialMetallic = Uniform("tavrel_MaterialMetallic", umIgnore);
  UniformMaterialRoughness = Uniform("tavrel_MaterialRoughness", umIgnore);
  UniformGlobalAmbient = Uniform("tavrel_GlobalAmbient", umIgnore);
  UniformUnlitColor = Uniform("tavrel_UnlitColor", umIgnore);
  AttributeVertex = AttributeOptional("tavrel_Vertex");
  AttributeNormal = AttributeOptional("tavrel_Normal");
  AttributeTangent = AttributeOptional("tavrel_Tangent");
  AttributeColorPerVertex = AttributeOptional("tavrel_ColorPerVertex");
  AttributeFogCoord = AttributeOptional("tavrel_FogCoord");
  AttributeSkinWeights0 = AttributeOptional("tavrel_SkinWeights0");
  AttributeSkinJoints0 = AttributeOptional("tavrel_SkinJoints0");
  // Attribute locations belong to one link, so the lists are emptied and filled again on demand.
  // References handed out by TexCoordAttribute or CustomAttribute before this point no longer name
  // a live object.
  FTexCoordAttributes.clear();
  FCustomAttributes.clear();
}

TGLSLAttribute& TX3DShaderProgramBase::TexCoordAttribute(int32_t Unit) {
  const auto Index = static_cast<size_t>(Unit);
  // The list is indexed by unit, so the gaps are filled too: asking for unit 2 on an empty list
  // looks up units 0, 1 and 2. A later request for unit 1 then needs no lookup.
  while (FTexCoordAttributes.size() <= Index) {
    std::string Name = "tavrel_MultiTexCoord";
    Name += std::to_string(FTexCoordAttributes.size());
    // Each attribute has its own allocation, so growing the vector moves pointers only and
    // references returned earlier stay valid until the next link.
    FTexCoordAttributes.push_back(std::make_unique<TGLSLAttribute>(AttributeOptional(Name)));
  }
  return *FTexCoordAttributes[Index];
}

TGLSLAttribute& TX3DShaderProgramBase::CustomAttribute(const std::string& Name) {
  for (const auto& A : FCustomAttributes)
    if (A->Name == Name) return *A;
  // An attribute the program lacks is stored as well, so asking for it again finds the entry here
  // and does not repeat the lookup.
  FCustomAttributes.push_back(std::make_unique<TGLSLAttribute>(AttributeOptional(Name)));
  // The search above compares this name, so it is set here to the requested one whatever the
  // lookup left in it.
  FCustomAttributes.back()->Name = Name;
  return *FCustomAttributes.back();
}

// ---------------------------------------------------------------------------------------------
// Node fields as uniforms

TX3DShaderProgram::TX3DShaderProgram() = default;

// The receiver and the notification are built from the same object and method as in Observe and
// NotifyOfDestruction, so that they match the registered ones. Nodes that died earlier are already
// gone from both lists, which keeps these pointers valid.
TX3DShaderProgram::~TX3DShaderProgram() {
  for (TX3DEvent* E : FEventsObserved) E->RemoveReceiver(TX3DEventReceive(this, &TX3DShaderProgram::EventReceive));
  for (TX3DNode* N : FNotifyingNodes)
    N->RemoveDestructionNotification(TNodeDestructionNotification(this, &TX3DShaderProgram::NodeDestroyed));
}

void TX3DShaderProgram::NodeDestroyed(TX3DNode* Node) {
  // The node's events die with it: forget them, so the destructor does not reach them.
  for (size_t I = FEventNodes.size(); I-- > 0;)
    if (FEventNodes[I] == Node) {
      // FEventNodes and FEventsObserved run in parallel, so the same index must leave both. Going
      // backwards keeps the indexes still to be visited unchanged by the erase.
      FEventNodes.erase(FEventNodes.begin() + static_cast<std::ptrdiff_t>(I));
      FEventsObserved.erase(FEventsObserved.begin() + static_cast<std::ptrdiff_t>(I));
    }
  // SendWrittenUniforms reads the change counter through this pointer, so the entry must go
  // together with the node.
  std::erase_if(FBoundNodes, [Node](const TBoundNode& B) { return B.Node == Node; });
  std::erase(FNotifyingNodes, Node);
}

// A node can arrive here several times, once for each observed event and once more from
// BindUniforms. The search keeps it to a single registration, matched by the single removal in the
// destructor.
void TX3DShaderProgram::NotifyOfDestruction(TX3DNode* Node) {
  if (std::find(FNotifyingNodes.begin(), FNotifyingNodes.end(), Node) != FNotifyingNodes.end()) return;
  Node->AddDestructionNotification(TNodeDestructionNotification(this, &TX3DShaderProgram::NodeDestroyed));
  FNotifyingNodes.push_back(Node);
}

// The two pushes must stay together, since NodeDestroyed finds the events of a node by their index
// in FEventNodes.
void TX3DShaderProgram::Observe(TX3DEvent* Event, TX3DNode* Node) {
  Event->AddReceiver(TX3DEventReceive(this, &TX3DShaderProgram::EventReceive));
  NotifyOfDestruction(Node);
  FEventsObserved.push_back(Event);
  FEventNodes.push_back(Node);
}

void TX3DShaderProgram::BindUniforms(const std::vector<TX3DNode*>& Nodes, bool EnableDisable) {
  for (TX3DNode* N : Nodes) BindUniforms(N, EnableDisable);
}

// A null node or one without interface declarations is skipped and not remembered. With
// EnableDisable false the caller must already have this program in use, as uniforms are set on the
// current program.
void TX3DShaderProgram::BindUniforms(TX3DNode* Node, bool EnableDisable) {
  if (!Node) return;
  const TX3DFileItemList* Declarations = Node->InterfaceDeclarations();
  if (!Declarations) return;
  const TUniformMissing Policy = NodeUniformMissing(Node);
  for (int32_t I = 0; I < Declarations->Count(); ++I) {
    auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Declarations->Items(I));
    if (!D) continue;
    TX3DEvent* Observed = nullptr;
    if (TX3DField* Field = D->Field()) {
      if (Field->InheritsFrom(TSFNode::StaticClassInfo()) || Field->InheritsFrom(TMFNode::StaticClassInfo())) {
        // A node field has no value a uniform could hold directly; it is kept for the renderer and
        // is neither sent nor observed here.
        TextureFields.push_back(Field);
        continue;
      }
      SetUniformFromField(Field->X3DName(), Field, Policy, EnableDisable);
      // A field that is not exposed has no input event to listen to. Its value is sent once here,
      // and later writes are noticed through the change counter.
      if (Field->Exposed()) Observed = Field->EventIn();
    } else if (TX3DEvent* Event = D->Event()) {
      // An input event on its own carries no initial value, so its uniform is first set when the
      // event arrives.
      if (Event->InEvent()) Observed = Event;
    }
    if (Observed) Observe(Observed, Node);
  }
  // This is needed even when no event was observed, because FBoundNodes keeps the pointer too.
  NotifyOfDestruction(Node);
  for (TBoundNode& B : FBoundNodes)
    if (B.Node == Node) {
      // Binding a node again refreshes its entry instead of adding a second one, which would send
      // the fields twice after a write.
      B.Counter = Node->ChangeCounter();
      return;
    }
  FBoundNodes.push_back(TBoundNode{Node, Node->ChangeCounter()});
}

// The node fields are left out and nothing is observed again: the receivers from BindUniforms are
// still in place. The program must be in use, as no enabling is done here.
void TX3DShaderProgram::SendFields(TX3DNode* Node) {
  const TX3DFileItemList* Declarations = Node->InterfaceDeclarations();
  if (!Declarations) return;
  const TUniformMissing Policy = NodeUniformMissing(Node);
  for (int32_t I = 0; I < Declarations->Count(); ++I) {
    auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Declarations->Items(I));
    TX3DField* Field = D ? D->Field() : nullptr;
    if (!Field || Field->InheritsFrom(TSFNode::StaticClassInfo()) || Field->InheritsFrom(TMFNode::StaticClassInfo()))
      continue;
    SetUniformFromField(Field->X3DName(), Field, Policy, false);
  }
}

// The program is enabled at the first node whose counter moved, so a call with nothing written
// costs only the comparisons and no program switch.
void TX3DShaderProgram::SendWrittenUniforms() {
  TRenderContext* Context = nullptr;
  TGLSLProgram* Previous = nullptr;
  bool Enabled = false;
  for (TBoundNode& B : FBoundNodes) {
    const uint64_t Counter = B.Node->ChangeCounter();
    if (Counter == B.Counter) continue;
    if (!Enabled) {
      Context = RenderContext();
      Previous = Context ? Context->CurrentProgram() : nullptr;
      if (Previous != this) Enable();
      Enabled = true;
    }
    SendFields(B.Node);
    // The value read before sending is stored, so a change made during the send still differs at
    // the next call.
    B.Counter = Counter;
  }
  // If this program was already current there is nothing to restore. Otherwise the earlier one is
  // put back, or this one is disabled when there is no context to ask.
  if (!Enabled || Previous == this) return;
  if (Context)
    Context->SetCurrentProgram(Previous);
  else
    Disable();
}

void TX3DShaderProgram::EventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime&) {
  TX3DField* Exposed = Event->ParentExposedField();
  // The input event of an exposed field may carry a name of its own, so the field's name is taken,
  // the same one BindUniforms used for the uniform.
  const std::string& Name = Exposed ? Exposed->X3DName() : Event->X3DName();
  auto* Node = dynamic_cast<TX3DNode*>(Event->ParentNode());
  SetUniformFromField(Name, Value, NodeUniformMissing(Node), true);
  // A new uniform value can change the picture without any change to the geometry nodes, so the
  // scene has to be told.
  if (Node && Node->Scene()) Node->Scene()->VisibleChange(TVisibleChanges{vcGeometry, vcNonGeometry});
}

void TX3DShaderProgram::SetUniformFromField(const std::string& Name, TX3DField* Field, TUniformMissing Policy,
                                            bool EnableDisable) {
  if (!Field) return;
  if (EnableDisable) Enable();
  // Each branch below returns on its own, so the disabling sits in a destructor that runs on every
  // way out, an exception included.
  struct TDisable {
    TX3DShaderProgram* Program;
    bool Active;
    ~TDisable() {
      if (Active) Program->Disable();
    }
  } Disabler{this, EnableDisable};

  // The first class that matches wins, and FieldAs accepts derived classes, so a new branch for a
  // derived field class must stand before the branch of its base.
  if (auto* F = FieldAs<TSFBool>(Field)) return SetUniformBooleanPolicy(Name, F->Value(), Policy);
  if (auto* F = FieldAs<TSFLong>(Field)) return SetUniformLongIntPolicy(Name, F->Value(), Policy);
  if (auto* F = FieldAs<TSFFloat>(Field)) return SetUniformSinglePolicy(Name, F->Value(), Policy);
  if (auto* F = FieldAs<TSFDouble>(Field)) return SetUniformSinglePolicy(Name, static_cast<float>(F->Value()), Policy);
  if (auto* F = FieldAs<TSFVec2f>(Field)) return SetUniformVector2Policy(Name, F->Value(), Policy);
  if (auto* F = FieldAs<TSFVec3f>(Field)) return SetUniformVector3Policy(Name, F->Value(), Policy);
  if (auto* F = FieldAs<TSFVec4f>(Field)) return SetUniformVector4Policy(Name, F->Value(), Policy);
  if (auto* F = FieldAs<TSFVec2d>(Field)) return SetUniformVector2Policy(Name, VectorToSingle(F->Value()), Policy);
  if (auto* F = FieldAs<TSFVec3d>(Field)) return SetUniformVector3Policy(Name, VectorToSingle(F->Value()), Policy);
  if (auto* F = FieldAs<TSFVec4d>(Field)) return SetUniformVector4Policy(Name, VectorToSingle(F->Value()), Policy);
  // A rotation has no uniform type of its own in GLSL and goes as a four-component vector; the
  // list of rotations below does the same.
  if (auto* F = FieldAs<TSFRotation>(Field)) return SetUniformVector4Policy(Name, F->GetValue(), Policy);
  if (auto* F = FieldAs<TSFMatrix3f>(Field)) return SetUniformMatrix3Policy(Name, F->Value(), Policy);
  if (auto* F = FieldAs<TSFMatrix4f>(Field)) return SetUniformMatrix4Policy(Name, F->Value(), Policy);
  if (auto* F = FieldAs<TSFMatrix3d>(Field))
    return SetUniformMatrix3Policy(Name, Matrix3DoubleToSingle(F->Value()), Policy);
  if (auto* F = FieldAs<TSFMatrix4d>(Field))
    return SetUniformMatrix4Policy(Name, Matrix4DoubleToSingle(F->Value()), Policy);
  if (auto* F = FieldAs<TMFBool>(Field)) return SetUniformBooleanListPolicy(Name, F->Items(), Policy);
  if (auto* F = FieldAs<TMFLong>(Field)) return SetUniformLongIntListPolicy(Name, F->Items(), Policy);
  if (auto* F = FieldAs<TMFFloat>(Field)) return SetUniformSingleListPolicy(Name, F->Items(), Policy);
  if (auto* F = FieldAs<TMFDouble>(Field)) return SetUniformSingleListPolicy(Name, *F->Items().ToSingle(), Policy);
  if (auto* F = FieldAs<TMFVec2f>(Field)) return SetUniformVector2ListPolicy(Name, F->Items(), Policy);
  if (auto* F = FieldAs<TMFVec3f>(Field)) return SetUniformVector3ListPolicy(Name, F->Items(), Policy);
  if (auto* F = FieldAs<TMFVec4f>(Field)) return SetUniformVector4ListPolicy(Name, F->Items(), Policy);
  if (auto* F = FieldAs<TMFRotation>(Field)) return SetUniformVector4ListPolicy(Name, F->Items(), Policy);
  if (auto* F = FieldAs<TMFVec2d>(Field)) return SetUniformVector2ListPolicy(Name, *F->Items().ToSingle(), Policy);
  if (auto* F = FieldAs<TMFVec3d>(Field)) return SetUniformVector3ListPolicy(Name, *F->Items().ToSingle(), Policy);
  if (auto* F = FieldAs<TMFVec4d>(Field)) return SetUniformVector4ListPolicy(Name, *F->Items().ToSingle(), Policy);
  if (auto* F = FieldAs<TMFMatrix3f>(Field)) return SetUniformMatrix3ListPolicy(Name, F->Items(), Policy);
  if (auto* F = FieldAs<TMFMatrix4f>(Field)) return SetUniformMatrix4ListPolicy(Name, F->Items(), Policy);
  if (auto* F = FieldAs<TMFMatrix3d>(Field)) return SetUniformMatrix3ListPolicy(Name, *F->Items().ToSingle(), Policy);
  if (auto* F = FieldAs<TMFMatrix4d>(Field)) return SetUniformMatrix4ListPolicy(Name, *F->Items().ToSingle(), Policy);
  // Field classes without a branch, strings for example, end here: the uniform keeps its value and
  // drawing goes on.
  LogWarning("Shader", "Setting uniform GLSL variable from X3D field type \"" + Field->X3DType() + "\" not supported");
}

}  // namespace tavrel
