// The base of Script nodes: they accept fields and events declared in the file, of every access
// type, and run the code named by "url" (TavrelScript programs, or lists of compiled handlers that
// the application registered with the scene). Included by x3d/nodes/generated/X3DNodesAbstract.h
// after the class it builds on; include that.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavrel {

class TX3DScriptProgram;

enum TScriptType : uint8_t { stCompiled = 0, stTavrelScript = 1 };

class TAbstractScriptNode : public TAbstractScriptNodeGen {
  TAVREL_X3D_NODE(TAbstractScriptNode, TAbstractScriptNodeGen)
 public:
  explicit TAbstractScriptNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // Leaves the script uninitialized without running "shutdown".
  ~TAbstractScriptNode() override;

  bool Initialized() const { return FInitialized; }
  // TRUE (the scene starting its events): loads the first "url" entry that gives a script and
  // runs "initialize"; when none does, a warning and the node stays uninitialized. FALSE: runs
  // "shutdown" and the node is uninitialized, keeping what it loaded. Nothing when the value
  // does not change. Loading problems are warnings, never exceptions.
  void SetInitialized(bool Value);
  TScriptType ScriptType() const { return FScriptType; }
  // The handler lines of a compiled script ("event=handler" or "handler"), nullptr before one.
  const TTavrelStringList* CompiledHandlers() const { return FCompiledHandlers.get(); }
  // The program of a TavrelScript script, nullptr before one.
  TX3DScriptProgram* Program() const { return FProgram.get(); }

  // Runs the function FunctionName of the loaded script with ReceivedValue (nullptr: none); the
  // values it assigns are sent with TimeStamp. Only while initialized and in a scene. The
  // language's run-time errors (EX3DScriptError) are warnings, other exceptions propagate.
  void ExecuteFunction(const std::string& FunctionName, TX3DField* ReceivedValue, const TX3DTime& TimeStamp);
  // The scene resets the time of its nodes: the next events of the program pass its time-stamp
  // guard.
  void ResetLastEventTimes();

 protected:
  // Takes a script read from Url (resolved) with its MIME type: true when it could be used. May
  // raise (a compile error); the caller reports that as a warning.
  virtual bool LoadScriptContents(const std::string& Url, const std::string& Contents, const std::string& MimeType);
  // Compiles Source with the declared fields and output events as its variables.
  void CompileTavrelScript(const std::string& Source);

 private:
  void UrlChanged(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);

  bool FInitialized = false;
  TScriptType FScriptType = stCompiled;
  std::unique_ptr<TTavrelStringList> FCompiledHandlers;
  std::unique_ptr<TX3DScriptProgram> FProgram;
};

}  // namespace tavrel
