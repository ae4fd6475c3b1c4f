// Vector storage, length and complex rules, events, views, copies and element access.

#include "core/Quorbel.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Writes Start, Start+1, ... into every stored Double, so a complex vector of Length 3 gets 6
// values and element k holds (Start+2k, Start+2k+1); with Start 1 on a real vector of length 3 the
// values are 1, 2, 3, which is why v[2] reads 3.0 once the block is kept.
void Fill(TVec& V, double Start) {
  const int n = V.Complex() ? 2 * V.Length() : V.Length();
  for (int i = 0; i < n; ++i) V.Values()[i] = Start + i;
}

// Checks the address as an integer modulo 32; a null pointer would also pass, so it is only
// applied to vectors with a nonzero length.
bool Aligned32(const void* P) { return reinterpret_cast<uintptr_t>(P) % 32 == 0; }

// Counts OnSetLength calls of one vector.
struct EventCounter {
  int Count = 0;
  TObject* LastSender = nullptr;
  // Replaces any handler already assigned to OnSetLength, and the lambda captures this, so the
  // counter must outlive every change made to the vector it is attached to.
  void Attach(TVec& V) {
    V.OnSetLength = [this](TObject* Sender) {
      ++Count;
      LastSender = Sender;
    };
  }
};

}  // namespace

// Capacity rounds up to an even count: length 3 gives 4 and length 5 gives 6. Growing from 3 to 4
// fits the capacity, so the block and its values stay; 5 needs a new block. Length 0 frees the
// block and Values returns null.
TEST(VectorStorage, CapacityIsEvenAndValuesSurviveOnlyTheSameBlock) {
  TVec v;
  EXPECT_EQ(v.Values(), nullptr);
  v.SetLength(3);
  EXPECT_EQ(v.ActualLength(), 4);
  Fill(v, 1);
  const double* block = v.Values();
  v.SetLength(4);
  EXPECT_EQ(v.ActualLength(), 4);
  EXPECT_EQ(v.Values(), block);
  EXPECT_EQ(v[2], 3.0);
  v.SetLength(5);
  EXPECT_EQ(v.ActualLength(), 6);
  // A new block is zero-filled, reserve included.
  for (int i = 0; i < 5 + 2; ++i) EXPECT_EQ(v.Values()[i], 0.0) << i;
  v.SetLength(0);
  EXPECT_EQ(v.ActualLength(), 0);
  EXPECT_EQ(v.Values(), nullptr);
}

// The reserve is two elements of the current kind right after the values: Values + len for real (2
// Doubles), Values + 2*len for complex (4 Doubles), and every reserve Double is written to catch
// an overrun.
TEST(VectorStorage, ValuesAre32ByteAlignedWithAReserveOfTwoElements) {
  TVec v;
  for (bool complex : {false, true}) {
    for (int len : {1, 2, 3, 7, 8, 33, 1000}) {
      v.Size(len, complex);
      EXPECT_TRUE(Aligned32(v.Values())) << len;
      // Both reserve elements lie inside the block right after the values.
      EXPECT_EQ(v.Reserve(), v.Values() + (complex ? 2 : 1) * len);
      double* r = v.Reserve();
      for (int k = 0; k < (complex ? 4 : 2); ++k) r[k] = 1.0;  // ASan catches an overrun
    }
  }
  // A real vector at full capacity switched to complex still has two TCplx of reserve.
  v.Size(8, false);
  v.SetComplex(true);
  EXPECT_EQ(v.Length(), 4);
  TCplx* cr = v.CReserve();
  cr[0] = cr[1] = Cplx(1, 1);
}

TEST(VectorStorage, SetActualLengthRules) {
  TVec v;
  v.SetLength(5);
  Fill(v, 1);
  // Capacity 6 was already allocated by SetLength(5), so nothing is reallocated.
  v.SetActualLength(6);  // same capacity: the block and values stay
  EXPECT_EQ(v[4], 5.0);
  // 3 rounds up to 4, less than the current 6, so a new block is taken and Length 5 is cut down to
  // the capacity 4.
  v.SetActualLength(3);  // rounds to 4: a new block, the length is cut
  EXPECT_EQ(v.ActualLength(), 4);
  EXPECT_EQ(v.Length(), 4);
  EXPECT_EQ(MessageOf([&] { v.SetActualLength(-2); }), "SetActualLength: Value < 0");
  // An active view refuses any capacity change, whatever the requested size.
  v.SetSubRange(0, 2);
  EXPECT_EQ(MessageOf([&] { v.SetActualLength(10); }), "IsSubRange = True!");
}

