#include "components/SignalReadFormats.h"

#include "core/ScalarMath.h"
#include "platform/mm/Riff.h"
#include "platform/pellan/Pellan.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace FileSignal {
namespace {

[[noreturn]] void BadFile(const std::string& FileName, const std::string& What) { ERaise(FileName + ": " + What); }

std::string RecordText(int Index) { return "record " + std::to_string(Index); }

// A number in six significant digits, for messages.
std::string ShortText(double X) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", X);
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trimmed(const std::string& S) {
  size_t b = 0, e = S.size();
  while (b < e && IsBlank(S[b])) ++b;
  while (e > b && IsBlank(S[e - 1])) --e;
  return S.substr(b, e - b);
}

// A value count written as a decimal integer: 0 or more.
int ParseCount(const std::string& FileName, const std::string& Text, const std::string& Where) {
  const std::string t = Trimmed(Text);
  int n = -1;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || n < 0)
    BadFile(FileName, Where + ": '" + t + "' is not a value count");
  return n;
}

// A record time or sample time: a finite number (either decimal separator).
double ParseNumber(const std::string& FileName, const std::string& Text, const std::string& Where) {
  double x = 0;
  try {
    x = StrToVal(Trimmed(Text));
  } catch (const Exception&) {
    BadFile(FileName, Where + ": '" + Trimmed(Text) + "' is not a number");
  }
  if (!std::isfinite(x)) BadFile(FileName, Where + ": '" + Trimmed(Text) + "' is not a finite number");
  return x;
}

// The duration of a record of Count values: finite, not negative, above 0 when there are values.
bool GoodRecordTime(double Time, int Count) { return std::isfinite(Time) && Time >= 0 && (Count == 0 || Time != 0); }

void CheckRecordTime(const std::string& FileName, double Time, int Count, const std::string& Where) {
  if (!GoodRecordTime(Time, Count)) BadFile(FileName, Where + " has a bad record time");
}

double Frequency(int Count, double Time) { return Time > 0 ? Count / Time : 0; }

// The sampling frequency of Count values: finite and positive (a record time too small for its
// count is not), or 0 for a record without values.
bool GoodFrequency(double Frequency, int Count) { return Count == 0 || (Frequency > 0 && std::isfinite(Frequency)); }

// The sampling frequency of Count values in Time seconds: one that is not good raises.
double CheckedFrequency(const std::string& FileName, int Count, double Time, const std::string& Where) {
  const double fs = Frequency(Count, Time);
  if (!GoodFrequency(fs, Count)) BadFile(FileName, Where + " has a bad sampling frequency");
  return fs;
}

// ---- Values of a text record ----------------------------------------------------------------------

// A value of a text record: real, or complex.
TCplx ParseValue(const std::string& FileName, const std::string& Field) {
  TCplx z = C_ZERO;
  try {
    StrToCplx(Trimmed(Field), z);
  } catch (const Exception&) {
    BadFile(FileName, "'" + Trimmed(Field) + "' is not a number");
  }
  return z;
}

// The values of one text record: real, or complex pairs once any value has an imaginary part.
class TTextValues {
public:
  void Add(const std::string& FileName, std::string_view Field) {
    const TCplx z = ParseValue(FileName, std::string(Field));
    FValues.push_back(z);
    FComplex = FComplex || z.Im != 0;
  }
  // Add for a value on a line of its own, refusing NaN and infinities with the line named.
  void AddFinite(const std::string& FileName, const std::string& Field, const std::string& Where) {
    Add(FileName, Field);
    const TCplx z = FValues.back();
    if (!std::isfinite(z.Re) || !std::isfinite(z.Im))
      BadFile(FileName, Where + ": '" + Trimmed(Field) + "' is not a finite number");
  }
  int Count() const { return static_cast<int>(FValues.size()); }
  bool Complex() const { return FComplex; }
  void Read(int Pos, int Count, double* Dst) const {
    const TCplx* src = FValues.data() + Pos;
    if (FComplex) {
      std::memcpy(Dst, src, sizeof(TCplx) * static_cast<size_t>(Count));
    } else {
      for (int i = 0; i < Count; ++i) Dst[i] = src[i].Re;
    }
  }

private:
  std::vector<TCplx> FValues;
  bool FComplex = false;
};

// A number as the text formats write it: [sign] digits ["." digits] [e [sign] digits] with a
// digit before the exponent, blanks around it. StrToCplx reads every such text.
bool IsPlainNumber(std::string_view Text) {
  size_t i = 0, n = Text.size();
  while (i < n && IsBlank(Text[i])) ++i;
  while (n > i && IsBlank(Text[n - 1])) --n;
  const auto digits = [&] {
    const size_t from = i;
    while (i < n && Text[i] >= '0' && Text[i] <= '9') ++i;
    return i > from;
  };
  if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
  bool mantissa = digits();
  if (i < n && Text[i] == '.') {
    ++i;
    mantissa = digits() || mantissa;
  }
  if (!mantissa) return false;
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == n;
}

// The values of a text record checked and counted, not kept: what checking a file needs.
class TTextCount {
public:
  void Add(const std::string& FileName, std::string_view Field) {
    if (!IsPlainNumber(Field)) ParseValue(FileName, std::string(Field));  // "NAN", "3+4i", "1,5"
    ++FCount;
  }
  int Count() const { return FCount; }
  bool Complex() const { return false; }

private:
  int FCount = 0;
};

