// The scratch folder of the fuzz targets (fuzz/FuzzSupport.h) goes when the process ends: at exit,
// and when a check stops the target.
#include "fuzz/FuzzSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs Body in a child process that makes its scratch folder with a file in it; answers the folder
// and the child's wait status.
template <class F>
std::filesystem::path ScratchOfChild(F Body, int& Status) {
  int pipe[2];
  EXPECT_EQ(::pipe(pipe), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(pipe[0]);
    const std::string folder = FuzzFolder().string();
    FileOf("scratch.bin", "abc", 3);
    if (::write(pipe[1], folder.data(), folder.size()) != static_cast<ssize_t>(folder.size())) _exit(3);
    ::close(pipe[1]);
    Body();
    _exit(4);  // Body ends the process
  }
  ::close(pipe[1]);
  std::string folder;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) folder.append(buffer, static_cast<size_t>(n));
  ::close(pipe[0]);
  EXPECT_EQ(waitpid(pid, &Status, 0), pid);
  return folder;
}

TEST(FuzzSupportTest, ScratchFolderGoesAtExit) {
  int status = 0;
  const std::filesystem::path folder = ScratchOfChild([] { std::exit(0); }, status);
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST(FuzzSupportTest, ScratchFolderGoesWhenACheckStops) {
  int status = 0;
  const std::filesystem::path folder = ScratchOfChild([] { FUZZ_CHECK(1 + 1 == 3); }, status);
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
  const std::filesystem::path raised = ScratchOfChild([] { MustNotRaise([] { throw std::runtime_error("no"); }); }, status);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(std::filesystem::exists(raised)) << raised;
}

}  // namespace
