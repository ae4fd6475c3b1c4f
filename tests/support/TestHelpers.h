#pragma once
// Small helpers shared by the test suites: the message of a raised exception, and byte images of
// stream contents.

#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <cstring>
#include <functional>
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
