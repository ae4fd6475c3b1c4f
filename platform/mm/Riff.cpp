/*
 * Implements TRiffFile over a POSIX descriptor, with every transfer naming its offset through
 * pread or pwrite. FSize holds the file length when opened for reading, and the furthest byte
 * written when attached. Reading walks chunk headers with FindChunk, which FindForm and
 * FindSubChunk build on. Writing appends a header with CreateChunk, then the data; PatchSize or
 * Ascend later rewrites the size field once it is known. Failures answer false, and write-side
 * failures keep errno in FLastError.
 */
#include "platform/mm/Riff.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Headers are read and written as raw uint32_t values, so the host byte order must be the file's
// little-endian order.
static_assert(std::endian::native == std::endian::little, "RIFF numbers are little-endian");

namespace {

constexpr TFourCC RiffId = FourCC("RIFF");
constexpr TFourCC ListId = FourCC("LIST");
// Four identifier bytes and the 32-bit size.
constexpr int HeaderSize = 8;

bool HasType(TFourCC Id) { return Id == RiffId || Id == ListId; }

}  // namespace

TRiffFile::~TRiffFile() { Close(); }

bool TRiffFile::OpenRead(const std::string& FileName) {
  Close();
  const int handle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return false;
  struct stat st {};
  // Only regular files are accepted, since FSize is taken from st_size.
  if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(handle);
    return false;
  }
  FHandle = handle;
  FSize = st.st_size;
  return true;
}

void TRiffFile::Attach(int Handle) {
  Close();
  FHandle = Handle;
  // An attached file counts as empty: writing starts at offset 0, and FSize grows with each write.
  FSize = 0;
}

bool TRiffFile::Close() {
  if (FHandle < 0) return true;
  const bool ok = ::close(FHandle) == 0;
  // The handle is given up even when close fails, so a later Close answers true.
  if (!ok) FLastError = errno;
  FHandle = -1;
  FSize = 0;
  return ok;
}

int TRiffFile::ReadAt(int64_t Offset, void* Buffer, int Count) const {
  // Answers fewer than Count at end of file or on an error other than EINTR; callers compare the
  // result with the count they asked for.
  if (FHandle < 0 || Offset < 0 || Count <= 0) return 0;
  int done = 0;
  while (done < Count) {
    const ssize_t n = ::pread(FHandle, static_cast<char*>(Buffer) + done, static_cast<size_t>(Count - done),
                              static_cast<off_t>(Offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int>(n);
  }
  return done;
}

bool TRiffFile::FindChunk(int64_t Start, int64_t End, TFourCC Id, TFourCC Type, TRiffChunk& Chunk) const {
  // The search never runs past FSize, which for an attached file is what was written.
  End = std::min(End, FSize);
  int64_t pos = Start;
  // Start 12 with a 15-byte chunk there puts the next header at 12 + 8 + 15 + 1 = 36; with End 40,
  // 36 + 8 > 40 ends the search. A negative pos also stops it.
  while (pos >= 0 && pos + HeaderSize <= End) {
    uint32_t header[2];
    if (ReadAt(pos, header, HeaderSize) != HeaderSize) return false;
    TRiffChunk found;
    found.Id = header[0];
    found.Size = header[1];
    found.DataOffset = pos + HeaderSize;
    if (found.Id == Id) {
      if (!HasType(Id)) {
        Chunk = found;
        return true;
      }
      uint32_t type = 0;
      // For RIFF and LIST the type word behind the header must be readable, and must match when
      // Type is non-zero. On a mismatch the walk goes on to later chunks.
      if (ReadAt(found.DataOffset, &type, 4) == 4 && (Type == 0 || type == Type)) {
        found.Type = type;
        Chunk = found;
        return true;
      }
    }
    pos = found.End();
  }
  return false;
}

// An end of 12 means only the chunk at offset 0 is considered, and only when its header and type
// fit in the file.
bool TRiffFile::FindForm(TFourCC Type, TRiffChunk& Form) const { return FindChunk(0, HeaderSize + 4, RiffId, Type, Form); }

bool TRiffFile::FindSubChunk(const TRiffChunk& Parent, TFourCC Id, TRiffChunk& Chunk) const {
  const int64_t declared = Parent.DataOffset + Parent.Size;
  // A size of 0 or one past the file: a writer that stopped before patching it.
  const int64_t end = Parent.Size < 4 || declared > FSize ? FSize : declared;
  // The search starts behind the parent's four type bytes.
  return FindChunk(Parent.DataOffset + 4, end, Id, 0, Chunk);
}

bool TRiffFile::WriteAt(int64_t Offset, const void* Buffer, int Count) {
  if (FHandle < 0) return false;
  int done = 0;
  while (done < Count) {
    const ssize_t n = ::pwrite(FHandle, static_cast<const char*>(Buffer) + done, static_cast<size_t>(Count - done),
                               static_cast<off_t>(Offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of no bytes without an error is the disk refusing more.
      FLastError = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<int>(n);
  }
  // FSize only grows; rewriting a header earlier in the file leaves it as it was.
  FSize = std::max(FSize, Offset + Count);
  return true;
}

// A Count of 0 or less succeeds without a system call.
bool TRiffFile::Write(const void* Buffer, int Count) { return Count <= 0 || WriteAt(FSize, Buffer, Count); }

bool TRiffFile::CreateChunk(TRiffChunk& Chunk) {
  Chunk.Size = 0;
  const uint32_t header[3] = {Chunk.Id, 0, Chunk.Type};
  // DataOffset points just behind the 8-byte header, at the type for RIFF and LIST, so PatchSize
  // counts the type in the size.
  Chunk.DataOffset = FSize + HeaderSize;
  return Write(header, HasType(Chunk.Id) ? 12 : HeaderSize);
}

bool TRiffFile::Truncate(int64_t Size) {
  if (FHandle < 0 || Size < 0 || ::ftruncate(FHandle, static_cast<off_t>(Size)) != 0) {
    // EINVAL is reported for a closed file or a negative size; otherwise the errno of ftruncate is
    // kept.
    FLastError = FHandle < 0 || Size < 0 ? EINVAL : errno;
    return false;
  }
  FSize = Size;
  return true;
}

bool TRiffFile::PatchSize(TRiffChunk& Chunk, int64_t End) {
  // With DataOffset 8 and 1008 bytes written, End -1 gives a size of 1000.
  const int64_t size = (End < 0 ? FSize : End) - Chunk.DataOffset;
  if (size < 0 || size > UINT32_MAX) {
    // A RIFF size field holds 32 bits: a chunk beyond 4 GiB is too large for the format.
    FLastError = size < 0 ? EINVAL : EFBIG;
    return false;
  }
  Chunk.Size = static_cast<uint32_t>(size);
  // The size field is the four bytes just before DataOffset.
  return WriteAt(Chunk.DataOffset - 4, &Chunk.Size, 4);
}

bool TRiffFile::Ascend(TRiffChunk& Chunk) {
  if (!PatchSize(Chunk)) return false;
  // An odd size gets one zero byte appended at the end of the file; Size does not count it.
  if ((Chunk.Size & 1) == 0) return true;
  const uint8_t pad = 0;
  return Write(&pad, 1);
}
