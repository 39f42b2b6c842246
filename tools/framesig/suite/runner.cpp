/*
 * Selects a manifest's streams and runs them as parallel jobs in one thread, filling the suite
 * report. RunSuite sets up the temporary directory, the signal handlers and the optional board,
 * then hands the streams to Scheduler. Its loop starts jobs, sleeps in poll and collects ended
 * children; signal handlers wake it through a pipe. Done settles each finished job: it is queued
 * again for a repeat or a lost connection, or its outcome becomes final. Handlers must be
 * installed before the first job starts, and the board is closed only after the loop has ended.
 */
#include "runner.h"

#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>

#include "open_files.h"
#include "program/clock.h"
#include "program/message.h"
#include "progress.h"
#include "report/control_characters.h"
#include "run_facts.h"
#include "stream_job.h"

namespace framesig::suite {

namespace {

// The longest sleep of the loop when nothing happens, so the progress display keeps moving.
constexpr double kProgressSeconds = 0.25;
constexpr int kMillisecondsPerSecond = 1000;
constexpr const char kInterruptedReason[] = "interrupted";

// The signal handlers only write a byte to this pipe, which wakes the loop.
int gWakeUp[2] = {-1, -1};
// Holds the number of the signal that interrupted the run, 0 while there was none. The loop tests
// it, and RunSuite copies it into the report.
volatile sig_atomic_t gInterrupted = 0;

// Runs between any two instructions of the program, so it calls only write and restores errno for
// the code it interrupted. A full pipe loses the byte harmlessly, since the bytes already in it
// wake the loop.
void OnChild(int) {
  const int saved = errno;
  const char byte = 'c';
  (void)!write(gWakeUp[1], &byte, 1);
  errno = saved;
}

// The flag is set before the byte is written, so a loop woken by the byte finds it set.
void OnInterrupt(int sig) {
  gInterrupted = sig;
  OnChild(0);
}

// Installs the handlers for the run and puts the old ones back after it.
class SignalScope {
 public:
  bool Install(std::string *error) {
    // Non-blocking at both ends: the handler must not hang on a full pipe, and Wait() reads until
    // the pipe is empty.
    if (pipe2(gWakeUp, O_CLOEXEC | O_NONBLOCK) != 0) {
      *error = std::string("cannot make a pipe: ") + strerror(errno);
      return false;
    }
    gInterrupted = 0;
    Set(SIGCHLD, OnChild, &oldChild_);
    Set(SIGINT, OnInterrupt, &oldInt_);
    Set(SIGTERM, OnInterrupt, &oldTerm_);
    // Writing to a pipe whose reader is gone then fails with EPIPE instead of ending the program.
    Set(SIGPIPE, SIG_IGN, &oldPipe_);
    return true;
  }
  ~SignalScope() {
    // Without a pipe no handler was installed and no old action was saved, so there is nothing to
    // put back.
    if (gWakeUp[0] < 0) {
      return;
    }
    // The old actions come back before the pipe is closed; otherwise a late signal could write to
    // a closed descriptor.
    sigaction(SIGCHLD, &oldChild_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGPIPE, &oldPipe_, nullptr);
    close(gWakeUp[0]);
    close(gWakeUp[1]);
    gWakeUp[0] = gWakeUp[1] = -1;
  }

 private:
  static void Set(int sig, void (*handler)(int), struct sigaction *old) {
    struct sigaction action = {};
    action.sa_handler = handler;
    // SA_NOCLDSTOP leaves out children that merely stop, since only ended ones can be collected.
    action.sa_flags = SA_RESTART | (sig == SIGCHLD ? SA_NOCLDSTOP : 0);
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, old);
  }