// Text lines of a file read block by block; a line ends at CR LF, LF or CR, and a final line break
// adds no line.
class TLineReader {
public:
  explicit TLineReader(const std::string& FileName) : FStream(FileName, fmOpenRead | fmShareDenyWrite) {}

  // The next line without its break; false at the end of the file.
  bool Next(std::string& Line) {
    for (;;) {
      const char* begin = FBuffer.data() + FPos;
      const char* end = FBuffer.data() + FLength;
      const char* brk = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
      if (brk != end && (*brk == '\n' || brk + 1 != end || FAtEnd)) {
        Line.assign(begin, brk);
        size_t next = static_cast<size_t>(brk - FBuffer.data()) + 1;
        if (*brk == '\r' && next < FLength && FBuffer[next] == '\n') ++next;
        FPos = next;
        return true;
      }
      if (FAtEnd) {
        if (FPos == FLength) return false;
        Line.assign(begin, end);
        FPos = FLength;
        FUnterminated = true;
        return true;
      }
      Fill();
    }
  }
  // File offset of the next line.
  int64_t Offset() const { return FBase + static_cast<int64_t>(FPos); }
  // The last line read ended the file without a line break.
  bool Unterminated() const { return FUnterminated; }
  // Reads on from Offset, the start of a line.
  void Restart(int64_t Offset) {
    FStream.Seek(Offset, soBeginning);
    FBase = Offset;
    FPos = FLength = 0;
    FAtEnd = false;
    FUnterminated = false;
  }

private:
  // Keeps the unread rest and reads behind it, growing the buffer for a line longer than it.
  void Fill() {
    std::memmove(FBuffer.data(), FBuffer.data() + FPos, FLength - FPos);
    FBase += static_cast<int64_t>(FPos);
    FLength -= FPos;
    FPos = 0;
    if (FLength == FBuffer.size()) FBuffer.resize(FBuffer.size() * 2);
    const int got = FStream.Read(FBuffer.data() + FLength, static_cast<int>(std::min<size_t>(FBuffer.size() - FLength, 1 << 30)));
    FLength += static_cast<size_t>(got);
    FAtEnd = got == 0;
  }

  TFileStream FStream;
  std::vector<char> FBuffer = std::vector<char>(1 << 16);
  size_t FPos = 0;
  size_t FLength = 0;
  int64_t FBase = 0;
  bool FAtEnd = false;
  bool FUnterminated = false;
};

bool IsEmptyLine(std::string_view Line) { return std::all_of(Line.begin(), Line.end(), IsBlank); }

// A text format of one record held in memory.
class TSingleTextReader : public TFormatReader {
public:
  int RecordCount() const override { return 1; }
  TRecordInfo SeekRecord(int) override { return FInfo; }
  void ReadSamples(int Pos, int Count, double* Dst) override { FValues.Read(Pos, Count, Dst); }

protected:
  void Describe(double SamplingFrequency, double RecordTime) {
    FInfo.Length = FValues.Count();
    FInfo.SamplingFrequency = SamplingFrequency;
    FInfo.RecordTime = RecordTime;
    FInfo.Complex = FValues.Complex();
  }
  TTextValues FValues;
  TRecordInfo FInfo;
};

// ".sfs": N, record time, an unread line, then N values one a line.
class TSfsReader : public TSingleTextReader {
public:
  explicit TSfsReader(const std::string& FileName) {
    TLineReader lines(FileName);
    std::string line0, line1, line2, line;
    if (!lines.Next(line0) || !lines.Next(line1)) BadFile(FileName, "the header lines are missing");
    const int n = ParseCount(FileName, line0, "line 1");
    const double time = ParseNumber(FileName, line1, "line 2");
    CheckRecordTime(FileName, time, n, "the record");
    const double fs = CheckedFrequency(FileName, n, time, "the record");
    lines.Next(line2);
    // The values from line 4 on.
    while (FValues.Count() < n && lines.Next(line))
      FValues.AddFinite(FileName, line, "line " + std::to_string(FValues.Count() + 4));
    if (FValues.Count() < n)
      BadFile(FileName, "holds " + std::to_string(FValues.Count()) + " of " + std::to_string(n) + " values");
    Describe(fs, time);
  }
};

// One ".asc" line, line Number, not empty: its time before the first white space, its value
// behind it, added to Values; the times of the first two lines go into Times. Raises what is wrong.
template <class TValues>
void AddAscLine(const std::string& FileName, const std::string& Line, int Number, TValues& Values, double* Times) {
  const std::string text = Trimmed(Line);
  const size_t blank = static_cast<size_t>(std::find_if(text.begin(), text.end(), IsBlank) - text.begin());
  if (blank == text.size()) BadFile(FileName, "line " + std::to_string(Number) + " has no value");
  const double time = Values.Count() < 2 ? ParseNumber(FileName, text.substr(0, blank), "a time") : 0;
  Values.Add(FileName, std::string_view(text).substr(blank));
  if (Values.Count() <= 2) Times[Values.Count() - 1] = time;
}

// Message without its leading "FileName: ".
std::string WithoutFileName(const std::string& FileName, const std::string& Message) {
  const std::string prefix = FileName + ": ";
  return Message.rfind(prefix, 0) == 0 ? Message.substr(prefix.size()) : Message;
}

