/*
 * Maps file names to signal formats by extension and keeps a storage's name, format and PCM
 * settings in step. A new name derives its format from the extension when AutoFileFormat is on,
 * closes any open file through the subclass's CloseFile, then takes the name with the file marked
 * closed. The sampling frequency is mirrored, rounded, into the PCM settings, from which
 * WaveFormatex builds the "fmt " block.
 */
#include "components/FileStorage.h"

#include "core/ScalarMath.h"
#include "platform/vcl/FileReplacement.h"
#include "platform/vcl/Strings.h"

#include <algorithm>
#include <filesystem>

std::string SignalDialogFilter =
    "Binary multi precision records (*.dat)|*.dat|Multi record ASCII (*.sgl)|*.sgl|Binary single precision "
    "records (*.bin)|*.bin|Binary double precision records (*.dbn)|*.dbn|Single column ASCII (*.sfs)|*.sfs|Two "
    "column ASCII (*.asc)|*.asc|Windows PCM (*.wav)|*.wav|All files (*.*)|*.*";

namespace {

// Clears the filter at exit, as the unit's finalization does.
struct TFileSignalFilterUnit {
  ~TFileSignalFilterUnit() { SignalDialogFilter.clear(); }
};
const TFileSignalFilterUnit FileSignalFilterUnit;

std::string LowerExtension(const std::string& FileName) {
  std::string ext = std::filesystem::path(FileName).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

const char* FileFormatExtension(TFileFormat Format) {
  static const char* const Extensions[] = {".dat", ".sgl", ".bin", ".wav", ".sfs", ".asc", ".dbn"};
  // The array is indexed by the enum ordinal, so its entries must follow the enumeration order
  // ffDat to ffDbn, which puts ".wav" fourth.
  return Extensions[Format];
}

TFileFormat FileFormatOfName(const std::string& FileName) {
  // A version a writer left beside its file reads as that file.
  const std::string ext = LowerExtension(TemporaryFileOf(FileName));
  for (TFileFormat format : {ffDat, ffSgl, ffBin, ffWav, ffSfs, ffAsc, ffDbn})
    if (ext == FileFormatExtension(format)) return format;
  ERaise("Unknown file file format extension: " + ext);
}

ZUNDRA_PUBLISH(TFileStorage) {
  P.Prop("FileName", &TFileStorage::FileName, &TFileStorage::SetFileName);
  P.Prop("FileFormat", &TFileStorage::FileFormat, &TFileStorage::SetFileFormat).Default(ffDat);
  P.Prop("AutoFileFormat", &TFileStorage::AutoFileFormat, &TFileStorage::SetAutoFileFormat).Default(true);
}

TFileStorage::TFileStorage(TComponent* AOwner) : TSignal(AOwner) {
  // Seeds the PCM rate from the inherited frequency so the two agree from construction on.
  FWavFormat.nSamplesPerSec = RoundToInt(SamplingFrequency());
}

void TFileStorage::SetFileName(const std::string& Value) {
  if (Value == FFileName) return;
  TFileFormat format = FFileFormat;
  // The format is found before CloseFile and any assignment, so an unknown extension raises with
  // the name, format and open file untouched.
  if (FAutoFileFormat && !Value.empty()) format = FileFormatOfName(Value);
  // The open file belongs to the old name: finish it before the name moves on.
  CloseFile();
  FFileFormat = format;
  FFileIsOpen = false;
  FFileName = Value;
}

void TFileStorage::SetFileFormat(TFileFormat Value) {
  // While AutoFileFormat is on, the value is dropped because the format follows the name.
  if (!FAutoFileFormat) FFileFormat = Value;
}

void TFileStorage::SetAutoFileFormat(bool Value) {
  // The format is found before the flag is set, so a raise leaves AutoFileFormat as it was.
  if (Value && !FFileName.empty()) FFileFormat = FileFormatOfName(FFileName);
  FAutoFileFormat = Value;
}

TWaveFormatEx TFileStorage::WaveFormatex() const {
  TWaveFormatEx w;
  w.wFormatTag = 1;
  w.nChannels = FWavFormat.nChannels;
  w.nSamplesPerSec = static_cast<uint32_t>(FWavFormat.nSamplesPerSec);
  w.wBitsPerSample = FWavFormat.wBitsPerSample;
  // For example, 2 channels of 16 bits give a block align of 4, and at 44100 samples per second
  // that averages 176400 bytes per second.
  w.nBlockAlign = static_cast<uint16_t>(w.nChannels * (w.wBitsPerSample / 8));
  w.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
  w.cbSize = 0;
  return w;
}

void TFileStorage::SetSamplingFrequency(double Value) {
  TSignal::SetSamplingFrequency(Value);
  FWavFormat.nSamplesPerSec = RoundToInt(Value);
}
