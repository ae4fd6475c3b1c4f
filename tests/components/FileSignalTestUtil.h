#pragma once
// Helpers of the signal file tests: file bytes, hand-filled source signals and byte images.

#include "components/FileSignal.h"
#include "tests/support/TestHelpers.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string FileBytes(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& FileName, const std::string& Bytes) {
  std::ofstream(FileName, std::ios::binary) << Bytes;
}

// A source signal filled by hand: UsesInputs off, so a pull just takes what it holds.
inline void Fill(TSignal& S, const std::vector<double>& Values, double SamplingFrequency, int Channels = 1) {
  S.SetUsesInputs(false);
  S.SetChannelCount(Channels);
  S.SetComplex(false);
  S.SetLength(static_cast<int>(Values.size()));
  for (size_t i = 0; i < Values.size(); ++i) S.Data()->Values()[i] = Values[i];
  S.SetSamplingFrequency(SamplingFrequency);
}

// 0, 1, 2, ... (Count values from Start).
inline std::vector<double> Ramp(int Count, double Start = 0) {
  std::vector<double> v(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i) v[static_cast<size_t>(i)] = Start + i;
  return v;
}

inline std::vector<double> DataOf(const TSignal& S) {
  const int n = S.Length() * (S.Complex() ? 2 : 1);
  return std::vector<double>(S.Data()->Values(), S.Data()->Values() + n);
}

// A ".dat" record header.
inline std::string DatHeader(int32_t N, double Fs, int32_t Precision, int32_t Complex, int32_t Channels) {
  return Bytes(N) + Bytes(Fs) + Bytes(Precision) + Bytes(Complex) + Bytes(Channels);
}

// A ".wav" file image of the given "fmt " contents and data bytes, with Extra chunks before "data"
// and FmtExtra behind the 16 bytes of PCM format.
inline std::string WavImage(uint16_t Tag, uint16_t Channels, uint32_t Rate, uint16_t Bits, const std::string& Data,
                            const std::string& Extra = "", const std::string& FmtExtra = "") {
  const uint16_t align = static_cast<uint16_t>(Channels * (Bits / 8));
  std::string fmt = Bytes(Tag) + Bytes(Channels) + Bytes(Rate) + Bytes(Rate * align) + Bytes(align) + Bytes(Bits) + FmtExtra;
  std::string body = "WAVE" + std::string("fmt ") + Bytes(static_cast<uint32_t>(fmt.size())) + fmt + Extra + "data" +
                     Bytes(static_cast<uint32_t>(Data.size())) + Data;
  if (Data.size() % 2) body += '\0';
  return "RIFF" + Bytes(static_cast<uint32_t>(body.size())) + body;
}

// The 24 bytes behind the PCM format of an extensible "fmt " chunk (tag 0xFFFE): extra size 22,
// valid bits, channel mask and the sub-format GUID {SubTag}-0000-0010-8000-00AA00389B71, or with
// another tail when Tail is given.
inline std::string ExtensibleFmt(uint16_t ValidBits, uint16_t SubTag,
                                 const std::string& Tail = std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14)) {
  return Bytes(uint16_t(22)) + Bytes(ValidBits) + Bytes(uint32_t(0)) + Bytes(SubTag) + Tail;
}