// A last line without its line break, line Number of an ".asc" file: a writer stopped inside it
// (killed, a full disk) may have left it cut anywhere. Its value goes into Values when the line
// reads; the answer is what FileDamage says: that the value may be cut short, or that the line is
// left out.
std::string AscUnterminatedLine(const std::string& FileName, const std::string& Line, int Number, TTextValues& Values,
                                double* Times) {
  try {
    AddAscLine(FileName, Line, Number, Values, Times);
  } catch (const Exception& e) {
    return FileName + ": line " + std::to_string(Number) + " is cut short: it has no line break, and " +
           WithoutFileName(FileName, e.Message());
  }
  return FileName + ": the last line has no line break: its value may be cut short";
}

// The sampling frequency of an ".asc" file of Count values whose first two times are Times.
double AscSamplingFrequency(const std::string& FileName, int Count, const double* Times) {
  const double dt = Times[1] - Times[0];
  if (Count < 2 || !(dt > 0 && std::isfinite(dt))) BadFile(FileName, "the first two times give no sampling frequency");
  const double fs = 1 / dt;
  if (!std::isfinite(fs)) BadFile(FileName, "the first two times give a bad sampling frequency");
  return fs;
}

// ".asc": a line a sample, its time before the first white space and its value behind it. A last
// line without its line break is read when it reads, with Damage() saying its value may be cut
// short, and left out when it does not, with Damage() saying so.
class TAscReader : public TSingleTextReader {
public:
  explicit TAscReader(const std::string& FileName) {
    TLineReader lines(FileName);
    std::string line;
    double times[2] = {0, 0};
    while (lines.Next(line)) {
      if (IsEmptyLine(line)) continue;
      const int number = FValues.Count() + 1;
      if (lines.Unterminated())
        FDamage = AscUnterminatedLine(FileName, line, number, FValues, times);
      else
        AddAscLine(FileName, line, number, FValues, times);
    }
    const double fs = AscSamplingFrequency(FileName, FValues.Count(), times);
    Describe(fs, FValues.Count() / fs);
  }
};

// The ".sgl" record whose three lines are Count, Time and Values, Where naming it; its values go
// into Parsed. Raises what is wrong.
template <class TValues>
TRecordInfo ParseSglRecord(const std::string& FileName, const std::string& Count, const std::string& Time,
                           const std::string& Values, const std::string& Where, TValues& Parsed) {
  const int n = ParseCount(FileName, Count, Where);
  const double t = ParseNumber(FileName, Time, Where);
  CheckRecordTime(FileName, t, n, Where);
  size_t start = 0;
  while (start <= Values.size()) {
    size_t stop = Values.find(';', start);
    if (stop == std::string::npos) stop = Values.size();
    const std::string_view field = std::string_view(Values).substr(start, stop - start);
    if (!IsEmptyLine(field)) Parsed.Add(FileName, field);
    start = stop + 1;
  }
  if (Parsed.Count() != n)
    BadFile(FileName, Where + " holds " + std::to_string(Parsed.Count()) + " values, not " + std::to_string(n));
  TRecordInfo info;
  info.Length = n;
  info.RecordTime = t;
  info.SamplingFrequency = CheckedFrequency(FileName, n, t, Where);
  info.Complex = Parsed.Complex();
  return info;
}

// ".sgl": three lines a record; only the offsets of the records are kept, a record is parsed when
// it is positioned.
//
// Records are appended to a ".sgl" file, so a writer stopped while it appends (killed, a full disk)
// leaves its last record cut short: fewer than three lines, or a last line without its line break
// that does not parse as the values the record counts. Such a record is left out and Damage()
// says so; a last line without a line break whose record parses (as a file made by hand may end)
// is kept, and Damage() says that its last value may be cut short. Blank lines behind the last
// record (a file edited by hand) are no record and no damage, however many there are.
class TSglReader final : public TFormatReader {
public:
  // CheckEveryRecord: every record is parsed as the file is scanned (values parsed, not kept), and
  // the first one that does not parse raises what positioning it would raise.
  explicit TSglReader(const std::string& FileName, bool CheckEveryRecord = false)
      : FFileName(FileName), FLines(FileName) {
    std::string line;
    std::string record[3];
    int64_t lineCount = 0;
    int64_t contentLines = 0;  // up to the last line that is not blank
    int64_t firstBlank = -1;   // the first record of blank lines only: a record when content follows
    for (;; ++lineCount) {
      const int64_t offset = FLines.Offset();
      if (!FLines.Next(line)) break;
      if (lineCount % 3 == 0) FOffsets.push_back(offset);
      if (!IsEmptyLine(line)) contentLines = lineCount + 1;
      // The end of a record with a line that is not blank in it or behind it.
      if (lineCount % 3 == 2 && contentLines > lineCount - 2) FWholeEnd = FLines.Offset();
      if (!CheckEveryRecord) continue;
      record[lineCount % 3].swap(line);
      // A last line without its line break is judged with the last record (CheckLastRecord).
      if (lineCount % 3 != 2 || FLines.Unterminated()) continue;
      if (contentLines <= lineCount - 2) {
        if (firstBlank < 0) firstBlank = lineCount / 3;
        continue;
      }
      if (firstBlank >= 0) break;  // content behind blank lines: that record is refused below
      TTextCount values;
      ParseSglRecord(FFileName, record[0], record[1], record[2], RecordText(static_cast<int>(lineCount / 3)), values);
    }
    if (firstBlank >= 0 && firstBlank * 3 < contentLines) SeekRecord(static_cast<int>(firstBlank));
    // Blank lines behind the last record are no record; a record needs its three lines.
    const int64_t records = (contentLines + 2) / 3;
    const int64_t rest = lineCount >= 3 * records ? 0 : lineCount - 3 * (records - 1);
    FOffsets.resize(static_cast<size_t>(rest > 0 ? records - 1 : records));
    if (FOffsets.size() > INT_MAX) BadFile(FileName, "holds too many records");
    // Only the last record's own last line can be cut short.
    FUnterminated = FLines.Unterminated() && lineCount == 3 * records;
    if (rest > 0) {
      FCutShort = true;
      FDamage = FileName + ": " + RecordText(RecordCount()) + " is cut short: it has " + std::to_string(rest) +
                " of its 3 lines";
    } else if (!FOffsets.empty()) {
      CheckLastRecord();
    }
  }
  int RecordCount() const override { return static_cast<int>(FOffsets.size()); }
  // The last record was cut short and is left out.
  bool CutShort() const { return FCutShort; }
  // The file's last line has no line break.
  bool Unterminated() const { return FUnterminated; }
  // The file offset behind the last record read (0 for none): blank lines may follow it.
  int64_t WholeEnd() const { return FWholeEnd; }

