#pragma once
// The bispectrum analyzer: TBiSpectrumAnalyzer with its computation state TBiAnalyzer and the
// enumerations TBiAnalysis and TBicoherenceType. Code in BiSpectrumAnalyzer.cpp.
//
// Every block gives B(k, i) = X(k) X(i) conj(X(k + i)) of the block's complex spectrum X (length N,
// n = N div 2), averaged over blocks, either for the whole plane, (n + 1) x n values in the layout of
// BiSpectrumVert (row b holds the row BiSpectrumVert(X, b) gives), or for the lines listed in Lines,
// N values each in the layout of BiSpectrum. The result matrix Bispectrum holds the bicoherence
// |mean B|^2 / normalisation or the cube root of |mean B|; one line of it is shown as Amplt.
//
// Result layout. N is the analyzer's Length (the bins of the block's spectrum: half the padded block
// for a real input), n = N div 2, bin j is the frequency j HzRes, and B(j, k) = X(j) X(k)
// conj(X(j + k)) is the point at the frequencies (j HzRes, k HzRes); it is symmetric, B(j, k) =
// B(k, j), so only k <= j is kept, with j + k < N.
// - Whole plane (SingleLinesOnly off): Bispectrum has n + 1 rows and n columns. Row b, column c
//   holds B(b, c) for c <= b, and B(b + n + 1, c - b - 1) for c > b (the upper rows fold the points
//   with j above n into the columns right of the diagonal). Every pair k <= j, j + k < 2n (N for an
//   even N) has its element, but (n, n).
// - Listed lines (SingleLinesOnly on): one row per value of Lines and N columns. Row r holds the
//   line at i = Round(Lines[r] / HzRes) (clamped to 0 .. n - 1): column j holds B(j, i) for j = i ..
//   N - 1 - i, and 0 elsewhere (the bicoherence too).
// - The line shown in Amplt (DecodeBiAnalysis, at Frequency = i HzRes): Amplt[j] = B(j, i) for j =
//   i .. 2n - 1 - i (listed lines: .. N - 1 - i), so a line reads 0 below its own frequency (j < i)
//   and above that end.
//   GetFullSpectrum stacks these lines: row r is the line at r HzRes.
// Transform hoBicoherence divides |mean B(j, k)|^2 by, with bctModified (the default),
// mean |B(j, k)|^2 (each point by its own power), or with bctDefault mean |X(j) X(k)|^2 times
// mean |X(j + k)|^2 (0 where that normalisation is 0: |mean B(j, k)|^2 is 0 there too);
// hoBispectrum gives the cube root of |mean B(j, k)|. "mean" is
// the analyzer's averaging over the blocks (a running or exponential mean while Recursive, the plain
// mean of the sums at Update otherwise). X is the block's complex spectrum, windowed, before the
// amplitude scale; the bicoherence does not depend on that scale.
//
// The line at 0 Hz: B(j, 0) = X(0) |X(j)|^2. With DCDump on (the default) every block loses its
// mean, so X(0) holds nothing but rounding and that line says nothing about the signal: its
// bicoherence reads 0 where X(0) is exactly 0 and about 1 where rounding leaves it a trace. Switch
// DCDump off to analyse the 0 Hz term.
//
// Choices:
// - Frequency keeps the value set (negative values are ignored); it is clamped to 0 .. HzRes (Length
//   div 2) when a spectrum is computed, and a line is always decoded at the clamped value, so a value
//   set before the first update is not lost.
// - The whole-plane decoder shows an all-zero line at a bin with no column (the largest frequency);
//   the single-line decoder reads the clamped bin its row was computed at and shows an all-zero line
//   for a listed line outside the half spectrum.
// - A listed line is computed at its bin clamped to 0 .. N div 2 - 1.
// - The block is averaged into the accumulators as it is computed (one pass, nothing allocated per
//   block once the sizes stand).
// - Both normalisations bound the bicoherence by 1 (Cauchy-Schwarz), for sums and running averages
//   alike: bctModified divides by the mean |B|^2, bctDefault by the mean |X(b) X(k)|^2 times the mean
//   |X(b + k)|^2 (Kim and Powers' bicoherence). The product of three mean powers
//   P(b) P(k) P(b + k) is no bound: two blocks of noise give up to 1.6, blocks of changing amplitude
//   up to their count. bctDefault therefore keeps a plane of |X(b) X(k)|^2 beside the power spectrum.
// - Without Recursive the bicoherence is that of the means for every averaging that sums blocks
//   (the exponential one too), not of the sums.

#include "components/SpectrumAnalyzer.h"

#include <memory>
#include <string>
#include <vector>

ZUNDRA_ENUM(TBiAnalysis, hoBicoherence, hoBispectrum)
ZUNDRA_ENUM(TBicoherenceType, bctDefault, bctModified)

class TBiSpectrumAnalyzer;

// The accumulated bispectrum of an analyzer and its result matrix.
// Published: BicoherenceType (bctModified), Recursive (true), Transform (hoBicoherence), Frequency
// (0), Bispectrum (read-only, not stored), SingleLinesOnly (false), Lines (values streamed).
class TBiAnalyzer : public TPersistent {
  ZUNDRA_CLASS(TBiAnalyzer, TPersistent)

public:
  explicit TBiAnalyzer(TBiSpectrumAnalyzer* Analyzer);
  ~TBiAnalyzer() override;

