#pragma once
// The platform's exception classes. `Exception` is the plain class that `ERaise` throws and that
// every check of the library reports through; the others keep the platform's names and derive from it.

#include <exception>
#include <functional>
#include <string>
#include <utility>

class TObject;
// The platform's plain event: a handler called with the object that fires it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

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

// Text-to-number conversion failed.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};