TEST(VectorStorage, RealFiveToComplexTwoToRealFour) {
  TVec v;
  // Five reals take capacity 6. As complex, the pairs (1,2) and (3,4) become 2 values with
  // capacity 3, and the odd fifth Double is ignored; switching back gives 4 reals and capacity 6.
  v.SetIt(false, {1, 2, 3, 4, 5});
  EXPECT_EQ(v.ActualLength(), 6);
  v.SetComplex(true);
  EXPECT_EQ(v.Length(), 2);
  EXPECT_EQ(v.ActualLength(), 3);
  EXPECT_EQ(v.CValues(1).Re, 3.0);
  EXPECT_EQ(v.CValues(1).Im, 4.0);
  v.SetComplex(false);
  EXPECT_EQ(v.Length(), 4);
  EXPECT_EQ(v.ActualLength(), 6);
  EXPECT_EQ(v[3], 4.0);
}

TEST(VectorStorage, LengthErrors) {
  TVec v;
  EXPECT_EQ(MessageOf([&] { v.SetLength(-1); }), "Value < 0");
  EXPECT_EQ(MessageOf([&] { v.Resize(-1, true); }), "Value < 0");
  EXPECT_EQ(v.Length(), 0);
}

// A length beyond what a vector can hold (2^30 Doubles: 2^30 real, 2^29 complex values) is refused
// with the library's exception naming the property and the limit, before anything is allocated,
// and the vector stays as it was; 2^31 - 1 is refused as too long, not as negative.
TEST(VectorStorage, LengthsBeyondTheLimitAreRefused) {
  struct TCase {
    const char* Name;
    bool Complex;
    std::function<void(TVec&, int)> Set;
    const char* Message;
  };
  const std::vector<TCase> cases = {
      {"SetLength", false, [](TVec& v, int n) { v.SetLength(n); }, "Length > 2^30 not supported"},
      {"Resize", false, [](TVec& v, int n) { v.Resize(n, true); }, "Length > 2^30 not supported"},
      {"Size", false, [](TVec& v, int n) { v.Size(n, false); }, "Length > 2^30 not supported"},
      {"SetActualLength", false, [](TVec& v, int n) { v.SetActualLength(n); }, "ActualLength > 2^30 not supported"},
      {"complex SetLength", true, [](TVec& v, int n) { v.SetLength(n); }, "Length > 2^29 not supported"},
      {"complex SetActualLength", true, [](TVec& v, int n) { v.SetActualLength(n); }, "ActualLength > 2^29 not supported"},
  };
  for (const TCase& c : cases) {
    // Each case starts from 4 Doubles (2 complex values); checking Length and Values()[3] after
    // the refusal shows that the vector was left untouched.
    const int limit = c.Complex ? MaxVecDoubles / 2 : MaxVecDoubles;
    for (const int n : {limit + 1, limit + 2, 2147483646, 2147483647}) {
      TVec v;
      v.SetIt(c.Complex, {1, 2, 3, 4});
      EXPECT_EQ(MessageOf([&] { c.Set(v, n); }), c.Message) << c.Name << " " << n;
      EXPECT_EQ(v.Length(), c.Complex ? 2 : 4) << c.Name;
      EXPECT_EQ(v.Values()[3], 4.0) << c.Name;
    }
  }
  TVec v;
  EXPECT_EQ(v.MaxLength(), MaxVecDoubles);
  v.SetComplex(true);
  EXPECT_EQ(v.MaxLength(), MaxVecDoubles / 2);
}

