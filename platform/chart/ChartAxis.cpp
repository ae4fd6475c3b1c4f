// Axes: ranges, pixel mapping, ticks and labels.
#include "platform/chart/Chart.h"
#include "platform/chart/Series.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Mapped coordinates are clamped to plus or minus this many pixels, which keeps points far off the
// plot within int range when CalcPosValue truncates them and still lets their lines be drawn
// toward the plot.
constexpr double MaxPixel = 1e5;

// Non-positive values map to -330, below the log10 of the smallest positive double (about -323.3),
// so they land past the low end of a logarithmic axis instead of giving NaN or minus infinity.
double Log10Safe(double V) { return V > 0 ? std::log10(V) : -330.0; }

// The smallest step 1, 2 or 5 times a power of ten not below Raw.
double NiceStep(double Raw) {
  // NaN, zero, negative or infinite input falls back to 1. Example: Raw 0.37 gives mag 0.1, and
  // 0.1 and 0.2 are too small, so the step is 0.5. The 1e-12 tolerance keeps a Raw that rounding
  // nudged just above 2*mag on 2 rather than 5.
  if (!(Raw > 0) || !std::isfinite(Raw)) return 1;
  const double mag = std::pow(10.0, std::floor(std::log10(Raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= Raw * (1 - 1e-12)) return m * mag;
  return 10 * mag;
}

// The next step below Step among 1, 2 and 5 times a power of ten.
double SmallerStep(double Step) {
  // The mantissa m is about 1, 2 or 5: 5 becomes 2, 2 becomes 1, and 1 becomes 0.5 of the same
  // decade (5 of the one below). The +1e-9 keeps an exact power such as 1000, whose log10 may land
  // just under 3, in its own decade.
  const double mag = std::pow(10.0, std::floor(std::log10(Step) + 1e-9));
  const double m = Step / mag;
  return m > 4 ? 2 * mag : m > 1.5 ? mag : 0.5 * mag;
}

}  // namespace

double TAxisScale::operator()(double V) const {
  const double p = A + B * (Log ? Log10Safe(V) : V);
  // std::clamp passes NaN through, so a NaN value is sent to the far low end explicitly.
  if (std::isnan(p)) return -MaxPixel;
  return std::clamp(p, -MaxPixel, MaxPixel);
}

TChartAxis::TChartAxis(TChart* Chart, bool Horizontal, bool OtherSide)
    : FChart(Chart), FHorizontal(Horizontal), FOtherSide(OtherSide) {}

// Every setter ends here, so any change to an axis schedules a repaint of its chart; an axis
// without a chart does nothing.
void TChartAxis::Changed() {
  if (FChart) FChart->Invalidate();
}

void TChartAxis::SetAutomatic(bool Value) {
  FAutomaticMinimum = FAutomaticMaximum = Value;
  // Making ends automatic drops the user-range flag; turning them manual leaves it as it was.
  FUserRange = FUserRange && !Value;
  Changed();
}
void TChartAxis::SetAutomaticMinimum(bool Value) {
  FAutomaticMinimum = Value;
  FUserRange = FUserRange && !Value;
  Changed();
}
void TChartAxis::SetAutomaticMaximum(bool Value) {
  FAutomaticMaximum = Value;
  FUserRange = FUserRange && !Value;
  Changed();
}
void TChartAxis::SetUserRange(bool Value) {
  FUserRange = Value;
  // The caption at this moment is what ReleaseStaleUserRanges later compares against; clearing the
  // flag forgets it.
  FUserRangeTitle = Value ? FTitle.Caption : std::string();
  Changed();
}
void TChartAxis::SetMinimum(double Value) {
  FMinimum = Value;
  Changed();
}
void TChartAxis::SetMaximum(double Value) {
  FMaximum = Value;
  Changed();
}
void TChartAxis::SetMinMax(double AMin, double AMax) {
  FMinimum = AMin;
  FMaximum = AMax;
  // Both ends become manual, but FUserRange is untouched: only SetUserRange sets it.
  FAutomaticMinimum = FAutomaticMaximum = false;
  Changed();
}
void TChartAxis::SetLogarithmic(bool Value) {
  FLogarithmic = Value;
  Changed();
}
void TChartAxis::SetInverted(bool Value) {
  FInverted = Value;
  Changed();
}
void TChartAxis::SetVisible(bool Value) {
  FVisible = Value;
  Changed();
}
void TChartAxis::SetOtherSide(bool Value) {
  FOtherSide = Value;
  Changed();
}
void TChartAxis::SetIncrement(double Value) {
  FIncrement = Value;
  Changed();
}
void TChartAxis::SetGridVisible(bool Value) {
  FGridVisible = Value;
  Changed();
}
void TChartAxis::SetGridColor(TColor Value) {
  FGridColor = Value;
  Changed();
}
void TChartAxis::SetLabelsVisible(bool Value) {
  FLabelsVisible = Value;
  Changed();
}
void TChartAxis::SetLabelStyle(TAxisLabelStyle Value) {
  FLabelStyle = Value;
  Changed();
}

bool TChartAxis::IsUsed() const {
  if (!FChart) return false;
  for (int i = 0; i < FChart->SeriesCount(); ++i) {
    const TChartSeries* s = FChart->Series(i);
    if (s->Active() && (s->GetHorizAxis() == this || s->GetVertAxis() == this)) return true;
  }
  return false;
}

// The range starts inverted at plus and minus infinity so the first contributing series replaces
// it. Inactive or empty series, and series on neither axis, add nothing to the range, the margins
// flag, the overhang or the headroom.
bool TChartAxis::DataRange(double& AMin, double& AMax, bool& Margins, int& Overhang, int& Headroom) const {
  AMin = std::numeric_limits<double>::infinity();
  AMax = -AMin;
  Margins = false;
  Overhang = 0;
  Headroom = 0;
  if (FChart)
    for (int i = 0; i < FChart->SeriesCount(); ++i) {
      const TChartSeries* s = FChart->Series(i);
      if (!s->Active() || s->Count() == 0) continue;
      if (s->GetHorizAxis() == this) {
        AMin = std::min(AMin, s->MinXValue());
        AMax = std::max(AMax, s->MaxXValue());
      } else if (s->GetVertAxis() == this) {
        AMin = std::min(AMin, s->MinYValue());
        AMax = std::max(AMax, s->MaxYValue());
        Headroom = std::max(Headroom, s->MarkHeadroom());
      } else {
        continue;
      }
      // One series without StickyEdges is enough to give the whole axis margins.
      Margins = Margins || !s->StickyEdges();
      Overhang = std::max(Overhang, s->OverhangPixels(Horizontal()));
    }
  // False when no series contributed (ends still infinite) or a series reported non-finite
  // extremes.
  return AMin <= AMax && std::isfinite(AMin) && std::isfinite(AMax);
}

void TChartAxis::CalcMinMax(double& AMin, double& AMax) const {
  bool margins = false;
  int overhang = 0, headroom = 0;
  // Margins, overhang and headroom are ignored here: callers get the bare data range.
  if (DataRange(AMin, AMax, margins, overhang, headroom)) return;
  AMin = 0;
  AMax = 1;
}

void TChartAxis::AdjustMaxMin() {
  double lo = FMinimum, hi = FMaximum;
  if (FAutomaticMinimum || FAutomaticMaximum) {
    double dmin = 0, dmax = 1;
    bool margins = false;
    int overhang = 0, headroom = 0;
    // Margins apply only with data and a series that asks for them; otherwise the bare data range
    // stands.
    if (DataRange(dmin, dmax, margins, overhang, headroom) && margins) {
      // The margin is a share of the range as drawn (of the decades on a logarithmic axis), and at
      // least the markers' overhang once the axis has its length in pixels.
      const int size = IAxisSize();
      auto margin = [&](double Range) {
        const double share = AutoMargin * Range;
        // The margin m must cover overhang pixels of an axis whose size pixels now span Range +
        // 2m, so m >= overhang * Range / (size - 2 * overhang). Example: size 400, Range 100:
        // overhang 5 needs 1.28, so the 3 % share (3) wins; overhang 20 needs 5.56, which wins.
        // Before the first layout size is 1, so only the share applies.
        return size > 4 * overhang ? std::max(share, overhang * Range / (size - 2.0 * overhang)) : share;
      };
      // Example: data 1..1000 spans 3 decades, m = 0.09, giving about 0.813..1230. A logarithmic
      // axis with non-positive data gets no margin here.
      if (FLogarithmic && dmin > 0) {
        const double m = margin(std::log10(dmax / dmin));
        dmin /= std::pow(10.0, m);
        dmax *= std::pow(10.0, m);
      } else if (!FLogarithmic) {
        const double m = margin(dmax - dmin);
        dmin -= m;
        // Headroom e must fill h pixels of the enlarged axis: e * size / (range + e) = h, so e = h
        // * range / (size - h). Example: range 100, size 400, h 40 adds about 11.1.
        dmax += m;
        // Room for the marks' boxes above the top: headroom pixels of the axis' length, where
        // the axis is long enough to spare them.
        if (headroom > 0 && size > 3 * headroom) dmax += headroom * (dmax - dmin) / (size - headroom);
      }
    } else if (!(dmin <= dmax)) {
      // Reached without data, when DataRange left its ends at plus and minus infinity: the empty
      // axis spans 0..1.
      dmin = 0;
      dmax = 1;
    }
    if (FAutomaticMinimum) lo = dmin;
    if (FAutomaticMaximum) hi = dmax;
  }
  if (FLogarithmic) {
    // Logarithmic ends must be positive: a non-positive low end becomes three decades below the
    // high end (0..50 becomes 0.05..50), or 1 if that is not positive too, and a high end not
    // above it becomes one decade up.
    if (!(lo > 0)) lo = hi > 0 ? hi / 1000 : 1;
    if (!(hi > lo)) hi = lo * 10;
  }
  // Example: ends 5..5 become 4..6.
  if (!(hi > lo)) {  // equal ends (or NaN): a range around them
    const double c = std::isfinite(lo) ? lo : 0;
    lo = c - 1;
    hi = c + 1;
  }
  FMin = lo;
  FMax = hi;
}

TAxisScale TChartAxis::Scale() const {
  const double lo = FLogarithmic ? Log10Safe(FMin) : FMin;
  const double hi = FLogarithmic ? Log10Safe(FMax) : FMax;
  const double span = hi - lo;
  const double pixels = FEndPos - FStartPos;
  TAxisScale s;
  s.Log = FLogarithmic;
  // Horizontal axes grow to the right, vertical ones upwards; Inverted turns them round.
  const bool forward = FHorizontal != FInverted;
  // A zero span gives B = 0, mapping every value to one pixel; CalcPosPoint then answers FMin.
  s.B = (span > 0 ? pixels / span : 0) * (forward ? 1 : -1);
  // Example: horizontal, 0..10 on pixels 100..300 gives B 20 and A 100, so 2.5 maps to 150. A
  // non-inverted vertical axis maps FMin to FEndPos, the bottom.
  s.A = (forward ? FStartPos : FEndPos) - s.B * lo;
  return s;
}

// Aliased painting lights pixel p for coordinates in [p, p + 1): the pixel of a value is the floor.
int TChartAxis::CalcPosValue(double Value) const { return static_cast<int>(std::floor(Scale()(Value) + 1e-9)); }

double TChartAxis::CalcPosPoint(int Pixel) const {
  const TAxisScale s = Scale();
  // With a zero scale no pixel can be inverted, so the low end stands for every pixel.
  if (s.B == 0) return FMin;
  const double v = (Pixel - s.A) / s.B;
  return FLogarithmic ? std::pow(10.0, v) : v;
}

void TChartAxis::CalcTicks(double LabelSpace, double MinSpace) {
  FTicks.clear();
  FTickHidden.clear();
  const double pixels = std::max(1, std::abs(FEndPos - FStartPos));
  // Example: 400 pixels and LabelSpace 50 allow at most 8 ticks.
  const int maxTicks = std::max(1, static_cast<int>(pixels / std::max(1.0, LabelSpace)));
  if (FLogarithmic) {
    const double lo = Log10Safe(FMin), hi = Log10Safe(FMax);
    // Decades are rounded outward and thinned to at most maxTicks: 1e-3..1e6 is 9 decades, so with
    // 4 ticks every third decade gets one (1e-3, 1, 1e3, 1e6).
    const int first = static_cast<int>(std::floor(lo)), last = static_cast<int>(std::ceil(hi));
    const int decades = std::max(1, last - first);
    const int every = std::max(1, (decades + maxTicks - 1) / maxTicks);
    for (int k = first; k <= last; k += every)
      for (double m : {1.0, 2.0, 5.0}) {
        // Ticks at 2 and 5 only when fewer than three decades show and every decade is ticked.
        if (m != 1.0 && (hi - lo >= 3 || every > 1)) continue;
        const double v = m * std::pow(10.0, k);
        if (v >= FMin * (1 - 1e-12) && v <= FMax * (1 + 1e-12)) FTicks.push_back(v);
      }
    // A zero step marks logarithmic ticks, for which LabelText uses %g.
    FStep = 0;
    return;
  }
  const double range = FMax - FMin;
  // A set Increment counts only if it gives no more than maxTicks ticks. Example: range 10,
  // maxTicks 8: raw 1.25 becomes step 2, ticks 0, 2, ..., 10.
  FStep = FIncrement > 0 && range / FIncrement <= maxTicks ? FIncrement : NiceStep(range / maxTicks);
  FillTicks();
  // A short axis may get a single tick: finer steps while labels stay MinSpace apart.
  for (int tries = 0; FIncrement <= 0 && FTicks.size() < 3 && tries < 3; ++tries) {
    const double finer = SmallerStep(FStep);
    // Example: 2..3 on 60 pixels with LabelSpace 50 gives step 1 and ticks 2 and 3; the finer 0.5
    // puts labels 30 pixels apart, accepted if MinSpace allows, giving 2, 2.5, 3.
    if (finer * pixels / range < MinSpace) break;
    FStep = finer;
    FillTicks();
  }
}

void TChartAxis::FillTicks() {
  FTicks.clear();
  // The first multiple of the step at or above FMin; the tolerance keeps a multiple that rounding
  // put just below. At most 1000 ticks are made.
  const double k0 = std::ceil(FMin / FStep - 1e-9);
  for (int k = 0; k < 1000; ++k) {
    double v = (k0 + k) * FStep;
    if (v > FMax + FStep * 1e-9) break;
    // Snaps rounding residue such as 3*0.1-0.3 to an exact 0, so it prints as "0".
    if (std::abs(v) < FStep * 1e-9) v = 0;
    FTicks.push_back(v);
  }
}

void TChartAxis::CollectPointLabels(const QFontMetrics& Font) {
  FPointLabels.clear();
  // FTickHidden is sized to the current ticks, so this must follow CalcTicks.
  FTickHidden.assign(FTicks.size(), false);
  if (FLabelStyle != talAuto || !FChart || !FHorizontal) return;
  for (int i = 0; i < FChart->SeriesCount(); ++i) {
    const TChartSeries* s = FChart->Series(i);
    if (!s->Active() || s->GetHorizAxis() != this || !s->HasLabels()) continue;
    for (int j = 0; j < s->Count(); ++j) {
      const double v = s->XValue(j);
      // Only finite X values inside the current range, with non-empty labels, are collected.
      if (!std::isfinite(v) || v < FMin || v > FMax) continue;
      std::string text = WithTrueMinus(s->Label(j));
      if (!text.empty()) FPointLabels.push_back({v, std::move(text)});
    }
  }
  std::stable_sort(FPointLabels.begin(), FPointLabels.end(),
                   [](const TPointLabel& a, const TPointLabel& b) { return a.Value < b.Value; });
  // Labels keep a few pixels between them; a value's label gives way to a point label in the first row.
  constexpr int Gap = 4;
  // A label's extent is centred on its value's pixel and padded by Gap on each side, so two labels
  // count as clear only with at least 8 pixels between their texts.
  auto extent = [&](double V, const QString& Text) {
    const int p = CalcPosValue(V), w = Font.horizontalAdvance(Text);
    return std::pair<int, int>(p - w / 2 - Gap, p - w / 2 + w + Gap);
  };
  using TExtent = std::pair<int, int>;
  std::vector<std::vector<TExtent>> taken(MaxPointLabelRows);  // per row, the labels' extents
  auto clear = [&](int Row, const TExtent& E) {
    for (const TExtent& t : taken[static_cast<size_t>(Row)])
      if (t.first < E.second && E.first < t.second) return false;
    return true;
  };
  FPointLabelRows = 0;
  for (TPointLabel& label : FPointLabels) {
    const QStringList lines = QString::fromStdString(label.Text).split(QChar(TeeLineSeparator));
    // Lines beyond MaxPointLabelRows are dropped.
    const int count = std::min(static_cast<int>(lines.size()), MaxPointLabelRows);
    std::vector<TExtent> extents(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) extents[static_cast<size_t>(k)] = extent(label.Value, lines[k]);
    // The first row down from which every line is clear of the labels placed before it.
    label.Row = 0;
    // Rows are tried from the plot outward. Empty lines always count as free and are never
    // recorded, so a label starting with a separator shows its text from the second row. If no row
    // is clear, the label stays in row 0.
    for (int row = 0; row + count <= MaxPointLabelRows; ++row) {
      bool free = true;
      for (int k = 0; k < count && free; ++k)
        free = lines[k].isEmpty() || clear(row + k, extents[static_cast<size_t>(k)]);
      if (free) {
        label.Row = row;
        break;
      }
    }
    for (int k = 0; k < count; ++k) {
      if (lines[k].isEmpty()) continue;
      taken[static_cast<size_t>(label.Row + k)].push_back(extents[static_cast<size_t>(k)]);
      FPointLabelRows = std::max(FPointLabelRows, label.Row + k + 1);
    }
  }
  // Only the first row hides tick labels, measured with the same padding.
  for (const TExtent& e : taken[0])
    for (size_t k = 0; k < FTicks.size(); ++k) {
      const auto [tl, tr] = extent(FTicks[k], QString::fromStdString(LabelText(FTicks[k])));
      if (tl < e.second && e.first < tr) FTickHidden[k] = true;
    }
}

// Two rows fit in the axis's usual room: point labels in 5 rows ask for 3 more.
int TChartAxis::ExtraLabelRows() const { return std::max(0, FPointLabelRows - 2); }

std::string TChartAxis::TickText(int Index) const {
  if (Index >= 0 && Index < static_cast<int>(FTicks.size())) return LabelText(FTicks[static_cast<size_t>(Index)]);
  return {};
}

bool TChartAxis::TickLabelShown(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FTicks.size())) return false;
  // Ticks beyond FTickHidden, when no point labels have been collected for them, count as shown.
  return Index >= static_cast<int>(FTickHidden.size()) || !FTickHidden[static_cast<size_t>(Index)];
}

std::string TChartAxis::LabelText(double Value) const {
  // -0.0 equals 0, so this turns it into +0.
  if (Value == 0) Value = 0;  // no "−0"
  char buf[64];
  const double a = std::abs(Value);
  if (FLogarithmic || FStep <= 0 || (a != 0 && (a >= 1e7 || a < 1e-5))) {
    std::snprintf(buf, sizeof buf, "%g", Value);
  } else {
    // Decimals follow the step: 0.05 gives 2 ("0.15"), 0.1 gives 1, 2 gives 0.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(FStep) - 1e-9)), 0, 9);
    std::snprintf(buf, sizeof buf, "%.*f", decimals, Value);
  }
  std::string text;
  // Each ASCII hyphen becomes U+2212 in UTF-8, including the exponent sign of %g output ("1e−05").
  for (const char* c = buf; *c; ++c) text += *c == '-' ? "\u2212" : std::string(1, *c);
  return text;
}