  TRecordInfo SeekRecord(int Index) override {
    FLines.Restart(FOffsets.at(static_cast<size_t>(Index)));
    std::string count, time, values;
    FLines.Next(count);
    FLines.Next(time);
    FLines.Next(values);
    TTextValues parsed;
    const TRecordInfo info = ParseSglRecord(FFileName, count, time, values, RecordText(Index), parsed);
    FValues = std::move(parsed);
    return info;
  }
  void ReadSamples(int Pos, int Count, double* Dst) override { FValues.Read(Pos, Count, Dst); }

private:
  // The last record, whose three lines are there: left out when its last line has no line break
  // and it does not parse.
  void CheckLastRecord() {
    if (!FUnterminated) return;
    const int last = RecordCount() - 1;
    try {
      SeekRecord(last);
    } catch (const Exception& e) {
      FCutShort = true;
      FDamage = FFileName + ": " + RecordText(last) + " is cut short: its last line has no line break, and " +
                WithoutFileName(FFileName, e.Message());
      FWholeEnd = FOffsets.back();  // the records are contiguous: it begins where the one before ends
      FOffsets.pop_back();
      return;
    }
    FDamage = FFileName + ": the last line has no line break: the last value of " + RecordText(last) +
              " may be cut short";
  }

  std::string FFileName;
  TLineReader FLines;
  std::vector<int64_t> FOffsets;
  TTextValues FValues;
  bool FCutShort = false;
  bool FUnterminated = false;
  int64_t FWholeEnd = 0;
};

// ---- Binary records: ".dat", ".bin", ".dbn" ------------------------------------------------------

struct TBinaryRecord {
  TRecordInfo Info;
  int Values = 0;          // stored values, all channels, as the header counts them
  int64_t ValueBytes = 0;  // their bytes
  int64_t Present = 0;     // the bytes of them the file holds
  int64_t Whole = 0;       // the bytes of the whole samples among them
};

int BinaryHeaderSize(TFileFormat Format) { return Format == ffDat ? 24 : 12; }

// The record whose header Bytes stand at Offset of a file of Size bytes, into R: nullptr, or what
// is wrong with the header (" has a bad precision") when the reader refuses it.
const char* ParseBinaryHeader(TFileFormat Format, const uint8_t* Bytes, int64_t Offset, int64_t Size, TBinaryRecord& R) {
  int32_t n = 0;
  double x = 0;
  std::memcpy(&n, Bytes, 4);
  std::memcpy(&x, Bytes + 4, 8);
  if (n < 0) return " has a negative value count";
  R.Values = n;
  TRecordInfo& info = R.Info;
  if (Format == ffDat) {
    int32_t precision = 0, complex = 0, channels = 0;
    std::memcpy(&precision, Bytes + 12, 4);
    std::memcpy(&complex, Bytes + 16, 4);
    std::memcpy(&channels, Bytes + 20, 4);
    if (!(x > 0 && std::isfinite(x))) return " has a bad sampling frequency";
    if (precision < prDouble || precision > prALaw) return " has a bad precision";
    if (complex != 0 && complex != 1) return " has a bad complex flag";
    // The values are whole samples of every channel.
    if (channels < 1 || n % channels != 0) return " has a bad channel count";
    info.Precision = static_cast<TPrecision>(precision);
    info.Complex = complex == 1;
    info.Channels = channels;
    info.SamplingFrequency = x;
  } else {
    if (!GoodRecordTime(x, n)) return " has a bad record time";
    const double fs = Frequency(n, x);
    if (!GoodFrequency(fs, n)) return " has a bad sampling frequency";
    info.Precision = Format == ffBin ? prSingle : prDouble;
    info.SamplingFrequency = fs;
  }
  const int64_t sampleBytes = int64_t{info.Channels} * SizeOfPrecision(info.Precision, info.Complex);
  R.ValueBytes = int64_t{n} / info.Channels * sampleBytes;
  R.Present = std::min(R.ValueBytes, std::max<int64_t>(Size - Offset - BinaryHeaderSize(Format), 0));
  // A record cut short has the whole samples that are there.
  info.Length = static_cast<int>(R.Present / sampleBytes);
  R.Whole = info.Length * sampleBytes;
  info.RecordTime = Format == ffDat ? info.Length / x : (n > 0 ? x * info.Length / n : x);
  return nullptr;
}