// Growing keeps the three existing values and zeroes indices 3..7; shrinking to 2 keeps the first
// two.
TEST(VectorStorage, ResizeKeepsAndZeroes) {
  TVec v;
  v.SetIt(false, {1, 2, 3});
  v.Resize(8, true);
  ASSERT_EQ(v.Length(), 8);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[2], 3.0);
  for (int i = 3; i < 8; ++i) EXPECT_EQ(v[i], 0.0);
  v.Resize(2, false);
  ASSERT_EQ(v.Length(), 2);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 2.0);

  // Within the capacity the block stays, and ZeroIt clears what lay there before.
  TVec c;
  // Four complex values occupy 8 Doubles. Shrinking to 1 and regrowing to 3 stays within that
  // capacity: element 0 keeps (1,2), and elements 1 and 2, which held (3,4) and (5,6), come back
  // as zero.
  c.SetCplx({Cplx(1, 2), Cplx(3, 4), Cplx(5, 6), Cplx(7, 8)});
  c.Resize(1, false);
  c.Resize(3, true);
  EXPECT_EQ(c.CValues(0).Im, 2.0);
  EXPECT_EQ(c.CValues(1).Re, 0.0);
  EXPECT_EQ(c.CValues(2).Im, 0.0);
}

TEST(VectorStorage, SetItAndSetCplx) {
  TVec v;
  // The list is read in pairs, so {1,2,3} gives one complex value (1,2) and the third Double is
  // dropped.
  v.SetIt(true, {1, 2, 3});
  ASSERT_TRUE(v.Complex());
  ASSERT_EQ(v.Length(), 1);
  EXPECT_EQ(v.CValues(0).Re, 1.0);
  EXPECT_EQ(v.CValues(0).Im, 2.0);
  v.SetIt(false, {});
  EXPECT_FALSE(v.Complex());
  EXPECT_EQ(v.Length(), 0);
  std::vector<TCplx> z{Cplx(1, -1), Cplx(2, -2)};
  v.SetCplx(z);
  ASSERT_TRUE(v.Complex());
  ASSERT_EQ(v.Length(), 2);
  EXPECT_EQ(v.CValues(1).Im, -2.0);
}

TEST(VectorEvents, OnSetLengthFiresOnEffectiveChangesOnly) {
  struct Case {
    const char* Name;
    std::function<void(TVec&, TVec&)> Act;
    int Expected;
  };
  // Size(3,true) and Copy from a complex vector each fire twice, once when the flag changes and
  // once when the length changes. SetActualLength fires nothing, even when it cuts the length, and
  // WorkAreas fires once.
  const std::vector<Case> cases = {
      {"SetLength to the same length", [](TVec& v, TVec&) { v.SetLength(4); }, 0},
      {"SetLength", [](TVec& v, TVec&) { v.SetLength(7); }, 1},
      {"SetComplex(true) on a real vector", [](TVec& v, TVec&) { v.SetComplex(true); }, 1},
      {"SetComplex to the same flag", [](TVec& v, TVec&) { v.SetComplex(false); }, 0},
      {"Size switching flag and length", [](TVec& v, TVec&) { v.Size(3, true); }, 2},
      {"Size with the same shape", [](TVec& v, TVec&) { v.Size(4, false); }, 0},
      {"SetActualLength alone", [](TVec& v, TVec&) { v.SetActualLength(100); }, 0},
      {"SetActualLength cutting the length", [](TVec& v, TVec&) { v.SetActualLength(2); }, 0},
      {"SetSubRange and SetFullRange", [](TVec& v, TVec&) { v.SetSubRange(1, 2); v.SetFullRange(); }, 0},
      {"Resize", [](TVec& v, TVec&) { v.Resize(9, true); }, 1},
      {"Copy from a complex vector", [](TVec& v, TVec& s) { s.Size(5, true); v.Copy(&s); }, 2},
      {"Copy from an equal shape", [](TVec& v, TVec& s) { s.Size(4, false); v.Copy(&s); }, 0},
      {"WorkAreas", [](TVec& v, TVec&) { double *a, *b, *c, *d; v.WorkAreas(1, 2, 3, 4, a, b, c, d); }, 1},
  };
  for (const Case& c : cases) {
    TVec v, src;
    // The counter is attached after SetLength(4), so the setup itself is never counted.
    v.SetLength(4);
    EventCounter counter;
    counter.Attach(v);
    c.Act(v, src);
    EXPECT_EQ(counter.Count, c.Expected) << c.Name;
    if (c.Expected > 0) {
      EXPECT_EQ(counter.LastSender, &v) << c.Name;
    }
  }
}

// Each change takes effect before its event fires. Size(6,true) on an empty vector switches the
// flag first, with length still 0, and then sets the length; this test pins that order.
TEST(VectorEvents, HandlerSeesTheNewState) {
  TVec v;
  std::vector<std::pair<int, bool>> seen;
  v.OnSetLength = [&](TObject*) { seen.emplace_back(v.Length(), v.Complex()); };
  v.Size(6, true);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(0, true));
  EXPECT_EQ(seen[1], std::make_pair(6, true));
}

