/*
 * Keeps a set as 256 bits in four 64-bit words. An element's ordinal divided by 64 picks the word
 * and the remainder picks the bit, so Include, Exclude and Contains each touch one word, and the
 * set operators combine the words pairwise. Every member is constexpr, so a set can be built in a
 * constant expression, where an out-of-range ordinal stops compilation instead of throwing.
 */
#pragma once
// Pascal sets over unscoped enumerations: `TSet<TComponentStateItem>`, written
// `TSet<E>{csLoading, csReading}`. A set holds ordinals 0..255, as a Pascal set does; an ordinal outside
// that range raises std::out_of_range (a programming error, never a stored value).

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>

template <typename E>
class TSet {
  static_assert(std::is_enum_v<E>, "TSet holds enumeration values");

public:
  static constexpr int MaxOrdinal = 255;

  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }

  constexpr TSet& Include(E e) {
    FWords[Word(e)] |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    FWords[Word(e)] &= ~Bit(e);
    return *this;
  }
  constexpr bool Contains(E e) const { return (FWords[Word(e)] & Bit(e)) != 0; }
  constexpr bool Empty() const {
    for (uint64_t w : FWords)
      if (w != 0) return false;
    return true;
  }

  // Union, difference and intersection, as Pascal's +, - and *.
  friend constexpr TSet operator+(TSet a, const TSet& b) {
    for (std::size_t i = 0; i < Words; ++i) a.FWords[i] |= b.FWords[i];
    return a;
  }
  friend constexpr TSet operator-(TSet a, const TSet& b) {
    for (std::size_t i = 0; i < Words; ++i) a.FWords[i] &= ~b.FWords[i];
    return a;
  }
  friend constexpr TSet operator*(TSet a, const TSet& b) {
    for (std::size_t i = 0; i < Words; ++i) a.FWords[i] &= b.FWords[i];
    return a;
  }
  constexpr TSet& operator+=(const TSet& b) { return *this = *this + b; }
  constexpr TSet& operator-=(const TSet& b) { return *this = *this - b; }
  constexpr TSet& operator*=(const TSet& b) { return *this = *this * b; }
  friend constexpr bool operator==(const TSet& a, const TSet& b) = default;

private:
  // 256 / 64 gives 4 words. MaxOrdinal + 1 must stay a multiple of 64, or the top ordinals would
  // index past the last word.
  static constexpr std::size_t Words = (MaxOrdinal + 1) / 64;

  static constexpr std::size_t Ordinal(E e) {
    // Goes through long long so that a negative value of a signed underlying type fails the range
    // check instead of wrapping to a huge size_t.
    const long long v = static_cast<long long>(e);
    if (v < 0 || v > MaxOrdinal) throw std::out_of_range("Set element out of range");
    return static_cast<std::size_t>(v);
  }
  static constexpr std::size_t Word(E e) { return Ordinal(e) / 64; }
  // Example: ordinal 70 is bit 70 % 64 = 6 of word 70 / 64 = 1.
  static constexpr uint64_t Bit(E e) { return uint64_t{1} << (Ordinal(e) % 64); }

  std::array<uint64_t, Words> FWords{};
};