// Reads the records of a file stream: the offsets of all record headers are found when the file
// opens, a header is read again when its record is positioned.
//
// A file cut short (a writer killed, a full disk) keeps its whole records: a last record that
// promises more values than the file holds has the whole samples that are there, and bytes behind
// the last record that make no valid header are left out. Either is told by Damage(); a file whose
// first record is unreadable raises.
class TBinaryReader : public TFormatReader {
public:
  TBinaryReader(const std::string& FileName, TFileFormat Format)
      : FFileName(FileName), FFormat(Format), FStream(FileName, fmOpenRead | fmShareDenyWrite), FSize(FStream.Size()) {
    int64_t pos = 0;
    while (pos < FSize) {
      const std::string where = RecordText(static_cast<int>(FOffsets.size()));
      try {
        if (FSize - pos < HeaderSize()) BadFile(FileName, where + " is truncated");
        if (FOffsets.size() >= INT_MAX) BadFile(FileName, "holds too many records");
        const TBinaryRecord record = ReadHeader(pos, where);
        FOffsets.push_back(pos);
        if (record.Present < record.ValueBytes) {
          FDamage = FileName + ": " + where + " is cut short: it holds " +
                    std::to_string(int64_t{record.Info.Length} * record.Info.Channels) + " of " +
                    std::to_string(record.Values) + " values";
          // ".bin", ".dbn": the header's count over its record time.
          if (Format != ffDat)
            FDamage += ", and its sampling frequency of " + ShortText(record.Info.SamplingFrequency) +
                       " Hz comes from that count of " + std::to_string(record.Values) + " values, which the file does not hold";
          return;
        }
        pos += HeaderSize() + record.ValueBytes;
      } catch (const Exception& e) {
        if (FOffsets.empty()) throw;
        FDamage = e.Message() + " (the records before it are whole)";
        break;
      }
    }
  }
  int RecordCount() const override { return static_cast<int>(FOffsets.size()); }

  TRecordInfo SeekRecord(int Index) override {
    const int64_t offset = FOffsets.at(static_cast<size_t>(Index));
    FCurrent = ReadHeader(offset, RecordText(Index));
    FValueOffset = offset + HeaderSize();
    return FCurrent.Info;
  }

  void ReadSamples(int Pos, int Count, double* Dst) override {
    const TRecordInfo& info = FCurrent.Info;
    const int64_t numbersPerSample = int64_t{info.Channels} * (info.Complex ? 2 : 1);
    const int64_t numberSize = SizeOfPrecision(info.Precision, false);
    FStream.Seek(FValueOffset + Pos * numbersPerSample * numberSize, soBeginning);
    const int64_t numbers64 = Count * numbersPerSample;
    if (numbers64 > INT_MAX) BadFile(FFileName, "a frame of the record is too long to read");
    const int numbers = static_cast<int>(numbers64);
    if (QuorbelStreams::ReadNumbers(FStream, Dst, numbers, info.Precision) != numbers)
      BadFile(FFileName, "the values of the record cannot be read");
  }

private:
  int HeaderSize() const { return BinaryHeaderSize(FFormat); }

  TBinaryRecord ReadHeader(int64_t Offset, const std::string& Where) {
    uint8_t bytes[24] = {};
    FStream.Seek(Offset, soBeginning);
    if (FStream.Read(bytes, HeaderSize()) != HeaderSize()) BadFile(FFileName, Where + " is truncated");
    TBinaryRecord r;
    if (const char* fault = ParseBinaryHeader(FFormat, bytes, Offset, FSize, r)) BadFile(FFileName, Where + fault);
    return r;
  }

  std::string FFileName;
  TFileFormat FFormat;
  TFileStream FStream;
  int64_t FSize = 0;
  std::vector<int64_t> FOffsets;
  TBinaryRecord FCurrent;
  int64_t FValueOffset = 0;
};

// ---- ".wav" ------------------------------------------------------------------------------------------

enum TSampleKind { skUnsigned8, skInt16, skInt24, skInt32, skFloat32, skFloat64 };

constexpr uint16_t WaveFormatPcm = 1;
constexpr uint16_t WaveFormatFloat = 3;
constexpr uint16_t WaveFormatExtensible = 0xFFFE;
// An extensible "fmt " chunk: the 18 bytes of TWaveFormatEx, valid bits (2), channel mask (4), then
// the sub-format GUID, whose first two bytes are a format tag and whose other 14 are these.
constexpr int ExtensibleFormatSize = 40;
constexpr int SubFormatAt = 24;
constexpr uint8_t SubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

[[noreturn]] void NotPcm() { ERaise("The file is not uncompressed Windows PCM file!"); }