// These bounds checks run whether ConditionCheck is on or off, and the messages are compared
// verbatim, including the trailing space in "Indx < 0 ".
TEST(VectorAccess, ElementChecksRaiseTheMessagesAlways) {
  TVec v;
  v.SetIt(false, {1, 2, 3});
  for (bool check : {true, false}) {
    v.SetConditionCheck(check);
    EXPECT_EQ(MessageOf([&] { (void)v[3]; }), "Indx > Length-1");
    EXPECT_EQ(MessageOf([&] { (void)v[-1]; }), "Indx < 0 ");
    EXPECT_EQ(MessageOf([&] { v.SetDefaultArray(3, 0); }), "Indx > Length-1");
    EXPECT_EQ(MessageOf([&] { (void)v.Values(3); }), "Indx > Length-1");
    EXPECT_EQ(MessageOf([&] { (void)v.CValues(1); }), "Indx > Length-1");
  }
  v[1] = 7;
  EXPECT_EQ(v.DefaultArray(1), 7.0);
  // The default property of a complex vector addresses interleaved Doubles, checked against Length.
  TVec c;
  c.SetCplx({Cplx(1, 2), Cplx(3, 4)});
  // c[1] is the imaginary part of element 0, and c[2] is refused because the index is checked
  // against Length 2 even though 4 Doubles exist.
  EXPECT_EQ(c[1], 2.0);
  EXPECT_EQ(MessageOf([&] { (void)c[2]; }), "Indx > Length-1");
  EXPECT_EQ(c.Values(3), 4.0);  // all 2*Length Doubles through Values
  c.SetCValues(1, Cplx(9, 8));
  EXPECT_EQ(c.Values(2), 9.0);
}

// Copy takes only the shape and values, so b keeps its own empty caption and ConditionCheck on.
// Assign additionally brings over Caption, Tag and ConditionCheck.
TEST(VectorCopy, CopyAndAssign) {
  TVec a, b;
  a.SetCplx({Cplx(1, 2), Cplx(3, 4)});
  a.SetCaption("source");
  a.SetTag(7);
  a.SetConditionCheck(false);
  b.Copy(&a);
  EXPECT_TRUE(b.Complex());
  EXPECT_EQ(b.CValues(1).Im, 4.0);
  EXPECT_EQ(b.Caption(), "");
  EXPECT_TRUE(b.ConditionCheck());
  b.Assign(&a);
  EXPECT_EQ(b.Caption(), "source");
  EXPECT_EQ(b.Tag(), 7);
  EXPECT_FALSE(b.ConditionCheck());
  b.Copy(&b);  // onto itself: unchanged
  EXPECT_EQ(b.CValues(0).Re, 1.0);
  EXPECT_EQ(MessageOf([&] { b.Copy(nullptr); }), "Vec = nil");
}

TEST(VectorCopy, RangedCopy) {
  TVec dst, src;
  dst.SetIt(false, {0, 0, 0, 0, 0});
  src.SetIt(false, {1, 2, 3, 4});
  // The arguments are source start, destination start, then count: src[1..3] = 2,3,4 go to
  // dst[2..4], and dst[1] stays 0.
  dst.Copy(&src, 1, 2, 3);
  EXPECT_EQ(dst[1], 0.0);
  EXPECT_EQ(dst[2], 2.0);
  EXPECT_EQ(dst[4], 4.0);
  dst.Copy(&src, 9, 9, 0);  // Len 0 does nothing
  // Overlapping copy within one vector.
  dst.Copy(&dst, 2, 0, 3);
  EXPECT_EQ(dst[0], 2.0);
  EXPECT_EQ(dst[2], 4.0);

  TVec csrc;
  csrc.SetCplx({Cplx(1, 1)});
  struct Case {
    int VecIndex, Index, Len;
    TVec* Src;
    const char* Message;
  };
  // Each case lists VecIndex, Index, Len. (0,3,3) fails because 3+3 exceeds dst's 5, (2,0,3) fails
  // because 2+3 exceeds src's 4, and an Index of 2^31-1 is still reported as a range error.
  const Case cases[] = {
      {0, 0, -1, &src, "Len < 0 or Index < 0 VecIndex < 0"},
      {0, -1, 1, &src, "Len < 0 or Index < 0 VecIndex < 0"},
      {-1, 0, 1, &src, "Len < 0 or Index < 0 VecIndex < 0"},
      {0, 3, 3, &src, "Index+Len > Length"},
      {2, 0, 3, &src, "VecIndex+Len > Vec.Length"},
      {0, 0, 1, &csrc, "Vec.Complex <> Complex"},
      {0, 2147483647, 1, &src, "Index+Len > Length"},
  };
  // Every refusal happens with ConditionCheck off too.
  for (bool check : {true, false}) {
    dst.SetConditionCheck(check);
    for (const Case& c : cases)
      EXPECT_EQ(MessageOf([&] { dst.Copy(c.Src, c.VecIndex, c.Index, c.Len); }), c.Message)
          << c.VecIndex << " " << c.Index << " " << c.Len;
  }
}

