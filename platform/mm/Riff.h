#pragma once
// RIFF files in place of the platform's multimedia file services: finding chunks in a form, reading
// their bytes, and writing chunks whose sizes are patched once their contents are known. Headless.
//
// Layout: a chunk is a four-character identifier, its data size as a little-endian 32-bit number,
// and the data, followed by one pad byte when the size is odd (the size never counts the pad).
// "RIFF" and "LIST" chunks begin their data with a four-character form or list type, and their
// subchunks follow it.
//
// Choices:
// - Every transfer names its file offset (pread/pwrite): the file has no shared position to lose,
//   and one read of a frame is one system call.
// - A search walks the chunks that follow one another between two offsets, skipping any chunk
//   that is not the one sought (so "fmt " and "data" are found behind any other chunks); it ends
//   at the first header that does not fit before the end.
// - Writing appends at the end of what this object wrote; PatchSize writes a chunk's size of the
//   moment into its header, so a file whose writer stops later is still a readable form.

#include "platform/vcl/SysUtils.h"

#include <cstdint>
#include <string>

using TFourCC = uint32_t;

// The code of a four-character identifier, first character in the lowest byte: FourCC("fmt ").
constexpr TFourCC FourCC(const char (&S)[5]) {
  return static_cast<TFourCC>(static_cast<uint8_t>(S[0])) | static_cast<TFourCC>(static_cast<uint8_t>(S[1])) << 8 |
         static_cast<TFourCC>(static_cast<uint8_t>(S[2])) << 16 | static_cast<TFourCC>(static_cast<uint8_t>(S[3])) << 24;
}

// One chunk: identifier, data size (pad excluded), form or list type ("RIFF"/"LIST" only), and the
// file offset of the data (of the type, for "RIFF"/"LIST").
struct TRiffChunk {
  TFourCC Id = 0;
  uint32_t Size = 0;
  TFourCC Type = 0;
  int64_t DataOffset = 0;
  // The offset just behind the data and its pad byte.
  int64_t End() const { return DataOffset + Size + (Size & 1); }
};

// An open RIFF file, read or written (not both). Operations answer false on a failed system call;
// callers raise their own messages.
class TRiffFile {
public:
  TRiffFile() = default;
  ~TRiffFile();
  TRiffFile(const TRiffFile&) = delete;
  TRiffFile& operator=(const TRiffFile&) = delete;

  // Opens an existing file for reading.
  bool OpenRead(const std::string& FileName);
  // Writes into Handle, an open empty file (or a device), from offset 0; the object closes it. The
  // writers get the handle from the file replacement (platform/vcl/FileReplacement.h), which keeps
  // an existing file whole until its new version is complete; no file is emptied here.
  void Attach(int Handle);
  bool IsOpen() const { return FHandle >= 0; }
  // Closes the file; false when the system reports a failure (a write that did not reach the disk),
  // whose error LastError then answers.
  bool Close();
  // Bytes in the file: its length when opened for reading, what was written when created.
  int64_t Size() const { return FSize; }

  // --- Reading -----------------------------------------------------------------------------------
  // The first chunk with identifier Id among those that follow one another from offset Start up to
  // offset End; for "RIFF" and "LIST" a Type other than 0 must match too.
  bool FindChunk(int64_t Start, int64_t End, TFourCC Id, TFourCC Type, TRiffChunk& Chunk) const;
  // The "RIFF" chunk of form Type at the start of the file.
  bool FindForm(TFourCC Type, TRiffChunk& Form) const;
  // The first subchunk Id of a "RIFF" or "LIST" chunk. A parent whose size runs past the end of the
  // file (a writer that never finished) is searched up to the end of the file.
  bool FindSubChunk(const TRiffChunk& Parent, TFourCC Id, TRiffChunk& Chunk) const;
  // Reads up to Count bytes at Offset; answers the bytes read.
  int ReadAt(int64_t Offset, void* Buffer, int Count) const;

  // --- Writing -----------------------------------------------------------------------------------
  // Starts Chunk (Id, and Type for "RIFF"/"LIST") at the end: its header with size 0.
  bool CreateChunk(TRiffChunk& Chunk);
  // Appends Count bytes.
  bool Write(const void* Buffer, int Count);
  // Writes Count bytes at Offset: over bytes written before (a chunk's contents that became known
  // later), or at the end.
  bool WriteAt(int64_t Offset, const void* Buffer, int Count);
  // Sets Chunk.Size to what follows its data offset up to End (-1: the end of what was written) and
  // writes it into the header; false, with LastError EFBIG, for a size beyond the 32 bits of the
  // field (a RIFF file holds at most 4 GiB).
  bool PatchSize(TRiffChunk& Chunk, int64_t End = -1);
  // Cuts the file to Size bytes; what is written next goes behind them.
  bool Truncate(int64_t Size);
  // PatchSize, then the pad byte of an odd size: the chunk is complete.
  bool Ascend(TRiffChunk& Chunk);
  // The system's error (errno) of the last write that failed, 0 when none has.
  int LastError() const { return FLastError; }

private:
  int FHandle = -1;
  int64_t FSize = 0;
  int FLastError = 0;
};
