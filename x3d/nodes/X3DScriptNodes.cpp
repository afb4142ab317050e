// Script nodes: loading the script that "url" names (TavrelScript programs through the registered
// language, lists of compiled handlers run by the scene; JavaScript is refused), running its
// functions for the declared events, and the registry of the language.
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelUriUtils.h"
#include "x3d/nodes/X3DEventsEngine.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DScriptLanguage.h"
#include "x3d/nodes/X3DUrlReading.h"
#include "x3d/nodes/generated/X3DNodesScripting.h"

namespace tavrel {

namespace {

// Loads a script from the first "url" entry that can be used and runs its functions when events
// arrive. SetInitialized(true) passes each entry to LoadScriptContents, which by MIME type either
// compiles a program through the registered language or keeps a list of handler names.
// ExecuteFunction is the one way into the script and does nothing until initialization has
// succeeded and a scene is present. TScriptNode hooks the declared input events and input-output
// fields, so that a received value ends in ExecuteFunction. The language is one pointer shared by
// the whole program, and it has to be registered before a TavrelScript source is loaded.
TX3DScriptLanguage*& ScriptLanguageSlot() {
  static TX3DScriptLanguage* Language = nullptr;
  return Language;
}

bool IsJavaScriptMime(const std::string& Mime) {
  return Mime == "application/javascript" || Mime == "text/javascript" || Mime == "application/x-javascript" ||
         Mime == "text/ecmascript" || Mime == "text/plain";
}

}  // namespace

TX3DScriptLanguage* X3DScriptLanguage() { return ScriptLanguageSlot(); }

// Hands back the language registered before, so a caller can put it back later. The slot holds a
// plain pointer and deletes nothing: the caller keeps the object alive while it is registered.
// Passing nullptr unregisters, after which CompileTavrelScript throws.
TX3DScriptLanguage* RegisterX3DScriptLanguage(TX3DScriptLanguage* Language) {
  TX3DScriptLanguage* Previous = ScriptLanguageSlot();
  ScriptLanguageSlot() = Language;
  return Previous;
}

// --- TAbstractScriptNode

const TX3DNodeClassInfo& TAbstractScriptNode::StaticClassInfo() {
  // The nullptr stands where concrete nodes such as ComposedShader give their creation function.
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractScriptNode", &TAbstractScriptNodeGen::StaticClassInfo(), nullptr, "X3DScriptNode");
  return Info;
}

TAbstractScriptNode::TAbstractScriptNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractScriptNodeGen(Name, BaseUrl) {
  SetAllowedInterfaceAccess({atInputOnly, atOutputOnly, atInitializeOnly, atInputOutput});
  SetCDataField(FdUrl);
  // A change of "url" restarts the script through UrlChanged.
  FdUrl->AddChangedReceiver(TX3DEventReceive(this, &TAbstractScriptNode::UrlChanged));
}

// Clears the flag only; the script's "shutdown" function is not run from here.
TAbstractScriptNode::~TAbstractScriptNode() { FInitialized = false; }

void TAbstractScriptNode::UrlChanged(TX3DEvent*, TX3DField*, const TX3DTime&) {
  // Shut down, then load the new script.
  SetInitialized(false);
  SetInitialized(true);
}

void TAbstractScriptNode::SetInitialized(bool Value) {
  // Repeated calls with the same value are harmless: "initialize" and "shutdown" run once per
  // change of state.
  if (Value == FInitialized) return;
  TX3DEventsEngine* S = Scene();
  if (Value) {
    const bool Loaded = UseFirstNodeUrl(
        this, *FdUrl,
        [this](const std::string& Url, const std::string& Contents, const std::string& Mime) {
          return LoadScriptContents(Url, Contents, Mime);
        },
        [](const std::exception& E, const std::string& Url) {
          LogWarning("X3D", Format("Exception %s when loading Script from URL \"%s\": %s",
                                   ExceptionClassNameForMessage(E), UrlForDisplay(Url), E.what()));
        });
    // FInitialized stays false here, so ExecuteFunction ignores events and a later
    // SetInitialized(true) tries to load again.
    if (!Loaded) {
      LogWarning("X3D", "Script node ignored: no supported protocol found");
      return;
    }
    // The flag goes up before "initialize" is run, since ExecuteFunction returns at once while it
    // is false. The shutdown branch keeps the reverse order for the same reason: run first, then
    // clear.
    FInitialized = true;
    ExecuteFunction("initialize", nullptr, S ? S->NextEventTime() : TX3DTime{});
  } else {
    ExecuteFunction("shutdown", nullptr, S ? S->NextEventTime() : TX3DTime{});
    FInitialized = false;
  }
}

bool TAbstractScriptNode::LoadScriptContents(const std::string& Url, const std::string& Contents,
                                             const std::string& MimeType) {
  // Returning false refuses the entry. When no entry is accepted, SetInitialized warns and leaves
  // the node uninitialized.
  if (IsJavaScriptMime(MimeType)) {
    LogWarning("X3D", Format("ECMAScript is not yet implemented, ignoring URL \"%s\"", UrlForDisplay(Url)));
    return false;
  }
  if (MimeType == "text/x-tavrelscript") {
    CompileTavrelScript(Contents);
    // Set after compiling, so an exception from the compiler leaves the script type as it was.
    FScriptType = stTavrelScript;
    return true;
  }
  if (MimeType == "text/x-tavrel-compiled") {
    auto Handlers = std::make_unique<TTavrelStringList>();
    Handlers->SetText(Contents);
    FCompiledHandlers = std::move(Handlers);
    FScriptType = stCompiled;
    return true;
  }
  LogWarning("X3D", Format("Script MIME type not recognized in URL \"%s\": %s", UrlForDisplay(Url), MimeType));
  return false;
}

void TAbstractScriptNode::CompileTavrelScript(const std::string& Source) {
  // The old program goes first: if compiling throws, FProgram is null and ExecuteFunction has
  // nothing stale to call.
  FProgram.reset();
  std::vector<TX3DFieldOrEvent*> Variables;
  for (int32_t I = 0; I < FieldsCount(); ++I)
    if (Fields(I)->ParentInterfaceDeclaration()) Variables.push_back(Fields(I));
  // Only output events join the variables, as things a script can assign. Input events are left
  // out because they arrive as function calls. Fields and events without an interface declaration,
  // such as the node's own "url", are not passed on either.
  for (int32_t I = 0; I < EventsCount(); ++I)
    if (Events(I)->ParentInterfaceDeclaration() && !Events(I)->InEvent()) Variables.push_back(Events(I));
  TX3DScriptLanguage* Language = X3DScriptLanguage();
  if (!Language) throw EX3DError("TavrelScript cannot run: no script language is registered");
  FProgram = Language->Compile(Source, Variables, BaseUrl());
}

void TAbstractScriptNode::ExecuteFunction(const std::string& FunctionName, TX3DField* ReceivedValue,
                                          const TX3DTime& TimeStamp) {
  TX3DEventsEngine* S = Scene();
  if (!FInitialized || !S) return;
  switch (FScriptType) {
    case stCompiled: {
      if (!FCompiledHandlers) return;
      // A line is either "name=handler" or a bare name. With "initialize=SetupDoor" the function
      // "initialize" runs the handler SetupDoor; with a bare "initialize" the handler has the
      // function's own name. A function with no line is skipped silently.
      const int32_t Named = FCompiledHandlers->IndexOfName(FunctionName);
      if (Named >= 0)
        S->RunCompiledScriptHandler(FCompiledHandlers->ValueFromIndex(Named), ReceivedValue);
      else if (FCompiledHandlers->IndexOf(FunctionName) >= 0)
        S->RunCompiledScriptHandler(FunctionName, ReceivedValue);
      return;
    }
    case stTavrelScript: {
      if (!FProgram) return;
      try {
        FProgram->Call(FunctionName, ReceivedValue, S->GetTime());
      } catch (const EX3DScriptError& E) {
        LogWarning("X3D", std::string("Error when executing TavrelScript: ") + E.what());
        return;
      }
      // Outputs are sent after the call has returned, stamped with the time of the event that
      // caused it. After a script error this is not reached, so what the failed call assigned is
      // not sent from here.
      FProgram->SendAssigned(TimeStamp);
      return;
    }
  }
  throw EInternalError("Unknown script type initialized");
}

void TAbstractScriptNode::ResetLastEventTimes() {
  // Compiled handlers keep no event times here, so only a loaded TavrelScript program is reset.
  if (FInitialized && FScriptType == stTavrelScript && FProgram) FProgram->ResetLastEventTimes();
}

// --- TScriptNode

TAVREL_X3D_HAND_NODE_DEFINE(TScriptNode, "Script")

TScriptNode::TScriptNode(const std::string& Name, const std::string& BaseUrl) : TScriptNodeGen(Name, BaseUrl) {}

void TScriptNode::AddInterfaceDeclaration(TX3DFileItem* Declaration) {
  // The inherited method takes in the declaration first; the receivers are added on top of that.
  TScriptNodeGen::AddInterfaceDeclaration(Declaration);
  auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Declaration);
  if (!D) return;
  // Input events and input-output fields get a receiver. Output events and initialize-only fields
  // get none, so they never start a function.
  if (D->Event() && D->Event()->InEvent())
    D->Event()->AddReceiver(TX3DEventReceive(this, &TScriptNode::EventReceived));
  else if (D->Field() && D->Field()->Exposed())
    D->Field()->AddChangedReceiver(TX3DEventReceive(this, &TScriptNode::EventReceived));
}

void TScriptNode::EventReceived(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) {
  // An input-output field's output event runs the function named as the field.
  const TX3DField* Exposed = Event->ParentExposedField();
  ExecuteFunction(Exposed ? Exposed->X3DName() : Event->X3DName(), Value, Time);
}

}  // namespace tavrel