TEST(VectorCopy, ConcatenatingCopy) {
  TVec a, b, r;
  a.SetIt(false, {1, 2});
  b.SetIt(false, {3, 4, 5});
  // The result is a's values followed by b's, with length 2+3.
  r.Copy(&a, &b);
  ASSERT_EQ(r.Length(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i], i + 1.0);
  TVec c;
  c.SetCplx({Cplx(1, 1)});
  r.SetConditionCheck(false);  // these checks always run
  EXPECT_EQ(MessageOf([&] { r.Copy(&a, &c); }), "Vec1.Complex <> Vec2.Complex");
  EXPECT_EQ(MessageOf([&] { r.Copy(&r, &b); }), "Self = Vec1");
  EXPECT_EQ(MessageOf([&] { r.Copy(&a, &r); }), "Self = Vec2");
}

TEST(VectorCopy, ResizeFromAnotherVector) {
  TVec src, r;
  src.SetCplx({Cplx(1, 2), Cplx(3, 4)});
  // Takes src's complex flag and its two values and zeroes the third element; the later call with
  // length 1 keeps only the first element.
  r.Resize(&src, 3, true);
  ASSERT_TRUE(r.Complex());
  ASSERT_EQ(r.Length(), 3);
  EXPECT_EQ(r.CValues(1).Im, 4.0);
  EXPECT_EQ(r.CValues(2).Re, 0.0);
  r.Resize(&src, 1, false);
  EXPECT_EQ(r.Length(), 1);
  EXPECT_EQ(r.CValues(0).Re, 1.0);
  // Resizing from itself keeps element 0, while element 1, which was dropped by the previous
  // resize, comes back as zero.
  r.Resize(&r, 2, true);  // itself: keeps its values
  EXPECT_EQ(r.CValues(0).Im, 2.0);
  EXPECT_EQ(r.CValues(1).Re, 0.0);
  TVec shape;
  shape.Size(&src);
  EXPECT_TRUE(shape.Complex());
  EXPECT_EQ(shape.Length(), 2);
}

TEST(VectorSubRange, ViewWritesThroughToItsVector) {
  TVec v;
  v.SetIt(false, {0, 1, 2, 3, 4, 5, 6, 7});
  // The view covers parent indices 2..4, so writing v[1] changes parent index 3, which later reads
  // back as 30.
  v.SetSubRange(2, 3);
  EXPECT_TRUE(v.IsSubRange());
  EXPECT_EQ(v.Length(), 3);
  EXPECT_EQ(v.ActualLength(), 3);
  EXPECT_EQ(v[0], 2.0);
  v[1] = 30;
  EXPECT_EQ(MessageOf([&] { (void)v[3]; }), "Indx > Length-1");
  EXPECT_EQ(MessageOf([&] { v.SetLength(4); }), "IsSubRange = True!");
  v.SetLength(3);  // the same length is no change
  // A new range on an active view is measured against the parent: 5..7, so v[2] is parent index 7.
  v.SetSubRange(5, 3);  // moved without SetFullRange
  EXPECT_EQ(v[2], 7.0);
  // The complex flag still switches and reinterprets the view.
  v.SetSubRange(0, 4);
  v.SetComplex(true);
  EXPECT_EQ(v.Length(), 2);
  EXPECT_EQ(v.CValues(1).Im, 30.0);
  // Ending the view restores the parent's own real flag and its length 8.
  v.SetFullRange();
  EXPECT_FALSE(v.IsSubRange());
  EXPECT_FALSE(v.Complex());
  EXPECT_EQ(v.Length(), 8);
  EXPECT_EQ(v.ActualLength(), 8);
  EXPECT_EQ(v[3], 30.0);
  v.SetFullRange();  // nothing to end
  EXPECT_EQ(v.Length(), 8);
}

