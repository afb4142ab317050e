#include "base/TavrelExceptions.h"

namespace tavrel {

EInternalError::EInternalError(const std::string& Message)
    : Exception("Internal error occured. Please submit a bugreport providing this information to the developers: " +
                Message) {}

EInternalError EInternalError::CreateCode(int Code) { return EInternalError(std::to_string(Code)); }

}  // namespace tavrel
