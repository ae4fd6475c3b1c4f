// Writes a signal file of every format from fuzzed values and settings and reads it back. The
// first bytes pick the format, precision, rounding, channels, records, blocks and sampling
// frequency; the rest are the values, any Double (NaN and infinities too). Writing must succeed,
// but for ".sfs", which refuses a block holding a value that is not finite before any of it is
// written; what was written must then open, and every record must give back its header (records,
// samples, channels, complex flag, sampling frequency) and its values within what the format
// keeps of them.

#include "components/SignalRead.h"
#include "components/SignalWrite.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/SignalFileFuzz.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

constexpr const char* Extensions[] = {".dat", ".bin", ".dbn", ".sgl", ".sfs", ".asc", ".wav"};
constexpr TPrecision IntegerPrecisions[] = {prInteger, prCardinal, prSmallInt, prWord, prShortInt, prByte};
constexpr TPrecision WavPrecisions[] = {prInteger, prSmallInt, prByte};

// What a file is asked to hold.
struct TPlan {
  const char* Extension = ".dat";
  TFileFormat Format = ffDat;
  TPrecision Precision = prDouble;
  TRounding Rounding = rnTrunc;
  int Channels = 1;
  bool Complex = false;
  double SamplingFrequency = 1;
  // Per record, per block: the values (interleaved channels, complex as pairs).
  std::vector<std::vector<std::vector<double>>> Records;
};

