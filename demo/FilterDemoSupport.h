#pragma once
// What the filter design demos share, shown on the "Source code" tab beside each demo that uses it:
// the four low-pass IIR designs side by side, and the rotation of four series so each design draws
// into its own.
//
// Choices:
// - Every IIR design here is a digital low pass with the cut-off in the normalised unit (1 = FS/2),
//   designed on the zero-pole route of the s-plane (ftZeroPoleAnalog); Chebyshev I and elliptic get a
//   pass-band ripple of 0.1 dB, Chebyshev II and elliptic a stop-band attenuation of Att dB.

#include "charting/WavorasTee.h"
#include "core/Quorbel.h"
#include "routines/IIRFilters.h"

// The low pass of Method, order Order, cut-off Cutoff, as numerator and denominator.
void DesignIirLowPass(TIirFilterMethod Method, int Order, double Att, double Cutoff, TVec* Num, TVec* Den);
// The same as zeros and poles (the gain is dropped).
void DesignIirLowPassZP(TIirFilterMethod Method, int Order, double Att, double Cutoff, TVec* Zeros, TVec* Poles);

// Moves the first series of Chart to the place Last, the ones after it one place up: four series
// rotated this way before each of four designs give each design its own series.
void RotateFirstSeries(TChart* Chart, int Last);
