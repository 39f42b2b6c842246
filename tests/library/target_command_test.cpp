// Programs built for the target can be started from inside a test, in a
// native build and under the cross build's emulator alike.
#include "target_command.h"

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace framesig_test {
namespace {

// Has to equal TARGET_CHILD_STATUS in target_child.c. It differs from 127, which reports a failed
// start.
constexpr int kChildStatus = 7;

// Reads everything from `fd` until end of file.
std::string ReadAll(int fd) {
  // A failed read returns -1 and ends the loop just as end of file does.
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

TEST(TargetCommandTest, RunsATargetProgramThroughTheShell) {
  // The space and the apostrophe would split or break the command if they were not quoted.
  const std::string command = TargetCommand(FRAMESIG_TARGET_CHILD) + " " + ShellQuote("two words") +
                              " " + ShellQuote("it's");
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // Read to the end before pclose, so the child can finish writing.
  const std::string output = ReadAll(fileno(pipe));
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), kChildStatus) << command;
  EXPECT_EQ(output, "two words\nit's\n");
}

TEST(TargetCommandTest, RunsATargetProgramWithForkAndExec) {
  std::vector<std::string> words = TargetArgv(FRAMESIG_TARGET_CHILD);
  words.push_back("argument");
  // The pointers refer into words, so words must not change from here on.
  std::vector<char *> argv;
  for (std::string &word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execvp(argv[0], argv.data());
    // Leaves without running the test program's exit handlers or flushing its copied buffers.
    _exit(127);
  }
  // While the parent holds a write end open, ReadAll would never see end of file.
  close(fds[1]);
  const std::string output = ReadAll(fds[0]);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kChildStatus) << "exec of " << argv[0] << " failed";
  EXPECT_EQ(output, "argument\n");
}

}  // namespace
}  // namespace framesig_test
