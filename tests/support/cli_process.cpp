/*
 * Drives a child process through a pipe on its standard input while its output goes to files, a
 * broken pipe or a pseudo-terminal. Both constructors end in Start, which forks and keeps the
 * child's pid and the pipe's write end; -1 in either member means there is nothing left to reap or
 * close. Wait and the destructor rely on that, so the child is reaped once. RunOnTerminal stands
 * apart and runs its command to the end in one call.
 */
#include "cli_process.h"

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace framesig_test {

namespace {

constexpr int kSignalExitBase = 128;
constexpr int kPollMilliseconds = 10;
constexpr int kWaitMilliseconds = 10000;

// An exit with 3 gives 3; an end by SIGTERM, signal 15, gives 128 + 15 = 143.
int Status(int raw) {
  if (WIFEXITED(raw)) {
    return WEXITSTATUS(raw);
  }
  return WIFSIGNALED(raw) ? kSignalExitBase + WTERMSIG(raw) : -1;
}

void Pause() {
  const timespec pause = {0, kPollMilliseconds * 1000000L};
  nanosleep(&pause, nullptr);
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string> &arguments, Output output) {
  // "exec" puts framesig in the shell's place, so signals reach it.
  std::string command = "exec " + Framesig();
  for (const std::string &argument : arguments) {
    command += " " + ShellQuote(argument);
  }
  Start(command, output);
}

CliProcess::CliProcess(const Shell &shell, Output output) {
  Start(shell.command, output);
}

void CliProcess::Start(const std::string &command, Output output) {
  const std::string out = dir_.File("stdout");
  const std::string err = dir_.File("stderr");
  int in[2];
  int closed[2];
  if (pipe(in) != 0 || pipe(closed) != 0) {
    // Both members stay -1, so a later Wait reports status -1.
    return;
  }
  // The reader of a closed pipe has gone before the command starts.
  close(closed[0]);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    close(in[0]);
    // If the child kept the write end of its own input, it would never see end of file.
    close(in[1]);
    if (output == Output::kClosedPipe) {
      dup2(closed[1], STDOUT_FILENO);
    } else {
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    }
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    // A test runner may ignore SIGPIPE; the command must cope with either.
    signal(SIGPIPE, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    // Reached when the shell can't be started; _exit leaves the test's inherited stdio buffers and
    // exit handlers alone.
    _exit(127);
  }
  close(in[0]);
  close(closed[1]);
  input_ = in[1];
}

CliProcess::~CliProcess() {
  CloseInput();
  // The check matters: kill with pid -1 would signal every process the user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool CliProcess::Write(const std::string &bytes) {
  size_t done = 0;
  // A pipe may take part of the bytes, so the loop goes on from where the last write stopped, and
  // an interrupted write is tried again.
  while (done < bytes.size()) {
    const ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) {
      return false;
    }
    done += n > 0 ? static_cast<size_t>(n) : 0;
  }
  return true;
}

void CliProcess::CloseInput() {
  if (input_ >= 0) {
    close(input_);
    // Makes a second call harmless, even if the descriptor's number is in use again.
    input_ = -1;
  }
}

void CliProcess::Signal(int signal) {
  kill(pid_, signal);
}

RunResult CliProcess::Wait() {
  // A process that reads to the end of its input would otherwise never finish, and the wait would
  // hang.
  CloseInput();
  int raw = 0;
  RunResult result;
  if (pid_ > 0 && waitpid(pid_, &raw, 0) == pid_) {
    result.status = Status(raw);
  }
  pid_ = -1;
  result.out = ReadFile(dir_.File("stdout"));
  result.err = ReadFile(dir_.File("stderr"));
  return result;
}

bool WaitForLines(const std::string &path, size_t lines) {
  // Up to 1000 polls of 10 ms. Line feeds are counted, so a last line still being written is not.
  for (int waited = 0; waited < kWaitMilliseconds; waited += kPollMilliseconds) {
    const std::string text = ReadFile(path);
    if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) {
      return true;
    }
    Pause();
  }
  return false;
}

RunResult RunOnTerminal(const std::string &command) {
  RunResult result;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) {
    return result;
  }
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  char buffer[4096];
  for (;;) {
    // Reading comes before waitpid, since a child that fills the terminal's buffer blocks until
    // someone reads. Both output streams arrive here, so err stays empty.
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // EIO: the last process on the terminal has ended
    }
  }
  close(terminal);
  int raw = 0;
  waitpid(pid, &raw, 0);
  result.status = Status(raw);
  return result;
}

}  // namespace framesig_test
