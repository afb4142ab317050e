// The engine's exception base and the general exception classes every layer raises.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "base/TavrelFormat.h"

namespace tavrel {

// Base of every exception the engine raises. Carries a message text; what() returns it.
class Exception : public std::exception {
 public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string Value) { FMessage = std::move(Value); }
  // The class name, as shown by ExceptionMessageText ("Exception "EDownloadError": ...").
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string FMessage;
};

// Declares an exception class NAME derived from BASE with the base's constructors.
#define TAVREL_EXCEPTION(NAME, BASE)                                    \
  class NAME : public BASE {                                            \
   public:                                                              \
    using BASE::BASE;                                                   \
    const char* ClassName() const noexcept override { return #NAME; }   \
  }

// A text that is not a valid number or value of the wanted type.
TAVREL_EXCEPTION(EConvertError, Exception);
// An error whose message is shown alone, without the class name.
TAVREL_EXCEPTION(EShortErrorMessage, Exception);
// CheckCondition failed.
TAVREL_EXCEPTION(ECheckFailed, Exception);
// Two lists of different lengths were interpolated.
TAVREL_EXCEPTION(EListsDifferentCount, Exception);
// An invalid vector operation (for example the angle between zero vectors).
TAVREL_EXCEPTION(EVectorInvalidOp, Exception);
// A point or direction transformed by a 4x4 matrix gave an invalid divisor.
TAVREL_EXCEPTION(ETransformedResultInvalid, EVectorInvalidOp);
// A design file whose root is not of the class asked for (a control, a transform).
TAVREL_EXCEPTION(EInvalidCast, Exception);
// A component operation failed (an invalid or duplicate name).
TAVREL_EXCEPTION(EComponentError, Exception);
// A value lies outside the range of its type or container ("Range check error").
TAVREL_EXCEPTION(ERangeError, Exception);
// An operating-system call failed; carries the OS error code.
class EOSError : public Exception {
 public:
  EOSError(std::string Message, int Code) : Exception(std::move(Message)), FCode(Code) {}
  const char* ClassName() const noexcept override { return "EOSError"; }
  int ErrorCode() const noexcept { return FCode; }

 private:
  int FCode;
};

// An input/output error of the run-time, carrying a numeric code (0 when none); the codes
// 1 .. 99 are operating-system error codes, 100 .. 107 the run-time's own (see
// ExceptionMessageText).
class EInOutError : public Exception {
 public:
  explicit EInOutError(std::string Message, int Code = 0) : Exception(std::move(Message)), FCode(Code) {}
  const char* ClassName() const noexcept override { return "EInOutError"; }
  int ErrorCode() const noexcept { return FCode; }

 private:
  int FCode;
};

// An index or count outside the allowed range ("Argument out of range").
TAVREL_EXCEPTION(EArgumentOutOfRange, Exception);
// An integer division by zero.
TAVREL_EXCEPTION(EDivByZero, Exception);

// An internal invariant of the engine is broken. The message always starts with the
// bug-report text.
class EInternalError : public Exception {
 public:
  explicit EInternalError(const std::string& Message);
  static EInternalError CreateCode(int Code);
  template <class... TArgs>
  static EInternalError CreateFormat(std::string_view Fmt, const TArgs&... Args) {
    return EInternalError(Format(Fmt, Args...));
  }
  const char* ClassName() const noexcept override { return "EInternalError"; }
};

}  // namespace tavrel
