#pragma once
// Arithmetic spelled the same for double and TCplx, so that one template serves the real and the
// complex form of a routine. For the numeric core's own sources.

#include "core/ScalarMath.h"

#include <type_traits>

namespace scalar_generic {

inline double Add(double A, double B) { return A + B; }
inline TCplx Add(const TCplx& A, const TCplx& B) { return {A.Re + B.Re, A.Im + B.Im}; }
inline double Sub(double A, double B) { return A - B; }
inline TCplx Sub(const TCplx& A, const TCplx& B) { return {A.Re - B.Re, A.Im - B.Im}; }
inline double Mul(double A, double B) { return A * B; }
inline TCplx Mul(const TCplx& A, const TCplx& B) {
  return {A.Re * B.Re - A.Im * B.Im, A.Re * B.Im + A.Im * B.Re};
}
inline double Div(double A, double B) { return A / B; }
inline TCplx Div(const TCplx& A, const TCplx& B) { return CDiv(A, B); }
inline double ConjOf(double A) { return A; }
inline TCplx ConjOf(const TCplx& A) { return Conj(A); }
inline double SqrAbs(double A) { return A * A; }
inline double SqrAbs(const TCplx& A) { return A.Re * A.Re + A.Im * A.Im; }

template <class T>
constexpr T One();
template <>
constexpr double One<double>() { return 1.0; }
template <>
constexpr TCplx One<TCplx>() { return C_ONE; }

template <class T>
constexpr T Zero();
template <>
constexpr double Zero<double>() { return 0.0; }
template <>
constexpr TCplx Zero<TCplx>() { return C_ZERO; }

// The values of a vector as T (TVec's Values() or CValues()).
template <class T, class V>
T* ValuesOf(V* Vec) {
  if constexpr (std::is_same_v<T, double>)
    return Vec->Values();
  else
    return Vec->CValues();
}

}  // namespace scalar_generic
