#pragma once
// The platform's exception classes. `Exception` is the plain class that `ERaise` throws and that
// every check of the library reports through; the others keep the platform's names and derive from it.

#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <utility>

class TObject;
// The platform's plain event: a handler called with the object that fires it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Calls Event through a copy, so that a handler which reassigns or clears the event it was called
// through runs to its end; nothing when Event is empty. Fires any std::function event.
template <class Signature, class... Args>
void Fire(const std::function<Signature>& Event, Args&&... Arguments) {
  if (!Event) return;
  const std::function<Signature> handler = Event;
  handler(std::forward<Args>(Arguments)...);
}

class Exception : public std::exception {
public:
  explicit Exception(std::string msg) : FMessage(std::move(msg)) {}
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string msg) { FMessage = std::move(msg); }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// Throws Exception with Msg: the one way the library raises its plain error.
[[noreturn]] inline void ERaise(const std::string& Msg) { throw Exception(Msg); }

// Raises Msg ("<Argument> = nil") when P is nil: the nil check of every vector, matrix and component
// argument, in every layer.
inline void NilCheck(const void* P, const char* Msg) {
  if (P == nullptr) ERaise(Msg);
}

// Raises "<Name> must be finite" for NaN or an infinity: the check of every Double setting, in every
// layer, before the setting changes anything.
inline void FiniteCheck(double Value, const char* Name) {
  if (!std::isfinite(Value)) ERaise(std::string(Name) + " must be finite");
}

// Runs its action when the scope ends, on every path (also through an exception): the one scope
// guard of the library, for clean-ups that have no owning object.
template <class F>
class TScopeExit {
public:
  explicit TScopeExit(F Action) : FAction(std::move(Action)) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() { FAction(); }

private:
  F FAction;
};

// Text-to-number conversion failed.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// A decimal integer with an optional sign and leading blanks; raises EConvertError "'<S>' is not a
// valid integer value" for any other text or a number outside the int range.
int StrToInt(const std::string& S);

// A system resource (a thread, a timer) could not be had.
class EOutOfResources : public Exception {
public:
  using Exception::Exception;
};
