// Signal file reader: a record of 1000 samples read in frames of 256.
//
// A writer stores the ramp 1, 2, .. 1000 at 1 kHz in a ".dat" file. A reader delivers it frame by
// frame to the end of its pull chain: MaxFrames is the number of the last frame that lies wholly in
// the record (frames 0 .. MaxFrames, here 0 .. 2); the frame after them, which reaches the end of
// the record, still arrives, its missing samples zero-padded; then the pull answers false.

#include "components/SignalRead.h"
#include "components/SignalWrite.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int RecordLength = 1000;  // samples in the file
constexpr int FrameLength = 256;    // samples a frame

}  // namespace

int main() {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("ramp_" + std::to_string(getpid()) + ".dat")).string();

  // 1. Write the record: one block pulled through a writer.
  {
    TSignal ramp(nullptr);
    ramp.SetUsesInputs(false);
    ramp.SetSamplingFrequency(1000);
    ramp.SetLength(RecordLength);
    for (int i = 0; i < RecordLength; ++i) ramp.Data()->Values()[i] = i + 1;
    TSignalWrite writer(nullptr);
    writer.SetInput(&ramp);
    writer.SetFileName(file);
    writer.Pull();
    writer.CloseFile();
  }

  // 2. Read it: each pull of the reader (or of the far end of a chain it feeds) delivers the next
  //    frame into its Data, until the pull answers false.
  TSignalRead reader(nullptr);
  reader.SetFileName(file);
  reader.SetLength(FrameLength);
  reader.OpenFile();
  int frames = 0, zeros = 0;
  while (reader.Pull()) {
    ++frames;
    zeros = 0;
    for (int i = 0; i < reader.Length(); ++i) zeros += reader.Data()->Values()[i] == 0;
  }
  std::printf("MaxFrames %d, frames delivered %d\n", reader.MaxFrames(), frames);
  std::printf("last frame: %d samples, %d zeros\n", FrameLength - zeros, zeros);
  std::filesystem::remove(file);
  return 0;
}
