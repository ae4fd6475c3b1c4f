#pragma once
// Helpers of the fuzz targets: streams made of the input bytes, byte images, checks that stop the
// fuzzer (libFuzzer keeps the input that broke them) and a temporary file of this process.

#include "platform/vcl/Streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

// The scratch folder of this process (empty until FuzzFolder makes it).
inline std::filesystem::path& FuzzFolderPath() {
  static std::filesystem::path path;
  return path;
}

// Removes the scratch folder: at exit, and before a target stops on a broken promise.
inline void RemoveFuzzFolder() {
  std::error_code ec;
  if (!FuzzFolderPath().empty()) std::filesystem::remove_all(FuzzFolderPath(), ec);
}

// A broken promise: say which and stop.
#define FUZZ_CHECK(Cond)                                                              \
  do {                                                                                \
    if (!(Cond)) {                                                                    \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #Cond, __FILE__, __LINE__); \
      RemoveFuzzFolder();                                                             \
      __builtin_trap();                                                               \
    }                                                                                 \
  } while (0)

// The inputs the targets read: up to 1 MiB.
inline constexpr size_t MaxFuzzInput = size_t{1} << 20;

inline TMemoryStream StreamOf(const void* Data, size_t Size) {
  TMemoryStream s;
  if (Size > 0) s.WriteBuffer(Data, static_cast<int>(Size));
  s.SetPosition(0);
  return s;
}

inline TMemoryStream StreamOf(const std::string& Bytes) { return StreamOf(Bytes.data(), Bytes.size()); }

inline std::string Contents(TMemoryStream& M) {
  return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
}

// A folder of this process, on the memory file system when there is one (the targets write often).
// It is removed when the process exits, and when a check stops it.
inline const std::filesystem::path& FuzzFolder() {
  std::filesystem::path& folder = FuzzFolderPath();
  if (folder.empty()) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::filesystem::path p = base / ("zundra_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    folder = p;
    std::atexit(RemoveFuzzFolder);
  }
  return folder;
}

// Writes Bytes into the file Name of the fuzz folder and answers its path.
inline std::string FileOf(const std::string& Name, const void* Data, size_t Size) {
  const std::string path = (FuzzFolder() / Name).string();
  TFileStream file(path, fmCreate);
  if (Size > 0) file.WriteBuffer(Data, static_cast<int>(Size));
  return path;
}

// The bytes of a file (none when it cannot be read).
inline std::string FileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs what must not fail once the input has been read (writing it, reading it back).
template <class F>
void MustNotRaise(F&& Action) {
  try {
    Action();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "raised on a round trip: %s\n", e.what());
    RemoveFuzzFolder();
    __builtin_trap();
  }
}

// The two images of a round trip are the same bytes. With ZUNDRA_FUZZ_DUMP set, two differing images
// are written to <that path>.first and .second.
inline void ExpectSameImages(const std::string& First, const std::string& Second) {
  if (Second != First) {
    if (const char* dump = std::getenv("ZUNDRA_FUZZ_DUMP")) {
      std::ofstream(std::string(dump) + ".first", std::ios::binary) << First;
      std::ofstream(std::string(dump) + ".second", std::ios::binary) << Second;
    }
  }
  FUZZ_CHECK(Second == First);
}

// Load, save, load into a fresh object, save: the two images are the same bytes. Load(Object,
// Stream) may raise on the input; on the saved image it must not.
template <class T, class Make, class Load, class Save>
void ExpectRoundTrip(T& Loaded, Make&& MakeFresh, Load&& LoadInto, Save&& SaveOf) {
  const std::string first = SaveOf(Loaded);
  auto fresh = MakeFresh();
  TMemoryStream again = StreamOf(first);
  try {
    LoadInto(*fresh, again);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a saved image does not load again: %s\n", e.what());
    RemoveFuzzFolder();
    __builtin_trap();
  }
  const std::string second = SaveOf(*fresh);
  ExpectSameImages(first, second);
}

// Of's part of a new Owner (made with a nil owner component), the Owner kept alive by the handle:
// the fresh object of a round trip through a part that cannot stand alone.
template <class Owner, class Part>
std::shared_ptr<Part> PartOfNew(Part* (*Of)(Owner&)) {
  auto owner = std::make_shared<Owner>(nullptr);
  return std::shared_ptr<Part>(owner, Of(*owner));
}

// What Object.SaveToStream writes.
template <class T>
std::string SavedImage(T& Object) {
  TMemoryStream m;
  Object.SaveToStream(m);
  return Contents(m);
}

// ExpectRoundTrip through the object's own LoadFromStream and SaveToStream.
template <class T, class Make>
void ExpectStreamRoundTrip(T& Loaded, Make&& MakeFresh) {
  ExpectRoundTrip(
      Loaded, MakeFresh, [](T& To, TStream& S) { To.LoadFromStream(S); }, [](T& From) { return SavedImage(From); });
}
