// Vector storage, length and complex rules, views, copies and the vector pool.

#include "core/Quorbel.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

// CapacityFor uses this value as the smallest capacity, halved for complex data, so pooled vectors
// keep their preset block at smaller lengths.
int VecCacheElements = 0;

namespace {

constexpr std::align_val_t kBlockAlign{32};
// Doubles kept after the capacity: two TCplx, enough for either kind.
constexpr int64_t kReserveDoubles = 4;

// Capacities are kept even: 5 becomes 6 and 4 stays 4.
int RoundUpEven(int Value) { return Value + (Value & 1); }

// Refuses a length or capacity above Limit (a power of two) with the property's name and the limit.
void CheckLimit(const char* Name, int Value, int Limit) {
  // std::countr_zero of a power of two is its exponent, so a Limit of 1024 writes 2^10 in the
  // message.
  if (Value > Limit)
    ERaise(std::string(Name) + " > 2^" + std::to_string(std::countr_zero(static_cast<unsigned>(Limit))) + " not supported");
}

}  // namespace

// --- Classes and published properties ---------------------------------------------------------------

ZUNDRA_PUBLISH(TVecs) {
  // Complex before Length: the length is read in elements of the stored kind.
  P.Prop("Complex", &TVecs::Complex, &TVecs::SetComplex);
  P.Prop("ConditionCheck", &TVecs::ConditionCheck, &TVecs::SetConditionCheck);
  P.Prop("Caption", &TVecs::Caption, &TVecs::SetCaption);
  // "DataValues" follows with the values: a streamed length those bytes cannot fill is refused.
  P.Prop("Length", &TVecs::Length, &TVecs::SetLength).SizesStreamedData(&TVecs::StreamedValueBytes);
  P.Prop("Tag", &TVecs::Tag, &TVecs::SetTag);
}
ZUNDRA_PUBLISH(TVec0) {}
ZUNDRA_PUBLISH(TVec1) {}
ZUNDRA_PUBLISH(TVec) {}

// --- Construction ------------------------------------------------------------------------------------

TVecs::TVecs() = default;

// SetFullRange first restores the vector's own fields from any view. FBlock always holds the owned
// block, so ReleaseBlock frees that block and never memory a view points into.
TVecs::~TVecs() {
  SetFullRange();
  ReleaseBlock();
}

// --- Storage -----------------------------------------------------------------------------------------

void TVecs::TakeBlock(int Capacity, bool AComplex) {
  // Takes Capacity elements of the given kind plus kReserveDoubles, rounded up to a multiple of
  // four doubles: 6 real elements need 10 doubles, rounded to 12, and 6 complex elements need 16.
  // The block is zero-filled, and FBlock is overwritten without being freed, so callers must keep
  // the old pointer themselves.
  const int64_t doubles = static_cast<int64_t>(Capacity) * (AComplex ? 2 : 1) + kReserveDoubles;
  const int64_t rounded = (doubles + 3) / 4 * 4;  // whole 32-byte lines
  auto* block = static_cast<double*>(::operator new(static_cast<size_t>(rounded) * sizeof(double), kBlockAlign));
  std::memset(block, 0, static_cast<size_t>(rounded) * sizeof(double));
  FBlock = block;
  FBlockDoubles = rounded;
}

void TVecs::ReleaseBlock() {
  if (FBlock != nullptr) ::operator delete(FBlock, kBlockAlign);
  FBlock = nullptr;
  FBlockDoubles = 0;
}

int TVecs::CapacityFor(int Len) const {
  // The floor is counted in real elements, so it is halved for complex ones. With VecCacheElements
  // = 100, a complex length of 10 gets capacity 50; with no floor, a real length of 7 gets
  // capacity 8.
  const int floor = FComplex ? VecCacheElements / 2 : VecCacheElements;
  return RoundUpEven(std::max(Len, floor));
}