  struct sigaction oldChild_ = {}, oldInt_ = {}, oldTerm_ = {}, oldPipe_ = {};
};

// A directory for the check reports, removed with them.
class TempDir {
 public:
  bool Make(std::string *error) {
    const char *base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/framesig-suite-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so pattern holds the real path afterwards.
    if (mkdtemp(&pattern[0]) == nullptr) {
      *error = "cannot make a temporary directory " + pattern + ": " + strerror(errno);
      return false;
    }
    path_ = pattern;
    return true;
  }
  ~TempDir() {
    if (!path_.empty()) {
      // rmdir removes only an empty directory, so the files in it must be gone by then.
      rmdir(path_.c_str());
    }
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// Runs the streams by slot, the index of a stream in streams_ and in every vector of its size. A
// slot is in running_ while its job lives and in again_ while it waits for another run; once
// finished_ is set, its outcome stays. The settings are held by reference and must outlive the
// object.
class Scheduler {
 public:
  Scheduler(const RunSettings &settings, std::vector<const SuiteStream *> streams,
            const JobSettings &jobSettings, size_t jobs)
      : settings_(settings),
        jobs_(jobs),
        streams_(std::move(streams)),
        jobSettings_(jobSettings),
        outcomes_(streams_.size()),
        finished_(streams_.size(), false),
        retried_(streams_.size(), 0),
        runs_(streams_.size()) {}

  // Returns whether the run was interrupted.
  bool Run() {
    progress_.Start(streams_.size(), cli::MonotonicSeconds());
    // Ends when no new stream, no queued rerun and no running job is left. All three count,
    // because a running job may still put its slot back in the queue.
    while (!gInterrupted && (next_ < streams_.size() || !again_.empty() || !running_.empty())) {
      StartJobs();
      Wait();
      Collect();
      progress_.Update(done_, failed_, running_.size(), cli::MonotonicSeconds());
    }
    progress_.Hide();
    if (gInterrupted) {
      running_.clear();  // each job kills its process group as it goes
      return true;
    }
    return false;
  }

  // Every selected stream: those that did not finish as not run.
  void Outcomes(SuiteReport *report) const {
    for (size_t i = 0; i < streams_.size(); ++i) {
      report->streams.push_back(finished_[i] ? outcomes_[i]
                                             : NotRun(streams_[i]->name, kInterruptedReason));
    }
  }

 private:
  struct Running {
    size_t slot;
    std::unique_ptr<StreamJob> job;
  };

  void StartJobs() {
    while (running_.size() < jobs_ && (next_ < streams_.size() || !again_.empty()) &&
           !gInterrupted) {
      size_t slot;
      if (!again_.empty()) {
        slot = again_.front();
        again_.pop_front();
      } else {
        slot = next_++;
      }
      std::unique_ptr<StreamJob> job(new StreamJob(*streams_[slot], jobSettings_));
      if (job->Start(cli::MonotonicSeconds())) {
        running_.push_back({slot, std::move(job)});
      } else {
        // A job that could not start still goes through Done(), so its stream gets an outcome like
        // any other.
        Done(slot, job.get());
      }
    }
  }

  void Wait() {
    // Entry 0 is the wake-up pipe; the jobs' pipes follow from 1. The list is rebuilt each time
    // because jobs come and go.
    std::vector<pollfd> fds = {{gWakeUp[0], POLLIN, 0}};
    double until = cli::MonotonicSeconds() + kProgressSeconds;
    for (const Running &r : running_) {
      for (int fd : r.job->OpenPipes()) {
        fds.push_back({fd, POLLIN, 0});
      }
      until = std::min(until, r.job->deadline());
    }
    // The conversion cuts off fractions, so 1 ms is added: 10.4 ms becomes 11, and 0.4 ms becomes
    // 1 rather than a poll that returns at once. A deadline already past gives 0 or 1.
    const int wait = std::max(
        0, static_cast<int>((until - cli::MonotonicSeconds()) * kMillisecondsPerSecond) + 1);
    // Covers a timeout and a poll broken off by a signal. Collect() runs next either way, and an
    // unread wake-up byte just makes the next poll return at once.
    if (poll(fds.data(), fds.size(), wait) <= 0) {
      return;
    }
    char bytes[64];
    while (read(gWakeUp[0], bytes, sizeof bytes) > 0) {
    }
    for (size_t f = 1; f < fds.size(); ++f) {
      // Any event counts, not just POLLIN, because a pipe closed by its writer may report only
      // POLLHUP.
      if (fds[f].revents != 0) {
        // The poll list does not record which job owns a descriptor, so each running job is
        // offered it.
        for (Running &r : running_) {
          r.job->Drain(fds[f].fd);
        }
      }
    }
  }

  void Collect() {
    int status = 0;
    pid_t pid;
    // Several children may end behind a single SIGCHLD, so this goes on until waitpid has no more
    // to give.
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
      for (Running &r : running_) {
        if (r.job->Reaped(pid, status, cli::MonotonicSeconds())) {
          break;
        }
      }
    }
    const double now = cli::MonotonicSeconds();
    // The index moves on only when nothing was erased, as erasing shifts the next job into place
    // i.
    for (size_t i = 0; i < running_.size();) {
      StreamJob *job = running_[i].job.get();
      job->Expire(now);
      if (job->Over()) {
        Done(running_[i].slot, job);
        running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }

  // A stream run again under --repeat: each run's frame signatures are kept;
  // after the last, a frame whose signature changed makes the stream flaky.
  // Returns whether the stream runs again. A compare stream repeats its
  // decodes itself.
  bool Repeats(size_t slot, bool compares) {
    if (settings_.repeat <= 1 || compares || settings_.record) {
      return false;
    }
    StreamOutcome &outcome = outcomes_[slot];
    // Without a check report there are no signatures to compare, so the repeats stop and this
    // run's outcome stands.
    if (!outcome.report) {
      return false;
    }
    runs_[slot].push_back(FrameSignatures(*outcome.report));
    // With --repeat 3, runs 1 and 2 leave 1 and 2 entries and queue the slot again; run 3 makes it
    // 3 and goes on to the comparison.
    if (runs_[slot].size() < settings_.repeat) {
      // emplace does nothing when the slot is already present, so the first run's outcome is kept
      // through later ones.
      first_.emplace(slot, outcome);
      again_.push_back(slot);
      return true;
    }
    const std::vector<uint64_t> unsteady = Nondeterministic(runs_[slot]);
    // The reported outcome is that of the first run, and only its result and reason change if
    // frames differ.
    outcome = first_.count(slot) != 0 ? first_.at(slot) : outcome;
    first_.erase(slot);
    if (!unsteady.empty()) {
      std::string frames;
      for (uint64_t frame : unsteady) {
        frames += (frames.empty() ? "" : ",") + std::to_string(frame);
      }
      outcome.result = Result::kFlaky;
      outcome.reason =
          "nondeterministic frames over " + std::to_string(settings_.repeat) + " runs: " + frames;
    }
    return false;
  }

  static std::vector<std::string> FrameSignatures(const host::CheckReport &report) {
    std::vector<std::string> signatures;
    for (const host::CheckReport::Frame &frame : report.frames) {
      // A frame without any of the three kinds adds an empty string, so positions in the list
      // still equal frame numbers.
      std::string signature;
      if (frame.crc) {
        signature = std::to_string(*frame.crc);
      } else if (frame.misr) {
        const host::MisrSignature &m = *frame.misr;
        signature = std::to_string(m.dpbLuma) + "," + std::to_string(m.dpbChroma) + "," +
                    std::to_string(m.opbLuma) + "," + std::to_string(m.opbChroma);
      } else if (frame.md5) {
        signature = *frame.md5;
      }
      signatures.push_back(signature);
    }
    return signatures;
  }

  // The frames whose signature is not the same in every run (a frame some
  // run lacks included).
  static std::vector<uint64_t> Nondeterministic(const std::vector<std::vector<std::string>> &runs) {
    size_t most = 0;
    for (const auto &run : runs) {
      most = std::max(most, run.size());
    }
    std::vector<uint64_t> frames;
    // Each run is compared with the first. For runs {A,B}, {A,C} and {A,B,D}, frame 1 differs in
    // the second run and frame 2 is absent from the first, so the result is 1 and 2. The break
    // lists a frame once.
    for (size_t i = 0; i < most; ++i) {
      for (const auto &run : runs) {
        if (i >= run.size() || i >= runs[0].size() || run[i] != runs[0][i]) {
          frames.push_back(i);
          break;
        }
      }
    }
    return frames;
  }

  // Settles a slot after its job is over or failed to start. The two early returns leave it
  // unfinished and back in again_, so it is neither counted nor printed until its last run.
  void Done(size_t slot, StreamJob *job) {
    outcomes_[slot] = job->Finish(cli::MonotonicSeconds());
    if (Repeats(slot, job->Compares())) {
      return;
    }
    // With 2 retries a stream that keeps losing its connection runs three times; the third loss
    // becomes its final outcome.
    if (job->ConnectionLost() && retried_[slot] < settings_.retries) {
      ++retried_[slot];
      progress_.Hide();
      const std::string &reason = outcomes_[slot].reason;
      cli::PrintError(host::EscapeControls(streams_[slot]->name) + ": " +
                      host::EscapeControls(reason.substr(0, reason.find('\n'))) +
                      "; running it again (" + std::to_string(retried_[slot]) + " of " +
                      std::to_string(settings_.retries) + ")");
      again_.push_back(slot);
      return;
    }
    finished_[slot] = true;
    ++done_;
    if (outcomes_[slot].result != Result::kPass) {
      ++failed_;
    }
    if (!settings_.quiet) {
      // The progress display is taken away first so that it does not mix with the result line.
      progress_.Hide();
      const StreamOutcome &o = outcomes_[slot];
      const std::string firstLine = o.reason.substr(0, o.reason.find('\n'));
      printf("%-7s %s (%llu frames, %.2f s)%s%s\n", ResultName(o.result),
             host::EscapeControls(o.name).c_str(), static_cast<unsigned long long>(o.frames),
             o.seconds, firstLine.empty() ? "" : ": ", host::EscapeControls(firstLine).c_str());
      fflush(stdout);
    }
  }

  const RunSettings &settings_;
  const size_t jobs_;
  // Declared before the vectors sized from it, since members are initialized in the order of
  // declaration.
  const std::vector<const SuiteStream *> streams_;
  const JobSettings &jobSettings_;
  std::vector<StreamOutcome> outcomes_;
  std::vector<bool> finished_;
  std::vector<size_t> retried_;                              // runs again after a lost connection
  std::vector<std::vector<std::vector<std::string>>> runs_;  // --repeat: each run's signatures
  std::map<size_t, StreamOutcome> first_;                    // --repeat: each stream's first run
  std::deque<size_t> again_;  // streams to run again, before the next new one
  std::vector<Running> running_;
  size_t next_ = 0;
  size_t done_ = 0;
  size_t failed_ = 0;
  SuiteProgress progress_;
};

// The board's folder and its copies, tried again as often as a stream would
// be; *failure says why the board cannot be used.
void OpenBoard(RemoteTarget *board, const std::vector<const SuiteStream *> &streams, size_t retries,
               std::string *failure) {
  // One try plus the retries, so 2 retries allow three attempts. After a failed one, Close()
  // clears up before the next, and its own error is dropped in favour of the reason Open() gave.
  // If the last attempt fails, *failure stays set and reaches the jobs through their settings.
  for (size_t attempt = 0; attempt <= retries; ++attempt) {
    failure->clear();
    if (board->Open(streams, failure)) {
      return;
    }
    std::string ignored;
    board->Close(&ignored);
    cli::PrintError(*failure);
  }
}

}  // namespace

// The pointers lead into manifest.streams, so the manifest must outlive the selection and stay
// unchanged. Order is that of the manifest. No filters selects every name; otherwise one matching
// glob is enough, and the shard must hold the name as well.
std::vector<const SuiteStream *> SelectStreams(const Manifest &manifest,
                                               const RunSettings &settings) {
  std::vector<const SuiteStream *> selected;
  for (const SuiteStream &stream : manifest.streams) {
    bool wanted = settings.filters.empty();
    for (const std::string &glob : settings.filters) {
      wanted = wanted || fnmatch(glob.c_str(), stream.name.c_str(), 0) == 0;
    }
    if (wanted && InShard(settings.shard, stream.name)) {
      selected.push_back(&stream);
    }
  }
  return selected;
}

// Returns false only when the setup fails. Streams that fail or an interrupted run still return
// true and are told through the report.
bool RunSuite(const Manifest &manifest, const RunSettings &settings, SuiteReport *report,
              std::string *error) {
  report->suite = manifest.suite;
  report->manifest = manifest.path;
  report->shard = settings.shard;
  report->filters = settings.filters;
  TempDir temp;
  // Locals are destroyed in reverse order: the scheduler with its jobs goes first, then the board,
  // the handlers and last the temporary directory.
  SignalScope signals;
  RemoteTarget board;
  if (!settings.remote.empty() && !board.Choose(settings.remote, settings.sshConfig, error)) {
    return false;
  }
  if (!temp.Make(error) || !signals.Install(error)) {
    return false;
  }
  JobSettings jobSettings;
  jobSettings.manifest = &manifest;
  jobSettings.tempDir = temp.path();
  jobSettings.record = settings.record;
  jobSettings.force = settings.force;
  jobSettings.defaultTimeout = settings.defaultTimeout;
  jobSettings.entry = settings.entry;
  jobSettings.framesFrom = settings.framesFrom;
  jobSettings.dumpDir = settings.dumpDir;
  jobSettings.dumpLimit = settings.dumpLimit;
  jobSettings.repeat = settings.repeat;
  std::vector<const SuiteStream *> streams = SelectStreams(manifest, settings);
  report->run = CollectRunFacts(streams, settings.remote);
  const double started = cli::MonotonicSeconds();
  if (board.active()) {
    jobSettings.remote = &board;
    OpenBoard(&board, streams, settings.retries, &jobSettings.remoteFailure);
  }
  std::string note;
  // No more jobs than streams are asked for, and the limit on open files may lower the number
  // further.
  const size_t jobs = StreamsWithinOpenFileLimit(std::min(settings.jobs, streams.size()),
                                                 kDescriptorsPerStream, &note);
  if (!note.empty()) {
    cli::PrintError(note);
  }
  Scheduler scheduler(settings, std::move(streams), jobSettings, jobs);
  report->interrupted = scheduler.Run();
  report->signal = gInterrupted;
  scheduler.Outcomes(report);
  // Rounds to whole milliseconds: 1.23456 s becomes 1.235.
  report->run.seconds = std::round((cli::MonotonicSeconds() - started) * kMillisecondsPerSecond) /
                        kMillisecondsPerSecond;
  std::string closing;
  // By now no job is left in the scheduler, interrupted or not. A failure here is only printed,
  // since the outcomes are already in the report.
  if (board.active() && !board.Close(&closing)) {
    cli::PrintError(closing);
  }
  return true;
}

}  // namespace framesig::suite