void Int24ToDouble(const uint8_t* Src, double* Dst, int Count) {
  for (int i = 0; i < Count; ++i, Src += 3) {
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(Src[0]) << 8 | static_cast<uint32_t>(Src[1]) << 16 |
                                           static_cast<uint32_t>(Src[2]) << 24);
    Dst[i] = v >> 8;
  }
}

void Unsigned8ToDouble(const uint8_t* Src, double* Dst, int Count) {
  for (int i = 0; i < Count; ++i) Dst[i] = static_cast<int>(Src[i]) - 128;
}

template <class T>
void FloatToDouble(const uint8_t* Src, double* Dst, int Count) {
  for (int i = 0; i < Count; ++i) {
    T v;
    std::memcpy(&v, Src + sizeof(T) * static_cast<size_t>(i), sizeof(T));
    Dst[i] = v;
  }
}

class TWavReader : public TFormatReader {
public:
  explicit TWavReader(const std::string& FileName) {
    if (!FFile.OpenRead(FileName)) ERaise("Error opening wav file!");
    TRiffChunk form, fmt;
    // The chunk walk's own words stay in brackets after what is wrong, in words, with the file.
    auto bad = [&](const char* What) { ERaise(FileName + ": " + What + " (Error in mmIoDescend!)"); };
    if (!FFile.FindForm(FourCC("WAVE"), form)) bad("not a RIFF/WAVE file");
    if (!FFile.FindSubChunk(form, FourCC("fmt "), fmt)) bad("no format chunk");
    if (!FFile.FindSubChunk(form, FourCC("data"), FData)) bad("no data chunk");
    TWaveFormatEx w;
    const int wanted = static_cast<int>(std::min<uint32_t>(fmt.Size, 18));
    if (fmt.Size < 16 || FFile.ReadAt(fmt.DataOffset, &w, wanted) != wanted) NotPcm();
    FKind = KindOf(FormatTag(fmt, w.wFormatTag), w.wBitsPerSample);
    if (w.nChannels < 1 || w.nSamplesPerSec < 1) ERaise("Error reading wav file: bad format chunk");
    FBytes = w.wBitsPerSample / 8;
    FInfo.Channels = w.nChannels;
    FInfo.SamplingFrequency = w.nSamplesPerSec;
    FInfo.Precision = PrecisionOf(FKind);
    FInfo.FullScale = FullScaleOf(FKind);
    // A data chunk that claims more than the file holds (a writer that stopped) has what is there.
    int64_t dataBytes = std::min<int64_t>(FData.Size, FFile.Size() - FData.DataOffset);
    FDataEnd = FData.DataOffset + dataBytes;
    if (dataBytes < FData.Size)
      FDamage = FileName + ": the data chunk is cut short: it holds " + std::to_string(dataBytes) + " of " +
                std::to_string(FData.Size) + " bytes";
    // Sizes that were never written (a writer stopped before it patched them: an empty data chunk
    // in a form that ends before its samples) are cut short too: the samples run to the end.
    if (FData.Size == 0 && form.DataOffset + form.Size <= FData.DataOffset && FFile.Size() > FData.DataOffset) {
      dataBytes = FFile.Size() - FData.DataOffset;
      FDataEnd = FFile.Size();
      FDamage = FileName + ": the sizes were never written: the data chunk holds the " + std::to_string(dataBytes) +
                " bytes up to the end of the file";
    }
    FInfo.Length = static_cast<int>(std::min<int64_t>(dataBytes / (int64_t{FBytes} * w.nChannels), INT_MAX));
    FInfo.RecordTime = FInfo.Length / FInfo.SamplingFrequency;
  }
  int RecordCount() const override { return 1; }
  TRecordInfo SeekRecord(int) override { return FInfo; }

  void ReadSamples(int Pos, int Count, double* Dst) override {
    const int n = Count * FInfo.Channels;
    if (int64_t{n} * FBytes > INT_MAX) ERaise("Error reading wav file: the frame is too long");
    const int bytes = n * FBytes;
    const uint8_t* src = Bytes(FData.DataOffset + int64_t{Pos} * FInfo.Channels * FBytes, bytes);
    switch (FKind) {
      case skUnsigned8: Unsigned8ToDouble(src, Dst, n); break;
      case skInt16: nspdbIntToFloat(src, Dst, n, 16, 0); break;
      case skInt24: Int24ToDouble(src, Dst, n); break;
      case skInt32: nspdbIntToFloat(src, Dst, n, 32, 0); break;
      case skFloat32: FloatToDouble<float>(src, Dst, n); break;
      case skFloat64: FloatToDouble<double>(src, Dst, n); break;
    }
  }

private:
  // Bytes read ahead at a time: a file read frame by frame costs one system call per 256 KB instead
  // of one per frame, and the memory stays that size whatever the file's length.
  static constexpr int ReadAhead = 1 << 18;

  // Count bytes at Offset, from the bytes read ahead when they hold them, else read afresh from Offset
  // on (at least ReadAhead bytes, up to the end of the data chunk).
  const uint8_t* Bytes(int64_t Offset, int Count) {
    if (Offset >= FBufferAt && Offset + Count <= FBufferAt + FBuffered) return FBuffer.data() + (Offset - FBufferAt);
    const int64_t rest = FDataEnd - Offset;
    const int want = static_cast<int>(std::max<int64_t>(Count, std::min<int64_t>(ReadAhead, rest)));
    if (FBuffer.size() < static_cast<size_t>(want)) FBuffer.resize(static_cast<size_t>(want));
    FBuffered = 0;
    const int got = FFile.ReadAt(Offset, FBuffer.data(), want);
    if (got < Count) ERaise("Error reading wav file: mmioRead!");
    FBufferAt = Offset;
    FBuffered = got;
    return FBuffer.data();
  }

