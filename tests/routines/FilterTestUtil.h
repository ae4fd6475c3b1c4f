#pragma once
// Small helpers shared by the filter tests: vectors from arrays and back.

#include "core/Quorbel.h"

#include <vector>

inline void SetReal(TVec& v, const std::vector<double>& x) { v.SetIt(false, std::span<const double>(x)); }
inline void SetCplx(TVec& v, const std::vector<TCplx>& x) { v.SetCplx(std::span<const TCplx>(x)); }

inline std::vector<double> RealOf(const TVec& v) {
  return std::vector<double>(v.Values(), v.Values() + v.Length());
}
inline std::vector<TCplx> CplxOf(const TVec& v) {
  return std::vector<TCplx>(v.CValues(), v.CValues() + v.Length());
}

// Copies [from, from + len) of x.
template <typename T>
std::vector<T> Slice(const std::vector<T>& x, size_t from, size_t len) {
  return std::vector<T>(x.begin() + from, x.begin() + from + len);
}

inline TCplx RefMul(TCplx a, TCplx b) { return TCplx{a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re}; }

#include "platform/vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

// Runs f and expects Exception with exactly Msg.
template <typename F>
void ExpectRaise(F&& f, const std::string& Msg) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected \"" << Msg << "\"";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Msg);
  }
}
