#include "platform/vcl/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> Counter{0};

// Where a link points, through every link (40 at most, as the system allows); Name itself when it
// is no link. A link to nothing gives where it points, so the file is made there.
std::string Resolved(const std::string& Name) {
  std::filesystem::path path(Name);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) break;
    const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  return path.string();
}

std::filesystem::path FolderOf(const std::string& Name) {
  const std::filesystem::path folder = std::filesystem::path(Name).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Flushes the folder's entries to the disk. Some file systems refuse to flush a folder; the rename
// is done by then, so that is no failure of the replacement.
void FlushFolder(const std::filesystem::path& Folder) {
  const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) != 0) {
  }
  ::close(fd);
}

// The old file's owner and group where the process may set them (a member of the group may set
// the group alone), then its mode: a change of owner clears the set-user-id bits.
void TakeOwnerAndMode(int Handle, const struct stat& Old) {
  if (::fchown(Handle, Old.st_uid, Old.st_gid) != 0 && ::fchown(Handle, static_cast<uid_t>(-1), Old.st_gid) != 0) {
  }
  if (::fchmod(Handle, Old.st_mode & 07777) != 0) {
  }
}

}  // namespace

TFileReplacement::TFileReplacement(const std::string& FileName) : FFileName(FileName), FTarget(Resolved(FileName)) {
  // A file made under the name between the look and the creation is looked at again.
  for (int attempt = 0; FHandle < 0; ++attempt) {
    struct stat st {};
    if (::stat(FTarget.c_str(), &st) != 0) {
      if (errno != ENOENT || attempt == 3) throw EFCreateError(FileErrorMessage("Cannot create file", FFileName, errno));
      FHandle = ::open(FTarget.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (FHandle >= 0) FNewFile = true;
      else if (errno != EEXIST) throw EFCreateError(FileErrorMessage("Cannot create file", FFileName, errno));
    } else if (S_ISREG(st.st_mode)) {
      // Refused as a plain open for writing refuses it; the probe writes nothing.
      OpenInPlace(O_WRONLY);
      ::close(FHandle);
      FHandle = -1;
      CreateTemporary();
    } else {
      // A device, a FIFO or a socket; a folder raises "Is a directory".
      OpenInPlace(O_WRONLY | O_NOCTTY);
    }
  }
}

void TFileReplacement::CheckWritable(const std::string& FileName) {
  const std::string target = Resolved(FileName);
  struct stat st {};
  int error = 0;
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) error = errno;
    else if (::access(FolderOf(target).c_str(), W_OK | X_OK) != 0) error = errno;
  } else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else if (S_ISREG(st.st_mode)) {
    // The probe writes nothing; the folder must take the temporary file.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) error = errno;
    else ::close(fd);
    if (error == 0 && ::access(FolderOf(target).c_str(), W_OK | X_OK) != 0) error = errno;
  }
  if (error != 0) throw EFCreateError(FileErrorMessage("Cannot create file", FileName, error));
}

void TFileReplacement::OpenInPlace(int Flags) {
  do FHandle = ::open(FTarget.c_str(), Flags | O_CLOEXEC);
  while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0) throw EFCreateError(FileErrorMessage("Cannot create file", FFileName, errno));
}

void TFileReplacement::CreateTemporary() {
  const std::filesystem::path folder = FolderOf(FTarget);
  const std::string stem = "." + std::filesystem::path(FTarget).filename().string() + ".partial-" + std::to_string(::getpid()) + "-";
  // A name left by a killed process of the same id is passed over.
  for (int attempt = 0;; ++attempt) {
    const std::string name = (folder / (stem + std::to_string(++Counter))).string();
    FHandle = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (FHandle >= 0) {
      FTempName = name;
      FPending = true;
      return;
    }
    if (errno != EEXIST || attempt == 100) throw EFCreateError(FileErrorMessage("Cannot create file", FFileName, errno));
  }
}

TFileReplacement::~TFileReplacement() {
  Discard();
  if (FHandle >= 0) ::close(FHandle);
}

int TFileReplacement::DuplicateHandle() const {
  const int handle = FHandle >= 0 ? ::fcntl(FHandle, F_DUPFD_CLOEXEC, 0) : -1;
  if (handle < 0) throw EFCreateError(FileErrorMessage("Cannot create file", FFileName, FHandle >= 0 ? errno : EBADF));
  return handle;
}

std::unique_ptr<TFileStream> TFileReplacement::Stream() const { return TFileStream::Adopt(DuplicateHandle(), FFileName); }

void TFileReplacement::Discard() {
  if (!FPending) return;
  ::unlink(FTempName.c_str());
  FPending = false;
}

void TFileReplacement::Commit() {
  if (!FPending) {
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
    return;
  }
  struct stat old {};
  if (::stat(FTarget.c_str(), &old) == 0) TakeOwnerAndMode(FHandle, old);
  int error = ::fsync(FHandle) == 0 ? 0 : errno;
  if (::close(FHandle) != 0 && error == 0) error = errno;
  FHandle = -1;
  if (error == 0 && ::rename(FTempName.c_str(), FTarget.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    throw EWriteError(FileErrorMessage("Cannot replace file", FFileName, error));
  }
  FPending = false;
  FlushFolder(FolderOf(FTarget));
}

void ReplaceFile(const std::string& FileName, const std::function<void(TStream&)>& Write) {
  TFileReplacement file(FileName);
  Write(*file.Stream());
  file.Commit();
}
