// TDelegate: a comparable callback, the engine's form of a method pointer.
//
// A delegate is either an object plus one of its member functions, a plain function, or a
// callable with an identity token. Two delegates are equal when they call the same code on the
// same object (for a callable: when they carry the same token), so callback lists can remove a
// callback by identity.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

namespace tavrel {

template <class Sig>
class TDelegate;

template <class R, class... A>
class TDelegate<R(A...)> {
 public:
  TDelegate() = default;
  TDelegate(std::nullptr_t) {}

  // Object.Method.
  template <class T>
  TDelegate(T* Object, R (T::*Method)(A...)) : FObject(Object), FCall(&CallMethod<T, R (T::*)(A...)>) {
    StoreCode(Method);
  }
  template <class T>
  TDelegate(const T* Object, R (T::*Method)(A...) const)
      : FObject(const_cast<T*>(Object)), FCall(&CallConstMethod<T, R (T::*)(A...) const>) {
    StoreCode(Method);
  }
  // A plain function.
  TDelegate(R (*Function)(A...)) : FCall(&CallFunction) { StoreCode(Function); }

  // Any callable; Token is its identity (and the object it is bound to, for free notifications
  // of component-bound callback lists). Equal tokens mean equal delegates.
  template <class F>
  static TDelegate FromCallable(const void* Token, F&& Callable) {
    TDelegate D;
    D.FObject = const_cast<void*>(Token);
    D.FCallable = std::make_shared<std::function<R(A...)>>(std::forward<F>(Callable));
    D.FCall = &CallCallable;
    return D;
  }

  explicit operator bool() const { return FCall != nullptr; }
  bool Assigned() const { return FCall != nullptr; }

  R operator()(A... Args) const { return FCall(*this, std::forward<A>(Args)...); }

  // The object the callback is bound to (nullptr for plain functions).
  void* Object() const { return FObject; }
  // Whether this is a method bound to Object (not a plain function or another callable).
  bool IsMethodOf(const void* Object) const { return Object && FObject == Object && FCall && !FCallable; }
  // The same method bound to Object instead (for IsMethodOf delegates: the method stored once
  // for many objects).
  TDelegate BoundTo(void* Object) const {
    TDelegate D(*this);
    D.FObject = Object;
    return D;
  }

  bool operator==(const TDelegate& O) const {
    if (FCall != O.FCall || FObject != O.FObject) return false;
    if (FCall == &CallCallable) return true;  // same token
    return std::memcmp(FCode, O.FCode, sizeof(FCode)) == 0;
  }
  bool operator==(std::nullptr_t) const { return FCall == nullptr; }

 private:
  using TCall = R (*)(const TDelegate&, A&&...);
  static constexpr size_t CodeSize = 2 * sizeof(void*);

  template <class M>
  void StoreCode(M Code) {
    static_assert(sizeof(M) <= CodeSize, "member pointer too large");
    std::memcpy(FCode, &Code, sizeof(M));
  }
  template <class M>
  M LoadCode() const {
    M Code;
    std::memcpy(&Code, FCode, sizeof(M));
    return Code;
  }
  template <class T, class M>
  static R CallMethod(const TDelegate& D, A&&... Args) {
    return (static_cast<T*>(D.FObject)->*D.LoadCode<M>())(std::forward<A>(Args)...);
  }
  template <class T, class M>
  static R CallConstMethod(const TDelegate& D, A&&... Args) {
    return (static_cast<const T*>(D.FObject)->*D.LoadCode<M>())(std::forward<A>(Args)...);
  }
  static R CallFunction(const TDelegate& D, A&&... Args) {
    return D.LoadCode<R (*)(A...)>()(std::forward<A>(Args)...);
  }
  static R CallCallable(const TDelegate& D, A&&... Args) { return (*D.FCallable)(std::forward<A>(Args)...); }

  void* FObject = nullptr;
  TCall FCall = nullptr;
  alignas(void*) unsigned char FCode[CodeSize] = {};
  std::shared_ptr<std::function<R(A...)>> FCallable;
};

// A callback without arguments, bound to an object.
using TSimpleNotifyEvent = TDelegate<void()>;
// A plain procedure.
using TProcedure = void (*)();

// True when both callbacks call the same code on the same object.
template <class Sig>
bool SameMethods(const TDelegate<Sig>& A, const TDelegate<Sig>& B) {
  return A == B;
}

}  // namespace tavrel
