// The scripting language that Script nodes run (TavrelScript), as the X3D layer sees it. The
// scripting library implements it and registers it when the engine initialises
// (RegisterX3DScriptLanguage); while none is registered, TavrelScript content fails to load with
// a warning.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "x3d/fields/X3DFields.h"

namespace tavrel {

// A run-time error of a script, such as a call with the wrong number of arguments. The language's
// run-time errors derive from it; a Script node reports it as a warning and sends nothing.
TAVREL_EXCEPTION(EX3DScriptError, EX3DError);

// One compiled program; its variables are bound to the fields and events it was compiled with.
class TX3DScriptProgram {
 public:
  virtual ~TX3DScriptProgram() = default;
  // Clears the assigned marks of the variables, then calls the function FunctionName with the
  // arguments (ReceivedValue, Time), or (Time) when ReceivedValue is nullptr; the received value
  // becomes a value of the language made from the field, Time a float. A missing function does
  // nothing. A function with another number of parameters raises EX3DScriptError, as does any
  // run-time error of the language. Nothing is sent yet.
  virtual void Call(const std::string& FunctionName, const TX3DField* ReceivedValue, double Time) = 0;
  // Sends the variables that the last Call assigned through their fields and events, with
  // TimeStamp; a variable whose last event is not older than TimeStamp is not sent again.
  virtual void SendAssigned(const TX3DTime& TimeStamp) = 0;
  // Every variable's last event time becomes OldestX3DTime(), so that the next sends pass.
  virtual void ResetLastEventTimes() = 0;
};

class TX3DScriptLanguage {
 public:
  virtual ~TX3DScriptLanguage() = default;
  // Parses Source with Variables (fields, then output events, not owned: they outlive the
  // program) as its variables, under their X3D names. BaseUrl: where the program's relative URLs
  // resolve. Syntax errors raise the language's exceptions.
  virtual std::unique_ptr<TX3DScriptProgram> Compile(const std::string& Source,
                                                     const std::vector<TX3DFieldOrEvent*>& Variables,
                                                     const std::string& BaseUrl) = 0;
};

// The registered language (not owned), nullptr when none.
TX3DScriptLanguage* X3DScriptLanguage();
// Makes Language (nullptr: none) the language of Script nodes; returns the previous one. The
// language must stay alive while it is registered.
TX3DScriptLanguage* RegisterX3DScriptLanguage(TX3DScriptLanguage* Language);

}  // namespace tavrel