void TVecs::SetActualLength(int Value) {
  if (Value < 0) ERaise("SetActualLength: Value < 0");
  CheckLimit("ActualLength", Value, MaxLength());
  // Only a changed capacity reallocates. The new block is zero-filled, and the old values are not
  // carried over.
  const int capacity = RoundUpEven(Value);
  if (capacity == FActualLength) return;
  // A view cannot reallocate, because its storage lies in the owner's block.
  if (FIsSubRange) ERaise("IsSubRange = True!");
  // Take the new block first, so a failed allocation leaves the vector as it was.
  double* old = FBlock;
  FBlock = nullptr;
  try {
    if (capacity > 0) TakeBlock(capacity, FComplex);
  } catch (...) {
    FBlock = old;
    throw;
  }
  if (old != nullptr) ::operator delete(old, kBlockAlign);
  // With capacity 0 no block is taken, so FBlock stays null and the recorded block size is
  // cleared.
  if (capacity == 0) FBlockDoubles = 0;
  FActualLength = capacity;
  FValues = FBlock;
  // When the capacity shrinks below the length, the length is cut to the capacity, which also
  // changes the transform length.
  if (FLength > capacity) {
    FLength = capacity;
    MarkFFTOrderStale();
  }
}

double* TVecs::Reserve() {
  // The reserve is the kReserveDoubles doubles that follow the values inside the block. A view, or
  // a vector without storage, uses FViewReserve instead, because the doubles past a view's end are
  // the owner's data.
  if (FIsSubRange || FValues == nullptr) return FViewReserve;
  return FValues + DoubleCount();
}

TViewReserveScope::TViewReserveScope(TVecs& V) : FPastValues(nullptr), FReserve(V.FViewReserve) {
  // For a view with values, the doubles after the view's end trade places with FViewReserve, and
  // the destructor swaps them back. Whatever is written there during the scope therefore ends up
  // in FViewReserve, and the owner's values return unchanged.
  if (V.FIsSubRange && V.FValues != nullptr) {
    FPastValues = V.FValues + V.DoubleCount();
    std::swap_ranges(FPastValues, FPastValues + kReserveDoubles, FReserve);
  }
}

TViewReserveScope::~TViewReserveScope() {
  if (FPastValues != nullptr) std::swap_ranges(FPastValues, FPastValues + kReserveDoubles, FReserve);
}

// --- Length and complex flag ----------------------------------------------------------------------

void TVecs::FireSetLength() {
  Fire(OnSetLength, this);
}

void TVecs::SetLength(int Value) {
  if (Value < 0) ERaise("Value < 0");
  if (Value == FLength) return;
  CheckLimit("Length", Value, MaxLength());
  if (FIsSubRange) ERaise("IsSubRange = True!");
  // Every check runs before anything changes, so a refused length leaves the vector as it was. The
  // values survive only when the capacity stays the same.
  MarkFFTOrderStale();
  SetActualLength(CapacityFor(Value));
  FLength = Value;
  FireSetLength();
}

void TVecs::SetComplex(bool Value) {
  if (Value == FComplex) return;
  FComplex = Value;
  if (Value) {
    // Only the counts change: the same doubles are read as half as many complex pairs, so 10 real
    // values become 5 complex ones, and the transform order drops by one with the halved length.
    FLength /= 2;
    FActualLength /= 2;
    --FFFTOrder;
    if (FFFTOrder < 1) MarkFFTOrderStale();  // length 1 is no transform length
  } else {
    FLength *= 2;
    FActualLength *= 2;
    ++FFFTOrder;
  }
  FireSetLength();
}

TVec* TVecs::Size(int Len, bool AComplex, bool) {
  // Complex is set first so that the length is counted in elements of the requested kind.
  SetComplex(AComplex);
  SetLength(Len);
  return static_cast<TVec*>(this);
}

