#include "platform/vcl/FileAppend.h"

#include "platform/vcl/FileReplacement.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files this process appends to, by device and inode: a second appender of the process is
// refused instead of waiting for a lock its own process holds.
std::mutex AppendingMutex;
std::set<std::pair<uint64_t, uint64_t>>& Appending() {
  static std::set<std::pair<uint64_t, uint64_t>> files;
  return files;
}

void Close(int Handle) {
  if (Handle >= 0) ::close(Handle);
}

int OpenReadWrite(const std::string& FileName, int Flags) {
  int handle;
  do handle = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC | Flags, 0666);
  while (handle < 0 && errno == EINTR);
  return handle;
}

// The name still names the file open as Handle.
bool Names(const std::string& FileName, int Handle) {
  struct stat open {}, named {};
  return ::fstat(Handle, &open) == 0 && ::stat(FileName.c_str(), &named) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

void LockExclusive(int Handle) {
  while (::flock(Handle, LOCK_EX) != 0 && errno == EINTR) {
  }
}

}  // namespace

TFileKind FileKindOf(const std::string& FileName) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) != 0) return fkNone;
  if (S_ISREG(st.st_mode)) return fkRegular;
  return S_ISFIFO(st.st_mode) ? fkPipe : fkOther;
}

std::unique_ptr<TFileAppend> TFileAppend::Open(const std::string& FileName) {
  for (;;) {
    bool made = false;
    int handle = OpenReadWrite(FileName, 0);
    if (handle < 0 && errno == ENOENT) {
      // Made here only when no other appender made it first (both would take it for new, and the
      // second would replace the first's records).
      handle = OpenReadWrite(FileName, O_CREAT | O_EXCL);
      if (handle < 0 && errno == EEXIST) {
        struct stat named {};
        if (::lstat(FileName.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) continue;  // made meanwhile
        // O_EXCL refuses a link; O_CREAT follows a link to nothing and makes its target.
        handle = OpenReadWrite(FileName, O_CREAT);
      }
      if (handle < 0) throw EFCreateError(FileErrorMessage("Cannot create file", FileName, errno));
      made = true;
    }
    struct stat st {};
    const int error = handle < 0 ? errno : (::fstat(handle, &st) != 0 ? errno : (S_ISDIR(st.st_mode) ? EISDIR : 0));
    if (error != 0) {
      Close(handle);
      throw EFOpenError(FileErrorMessage("Cannot open file", FileName, error));
    }
    if (!S_ISREG(st.st_mode))
      return std::unique_ptr<TFileAppend>(new TFileAppend(FileName, handle, false, false, 0, 0));
    {
      std::lock_guard<std::mutex> guard(AppendingMutex);
      if (!Appending().insert({st.st_dev, st.st_ino}).second) {
        Close(handle);
        throw EFOpenError("Cannot append to \"" + FileName + "\": another writer of this program is appending to it");
      }
    }
    std::unique_ptr<TFileAppend> file(new TFileAppend(FileName, handle, made, true, st.st_dev, st.st_ino));
    LockExclusive(handle);
    if (Names(FileName, handle)) return file;
    // Replaced or removed while another appender held it: look at the name again.
  }
}

TFileAppend::TFileAppend(const std::string& FileName, int Handle, bool NewFile, bool Regular, uint64_t Device,
                         uint64_t Inode)
    : FFileName(FileName), FHandle(Handle), FRegular(Regular), FNewFile(NewFile), FDevice(Device), FInode(Inode) {}

TFileAppend::~TFileAppend() {
  if (FRegular) {
    ::flock(FHandle, LOCK_UN);
    std::lock_guard<std::mutex> guard(AppendingMutex);
    Appending().erase({FDevice, FInode});
  }
  Close(FHandle);
}

int64_t TFileAppend::Prepare(const std::function<TAppendEnd()>& Find) {
  if (!FRegular) {
    ::lseek(FHandle, 0, SEEK_END);  // a device may have no end; it is written where it stands
    return -1;
  }
  const TAppendEnd point = Find();
  // Cut first: a kill before the patch leaves the last record counting more than the file holds,
  // which reads as the samples there.
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) throw EStreamError(FileErrorMessage("Cannot open file", FFileName, errno));
  if (st.st_size > point.End && ::ftruncate(FHandle, point.End) != 0)
    throw EWriteError(FileErrorMessage("Cannot write file", FFileName, errno));
  if (point.PatchAt >= 0) {
    const ssize_t written = ::pwrite(FHandle, point.Patch.data(), point.Patch.size(), point.PatchAt);
    if (written != static_cast<ssize_t>(point.Patch.size()))
      throw EWriteError(FileErrorMessage("Cannot write file", FFileName, written < 0 ? errno : ENOSPC));
  }
  if (::lseek(FHandle, point.End, SEEK_SET) < 0) throw EStreamError(FileErrorMessage("Cannot open file", FFileName, errno));
  return point.End;
}

std::unique_ptr<TFileStream> TFileAppend::Stream() const {
  const int handle = ::fcntl(FHandle, F_DUPFD_CLOEXEC, 0);
  if (handle < 0) throw EFOpenError(FileErrorMessage("Cannot open file", FFileName, errno));
  return TFileStream::Adopt(handle, FFileName);
}

void TFileAppend::Commit() {
  if (!FNewFile) return;
  if (::fsync(FHandle) != 0) throw EWriteError(FileErrorMessage("Cannot write file", FFileName, errno));
  FlushFolderOf(FFileName);  // the folder's new entry
}

void TFileAppend::Discard() {
  // Through a link the file stays: removing the name would remove the link.
  struct stat open {}, named {};
  if (FNewFile && FRegular && ::fstat(FHandle, &open) == 0 && open.st_size == 0 &&
      ::lstat(FFileName.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino)
    ::unlink(FFileName.c_str());
}
