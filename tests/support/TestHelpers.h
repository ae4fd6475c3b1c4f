#pragma once
// Small helpers shared by the test suites: the message of a raised exception, byte images of stream
// contents, and environment variables set for a scope.

#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

// The message F raises, or "(no exception)".
inline std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no exception)";
}

// The little-endian byte image of a value as a stream stores it.
template <class T>
std::string Bytes(T Value) {
  std::string s(sizeof(T), '\0');
  std::memcpy(s.data(), &Value, sizeof(T));
  return s;
}

// Everything a memory stream holds.
inline std::string Contents(TMemoryStream& M) {
  return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
}

// Sets an environment variable for the life of the object (nullptr unsets it).
class EnvOverride {
public:
  EnvOverride(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~EnvOverride() { FOld ? ::setenv(FName, FOld->c_str(), 1) : ::unsetenv(FName); }

private:
  const char* FName;
  std::optional<std::string> FOld;
};