void TVecs::Resize(int Len, bool ZeroIt) {
  if (Len < 0) ERaise("Value < 0");
  if (Len == FLength) return;
  CheckLimit("Length", Len, MaxLength());
  if (FIsSubRange) ERaise("IsSubRange = True!");
  const int oldLength = FLength;
  const int capacity = CapacityFor(Len);
  // Unlike SetLength, Resize keeps the first min(old, new) elements when it needs a new block.
  // When the capacity is unchanged, the values stay where they are.
  if (capacity != FActualLength) {
    // A new block with the kept values moved over; the old one goes only after the copy succeeded.
    double* old = FBlock;
    FBlock = nullptr;
    try {
      TakeBlock(capacity, FComplex);
    } catch (...) {
      FBlock = old;
      throw;
    }
    if (old != nullptr) {
      MoveElements(FBlock, old, std::min(oldLength, Len));
      ::operator delete(old, kBlockAlign);
    }
    FActualLength = capacity;
    FValues = FBlock;
  }
  FLength = Len;
  MarkFFTOrderStale();
  // Only the new tail is zeroed. For example, complex data growing from 3 to 5 elements fill
  // doubles 6 to 9.
  if (ZeroIt && Len > oldLength) {
    const int w = Width();
    std::fill(FValues + static_cast<int64_t>(oldLength) * w, FValues + static_cast<int64_t>(Len) * w, 0.0);
  }
  FireSetLength();
}

void TVecs::MoveElements(double* Dst, const double* Src, int Count) const {
  // Count is in elements of Width() doubles each. memmove allows the source and destination to
  // overlap, as they do in a Copy within one vector.
  if (Count <= 0 || Dst == Src) return;
  std::memmove(Dst, Src, static_cast<size_t>(Count) * Width() * sizeof(double));
}

void TVecs::SetIt(bool AComplex, std::span<const double> A) {
  SetComplex(AComplex);
  // A complex span is read as pairs of real and imaginary parts; an odd last double is not copied.
  const int count = static_cast<int>(AComplex ? A.size() / 2 : A.size());
  SetLength(count);
  MoveElements(FValues, A.data(), count);
}

void TVecs::SetCplx(std::span<const TCplx> A) {
  SetComplex(true);
  const int count = static_cast<int>(A.size());
  SetLength(count);
  MoveElements(FValues, reinterpret_cast<const double*>(A.data()), count);
}

// --- Copying -------------------------------------------------------------------------------------------

void TVecs::Copy(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  // Copying a vector onto itself does nothing; otherwise SetLength may take a new block before the
  // values are moved.
  if (Vec == this) return;
  SetComplex(Vec->Complex());
  SetLength(Vec->Length());
  MoveElements(FValues, Vec->Values(), FLength);
}

void TVecs::Assign(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  SetConditionCheck(Vec->ConditionCheck());
  SetCaption(Vec->Caption());
  SetTag(Vec->Tag());
  // The properties are set first and the values copied last.
  Copy(Vec);
}

TVec* TVec0::Size(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  return TVecs::Size(Vec->Length(), Vec->Complex());
}

void TVec1::Resize(TVec* Vec, int Len, bool ZeroIt) {
  NilCheck(Vec, "Vec = nil");
  // Resizing from itself must keep the values, which Size does not promise, so this case goes
  // through TVecs::Resize.
  if (Vec == this) {
    TVecs::Resize(Len, ZeroIt);
    return;
  }
  Size(Len, Vec->Complex());
  const int kept = std::min(Vec->Length(), Len);
  MoveElements(Values(), Vec->Values(), kept);
  // Elements beyond Vec's length are zeroed only when ZeroIt is set.
  if (ZeroIt && kept < Len) {
    const int w = Width();
    std::fill(Values() + static_cast<int64_t>(kept) * w, Values() + static_cast<int64_t>(Len) * w, 0.0);
  }
}

