#pragma once
// Arithmetic spelled the same for double and TCplx, so that one template serves the real and the
// complex form of a routine, and VisitValues, which hands a vector's values to that template as
// double* or TCplx* by its Complex flag. For the core, the routines and the components alike.

#include "core/ScalarMath.h"

#include <cmath>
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
// |A|.
inline double Magnitude(double A) { return std::fabs(A); }
inline double Magnitude(const TCplx& A) { return CAbs(A); }
// A times a real factor (both parts of a complex A).
inline double Scale(double A, double F) { return A * F; }
inline TCplx Scale(const TCplx& A, double F) { return {A.Re * F, A.Im * F}; }
// A > B: reals by value, complex values in the library's complex order (Bigger).
inline bool Greater(double A, double B) { return A > B; }
inline bool Greater(const TCplx& A, const TCplx& B) { return Bigger(A, B); }
// A value kept as TCplx, and read back as T: a real value keeps Im 0 and reads as Re.
inline TCplx AsCplx(double A) { return {A, 0}; }
inline TCplx AsCplx(const TCplx& A) { return A; }
template <class T>
T FromCplx(const TCplx& Z) {
  if constexpr (std::is_same_v<T, double>)
    return Z.Re;
  else
    return Z;
}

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

// F(values + Index) with the vector's values as double* when it is real and as TCplx* when it is
// complex (Index counts values of that kind); answers what F answers. F is a generic lambda or an
// overload set that takes either pointer.
template <class V, class F>
decltype(auto) VisitValues(V* Vec, F&& Fn, int Index = 0) {
  if (Vec->Complex()) return Fn(Vec->CValues() + Index);
  return Fn(Vec->Values() + Index);
}

}  // namespace scalar_generic
