// The demo signal's generator checks every write: on a full disk it names the file and the reason,
// removes what it wrote and exits with 1.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Slurp(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the generator on Output, its files limited to Limit bytes (0: no limit), its error output
// into ErrorFile; answers its exit code (-1 when it did not exit).
int Generate(const std::string& Output, rlim_t Limit, const std::string& ErrorFile) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open(ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, 2) < 0) _exit(90);
    if (Limit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);  // stays ignored in the program: writes fail instead
      rlimit small{Limit, Limit};
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(91);
    }
    execl(MAKE_DEMO_SIGNAL, MAKE_DEMO_SIGNAL, Output.c_str(), static_cast<char*>(nullptr));
    _exit(92);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(MakeDemoSignal, WriteErrorsNameTheFileAndTheReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string errors = dir.filePath("errors.txt").toStdString();
  // A device that refuses every write: the error shows, the device stays.
  EXPECT_EQ(Generate("/dev/full", 0, errors), 1);
  EXPECT_EQ(Slurp(errors), "MakeDemoSignal: cannot write /dev/full: No space left on device\n");
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  // A file that cannot grow beyond 64 KB (the signal is about 1.2 MB): removed.
  const std::string output = dir.filePath("bz.sfs").toStdString();
  EXPECT_EQ(Generate(output, 65536, errors), 1);
  EXPECT_EQ(Slurp(errors), "MakeDemoSignal: cannot write " + output + ": File too large\n");
  EXPECT_FALSE(std::filesystem::exists(output));
  // With room: the whole signal, 122880 samples behind the three header lines.
  EXPECT_EQ(Generate(output, 0, errors), 0);
  EXPECT_EQ(Slurp(errors), "");
  EXPECT_EQ(Slurp(output).rfind("122880\n60\n\n", 0), 0u);
}

}  // namespace
