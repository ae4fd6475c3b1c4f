#pragma once
// Drawing values shared by the controls of the component base and the chart layer.
//
// Colours are written as the library writes them everywhere: $BBGGRR values (red in the low byte).
// clNone means "do not draw"; clTeeColor means "the series' own colour".

#include <QColor>

#include <cstdint>

using TColor = uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clTeeColor = 0x20000000;

// The Qt colour of a $BBGGRR value (clNone: transparent).
inline QColor ToQColor(TColor C) {
  if (C == clNone) return QColor(Qt::transparent);
  return QColor(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF), static_cast<int>((C >> 16) & 0xFF));
}

// The $BBGGRR value of a Qt colour.
inline TColor FromQColor(const QColor& C) {
  return static_cast<TColor>(C.red()) | (static_cast<TColor>(C.green()) << 8) | (static_cast<TColor>(C.blue()) << 16);
}

// The cut of a bevel drawn around a panel or slider.
enum TBevelCut { bvNone, bvLowered, bvRaised };