TEST(VectorSubRange, RangeIsCountedInElementsOfTheCurrentKind) {
  TVec v;
  v.SetIt(false, {0, 1, 2, 3, 4, 5});
  // Ranges are checked against the parent's whole storage counted in the current kind: 3 complex
  // values, or 6 Doubles after switching back to real, which is why (5,1) is accepted while the
  // view covers only 4 Doubles.
  v.SetComplex(true);  // 3 complex over 6 Doubles
  v.SetSubRange(1, 2);
  EXPECT_EQ(v.CValues(1).Re, 4.0);
  EXPECT_EQ(MessageOf([&] { v.SetSubRange(2, 2); }), "(Index + Len) > SLength");
  v.SetComplex(false);  // now real over complex storage: 6 Doubles
  v.SetSubRange(5, 1);
  EXPECT_EQ(v[0], 5.0);
  EXPECT_EQ(MessageOf([&] { v.SetSubRange(5, 2); }), "(Index + Len) > SLength");
  v.SetFullRange();
  EXPECT_TRUE(v.Complex());
  EXPECT_EQ(v.Length(), 3);
}

TEST(VectorSubRange, NegativeArgumentsAreRejected) {
  TVec v;
  v.SetLength(4);
  // These checks run regardless of ConditionCheck, and a refused call leaves no view active.
  for (bool check : {true, false}) {
    v.SetConditionCheck(check);
    EXPECT_EQ(MessageOf([&] { v.SetSubRange(-1, 2); }), "(Index < 0) or (Len < 0)");
    EXPECT_EQ(MessageOf([&] { v.SetSubRange(1, -2); }), "(Index < 0) or (Len < 0)");
    EXPECT_EQ(MessageOf([&] { v.SetSubRange(3, 2); }), "(Index + Len) > SLength");
    EXPECT_FALSE(v.IsSubRange());
  }
}

// The view's reserve sits over parent values 4..7, yet those values read back unchanged after
// writing to the view's reserve.
TEST(VectorSubRange, ReserveOfAViewLeavesTheParentAlone) {
  TVec v;
  v.SetIt(false, {0, 1, 2, 3, 4, 5, 6, 7});
  v.SetSubRange(0, 4);
  v.SetComplex(true);  // two TCplx over values 0..3, as a real FFT leaves them
  TCplx* r = v.CReserve();
  r[0] = Cplx(-1, -1);
  r[1] = Cplx(-1, -1);
  v.SetFullRange();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], static_cast<double>(i));
}

TEST(VectorFFTOrder, StaleAfterEveryLengthChange) {
  TVec v;
  v.SetLength(8);
  EXPECT_TRUE(v.FFTOrderStale());
  // Switching to complex halves the length (8 reals become 4 complex), and the order follows from
  // 3 to 2 without going stale. The last entry of the list below shows that a complex length of 1
  // does make it stale.
  v.SetFFTOrder(3);
  v.SetComplex(true);
  EXPECT_EQ(v.FFTOrder(), 2);
  EXPECT_FALSE(v.FFTOrderStale());
  v.SetComplex(false);
  EXPECT_EQ(v.FFTOrder(), 3);

  const std::vector<std::pair<const char*, std::function<void(TVec&)>>> changes = {
      {"SetLength", [](TVec& w) { w.SetLength(16); }},
      {"SetSubRange", [](TVec& w) { w.SetSubRange(0, 4); }},
      {"SetFullRange", [](TVec& w) { w.SetSubRange(0, 8); w.SetFFTOrder(3); w.SetFullRange(); }},
      {"SetActualLength cutting the length", [](TVec& w) { w.SetActualLength(4); }},
      {"Resize", [](TVec& w) { w.Resize(4, false); }},
      {"SetComplex to length 1", [](TVec& w) { w.SetLength(2); w.SetFFTOrder(1); w.SetComplex(true); }},
  };
  for (const auto& [name, change] : changes) {
    TVec w;
    w.SetLength(8);
    w.SetFFTOrder(3);
    change(w);
    EXPECT_TRUE(w.FFTOrderStale()) << name;
  }
}

