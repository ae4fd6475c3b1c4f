#pragma once
// A file-size limit for the scope of a test: writes beyond Bytes fail with "File too large"
// (SIGXFSZ ignored), as on a full disk; the limit and the signal's handler are put back after.

#include <csignal>
#include <cstdint>

#include <sys/resource.h>

class FileSizeLimit {
public:
  explicit FileSizeLimit(uint64_t Bytes) : FHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit small = FOld;
    small.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit FOld{};
  void (*FHandler)(int);
};
