#pragma once
// Callback: a plain function kept by untyped code (containers, caches, the
// map) under an untyped signature, and called through its own type.
//
// The typed front ends take functions of their element types, such as
// Int(const T& a, const T& b); the untyped core calls them with element
// addresses, Int(CPtr a, CPtr b). Calling a function through a pointer of
// another type is undefined even where the two pass their arguments alike
// (and clang's function check stops on it), so the callback keeps the
// function's own address together with a small thunk made for its exact
// type: the thunk turns the address back into that type and the untyped
// arguments into the typed ones (an address into a reference to the element,
// a base reference into the derived one, anything else as it is).

#include <cstddef>
#include <type_traits>

#include "core/types.h"

namespace ZR {

template <typename Signature> class Callback;

template <typename R, typename... Args>
class Callback<R(Args...)> {
 public:
  Callback() = default;
  Callback(std::nullptr_t) {}
  // The untyped form itself, or a typed function whose parameters are the
  // untyped ones seen as what they point at. Null gives an empty callback.
  template <typename TR, typename... TArgs>
    requires(sizeof...(TArgs) == sizeof...(Args))
  Callback(TR (*fn)(TArgs...)) : _thunk(fn ? &Thunk<TR, TArgs...> : nullptr), _fn(reinterpret_cast<void (*)()>(fn)) {}
  // A lambda without captures, as the function it converts to.
  template <typename F>
    requires(std::is_class_v<F> && requires(F f) { +f; })
  Callback(F f) : Callback(+f) {}

  R operator()(Args... args) const { return _thunk(_fn, args...); }
  explicit operator Bool() const { return _fn != nullptr; }

 private:
  template <typename To, typename From> static To As(From& from) {
    if constexpr (std::is_reference_v<To> && std::is_pointer_v<std::remove_cv_t<From>>)
      return *static_cast<std::remove_reference_t<To>*>(from);
    else
      return static_cast<To>(from);
  }

  template <typename TR, typename... TArgs> static R Thunk(void (*fn)(), Args... args) {
    auto typed = reinterpret_cast<TR (*)(TArgs...)>(fn);
    if constexpr (std::is_void_v<R>) typed(As<TArgs>(args)...);
    else return R(typed(As<TArgs>(args)...));
  }

  R (*_thunk)(void (*)(), Args...) = nullptr;
  void (*_fn)() = nullptr;
};

} // namespace ZR