TEST(VectorWorkAreas, ConsecutiveSections) {
  TVec v;
  v.SetComplex(true);
  double *p1, *p2, *p3, *p4;
  // Sizes 2,3,0,4 make the vector real with length 9 and return pointers at offsets 0, 2, 5, 5;
  // the empty third section starts where the fourth one does.
  v.WorkAreas(2, 3, 0, 4, p1, p2, p3, p4);
  EXPECT_FALSE(v.Complex());
  EXPECT_EQ(v.Length(), 9);
  EXPECT_EQ(p1, v.Values());
  EXPECT_EQ(p2, v.Values() + 2);
  EXPECT_EQ(p3, v.Values() + 5);
  EXPECT_EQ(p4, v.Values() + 5);
  TCplx *c1, *c2, *c3, *c4;
  // The TCplx overload switches back to complex, with four elements and c4 at element 3.
  v.WorkAreas(1, 1, 1, 1, c1, c2, c3, c4);
  EXPECT_TRUE(v.Complex());
  EXPECT_EQ(v.Length(), 4);
  EXPECT_EQ(c4, v.CValues() + 3);
  EXPECT_EQ(MessageOf([&] { v.WorkAreas(4, -1, 0, 0, p1, p2, p3, p4); }), "Value < 0");
}

TEST(VectorLending, EnlistLendsTheValuesInPlace) {
  TVec r, c;
  r.SetIt(false, {1, 2, 3});
  c.SetCplx({Cplx(1, 2), Cplx(3, 4)});
  std::span<double> a;
  // The span points into the vector's own storage, so writing a[1] changes r[1]. Dismiss leaves
  // the span empty.
  Enlist(&r, a);
  EXPECT_EQ(a.data(), r.Values());
  EXPECT_EQ(a.size(), 3u);
  a[1] = 20;
  EXPECT_EQ(r[1], 20.0);
  Dismiss(a);
  EXPECT_TRUE(a.empty());
  std::span<TCplx> z1, z2;
  Enlist(&c, &c, z1, z2);
  EXPECT_EQ(z1.size(), 2u);
  EXPECT_EQ(z2[1].Im, 4.0);
  Dismiss(z1, z2);
  Enlist(&c, a);  // a complex vector's Doubles
  EXPECT_EQ(a.size(), 4u);
  // Three reals give only one whole TCplx, and the third Double is left out.
  Enlist(&r, z1);  // whole pairs of a real vector only
  EXPECT_EQ(z1.size(), 1u);
  Dismiss(a);
  Dismiss(z1);
}

TEST(VectorSubRange, PrimitivesWritingPastAViewKeepTheParentWhole) {
  TVec v;
  v.SetIt(false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // The view covers parent indices 2..5; inside the scope, writes at p[4] and p[5] land two
  // Doubles past the view.
  v.SetSubRange(2, 4);
  {
    // What an in-place real FFT does: write N + 2 Doubles and become N/2 complex values.
    TViewReserveScope scope(v);
    double* p = v.Values();
    for (int i = 0; i < 6; ++i) p[i] = -1.0 - i;
    v.SetComplex(true);
  }
  // After the scope ends, the term written past the view is found in the view's own reserve.
  EXPECT_EQ(v.CReserve()[0].Re, -5.0);
  EXPECT_EQ(v.CReserve()[0].Im, -6.0);
  {
    // The inverse reads the term past the values, where the scope put it.
    TViewReserveScope scope(v);
    EXPECT_EQ(v.Values()[4], -5.0);
    EXPECT_EQ(v.Values()[5], -6.0);
    v.SetComplex(false);
  }
  v.SetFullRange();
  // Parent indices 6 and 7 come back as 6 and 7, even though the scope let p[4] and p[5] be
  // written past the view.
  const double expected[] = {0, 1, -1, -2, -3, -4, 6, 7, 8, 9};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], expected[i]) << i;
  // On its own storage the scope leaves everything where it is.
  {
    TViewReserveScope scope(v);
    v.Reserve()[0] = 42;
  }
  // On full storage of 10 values the reserve starts at Values()[10], and the value written there
  // stays.
  EXPECT_EQ(v.Values()[10], 42.0);
}
