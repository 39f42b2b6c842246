// One stream of a running suite: its decoder and its check (or record), what
// they write on standard error, and the outcome they add up to.
#ifndef FRAMESIG_TOOLS_SUITE_STREAM_JOB_H
#define FRAMESIG_TOOLS_SUITE_STREAM_JOB_H

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "checker/reference_lock.h"
#include "child_process.h"
#include "manifest.h"
#include "remote_target.h"
#include "suite_report.h"

namespace framesig::suite {

struct JobSettings {
  size_t repeat = 1;  // a compare stream decodes each side this many times
  const Manifest *manifest = nullptr;
  std::string tempDir;  // where the check reports go
  bool record = false;  // make missing references
  bool force = false;   // with record: make every reference again
  double defaultTimeout = 0;
  CommandEntry entry;
  const RemoteTarget *remote = nullptr;  // where decoders run; nullptr: here
  // The trusted decoder that records per-frame references (--frames-from);
  // empty: each stream's own.
  std::string framesFrom;
  std::string dumpDir;        // --dump-failed: each check dumps into DIR/STREAM; empty: none
  uint64_t dumpLimit = 0;     // --dump-limit; 0: the check's default
  std::string remoteFailure;  // why the board cannot be used; empty when it can
};

// Descriptors a running stream keeps open in this process: the read ends of
// its decoder's and its check's standard error.
constexpr size_t kDescriptorsPerStream = 2;

// A result as the stream's expectations in the manifest turn it.
void ApplyExpectation(const SuiteStream &stream, StreamOutcome *outcome);

class StreamJob {
 public:
  StreamJob(const SuiteStream &stream, const JobSettings &settings)
      : stream_(stream), settings_(settings) {}
  ~StreamJob();
  StreamJob(const StreamJob &) = delete;
  StreamJob &operator=(const StreamJob &) = delete;

  // Starts the processes. Returns false when the stream is over at once
  // (a missing reference, a decoder that cannot start); Finish() then tells.
  bool Start(double now);

  // The standard error pipes still open.
  std::vector<int> OpenPipes() const;
  // Reads what is waiting on pipe fd, without waiting for more.
  void Drain(int fd);

  // Takes the exit status of pid (reaped at now); false when pid is not one
  // of this job's.
  bool Reaped(pid_t pid, int status, double now);
  bool Running() const { return decoder_.pid > 0 || check_.pid > 0; }
  // The processes are reaped and their pipes closed: Finish() may tell.
  bool Over() const { return !Running() && decoder_.errPipe < 0 && check_.errPipe < 0; }

  // When the stream's processes are to be stopped: at its timeout, or soon
  // after the check ended if the decoder goes on without it; once they are
  // reaped, when a pipe still held open is given up.
  double deadline() const;
  // Stops the stream's processes, or gives up its pipes, once deadline()
  // has come.
  void Expire(double now);
  // Kills the whole process group; timedOut says whether for the timeout.
  void Kill(bool timedOut);
  // The decoder ran on a board and its connection was lost: the stream
  // may run again.
  bool ConnectionLost() const { return connectionLost_; }
  // A stream compared against a reference decoder, with no golden.
  bool Compares() const { return !stream_.compareDecoder.empty(); }

  // The outcome, once nothing runs any longer.
  StreamOutcome Finish(double now);

 private:
  struct Child {
    pid_t pid = -1;  // -1 once reaped or never started
    bool started = false;
    int status = 0;
    int errPipe = -1;
    std::string err;  // the end of what it wrote on standard error
  };

  bool StartProcesses(std::string *error);
  std::vector<std::string> CommandArgs() const;
  // framesig compare of the stream's decoder and its "compare" decoder.
  std::vector<std::string> CompareArgs() const;
  // The check decodes the bitstream itself: the built-in libav decoder.
  bool InProcess() const;
  bool Fail(const std::string &reason);
  // Why an exit status 0 is no pass: no report, or no frame compared
  // (recorded); empty when the stream did its work.
  std::string NothingDone(const std::optional<host::CheckReport> &report) const;
  StreamOutcome Decide(const std::optional<host::CheckReport> &report);
  // A compare stream's outcome, from its exit status and compare report.
  StreamOutcome DecideCompare();
  std::string DecoderFailure(const std::optional<host::CheckReport> &report) const;
  void ClosePipe(Child *child);

  const SuiteStream &stream_;
  const JobSettings &settings_;
  Child decoder_;
  Child check_;
  pid_t group_ = 0;
  bool recording_ = false;
  bool timedOut_ = false;
  double started_ = 0;
  double deadline_ = 0;
  double lingerDeadline_ = 1e300;  // set when the check ends before the decoder
  bool lingered_ = false;          // the decoder was stopped after the check ended
  double heldDeadline_ = 1e300;    // set when a pipe outlives the processes
  bool heldOpen_ = false;          // ... and was still open at heldDeadline_
  double timeout_ = 0;
  std::string reportPath_;
  std::string partialPath_;
  std::string decoderCommand_;  // as it ran, for a recording's sidecar
  // A recording stream's hold on its reference: the record it forks writes
  // a file of the suite's own, so the suite takes the lock itself.
  host::ReferenceLock lock_;
  std::string failure_;    // set when the stream ended before it ran
  bool notRun_ = false;    // ... because it cannot run at all
  std::string reference_;  // what the check reads; empty: the stream's MD5 alone
  bool remote_ = false;    // the decoder runs on settings_.remote
  // The write end of the transport's standard input: the board's wrapper
  // takes its end as the end of the connection.
  int keepAlive_ = -1;
  bool connectionLost_ = false;
};

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_STREAM_JOB_H