  // The tag, or for an extensible format the tag of its sub-format (0 when that is not one of the
  // tag-based GUIDs).
  uint16_t FormatTag(const TRiffChunk& Fmt, uint16_t Tag) {
    if (Tag != WaveFormatExtensible) return Tag;
    uint8_t sub[16] = {};
    if (Fmt.Size < ExtensibleFormatSize || FFile.ReadAt(Fmt.DataOffset + SubFormatAt, sub, 16) != 16 ||
        std::memcmp(sub + 2, SubFormatTail, sizeof SubFormatTail) != 0)
      return 0;
    return static_cast<uint16_t>(sub[0] | sub[1] << 8);
  }
  static TSampleKind KindOf(uint16_t Tag, uint16_t Bits) {
    if (Tag == WaveFormatPcm) {
      switch (Bits) {
        case 8: return skUnsigned8;
        case 16: return skInt16;
        case 24: return skInt24;
        case 32: return skInt32;
      }
    } else if (Tag == WaveFormatFloat) {
      if (Bits == 32) return skFloat32;
      if (Bits == 64) return skFloat64;
    }
    NotPcm();
  }
  static TPrecision PrecisionOf(TSampleKind Kind) {
    static constexpr TPrecision table[] = {prByte, prSmallInt, prInteger, prInteger, prSingle, prDouble};
    return table[Kind];
  }
  // Samples keep their integer scale, so a full-scale sample is 2^(bits - 1); float is 1.
  static double FullScaleOf(TSampleKind Kind) {
    static constexpr double table[] = {128.0, 32768.0, 8388608.0, 2147483648.0, 1.0, 1.0};
    return table[Kind];
  }

  TRiffFile FFile;
  TRiffChunk FData;
  TSampleKind FKind = skInt16;
  int FBytes = 2;
  TRecordInfo FInfo;
  int64_t FDataEnd = 0;  // the end of the data the file holds
  std::vector<uint8_t> FBuffer;
  int64_t FBufferAt = 0;  // file offset of FBuffer's first byte
  int FBuffered = 0;      // bytes of FBuffer read from there
};

}  // namespace

namespace {

// ".asc": behind the last line, or before blanks that end the file without a line break. Every
// line is read as the reader reads it, its value parsed but not kept: what the reader refuses is
// refused, and so is a last line with characters but no line break. A file of fewer than two
// values takes an append: the lines appended give it its sampling frequency.
TAppendPoint AscAppendPoint(const std::string& FileName) {
  TLineReader lines(FileName);
  std::string line;
  TTextCount values;
  double times[2] = {0, 0};
  TAppendPoint point;
  for (;;) {
    point.End = lines.Offset();
    if (!lines.Next(line)) break;
    if (IsEmptyLine(line)) {
      if (lines.Unterminated()) break;
      continue;
    }
    if (lines.Unterminated()) ERaise(TAscReader(FileName).Damage());  // what the reader says of that line
    AddAscLine(FileName, line, values.Count() + 1, values, times);
  }
  if (values.Count() >= 2) AscSamplingFrequency(FileName, values.Count(), times);
  return point;
}

// The bytes of a file read through a window of large blocks: a walk over small records costs a
// system call a block, not one a header.
class TBlockBytes {
public:
  explicit TBlockBytes(const std::string& FileName) : FStream(FileName, fmOpenRead), FSize(FStream.Size()) {}
  int64_t Size() const { return FSize; }
  // The Count bytes at Offset, which the file holds.
  const uint8_t* At(int64_t Offset, int Count) {
    if (Offset < FAt || Offset + Count > FAt + FHave) {
      const int want = static_cast<int>(std::min<int64_t>(std::max(Block, Count), FSize - Offset));
      if (FBuffer.size() < static_cast<size_t>(want)) FBuffer.resize(static_cast<size_t>(want));
      FHave = 0;
      FStream.Seek(Offset, soBeginning);
      FStream.ReadBuffer(FBuffer.data(), want);
      FAt = Offset;
      FHave = want;
    }
    return FBuffer.data() + (Offset - FAt);
  }

private:
  static constexpr int Block = 1 << 18;