// The fuzzer's bytes in order; zeros once they run out (at most 3 records of 3 blocks of 65 samples
// of 4 channels are asked for).
class TBytes {
public:
  TBytes(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  template <class T>
  T Number() {
    uint8_t raw[sizeof(T)] = {};
    for (uint8_t& b : raw) b = Byte();
    T x;
    std::memcpy(&x, raw, sizeof x);
    return x;
  }

private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

bool OneRecordOnly(TFileFormat F) { return F == ffSfs || F == ffAsc || F == ffWav; }
bool IsText(TFileFormat F) { return F == ffSgl || F == ffSfs || F == ffAsc; }

TPrecision PickPrecision(TFileFormat Format, uint8_t B) {
  if (Format == ffWav) return WavPrecisions[B % 3];
  if (Format != ffDat) return prDouble;  // the other formats have one precision of their own
  return B % 4 == 0 ? prSingle : B % 4 == 1 ? prDouble : IntegerPrecisions[(B / 4) % 6];
}

TPlan MakePlan(TBytes& In) {
  TPlan p;
  p.Extension = Extensions[In.Byte() % 7];
  p.Format = FileFormatOfName(std::string("written") + p.Extension);
  p.Precision = PickPrecision(p.Format, In.Byte());
  const uint8_t shape = In.Byte();
  p.Rounding = static_cast<TRounding>(shape % 3);
  // Only ".dat" and ".wav" keep a channel count, only ".dat" a complex flag (a text record is
  // complex when it holds an imaginary part, whatever was written).
  const bool channels = p.Format == ffDat || p.Format == ffWav;
  p.Channels = channels ? 1 + (shape / 3) % 4 : 1;
  p.Complex = (shape & 0x80) && p.Format == ffDat;
  if (p.Complex) p.Channels = 1;
  // Positive and finite, 2^-10 Hz to 4 MHz; ".wav" keeps whole hertz, at least one.
  p.SamplingFrequency = (1.0 + In.Number<uint32_t>() % (1u << 22)) / 1024;
  if (p.Format == ffWav) p.SamplingFrequency = std::max(1.0, std::round(p.SamplingFrequency));
  const uint8_t counts = In.Byte();
  const int records = OneRecordOnly(p.Format) ? 1 : 1 + counts % 3;
  const int blocks = p.Format == ffSgl ? 1 : 1 + (counts / 3) % 3;
  const bool small = counts & 0x80;  // values of a few digits instead of any Double
  const int perValue = p.Complex ? 2 : 1;
  const int perSample = p.Channels * perValue;
  for (int r = 0; r < records; ++r) {
    auto& record = p.Records.emplace_back();
    for (int b = 0; b < blocks; ++b) {
      // ".asc" takes its sampling frequency from the first two times: a record of one sample
      // cannot be read.
      const int samples = (p.Format == ffAsc ? 2 : 1) + In.Byte() % 64;
      auto& block = record.emplace_back();
      for (int i = 0; i < samples * perSample; ++i) {
        block.push_back(small ? In.Number<int16_t>() / 16.0 : In.Number<double>());
      }
    }
  }
  return p;
}

void Fill(TSignal& S, const TPlan& P, const std::vector<double>& Block) {
  S.SetChannelCount(P.Channels);
  S.SetComplex(P.Complex);
  S.SetLength(static_cast<int>(Block.size()) / (P.Complex ? 2 : 1));
  std::copy(Block.begin(), Block.end(), S.Data()->Values());
  S.SetSamplingFrequency(P.SamplingFrequency);
}

// The index of the first value of Block that is not finite; -1 when all are.
int FirstNonFinite(const TPlan& P, const std::vector<double>& Block) {
  const auto bad = std::find_if(Block.begin(), Block.end(), [](double X) { return !std::isfinite(X); });
  return bad == Block.end() ? -1 : static_cast<int>(bad - Block.begin()) / (P.Complex ? 2 : 1);
}

// ".sfs" refuses a block holding a value that is not finite (its reader would refuse the file),
// naming the value's index in the record: Message is that refusal, through a pull (the writer has
// no name, so the message comes alone).
bool IsRefusal(const std::string& Message, const std::string& Name, int Index) {
  const std::string head = Name + ": record 0, value " + std::to_string(Index) + " is ";
  const std::string tail = ": a \".sfs\" file holds finite numbers only";
  return Message.rfind(head, 0) == 0 && Message.size() >= head.size() + tail.size() &&
         Message.compare(Message.size() - tail.size(), tail.size(), tail) == 0;
}

// Writes the plan's records: ".sgl" a whole record at a time, the others a block a pull (which
// takes the block's channel count and sampling frequency, as a writer in a chain does). Answers
// what the file holds: the plan without the blocks refused.
TPlan Write(const TPlan& P, const std::string& Name) {
  TPlan written = P;
  written.Records.assign(P.Records.size(), {});
  TSignal source(nullptr);
  source.SetUsesInputs(false);
  TSignalWrite writer(nullptr);
  writer.SetInput(&source);
  writer.SetFileName(Name);
  writer.SetPrecision(P.Precision);
  writer.SetRounding(P.Rounding);
  for (size_t r = 0; r < P.Records.size(); ++r) {
    int total = 0;  // samples of the record taken
    for (const auto& block : P.Records[r]) {
      Fill(source, P, block);
      const int bad = P.Format == ffSfs ? FirstNonFinite(P, block) : -1;
      if (bad >= 0) {
        try {
          writer.Pull();
        } catch (const Exception& e) {
          FUZZ_CHECK(IsRefusal(e.Message(), Name, total + bad));
          continue;
        }
        FUZZ_CHECK(!"a value that is not finite was written to \".sfs\"");
      }
      if (P.Format == ffSgl) {
        writer.SaveRecord();
      } else {
        if (r > 0 && &block == &P.Records[r].front()) writer.InitRecord();
        writer.Pull();
      }
      written.Records[r].push_back(block);
      total += source.Length();
    }
  }
  writer.CloseFile();
  // A file of one record whose every block was refused is not written.
  if (written.Records.size() == 1 && written.Records[0].empty()) written.Records.clear();
  return written;
}

// The value an integer precision keeps of X: within one of X held in the precision's range (a
// rounding toward minus infinity of a tiny negative X gives -1).
template <class T>
void CheckInteger(double X, double Read) {
  const double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  FUZZ_CHECK(Read >= lo && Read <= hi);
  if (std::isfinite(X)) FUZZ_CHECK(std::fabs(Read - std::clamp(X, lo, hi)) <= 1);
}

void CheckIntegerValue(TPrecision P, double X, double Read) {
  switch (P) {
    case prInteger: CheckInteger<int32_t>(X, Read); break;
    case prCardinal: CheckInteger<uint32_t>(X, Read); break;
    case prSmallInt: CheckInteger<int16_t>(X, Read); break;
    case prWord: CheckInteger<uint16_t>(X, Read); break;
    case prShortInt: CheckInteger<int8_t>(X, Read); break;
    default: CheckInteger<uint8_t>(X, Read); break;
  }
}

// A value as the file keeps it: bit for bit in double, rounded to Single, at the integer scale of
// an integer precision (".wav" bytes centred on 128, so read as -128 .. 127), or as 15 significant
// digits of text.
void CheckValue(const TPlan& P, double X, double Read) {
  const TPrecision precision = P.Format == ffBin ? prSingle : P.Precision;
  if (std::getenv("ZUNDRA_FUZZ_TRACE")) std::fprintf(stderr, "  wrote %.17g read %.17g\n", X, Read);
  if (IsText(P.Format)) {
    if (std::isfinite(X))
      FUZZ_CHECK(std::fabs(Read - X) <= 5e-14 * std::fabs(X) || (std::fabs(X) < 1e-300 && std::fabs(Read) < 1e-300));
    else
      FUZZ_CHECK(SameDouble(X, Read));
  } else if (precision == prDouble) {
    FUZZ_CHECK(SameDouble(X, Read));
  } else if (precision == prSingle) {
    FUZZ_CHECK(SameDouble(static_cast<double>(static_cast<float>(X)), Read));
  } else if (P.Format == ffWav && precision == prByte) {
    CheckInteger<int8_t>(X, Read);
  } else {
    CheckIntegerValue(precision, X, Read);
  }
}

// The sampling frequency a record gives back: exact where the header holds it, else from the
// record's duration (a Double, or text of every digit) or the sample times of ".asc".
void CheckFrequency(const TPlan& P, double Read, int Samples) {
  if (P.Format == ffDat || P.Format == ffWav) {
    FUZZ_CHECK(Read == P.SamplingFrequency);
  } else if (P.Format == ffAsc) {
    if (Samples > 1) FUZZ_CHECK(std::fabs(Read - P.SamplingFrequency) <= 1e-9 * P.SamplingFrequency);
  } else {
    FUZZ_CHECK(std::fabs(Read - P.SamplingFrequency) <= 1e-12 * P.SamplingFrequency);
  }
}

void ReadBack(const TPlan& P, const std::string& Name) {
  if (P.Records.empty()) {
    FUZZ_CHECK(!std::filesystem::exists(Name));
    return;
  }
  TSignalRead reader(nullptr);
  reader.SetFileName(Name);
  reader.OpenFile();
  FUZZ_CHECK(reader.NumberOfRecords() == static_cast<int>(P.Records.size()));
  for (size_t r = 0; r < P.Records.size(); ++r) {
    std::vector<double> expected;
    for (const auto& block : P.Records[r]) expected.insert(expected.end(), block.begin(), block.end());
    const int perSample = P.Channels * (P.Complex ? 2 : 1);
    const int samples = static_cast<int>(expected.size()) / perSample;
    reader.SetRecordNumber(static_cast<int>(r));
    if (std::getenv("ZUNDRA_FUZZ_TRACE"))
      std::fprintf(stderr, "%s prec %d ch %d cplx %d fs %.17g record %zu: expected %d samples, read %d (ch %d)\n",
                   P.Extension, P.Precision, P.Channels, P.Complex, P.SamplingFrequency, r, samples,
                   reader.RecordLength(), reader.ChannelCount());
    FUZZ_CHECK(reader.RecordLength() == samples);
    FUZZ_CHECK(reader.ChannelCount() == P.Channels);
    FUZZ_CHECK(reader.Complex() == P.Complex);
    CheckFrequency(P, reader.SamplingFrequency(), samples);
    reader.SetLength(samples * P.Channels);
    reader.SetRecordPosition(0);
    FUZZ_CHECK(reader.Data()->Length() * (reader.Complex() ? 2 : 1) == static_cast<int>(expected.size()));
    const double* read = reader.Data()->Values();
    for (size_t i = 0; i < expected.size(); ++i) CheckValue(P, expected[i], read[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > MaxFuzzInput) return 0;
  TBytes in(Data, Size);
  const TPlan plan = MakePlan(in);
  const std::string name = (FuzzFolder() / (std::string("written") + plan.Extension)).string();
  std::filesystem::remove(name);
  MustNotRaise([&] { ReadBack(Write(plan, name), name); });
  std::filesystem::remove(name);
  return 0;
}