void TVec1::Copy(TVec* Vec1, TVec* Vec2) {
  NilCheck(Vec1, "Vec1 = nil");
  NilCheck(Vec2, "Vec2 = nil");
  if (Vec1->Complex() != Vec2->Complex()) ERaise("Vec1.Complex <> Vec2.Complex");
  // This vector cannot be one of the sources, because Size may take a new block before the sources
  // are read.
  if (Vec1 == this) ERaise("Self = Vec1");
  if (Vec2 == this) ERaise("Self = Vec2");
  const int64_t total = static_cast<int64_t>(Vec1->Length()) + Vec2->Length();
  if (total > INT32_MAX) ERaise("Vec1.Length + Vec2.Length > MaxInt");
  Size(static_cast<int>(total), Vec1->Complex());
  const int w = Width();
  MoveElements(Values(), Vec1->Values(), Vec1->Length());
  // For example, lengths 3 and 4 give 7, with Vec2's values starting at element 3.
  MoveElements(Values() + static_cast<int64_t>(Vec1->Length()) * w, Vec2->Values(), Vec2->Length());
}

void TVec::Copy(TVec* Vec, int VecIndex, int Index, int Len) {
  NilCheck(Vec, "Vec = nil");
  // A zero Len returns before any check, even with negative indices.
  if (Len == 0) return;
  if (Len < 0 || Index < 0 || VecIndex < 0) ERaise("Len < 0 or Index < 0 VecIndex < 0");
  // The 64-bit sums keep Index + Len from overflowing before the comparison.
  if (static_cast<int64_t>(Index) + Len > Length()) ERaise("Index+Len > Length");
  if (static_cast<int64_t>(VecIndex) + Len > Vec->Length()) ERaise("VecIndex+Len > Vec.Length");
  if (Vec->Complex() != Complex()) ERaise("Vec.Complex <> Complex");
  const int w = Width();
  MoveElements(Values() + static_cast<int64_t>(Index) * w, Vec->Values() + static_cast<int64_t>(VecIndex) * w, Len);
}

// --- Work areas ------------------------------------------------------------------------------------------

namespace {

template <class E>
void SplitWorkAreas(E* Base, int Len1, int Len2, int Len3, E*& P1, E*& P2, E*& P3, E*& P4) {
  // The four areas follow one another in a single block, and Len4 only counts toward the total.
  // For example, lengths 3, 2, 2 and 2 give P2 = Base + 3, P3 = Base + 5 and P4 = Base + 7.
  P1 = Base;
  P2 = P1 + Len1;
  P3 = P2 + Len2;
  P4 = P3 + Len3;
}

int WorkAreaLength(int Len1, int Len2, int Len3, int Len4) {
  if (Len1 < 0 || Len2 < 0 || Len3 < 0 || Len4 < 0) ERaise("Value < 0");
  // The lengths are summed in 64 bits, so a total above INT32_MAX is refused instead of wrapping.
  const int64_t total = static_cast<int64_t>(Len1) + Len2 + Len3 + Len4;
  if (total > INT32_MAX) ERaise("Len1+Len2+Len3+Len4 > MaxInt");
  return static_cast<int>(total);
}

}  // namespace

void TVecs::WorkAreas(int Len1, int Len2, int Len3, int Len4, double*& P1, double*& P2, double*& P3, double*& P4) {
  const int total = WorkAreaLength(Len1, Len2, Len3, Len4);
  // Size may take a new block, so P1 to P4 stay valid only until this vector is sized again, and
  // the caller fills them.
  Size(total, false);
  SplitWorkAreas(Values(), Len1, Len2, Len3, P1, P2, P3, P4);
}

void TVecs::WorkAreas(int Len1, int Len2, int Len3, int Len4, TCplx*& P1, TCplx*& P2, TCplx*& P3, TCplx*& P4) {
  const int total = WorkAreaLength(Len1, Len2, Len3, Len4);
  Size(total, true);
  SplitWorkAreas(CValues(), Len1, Len2, Len3, P1, P2, P3, P4);
}

// --- Sub-ranges ----------------------------------------------------------------------------------------

