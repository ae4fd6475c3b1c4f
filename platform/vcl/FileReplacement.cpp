#include "platform/vcl/FileReplacement.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> Counter{0};

constexpr const char* PartialMark = ".partial-";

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

// The mount a file lies on (0 where the system does not say).
uint64_t MountOf(const std::string& Name) {
  struct statx sx {};
  if (::statx(AT_FDCWD, Name.c_str(), 0, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID)) return 0;
  return sx.stx_mnt_id;
}

// True when a rename in the folder cannot put a new version over the regular file Target (see
// the header comment): it has several names, it is a mount point, or it is another user's file in
// a sticky folder the process does not own either.
bool WrittenInPlace(const std::string& Target, const struct stat& File) {
  if (File.st_nlink > 1) return true;
  const std::filesystem::path folder = FolderOf(Target);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) return false;
  if (dir.st_dev != File.st_dev) return true;
  const uint64_t mount = MountOf(Target);
  if (mount != 0 && mount != MountOf(folder.string())) return true;
  const uid_t me = ::geteuid();
  return (dir.st_mode & S_ISVTX) && me != 0 && File.st_uid != me && dir.st_uid != me;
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

// Flushes a regular file; devices and FIFOs have nothing to flush.
int Flush(int Handle) {
  struct stat st {};
  if (::fstat(Handle, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return ::fsync(Handle) == 0 ? 0 : errno;
}

// The mode a new file gets: 0666 less the process's umask, read where the system shows it (changing
// the umask to read it races with other threads creating files: the last resort only).
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

// The target's owner, group and mode for Handle, the target's state going into Now; a target that
// went meanwhile is made anew, with the mode a new file gets. Answers whether the target is there.
bool TakeModeOfTarget(int Handle, const std::string& Target, struct stat& Now) {
  if (::stat(Target.c_str(), &Now) == 0) {
    TakeOwnerAndMode(Handle, Now);
    return true;
  }
  (void)::fchmod(Handle, NewFileMode());
  return false;
}

// Writes Size bytes at Offset (or at the handle's position for a device or a FIFO, Offset < 0);
// Done counts what arrived. Answers 0 or the system's error.
int WriteOut(int Handle, const uint8_t* Data, int64_t Size, int64_t Offset, int64_t& Done) {
  for (Done = 0; Done < Size;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(Size - Done, int64_t{1} << 30));
    const ssize_t w = Offset < 0 ? ::write(Handle, Data + Done, n) : ::pwrite(Handle, Data + Done, n, Offset + Done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    Done += w;
  }
  return 0;
}

// Reads Size bytes from Offset into Data; answers 0 or the system's error (EIO for a file that
// ended early).
int ReadIn(int Handle, uint8_t* Data, int64_t Size, int64_t Offset) {
  for (int64_t done = 0; done < Size;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(Size - done, int64_t{1} << 30));
    const ssize_t r = ::pread(Handle, Data + done, n, Offset + done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r < 0 ? errno : EIO;
    done += r;
  }
  return 0;
}

// The same regular file with the same contents as far as its size and its last modification show.
bool Unchanged(const struct stat& Seen, const struct stat& Now) {
  return Seen.st_dev == Now.st_dev && Seen.st_ino == Now.st_ino && Seen.st_size == Now.st_size &&
         Seen.st_mtim.tv_sec == Now.st_mtim.tv_sec && Seen.st_mtim.tv_nsec == Now.st_mtim.tv_nsec;
}

// Renames From to To unless To exists (EEXIST then); where the file system cannot say, a plain
// rename after a look.
int RenameNoReplace(const std::string& From, const std::string& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  struct stat st {};
  if (::lstat(To.c_str(), &st) == 0) return EEXIST;
  return ::rename(From.c_str(), To.c_str()) == 0 ? 0 : errno;
}

bool SameFile(int Handle, const std::string& Name) {
  struct stat open {}, named {};
  return ::fstat(Handle, &open) == 0 && ::lstat(Name.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace

TFileReplacement::TFileReplacement(const std::string& FileName, TVersionKind Kind, const TFoundFile* Found)
    : FFileName(FileName), FTarget(Resolved(FileName)) {
  if (Found) FFound = *Found;
  // A file made under the name between the look and the creation is looked at again.
  for (int attempt = 0; FHandle < 0; ++attempt) {
    struct stat st {};
    if (::stat(FTarget.c_str(), &st) != 0) {
      if (errno != ENOENT || attempt == 3) throw EFCreateError(FileErrorMessage("Cannot create file", FFileName, errno));
      if (Kind == vkWhole) {
        // Refused as a plain creation refuses it: the folder must take the file.
        CheckWritable(FileName);
        FNewFile = true;
        CreateTemporary(0666);
        break;
      }
      FHandle = ::open(FTarget.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (FHandle >= 0) FNewFile = true;
      else if (errno != EEXIST) throw EFCreateError(FileErrorMessage("Cannot create file", FFileName, errno));
    } else if (S_ISREG(st.st_mode) && WrittenInPlace(FTarget, st)) {
      // As a plain open for writing: readable too where the mode allows it. A version held whole
      // cuts the file only once it is written (WriteWhole).
      const int cut = Kind == vkWhole ? 0 : O_TRUNC;
      try {
        OpenInPlace(O_RDWR | cut);
      } catch (const EFCreateError&) {
        OpenInPlace(O_WRONLY | cut);
      }
    } else if (S_ISREG(st.st_mode)) {
      // Refused as a plain open for writing refuses it; the probe writes nothing.
      OpenInPlace(O_WRONLY);
      ::close(FHandle);
      FHandle = -1;
      if (!Found) FFound = {true, st};
      CreateTemporary(0600);
    } else {
      // A device, a FIFO or a socket; a folder raises "Is a directory".
      OpenInPlace(O_WRONLY | O_NOCTTY);
    }
  }
}

TFoundFile TFileReplacement::Look(const std::string& FileName) {
  TFoundFile found;
  found.Exists = ::stat(Resolved(FileName).c_str(), &found.Stat) == 0 && S_ISREG(found.Stat.st_mode);
  return found;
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
    // The probe writes nothing; a file replaced needs a folder that takes the temporary file.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) error = errno;
    else ::close(fd);
    if (error == 0 && !WrittenInPlace(target, st) && ::access(FolderOf(target).c_str(), W_OK | X_OK) != 0)
      error = errno;
  }
  if (error != 0) throw EFCreateError(FileErrorMessage("Cannot create file", FileName, error));
}

void TFileReplacement::OpenInPlace(int Flags) {
  do FHandle = ::open(FTarget.c_str(), Flags | O_CLOEXEC);
  while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0) throw EFCreateError(FileErrorMessage("Cannot create file", FFileName, errno));
}

void TFileReplacement::CreateTemporary(int Mode) {
  const std::filesystem::path folder = FolderOf(FTarget);
  const std::string stem =
      "." + std::filesystem::path(FTarget).filename().string() + PartialMark + std::to_string(::getpid()) + "-";
  // A name left by a killed process of the same id is passed over.
  for (int attempt = 0;; ++attempt) {
    const std::string name = (folder / (stem + std::to_string(++Counter))).string();
    FHandle = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
    if (FHandle >= 0) {
      FTempName = name;
      FPending = true;
      return;
    }
    if (errno != EEXIST || attempt == 100) throw EFCreateError(FileErrorMessage("Cannot create file", FFileName, errno));
  }
}

TFileReplacement::~TFileReplacement() {
  if (FPending) ::unlink(FTempName.c_str());
  Close();
}

void TFileReplacement::Close() {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}

int TFileReplacement::DuplicateHandle() const {
  const int handle = FHandle >= 0 ? ::fcntl(FHandle, F_DUPFD_CLOEXEC, 0) : -1;
  if (handle < 0) throw EFCreateError(FileErrorMessage("Cannot create file", FFileName, FHandle >= 0 ? errno : EBADF));
  return handle;
}

std::unique_ptr<TFileStream> TFileReplacement::Stream() const { return TFileStream::Adopt(DuplicateHandle(), FFileName); }

void TFileReplacement::Discard() {
  if (FPending) {
    ::unlink(FTempName.c_str());
    FPending = false;
  } else if (FNewFile && FHandle >= 0 && SameFile(FHandle, FTarget)) {
    ::unlink(FTarget.c_str());
  }
  Close();
}

std::string TFileReplacement::Keep() {
  if (!FPending) {
    Close();
    return FTarget;
  }
  struct stat old {};
  TakeModeOfTarget(FHandle, FTarget, old);
  (void)::fsync(FHandle);  // the version stays where it is whatever the flush answers
  Close();
  FPending = false;
  FlushFolder(FolderOf(FTarget));
  return FTempName;
}

void TFileReplacement::WriteWhole(const uint8_t* Data, int64_t Size) {
  struct stat st {};
  const bool overwrite = !FPending && !FNewFile && FHandle >= 0 && ::fstat(FHandle, &st) == 0 && S_ISREG(st.st_mode);
  int64_t done = 0;
  if (!overwrite) {
    // A temporary file, a new file, a device or a FIFO, written from where it stands.
    if (const int error = WriteOut(FHandle, Data, Size, FHandle >= 0 && !FPending && !FNewFile ? -1 : 0, done))
      throw EWriteError(FileErrorMessage("Cannot write file", FFileName, error));
    return;
  }
  // A file written in place: the new version goes over the old from its start, and the file is cut
  // to its length only once all of it is written. The bytes it covers are kept to be put back when
  // a write fails (a file-size limit, a full disk); a file open for writing only cannot be read
  // back, and is then left as the failed write left it.
  const int64_t oldSize = st.st_size;
  std::vector<uint8_t> old(static_cast<size_t>(std::min(oldSize, Size)));
  const bool restorable = ReadIn(FHandle, old.data(), static_cast<int64_t>(old.size()), 0) == 0;
  int error = WriteOut(FHandle, Data, Size, 0, done);
  if (error == 0 && Size < oldSize && ::ftruncate(FHandle, Size) != 0) error = errno;
  if (error == 0) return;
  std::string message = FileErrorMessage("Cannot write file", FFileName, error);
  int64_t back = 0;
  const int64_t covered = std::min<int64_t>(done, static_cast<int64_t>(old.size()));
  int undo = restorable ? WriteOut(FHandle, old.data(), covered, 0, back) : EBADF;
  if (undo == 0 && done > oldSize && ::ftruncate(FHandle, oldSize) != 0) undo = errno;
  if (undo != 0) message += "; putting its old contents back failed too: " + std::system_category().message(undo);
  throw EWriteError(message);
}

// The name no longer names the file written in place: its contents go to a temporary file beside
// the name, which answers where. Raises EWriteError when that cannot be made whole.
std::string TFileReplacement::KeepElsewhere() {
  const int from = FHandle;
  FHandle = -1;
  struct stat st {};
  int error = ::fstat(from, &st) == 0 ? 0 : errno;
  try {
    CreateTemporary(static_cast<int>(NewFileMode()));
  } catch (const EFCreateError& e) {
    ::close(from);
    throw EWriteError(e.Message() +
                      "; it was replaced or removed while it was written, and its values could not be kept");
  }
  std::vector<uint8_t> buffer(1 << 20);
  for (int64_t at = 0; error == 0 && at < st.st_size; at += static_cast<int64_t>(buffer.size())) {
    const int64_t n = std::min<int64_t>(st.st_size - at, static_cast<int64_t>(buffer.size()));
    int64_t done = 0;
    error = ReadIn(from, buffer.data(), n, at);
    if (error == 0) error = WriteOut(FHandle, buffer.data(), n, at, done);
  }
  if (error == 0 && ::fsync(FHandle) != 0) error = errno;
  ::close(from);
  Close();
  FPending = false;
  FlushFolder(FolderOf(FTarget));
  if (error != 0)
    throw EWriteError(FileErrorMessage("Cannot write file", FFileName, error) +
                      "; it was replaced or removed while it was written, and only part of its values are kept in \"" +
                      FTempName + "\"");
  return FTempName;
}

void TFileReplacement::Commit() {
  if (!FPending) {
    struct stat st {};
    // Another writer's version took the name, or the name went: the values written stay beside it.
    if (FHandle >= 0 && ::fstat(FHandle, &st) == 0 && S_ISREG(st.st_mode) && !SameFile(FHandle, FTarget)) {
      const std::string kept = KeepElsewhere();
      throw EWriteError("Cannot write file \"" + FFileName +
                        "\". It was replaced or removed while it was written; the new version is kept in \"" + kept +
                        "\"");
    }
    const int error = FHandle >= 0 ? Flush(FHandle) : 0;
    Close();
    if (FNewFile) FlushFolder(FolderOf(FTarget));
    if (error != 0) throw EWriteError(FileErrorMessage("Cannot write file", FFileName, error));
    return;
  }
  struct stat now {};
  const bool named = TakeModeOfTarget(FHandle, FTarget, now);
  int error = ::fsync(FHandle) == 0 ? 0 : errno;
  if (::close(FHandle) != 0 && error == 0) error = errno;
  FHandle = -1;
  std::string reason;
  if (error == 0) {
    // The name must still name the file this version replaces, as it was: a version written over it
    // meanwhile (another writer's, or one made under a name that was free) is not replaced unseen.
    bool taken = named && S_ISREG(now.st_mode) && !(FFound.Exists && Unchanged(FFound.Stat, now));
    if (!taken && named) error = ::rename(FTempName.c_str(), FTarget.c_str()) == 0 ? 0 : errno;
    if (!taken && !named) {
      error = RenameNoReplace(FTempName, FTarget);
      taken = error == EEXIST;
    }
    if (taken) {
      error = EEXIST;
      reason = FFound.Exists ? "It changed while the new version was written"
                             : "Another file took its name while the new version was written";
    }
  }
  if (error != 0) {
    // The target stays as it was; the new version stays beside it, named by the message.
    FPending = false;
    FlushFolder(FolderOf(FTarget));
    if (reason.empty()) reason = std::system_category().message(error);
    throw EWriteError("Cannot replace file \"" + FFileName + "\". " + reason + "; the new version is kept in \"" +
                      FTempName + "\"");
  }
  FPending = false;
  FlushFolder(FolderOf(FTarget));
}

void FlushFolderOf(const std::string& FileName) { FlushFolder(FolderOf(FileName)); }

void ReplaceFile(const std::string& FileName, const std::function<void(TStream&)>& Write) {
  // Made whole first: a version that fails while it is made touches no file.
  TMemoryStream version;
  Write(version);
  TFileReplacement file(FileName, vkWhole);
  file.WriteWhole(version.Memory(), version.Size());
  file.Commit();
}

std::string TemporaryFileOf(const std::string& FileName) {
  const std::filesystem::path path(FileName);
  const std::string name = path.filename().string();
  const size_t mark = name.rfind(PartialMark);
  if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) return FileName;
  // "<pid>-<n>": digits, one dash, digits.
  const std::string tail = name.substr(mark + std::strlen(PartialMark));
  const size_t dash = tail.find('-');
  const auto digits = [](const std::string& S) {
    return !S.empty() && S.find_first_not_of("0123456789") == std::string::npos;
  };
  if (dash == std::string::npos || !digits(tail.substr(0, dash)) || !digits(tail.substr(dash + 1))) return FileName;
  return (path.parent_path() / name.substr(1, mark - 1)).string();
}
