#include "child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace framesig::suite {

namespace {

constexpr const char kDevNull[] = "/dev/null";

std::vector<char *> CArgv(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &arg : args) {
    argv.push_back(const_cast<char *>(arg.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

// The child starts with the signal handling a program expects, not the
// suite's: default actions (SIGPIPE ends a decoder whose reader stopped) and
// nothing blocked.
void DefaultSignals() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGCHLD, SIGPIPE, SIGHUP, SIGQUIT}) {
    sigaction(sig, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

bool MakePipe(int ends[2], std::string *error) {
  if (pipe2(ends, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + strerror(errno);
    return false;
  }
  return true;
}

bool MakeWatchedPipe(int ends[2], std::string *error) {
  if (!MakePipe(ends, error)) {
    return false;
  }
  if (fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) {
    *error = std::string("cannot make a pipe non-blocking: ") + strerror(errno);
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  return true;
}

bool SpawnDecoder(const std::vector<std::string> &argv, int outFd, int errFd, pid_t *pid,
                  std::string *error) {
  return SpawnDecoder(argv, -1, outFd, errFd, pid, error);
}

bool SpawnDecoder(const std::vector<std::string> &argv, int inFd, int outFd, int errFd, pid_t *pid,
                  std::string *error) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (inFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, kDevNull, O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char *> cargv = CArgv(argv);
  const int result = posix_spawnp(pid, cargv[0], &actions, &attributes, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    *error = "cannot start the decoder " + argv[0] + ": " + strerror(result);
    return false;
  }
  // Also from the parent: the check joins this group next, and where the
  // spawn returns before the child has run (qemu-user runs vfork as fork)
  // the group would not exist yet. Fails harmlessly once the child has
  // started the decoder, which made the group itself.
  setpgid(*pid, *pid);
  return true;
}

bool ForkCommand(const CommandEntry &entry, const std::vector<std::string> &args, int inFd,
                 int errFd, pid_t group, pid_t *pid, std::string *error) {
  const int devNull = open(kDevNull, O_RDWR | O_CLOEXEC);
  if (devNull < 0) {
    *error = std::string("cannot open /dev/null: ") + strerror(errno);
    return false;
  }
  // Whatever the parent has buffered must not be written twice.
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    *error = std::string("cannot fork the check: ") + strerror(errno);
    close(devNull);
    return false;
  }
  if (child == 0) {
    setpgid(0, group);
    DefaultSignals();
    if (dup2(inFd >= 0 ? inFd : devNull, STDIN_FILENO) < 0 || dup2(devNull, STDOUT_FILENO) < 0 ||
        dup2(errFd, STDERR_FILENO) < 0) {
      _exit(127);
    }
    const int status = entry(args);
    fflush(nullptr);
    _exit(status);
  }
  // Also from the parent, so that the group is set before anyone signals it.
  setpgid(child, group == 0 ? child : group);
  close(devNull);
  *pid = child;
  return true;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) {
    return "exit " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return "signal " + std::to_string(WTERMSIG(status));
  }
  return "status " + std::to_string(status);
}

}  // namespace framesig::suite
