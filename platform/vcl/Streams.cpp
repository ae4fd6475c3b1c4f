/*
 * Implements byte streams on a common TStream base. Subclasses supply Read, Write, Seek and
 * SetSize, and the base builds Size, the all-or-raise ReadBuffer and WriteBuffer, and CopyFrom on
 * top of them. TMemoryStream keeps its bytes in FData with a position that may pass the end,
 * TStringStream adds text access over the same bytes, and TFileStream works on a POSIX descriptor
 * that it closes when destroyed. A short write raises EWriteError with the text from the virtual
 * WriteError, so a file stream's message names its file and the system's reason.
 */
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int64_t TStream::Size() {
  // Finds the size by seeking: it remembers the position, seeks to the end, then seeks back, so
  // the position is unchanged afterwards.
  const int64_t pos = Seek(0, soCurrent);
  const int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

void TStream::ReadBuffer(void* Buffer, int Count) {
  // A zero count never calls Read. Any shorter read raises, so callers get all Count bytes or an
  // exception.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int Count) {
  // Same rule as ReadBuffer, and the message comes from WriteError, which a subclass may override.
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(WriteError());
}

std::string TStream::WriteError() const { return "Stream write error"; }

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // A count of 0 means the whole source from its start. Example: CopyFrom(src, 0) on a 100-byte
  // source rewinds it and copies 100 bytes.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  const int64_t total = Count;
  // The buffer is at most 64 KiB and never larger than Count, and the loop copies in chunks of
  // that size.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(Count, 1 << 16)));
  while (Count > 0) {
    const int n = static_cast<int>(std::min<int64_t>(Count, static_cast<int64_t>(buffer.size())));
    Source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return total;
}

int TMemoryStream::Read(void* Buffer, int Count) {
  // A read at or past the end returns 0, which makes ReadBuffer raise.
  if (Count <= 0 || FPosition >= Size()) return 0;
  const int n = static_cast<int>(std::min<int64_t>(Count, Size() - FPosition));
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int TMemoryStream::Write(const void* Buffer, int Count) {
  if (Count <= 0) return 0;
  const int64_t end = FPosition + Count;
  // FData grows only when the write runs past its end; a write inside the data overwrites in
  // place.
  if (end > Size()) FData.resize(static_cast<size_t>(end));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = Size() + Offset; break;
  }
  // A seek before the start clamps to 0. A seek past the end is kept, and a later Write extends
  // the data to reach it.
  if (FPosition < 0) FPosition = 0;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
  // Shrinking pulls the position back to the new end, while growing leaves it where it was.
  FPosition = std::min(FPosition, Size());
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  const int64_t n = Stream.Size();
  SetSize(n);
  // Replaces the content with the whole source read from its start, and leaves this stream's
  // position at 0.
  FPosition = 0;
  if (n > 0) Stream.ReadBuffer(FData.data(), static_cast<int>(n));
}

void TMemoryStream::SaveToStream(TStream& Stream) {
  // Writes all of FData whatever the position, and leaves the position as it was.
  if (!FData.empty()) Stream.WriteBuffer(FData.data(), static_cast<int>(FData.size()));
}

// ---- TStringStream ----

TStringStream::TStringStream(const std::string& AString) { FData.assign(AString.begin(), AString.end()); }

std::string TStringStream::DataString() const { return std::string(FData.begin(), FData.end()); }

std::string TStringStream::ReadString(int Count) {
  if (Count <= 0 || FPosition >= Size()) return std::string();
  // Example: with 10 bytes, position 7 and Count 5, it returns 3 bytes and moves the position to
  // 10.
  const int64_t n = std::min<int64_t>(Count, Size() - FPosition);
  std::string result(FData.begin() + FPosition, FData.begin() + FPosition + n);
  FPosition += n;
  return result;
}

void TStringStream::WriteString(const std::string& AString) {
  WriteBuffer(AString.data(), static_cast<int>(AString.size()));
}

// ---- TFileStream ----

std::string FileErrorMessage(const std::string& What, const std::string& FileName, int Error) {
  return What + " \"" + FileName + "\". " + std::system_category().message(Error);
}

namespace {

std::string FileError(const char* what, const std::string& name, int error) { return FileErrorMessage(what, name, error); }

// Opens with O_CLOEXEC and refuses folders, which open(2) would accept for reading.
int OpenFile(const std::string& name, int flags, int& error) {
  int fd;
  // Retries when a signal interrupts open. The 0666 mode applies only to newly created files,
  // reduced by the umask.
  do fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat st {};
  // A failing fstat is not an error here; the descriptor is then returned as opened.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = EISDIR;
    return -1;
  }
  return fd;
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  int error = 0;
  // fmCreate is matched exactly and truncates an existing file. Any other mode takes its access
  // from its low two bits.
  if (Mode == fmCreate) {
    FHandle = OpenFile(FileName, O_RDWR | O_CREAT | O_TRUNC, error);
    if (FHandle < 0) throw EFCreateError(FileError("Cannot create file", FileName, error));
    return;
  }
  static constexpr int access[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const unsigned a = Mode & 3u;
  // Access bits equal to 3 have no open(2) flag, so they are refused as EINVAL.
  if (a > 2) throw EFOpenError(FileError("Cannot open file", FileName, EINVAL));
  FHandle = OpenFile(FileName, access[a], error);
  if (FHandle < 0) throw EFOpenError(FileError("Cannot open file", FileName, error));
}

std::unique_ptr<TFileStream> TFileStream::Adopt(int Handle, const std::string& FileName) {
  return std::unique_ptr<TFileStream>(new TFileStream(Handle, FileName));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int TFileStream::Read(void* Buffer, int Count) {
  int done = 0;
  while (done < Count) {
    const ssize_t n = ::read(FHandle, static_cast<char*>(Buffer) + done, static_cast<size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error stops early, and the caller sees a short count.
    if (n <= 0) break;
    done += static_cast<int>(n);
  }
  return done;
}

int TFileStream::Write(const void* Buffer, int Count) {
  int done = 0;
  while (done < Count) {
    const ssize_t n =
        ::write(FHandle, static_cast<const char*>(Buffer) + done, static_cast<size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of no bytes without an error is the disk refusing more.
      FWriteErrno = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<int>(n);
  }
  return done;
}

// WriteBuffer calls this after a short Write, so the message carries the errno that Write
// recorded.
std::string TFileStream::WriteError() const { return FileError("Cannot write file", FFileName, FWriteErrno); }

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = 0;
  // soCurrent takes the descriptor's offset and soEnd the size from fstat. A negative target is
  // clamped to 0 instead of being reported.
  if (Origin == soCurrent) base = ::lseek(FHandle, 0, SEEK_CUR);
  if (Origin == soEnd) base = Size();
  int64_t target = base + Offset;
  if (target < 0) target = 0;
  const off_t pos = ::lseek(FHandle, static_cast<off_t>(target), SEEK_SET);
  if (pos < 0) throw EStreamError(FileError("Cannot seek in file", FFileName, errno));
  return pos;
}

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    throw EStreamError(FileError("Cannot resize file", FFileName, errno));
  // Leaves the position at the new end of the file.
  Seek(NewSize, soBeginning);
}

int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) throw EStreamError(FileError("Cannot read the size of file", FFileName, errno));
  return st.st_size;
}
