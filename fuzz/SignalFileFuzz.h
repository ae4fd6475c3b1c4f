#pragma once
// The body shared by the signal file fuzz targets: the first byte picks one of the target's file
// extensions, the rest becomes the file, which a TSignalRead opens and reads frame by frame, across
// records and back. Every path must read the file or raise the library's Exception: no crash, no
// hang, no allocation that the file's bytes cannot justify.

#include "components/FileSignal.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include <unistd.h>

inline int FuzzSignalFile(const uint8_t* Data, size_t Size, std::initializer_list<const char*> Extensions) {
  if (Size < 1) return 0;
  const char* ext = Extensions.begin()[Data[0] % Extensions.size()];
  const std::string name =
      (std::filesystem::temp_directory_path() / ("zundra_fuzz_" + std::to_string(::getpid()) + ext)).string();
  std::ofstream(name, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(Data + 1),
                                                                static_cast<std::streamsize>(Size - 1));
  TSignalRead reader(nullptr);
  reader.SetFileName(name);
  reader.SetLength(64);
  reader.SetOverlappingPercent(25);
  try {
    reader.OpenFile();
    for (int i = 0; i < 8 && reader.Pull(); ++i) {
    }
    reader.OpenFile();
    reader.SetRecordNumber(reader.NumberOfRecords() - 1);
    reader.LastFrame();
    reader.PrevFrame();
    reader.SetFraming(frAcrossAllRecords);
    reader.SetFrameNumber(1);
    reader.SetRecordTimePosition(0.5);
  } catch (const Exception&) {
  }
  std::filesystem::remove(name);
  return 0;
}
