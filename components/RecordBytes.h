#pragma once
// The fields of the packed records that templates store (filter bands, spectrum bands, formula
// lines): little-endian, written and read one field at a time whatever the host's struct layout.

#include "platform/vcl/Streams.h"

#include <cstdint>
#include <cstring>
#include <bit>
#include <type_traits>

// Writes Value's bytes at P, least significant first.
template <class T>
void PutField(uint8_t* P, T Value) {
  static_assert(std::is_arithmetic_v<T>);
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &Value, sizeof(T));
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(P, raw, sizeof(T));
  } else {
    for (size_t i = 0; i < sizeof(T); ++i) P[i] = raw[sizeof(T) - 1 - i];
  }
}

// Reads a T stored by PutField at P.
template <class T>
T GetField(const uint8_t* P) {
  static_assert(std::is_arithmetic_v<T>);
  uint8_t raw[sizeof(T)];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(raw, P, sizeof(T));
  } else {
    for (size_t i = 0; i < sizeof(T); ++i) raw[i] = P[sizeof(T) - 1 - i];
  }
  T value;
  std::memcpy(&value, raw, sizeof(T));
  return value;
}

// A record stream whose sizes do not add up: EReadError "Invalid stream format".
[[noreturn]] inline void BadRecordStream() { throw EReadError("Invalid stream format"); }
