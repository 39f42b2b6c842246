// The processes of one stream: the decoder, started from its argument vector
// without a shell, and the check that reads its output, run as a fork of this
// program. Both share a process group of their own, so that a timeout or an
// interrupt stops everything the stream started.
#ifndef FRAMESIG_TOOLS_SUITE_CHILD_PROCESS_H
#define FRAMESIG_TOOLS_SUITE_CHILD_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace framesig::suite {

// Runs a framesig command line ({"check", "--ref", ...}) in this process and
// returns its exit status; the command supplies it.
using CommandEntry = std::function<int(const std::vector<std::string> &args)>;

// Starts argv (argv[0] looked up on PATH) with standard input from
// /dev/null, standard output to outFd and standard error to errFd, as the
// leader of a new process group. Returns false with the reason.
bool SpawnDecoder(const std::vector<std::string> &argv, int outFd, int errFd, pid_t *pid,
                  std::string *error);
// The same with standard input from inFd (-1: /dev/null).
bool SpawnDecoder(const std::vector<std::string> &argv, int inFd, int outFd, int errFd, pid_t *pid,
                  std::string *error);

// Forks a child that joins process group (0: a new group of its own), takes
// inFd (-1: /dev/null) as standard input, discards standard output, sends
// standard error to errFd, runs entry(args) and exits with its status.
// Callers keep no write end of another stream's pipe open across the fork,
// so that no child holds a pipe that another one waits to see closed.
bool ForkCommand(const CommandEntry &entry, const std::vector<std::string> &args, int inFd,
                 int errFd, pid_t group, pid_t *pid, std::string *error);

// A pipe whose ends close on exec; false with the reason.
bool MakePipe(int ends[2], std::string *error);
// The same for what a child writes and the runner reads when poll says so:
// its read end never blocks, so that a writer that keeps it open without
// writing (something the child left behind) stalls nothing.
bool MakeWatchedPipe(int ends[2], std::string *error);

// "exit 3", "signal 9".
std::string DescribeStatus(int status);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_CHILD_PROCESS_H