  TBiSpectrumAnalyzer* Analyzer() const { return FAnalyzer; }
  TBicoherenceType BicoherenceType() const { return FBicoherenceType; }
  void SetBicoherenceType(TBicoherenceType Value) { FBicoherenceType = Value; }
  bool Recursive() const { return FRecursive; }
  // On a change stores and restarts the averaging.
  void SetRecursive(bool Value);
  TBiAnalysis Transform() const { return FTransform; }
  void SetTransform(TBiAnalysis Value) { FTransform = Value; }
  double Frequency() const { return FFrequency; }
  // Ignores negative values; an update clamps the value to HzRes (Length div 2).
  void SetFrequency(double Value);
  // The result (real): the bicoherence or the cube root of the bispectrum's magnitude.
  TZundra* Bispectrum() const { return FBispectrum.get(); }
  void SetBispectrum(TZundra*) {}
  bool SingleLinesOnly() const { return FSingleLinesOnly; }
  // On a change stores and restarts the averaging.
  void SetSingleLinesOnly(bool Value);
  // The frequencies (Hz) of the lines computed with SingleLinesOnly.
  TVec* Lines() const { return FLines.get(); }
  void SetLines(TVec* Value);

  // The result from the accumulators (see the header comment); without Recursive the accumulators
  // are emptied afterwards.
  void Update();
  // The line at Frequency into V: DecodeSingleLineMatrix with SingleLinesOnly, else DecodeBispectrumMatrix.
  void DecodeBiAnalysis(TVec* V);
  // V := Length values: column i = Round(Frequency / HzRes) of the whole-plane result, folded back into
  // one line; all 0 for an empty result or a bin without a column. Raises "V = nil".
  void DecodeBispectrumMatrix(TVec* V);
  // V := the result's column count of values: the row of the listed line nearest to Frequency; all 0
  // when that line is more than HzRes away or lies outside the half spectrum. Raises "V = nil".
  void DecodeSingleLineMatrix(TVec* V);
  // M := (Length div 2) x Length: row r is the line at r HzRes (row rows - 1 - r with Flip). Frequency is
  // put back afterwards. Raises "M = nil".
  void GetFullSpectrum(TZundra* M, bool Flip);
  // Empties the two accumulators.
  void FreeUpMemory();

private:
  friend class TBiSpectrumAnalyzer;
  // Averages the block of spectrum X (complex, N values) into the accumulators.
  void Accumulate(const TVec* X);
  // The bin of listed line j, clamped to 0 .. Half - 1 (Half = N div 2).
  int LineBin(int j, int Half) const;
  // Frequency clamped to 0 .. HzRes (Length div 2).
  double ShownFrequency() const;
  // Sizes the accumulators for the block; a change restarts the averaging.
  void SizeAccumulators(int N);
  void Normalise(double Scale);
  void CubeRootMagnitude(double Scale);
  // One stretch of a result row: Count cells from Offset hold X[Pivot] X[From + t] conj(X[Pivot + From + t]).
  struct TStretch {
    int Pivot, From, Count, Offset;
  };
  // The stretches of result row Row for blocks of N values, in column order (at most two); the
  // other cells of the row are 0. Answers their number.
  int RowStretches(int Row, int N, TStretch* S) const;

  TBiSpectrumAnalyzer* FAnalyzer;
  TBicoherenceType FBicoherenceType = bctModified;
  bool FRecursive = true;
  TBiAnalysis FTransform = hoBicoherence;
  double FFrequency = 0;
  std::unique_ptr<TZundra> FBispectrum;
  bool FSingleLinesOnly = false;
  std::unique_ptr<TVec> FLines;
  std::unique_ptr<TZundra> FSum;    // accumulated B (complex)
  // Accumulated in B's layout: |B|^2 (bctModified), or |X(b) X(k)|^2 of B's first two factors (bctDefault).
  std::unique_ptr<TZundra> FNorm;
  std::unique_ptr<TZundra> FPower;  // accumulated |X|^2 (1 x N), bctDefault
  std::vector<double> FXRe, FXIm;   // the block's spectrum split into parts
};

// Estimates the bispectrum or bicoherence of Input (see the header comment); not registered for
// streaming by class name. Published beyond TSpectrumAnalyzer: BiAnalyzer (writing does nothing),
// OnGetSpectrum, OnUpdateSpectrum; Averaging defaults to avLinearInf.
class TBiSpectrumAnalyzer : public TSpectrumAnalyzer {
  ZUNDRA_CLASS(TBiSpectrumAnalyzer, TSpectrumAnalyzer)

public:
  explicit TBiSpectrumAnalyzer(TComponent* AOwner);
  ~TBiSpectrumAnalyzer() override;

  TBiAnalyzer* BiAnalyzer() const { return FBiAnalyzer.get(); }
  void SetBiAnalyzer(TBiAnalyzer*) {}

  // When assigned, fills Vec with the complex spectrum of the block.
  TNotifyVecEvent OnGetSpectrum;
  TNotifyEvent OnUpdateSpectrum;

  // The line at Frequency into Amplt, the peaks and bands, MinMax (no decibels).
  void BrowseBispectrum();
  // BrowseBispectrum, then OnUpdateSpectrum and OnNotifyUpdate.
  void UpdateSpectrum();

  // Without Recursive, OnNotifyUpdate stays silent during the update.
  bool Update() override;
  bool InternalUpdate() override;
  // Every update accumulates: a change pushed from the editor window is computed by the program's
  // next update (the spectrum analyzer computes it at once).
  void InternalParamUpdate(TObject* Sender) override { TSpectrum::InternalParamUpdate(Sender); }
  std::string EditorClass() const override { return "TBispectrumAnaForm"; }

private:
  std::unique_ptr<TBiAnalyzer> FBiAnalyzer;
  std::unique_ptr<TVec> FX;
};
