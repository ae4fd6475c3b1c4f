#include "platform/vcl/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> Counter{0};

// The file a link points to (through every link); Target itself when it is no link.
std::string Resolved(const std::string& Target) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(Target, ec)) return Target;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(Target, ec);
  return ec ? Target : resolved.string();
}

// Flushes the file to the disk; answers 0 or the system's error.
int Flush(const std::string& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace

TFileReplacement::TFileReplacement(const std::string& Target) : FTarget(Resolved(Target)) {
  const std::filesystem::path target(FTarget);
  const std::string stem = (target.parent_path() / target.stem()).string();
  const std::string extension = target.extension().string();
  // A name left by a killed process of the same id is passed over.
  for (int attempt = 0;; ++attempt) {
    FTempName = stem + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter) + extension;
    const int fd = ::open(FTempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    if (errno != EEXIST || attempt == 100) throw EFCreateError(FileErrorMessage("Cannot create file", FTarget, errno));
  }
  FPending = true;
}

TFileReplacement::~TFileReplacement() { Discard(); }

void TFileReplacement::Discard() {
  if (!FPending) return;
  ::unlink(FTempName.c_str());
  FPending = false;
}

void TFileReplacement::Commit() {
  if (!FPending) return;
  struct stat old {};
  if (::stat(FTarget.c_str(), &old) == 0) ::chmod(FTempName.c_str(), old.st_mode & 07777);
  int error = Flush(FTempName);
  if (error == 0 && ::rename(FTempName.c_str(), FTarget.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    throw EWriteError(FileErrorMessage("Cannot replace file", FTarget, error));
  }
  FPending = false;
}

void ReplaceFile(const std::string& Target, const std::function<void(TStream&)>& Write) {
  TFileReplacement file(Target);
  {
    TFileStream stream(file.TempName(), fmOpenWrite);
    Write(stream);
  }
  file.Commit();
}