  TFileStream FStream;
  int64_t FSize = 0;
  std::vector<uint8_t> FBuffer;
  int64_t FAt = 0;    // file offset of FBuffer's first byte
  int64_t FHave = 0;  // bytes of FBuffer read from there
};

// True when the bytes from Offset to the end of the file are records at record boundaries: the
// first whole and holding values, every header one the reader takes, the last maybe cut short or
// followed by fewer bytes than a header (what a stopped writer leaves).
bool RecordsFrom(TBlockBytes& Bytes, TFileFormat Format, int64_t Offset) {
  const int header = BinaryHeaderSize(Format);
  for (bool first = true; Offset < Bytes.Size(); first = false) {
    if (Bytes.Size() - Offset < header) return !first;
    TBinaryRecord r;
    if (ParseBinaryHeader(Format, Bytes.At(Offset, header), Offset, Bytes.Size(), r)) return false;
    const bool whole = r.Present == r.ValueBytes;
    if (first && (r.Values == 0 || !whole)) return false;
    if (!whole) return true;
    Offset += header + r.ValueBytes;
  }
  return true;
}

// The record whose header stands at Offset, from one of whose sample boundaries before Limit on
// the bytes are records to the end of the file (RecordsFrom). Answers the whole samples before
// them, or -1 when there is no such boundary.
int64_t SamplesBeforeRecords(TBlockBytes& Bytes, TFileFormat Format, int64_t Offset, const TBinaryRecord& R,
                             int64_t Limit) {
  const int64_t values = Offset + BinaryHeaderSize(Format);
  const int64_t sampleBytes = int64_t{R.Info.Channels} * SizeOfPrecision(R.Info.Precision, R.Info.Complex);
  for (int64_t at = values; at < Limit && at + BinaryHeaderSize(Format) <= Bytes.Size(); at += sampleBytes)
    if (RecordsFrom(Bytes, Format, at)) return (at - values) / sampleBytes;
  return -1;
}

// A writer killed inside its record leaves values behind the header and nothing else, and the
// record before it ends where its header begins. Raises, naming the record, when records follow
// a sample boundary inside the last record (cut short, its header at Offset) or inside the whole
// one before it (at Before; -1: none): a count that was raised over them.
void CheckCountsOfCutRecord(const std::string& FileName, TBlockBytes& Bytes, TFileFormat Format, int64_t Records,
                            int64_t Before, const TBinaryRecord& BeforeRecord, int64_t Offset, const TBinaryRecord& R) {
  const auto check = [&](int64_t Index, int64_t At, const TBinaryRecord& Record, int64_t Limit) {
    const int64_t samples = SamplesBeforeRecords(Bytes, Format, At, Record, Limit);
    if (samples >= 0)
      BadFile(FileName, RecordText(static_cast<int>(Index)) + " counts " + std::to_string(Record.Values) +
                            " values, but whole records follow the first " +
                            std::to_string(samples * Record.Info.Channels) + " of them");
  };
  if (Before >= 0) check(Records - 1, Before, BeforeRecord, Offset);
  check(Records, Offset, R, Bytes.Size());
}

// ".dat", ".bin", ".dbn": one walk over the record headers, read in large blocks. What the reader
// refuses, a whole header it cannot read and a count that was raised over records behind it are
// refused with what the reader finds; a last record cut short keeps its whole samples.
TAppendPoint BinaryAppendPoint(const std::string& FileName, TFileFormat Format) {
  TBlockBytes bytes(FileName);
  const int header = BinaryHeaderSize(Format);
  int64_t pos = 0;
  int64_t before = -1;  // the header of the record before, and that record
  TBinaryRecord beforeRecord;
  for (int64_t records = 0; pos < bytes.Size(); ++records) {
    // A tail shorter than a header is what a stopped writer leaves (a header goes to the file in
    // one write): it goes.
    if (bytes.Size() - pos < header && records > 0) break;
    TBinaryRecord r;
    if (bytes.Size() - pos < header || records >= INT_MAX ||
        ParseBinaryHeader(Format, bytes.At(pos, header), pos, bytes.Size(), r)) {
      const TBinaryReader reader(FileName, Format);  // raises when the first record is refused
      ERaise(reader.Damage());
    }
    if (r.Present < r.ValueBytes) {
      CheckCountsOfCutRecord(FileName, bytes, Format, records, before, beforeRecord, pos, r);
      return {pos + header + r.Whole, pos, static_cast<int32_t>(int64_t{r.Info.Length} * r.Info.Channels),
              r.Info.RecordTime};
    }
    before = pos;
    beforeRecord = r;
    pos += header + r.ValueBytes;
  }
  return {pos};
}

}  // namespace

TAppendPoint FindAppendPoint(const std::string& FileName, TFileFormat Format) {
  try {
    switch (Format) {
      case ffDat:
      case ffBin:
      case ffDbn: return BinaryAppendPoint(FileName, Format);
      case ffSgl: {
        const TSglReader reader(FileName, true);
        if (!reader.Damage().empty()) ERaise(reader.Damage());
        return {reader.WholeEnd()};
      }
      case ffAsc: return AscAppendPoint(FileName);
      default: break;
    }
  } catch (const EStreamError&) {
    throw;  // the file cannot be opened or read: that is no damage
  } catch (const Exception& e) {
    ERaise("Cannot append to a damaged file: " + e.Message());
  }
  ERaise(FileName + ": records cannot be appended to this file format");
}

std::unique_ptr<TFormatReader> OpenFormatReader(const std::string& FileName, TFileFormat Format) {
  switch (Format) {
    case ffDat:
    case ffBin:
    case ffDbn: return std::make_unique<TBinaryReader>(FileName, Format);
    case ffSgl: return std::make_unique<TSglReader>(FileName);
    case ffSfs: return std::make_unique<TSfsReader>(FileName);
    case ffAsc: return std::make_unique<TAscReader>(FileName);
    case ffWav: return std::make_unique<TWavReader>(FileName);
  }
  ERaise("Unknown file format");
}

}  // namespace FileSignal
