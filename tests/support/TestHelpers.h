#pragma once
// The vocabulary every test suite shares:
//   raised messages   MessageOf, ExpectRaise
//   vectors           SetReal, SetCplx (from arrays), RealOf, CplxOf (back to arrays), Widen, Slice
//   near-equality     ExpectNear (arrays), ExpectValues, ExpectReal, ExpectCplx (vectors)
//   references        RefAdd, RefSub, RefMul, RefDiv: complex arithmetic written out, apart from the library's
//   stream images     Bytes, Contents
//   environment       EnvOverride (a variable set or unset for a scope)
//   threads           WaitFor (a generous wait for what another thread does)

#include "platform/pellan/PellanTypes.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

// ---- Raised messages ----

// The message of the E that F raises, or "" when F raises nothing.
template <class E = Exception>
std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const E& e) {
    return e.Message();
  }
  return "";
}

// Runs F and expects an E with exactly Msg.
template <class E = Exception, class F>
void ExpectRaise(F&& f, const std::string& Msg) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected \"" << Msg << "\"";
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), Msg);
  }
}

// ---- Vectors from arrays and back ----
// The vector helpers take any type shaped like TVec, so that the platform suite, which links no
// numeric core, can include this header too.

template <class V>
concept VectorLike = requires(const V& v) {
  { v.Length() } -> std::convertible_to<int>;
  { v.Complex() } -> std::convertible_to<bool>;
  { v.Values() } -> std::convertible_to<const double*>;
  { v.CValues() } -> std::convertible_to<const TCplx*>;
};

template <VectorLike V>
void SetReal(V& v, const std::vector<double>& x) { v.SetIt(false, std::span<const double>(x)); }
template <VectorLike V>
void SetCplx(V& v, const std::vector<TCplx>& x) { v.SetCplx(std::span<const TCplx>(x)); }

// The Length() real values of v.
template <VectorLike V>
std::vector<double> RealOf(const V& v) { return std::vector<double>(v.Values(), v.Values() + v.Length()); }
// The Length() complex values of v.
template <VectorLike V>
std::vector<TCplx> CplxOf(const V& v) { return std::vector<TCplx>(v.CValues(), v.CValues() + v.Length()); }

// x as complex values with zero imaginary parts.
inline std::vector<TCplx> Widen(const std::vector<double>& x) {
  std::vector<TCplx> c(x.size());
  for (size_t i = 0; i < x.size(); ++i) c[i] = TCplx{x[i], 0.0};
  return c;
}

// Copies [from, from + len) of x.
template <typename T>
std::vector<T> Slice(const std::vector<T>& x, size_t from, size_t len) {
  return std::vector<T>(x.begin() + from, x.begin() + from + len);
}

// ---- Near-equality: the same length, every value within Tol (absolute), failures name the index ----

inline void ExpectNear(const std::vector<double>& Got, const std::vector<double>& Want, double Tol) {
  ASSERT_EQ(Got.size(), Want.size());
  for (size_t i = 0; i < Got.size(); ++i) EXPECT_NEAR(Got[i], Want[i], Tol) << "at " << i;
}

inline void ExpectNear(const std::vector<TCplx>& Got, const std::vector<TCplx>& Want, double Tol) {
  ASSERT_EQ(Got.size(), Want.size());
  for (size_t i = 0; i < Got.size(); ++i) {
    EXPECT_NEAR(Got[i].Re, Want[i].Re, Tol) << "at " << i;
    EXPECT_NEAR(Got[i].Im, Want[i].Im, Tol) << "at " << i;
  }
}

// The first V.Length() doubles of V against Want, whatever V holds.
template <VectorLike Vec>
void ExpectValues(const Vec& V, const std::vector<double>& Want, double Tol) {
  ASSERT_EQ(V.Length(), static_cast<int>(Want.size()));
  for (int i = 0; i < V.Length(); ++i) EXPECT_NEAR(V.Values()[i], Want[i], Tol) << "at " << i;
}

// A real V against Want.
template <VectorLike Vec>
void ExpectReal(const Vec& V, const std::vector<double>& Want, double Tol) {
  ASSERT_FALSE(V.Complex());
  ExpectValues(V, Want, Tol);
}

// A complex V against Want.
template <VectorLike Vec>
void ExpectCplx(const Vec& V, const std::vector<TCplx>& Want, double Tol) {
  ASSERT_TRUE(V.Complex());
  ASSERT_EQ(V.Length(), static_cast<int>(Want.size()));
  for (int i = 0; i < V.Length(); ++i) {
    EXPECT_NEAR(V.CValues()[i].Re, Want[i].Re, Tol) << "at " << i;
    EXPECT_NEAR(V.CValues()[i].Im, Want[i].Im, Tol) << "at " << i;
  }
}

// ---- Reference complex arithmetic, by the textbook formulas ----

inline TCplx RefAdd(TCplx a, TCplx b) { return TCplx{a.Re + b.Re, a.Im + b.Im}; }
inline TCplx RefSub(TCplx a, TCplx b) { return TCplx{a.Re - b.Re, a.Im - b.Im}; }
inline TCplx RefMul(TCplx a, TCplx b) { return TCplx{a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re}; }
inline TCplx RefDiv(TCplx a, TCplx b) {
  const double d = b.Re * b.Re + b.Im * b.Im;
  return TCplx{(a.Re * b.Re + a.Im * b.Im) / d, (a.Im * b.Re - a.Re * b.Im) / d};
}

// ---- Stream images ----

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

// ---- Threads ----

// Polls Done until it holds or Limit has passed; answers whether it holds. The limit is generous on
// purpose: tests assert on order and counts, never on how fast another thread gets there.
inline bool WaitFor(const std::function<bool()>& Done,
                    std::chrono::milliseconds Limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