void TVecs::BeginView(double* Start, int64_t Avail, bool AComplex, int Index, int Len, const char* RangeMsg) {
  if (Index < 0 || Len < 0) ERaise("(Index < 0) or (Len < 0)");
  if (static_cast<int64_t>(Index) + Len > Avail) ERaise(RangeMsg);
  // The owner's state is saved only on the first view, so a view of a view still returns to the
  // owner's own length and kind.
  if (!FIsSubRange) {
    FSActualLength = FActualLength;
    FSLength = FLength;
    FSComplex = FComplex;
    FIsSubRange = true;
  }
  FComplex = AComplex;
  // Index counts in elements of the view's kind, which are two doubles each when complex.
  FValues = Start == nullptr ? nullptr : Start + static_cast<int64_t>(Index) * (AComplex ? 2 : 1);
  FLength = Len;
  FActualLength = Len;
  MarkFFTOrderStale();
}

void TVecs::SetSubRange(int Index, int Len) {
  // Own storage counted in elements of the current kind.
  const int sLength = FIsSubRange ? FSLength : FLength;
  const bool sComplex = FIsSubRange ? FSComplex : FComplex;
  // The available elements are measured on the owner's storage but counted in the current kind: 10
  // own real values allow 5 complex ones, and 5 own complex values allow 10 real ones.
  int64_t avail = sLength;
  if (FComplex && !sComplex) avail = sLength / 2;
  if (!FComplex && sComplex) avail = static_cast<int64_t>(sLength) * 2;
  BeginView(FBlock, avail, FComplex, Index, Len, "(Index + Len) > SLength");
}

void TVecs::SetFullRange() {
  // A view never moves FBlock, so pointing FValues back at it restores the owner's values.
  if (!FIsSubRange) return;
  FIsSubRange = false;
  FValues = FBlock;
  FActualLength = FSActualLength;
  FLength = FSLength;
  FComplex = FSComplex;
  MarkFFTOrderStale();
}

// --- Lending -------------------------------------------------------------------------------------------

void Enlist(TVec* Vec, std::span<double>& A) {
  NilCheck(Vec, "Vec = nil");
  // The span covers DoubleCount doubles inside the vector's storage, so it is good only until the
  // vector is re-sized.
  A = std::span<double>(Vec->Values(), static_cast<size_t>(Vec->DoubleCount()));
}

void Enlist(TVec* Vec, std::span<TCplx>& A) {
  NilCheck(Vec, "Vec = nil");
  // A real vector is lent as pairs of doubles, so 7 real values give 3 complex elements.
  A = std::span<TCplx>(Vec->CValues(), static_cast<size_t>(Vec->Complex() ? Vec->Length() : Vec->Length() / 2));
}

void Enlist(TVec* Vec1, TVec* Vec2, std::span<TCplx>& A1, std::span<TCplx>& A2) {
  Enlist(Vec1, A1);
  Enlist(Vec2, A2);
}

// Dismiss only empties the spans; the vector itself is untouched.
void Dismiss(std::span<double>& A) { A = {}; }
void Dismiss(std::span<TCplx>& A) { A = {}; }
void Dismiss(std::span<TCplx>& A1, std::span<TCplx>& A2) {
  A1 = {};
  A2 = {};
}

// --- Pool -------------------------------------------------------------------------------------------------

void TVecs::PoolPreset(int Elements) {
  // Sizing to Elements takes the block, and going back to length 0 keeps it when VecCacheElements
  // equals Elements, since CapacityFor(0) then gives the same floor. For example, Elements = 100
  // gives capacity 100 both times.
  Size(Elements, false);
  Size(0, false);
}

void TVecs::PoolReset() {
  // The last borrower's handler must not follow the vector to its next one (nor see this reset).
  OnSetLength = nullptr;
  // The view ends first, because SetLength refuses a view.
  SetFullRange();
  SetComplex(false);
  SetLength(0);
  SetConditionCheck(true);
  FRandUniInit = false;
  FRandGausInit = false;
  FCaption.clear();
  FCZero = C_ZERO;
  FCOne = C_ONE;
  // The check comes after the reset, so the vector is already back to its fresh state when this
  // raises, and TObjectPool::Give still frees its slot.
  if (FBlockLevel > 0) ERaise("BlockLevel > 0");
}
