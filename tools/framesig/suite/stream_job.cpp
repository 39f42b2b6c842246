/*
 * Runs one stream of a suite in child processes and turns what they leave behind into a
 * StreamOutcome. Start checks the files, then spawns a decoder piped into a check or record
 * command, or that command alone, all in one process group. While they run, the owner passes
 * events in: Drain for readable error pipes, Reaped for ended children, Expire for deadlines.
 * Finish comes last: it reads the JSON report, decides the result and installs a recording. Flags
 * such as timedOut_, lingered_ and heldOpen_ carry what happened along the way to that decision.
 */
#include "stream_job.h"

#include <ctype.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>
#include <sstream>

#include "checker/recording_target.h"
#include "decoders.h"
#include "golden.h"
#include "program/command_line.h"
#include "report/check_report_reader.h"

namespace framesig::suite {

namespace {

// Enough of a program's standard error for its last lines.
constexpr size_t kErrKeptBytes = 16384;
constexpr size_t kErrLinesShown = 8;
constexpr size_t kReadChunk = 4096;
// Chunks read from one pipe per wake-up: a stream that writes without pause
// leaves the others their turn.
constexpr int kChunksPerDrain = 16;
constexpr double kMillisecondsPerSecond = 1000;
// A decoder still running this long after its check ended is stopped: the
// check reads nothing more from it. So is what a stream's processes left
// behind holding a pipe this long after they ended.
constexpr double kLingerSeconds = 2;

// Keeps the last n lines of text.
std::string LastLines(const std::string &text, size_t n) {
  size_t end = text.size();
  // Newlines at the end are dropped first, so they do not count as lines.
  while (end > 0 && text[end - 1] == '\n') {
    --end;
  }
  size_t start = end;
  for (size_t lines = 0; start > 0 && lines < n;) {
    --start;
    if (text[start] == '\n') {
      ++lines;
      // start is on the newline before the wanted lines, so it steps past it: "a\nb\nc\n" with n =
      // 2 gives "b\nc". A text with fewer lines comes back whole.
      if (lines == n) {
        ++start;
        break;
      }
    }
  }
  return text.substr(start, end - start);
}

// "2", "0.5".
std::string Seconds(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// The check's report; none where the check wrote none it could finish.
std::optional<host::CheckReport> ReadReport(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  host::CheckReport report;
  std::string error;
  if (!host::ParseCheckReport(text.str(), &report, &error)) {
    return std::nullopt;
  }
  return report;
}

// The check says its input (the decoder's output) ended in a partial frame
// or held none: the decoder's fault even when it exited 0.
bool InputFault(const std::string &checkError) {
  return checkError.find("partial frame") != std::string::npos ||
         checkError.find("holds no frames") != std::string::npos;
}

// A stream's folder under --dump-failed: its name, with every character
// that could leave the folder or trouble a shell made '_'.
std::string DumpFolder(const SuiteStream &stream) {
  std::string name = stream.name.empty() ? "stream-" + std::to_string(stream.index) : stream.name;
  for (char &c : name) {
    const bool plain = isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    c = plain ? c : '_';
  }
  // These two pass the character test, yet would name the dump folder itself or its parent.
  return name == "." || name == ".." ? "_" + name : name;
}

// A missing report counts as 0 frames, so callers need not test for one.
uint64_t FramesOf(const std::optional<host::CheckReport> &report) {
  return report ? report->end.summary.frames : 0;
}

std::string ErrorOf(const std::optional<host::CheckReport> &report) {
  return report ? report->end.error.value_or(std::string()) : std::string();
}

// "; frame 3: y max 4 box 60,50 1x1" for the first pair of a compare
// report that differs beyond tolerance; "" when none does.
std::string FirstDiffering(const nlohmann::json &report) {
  if (!report.contains("frames") || !report["frames"].is_array()) {
    return std::string();
  }
  for (const nlohmann::json &frame : report["frames"]) {
    if (frame.value("result", std::string()) != "differs" || !frame.contains("planes")) {
      continue;
    }
    std::string text = "; frame " + frame["frame"].dump() + ":";
    for (const nlohmann::json &plane : frame["planes"]) {
      const nlohmann::json &box = plane["box"];
      // Names each plane of that one frame that has differing samples. A plane without a
      // four-number box is left out.
      if (plane.value("differing", uint64_t{0}) != 0 && box.is_array() && box.size() == 4) {
        text += " " + plane.value("plane", std::string()) + " max " + plane["maxDiff"].dump() +
                " box " + box[0].dump() + "," + box[1].dump() + " " + box[2].dump() + "x" +
                box[3].dump();
      }
    }
    return text;
  }
  return std::string();
}

}  // namespace

// The order matters: Kill(false) waits for the children, so neither is still writing when the
// report and the partial recording are unlinked.
StreamJob::~StreamJob() {
  Kill(false);
  if (keepAlive_ >= 0) {
    close(keepAlive_);
  }
  ClosePipe(&decoder_);
  ClosePipe(&check_);
  if (!reportPath_.empty()) {
    unlink(reportPath_.c_str());
  }
  if (!partialPath_.empty()) {
    // A killed record leaves its files, its lock file too.
    for (const std::string &file : RecordFiles(partialPath_)) {
      unlink(file.c_str());
    }
  }
}

// What the manifest expects of the stream turns its result: a work not done
// (not run) stays what it is.
void ApplyExpectation(const SuiteStream &stream, StreamOutcome *outcome) {
  const bool failed = outcome->result == Result::kFail || outcome->result == Result::kError ||
                      outcome->result == Result::kTimeout;
  // expectFail wins over flaky when a stream has both. A result that is neither a pass nor one of
  // the three failures, such as a comparison already found flaky, goes through unchanged.
  if (stream.expectFail) {
    std::string why = stream.expectReason.empty() ? "expected to fail" : stream.expectReason;
    if (!stream.bug.empty()) {
      why += " (" + stream.bug + ")";
    }
    if (failed) {
      outcome->result = Result::kExpectedFail;
      outcome->reason = why + ": " + outcome->reason;
    } else if (outcome->result == Result::kPass) {
      outcome->result = Result::kUnexpectedPass;
      outcome->reason =
          "passed, but " + why + (outcome->reason.empty() ? "" : ": " + outcome->reason);
    }
  } else if (stream.flaky && failed) {
    outcome->result = Result::kFlaky;
    outcome->reason = "a known flaky stream: " + outcome->reason;
  }
}

// Keeps the reason for Finish, which reports it instead of looking for a report. The false lets
// Start fail in one statement.
bool StreamJob::Fail(const std::string &reason) {
  failure_ = reason;
  return false;
}

// started_ and timeout_ are set before any early return, since Finish works out the duration even
// for a stream that did not start.
bool StreamJob::Start(double now) {
  started_ = now;
  timeout_ = stream_.timeout > 0 ? stream_.timeout : settings_.defaultTimeout;
  deadline_ = now + timeout_;
  reportPath_ = settings_.tempDir + "/" + std::to_string(stream_.index) + ".json";
  // Comes before the file tests, so a stream the manifest rules out is reported as not run even
  // when its files are missing.
  if (!stream_.notRun.empty()) {
    notRun_ = true;
    return Fail(stream_.notRun);
  }
  recording_ =
      !stream_.reference.empty() && Records(stream_.reference, settings_.record, settings_.force);
  // A fluster vector's per-frame reference is there once recorded; until
  // then its whole MD5 is checked alone.
  reference_ = stream_.reference;
  if (!recording_ && stream_.referenceOptional && !Exists(reference_)) {
    reference_.clear();
  }
  if (!recording_ && !reference_.empty() && !Exists(reference_)) {
    return Fail("reference missing: " + reference_ + " (--record makes it)");
  }
  if (!stream_.bitstream.empty() && !Exists(stream_.bitstream)) {
    return Fail("bitstream missing: " + stream_.bitstream);
  }
  // A compare stream runs both its decoders here.
  remote_ = settings_.remote != nullptr && !stream_.bitstream.empty() && !Compares();
  if (remote_ && InProcess()) {
    return Fail("decoder " + stream_.decoder +
                " decodes in the check's own process, here, not on " + settings_.remote->name());
  }
  // Asked of remote streams alone: those that decode here still run when the board cannot be used.
  if (remote_ && !settings_.remoteFailure.empty()) {
    return Fail(settings_.remoteFailure);
  }
  std::string error;
  if (recording_) {
    // The lock comes before partialPath_ is set. When it is refused the path stays empty, and the
    // destructor deletes no recording files.
    if (!lock_.Take(host::ReplacedFile(stream_.reference), stream_.reference, &error)) {
      return Fail(error);
    }
    partialPath_ = PartialPath(stream_.reference, stream_.index);
  }
  // The decoder may already be running when a later step fails, so it is killed and reaped here.
  if (!StartProcesses(&error)) {
    Kill(false);
    return Fail(error);
  }
  return true;
}

bool StreamJob::InProcess() const {
  // The bitstream is tested first because at() throws for a name it does not hold, and a stream of
  // ready-made frames has nothing to decode.
  return !stream_.bitstream.empty() && settings_.manifest->decoders.at(stream_.decoder).inProcess;
}

std::vector<std::string> StreamJob::CompareArgs() const {
  std::vector<std::string> args = {"compare", "--quiet", "--json=" + reportPath_,
                                   "--bitstream=" + stream_.bitstream};
  const std::pair<const char *, const std::string *> options[] = {
      {"--size", &stream_.size},
      {"--format", &stream_.format},
      {"--stride", &stream_.stride},
      {"--plane-height", &stream_.planeHeight}};
  for (const auto &[option, value] : options) {
    if (!value->empty()) {
      args.insert(args.end(), {option, *value});
    }
  }
  for (const std::string &limit : stream_.compareTolerance) {
    args.push_back("--tolerance=" + limit);
  }
  if (stream_.compareAveraged) {
    args.push_back("--averaged");
  }
  if (settings_.repeat > 1) {
    args.push_back("--repeat=" + std::to_string(settings_.repeat));
  }
  // The templates themselves, which compare runs as the suite would.
  args.push_back("--");
  // Each template becomes one argument, its words joined by single spaces: {"dec", "-i", "in"}
  // turns into "dec -i in". So exactly two arguments follow the "--".
  for (const std::string *name : {&stream_.decoder, &stream_.compareDecoder}) {
    std::string words;
    for (const std::string &word : settings_.manifest->decoders.at(*name).words) {
      words += (words.empty() ? "" : " ") + word;
    }
    args.push_back(words);
  }
  return args;
}

std::vector<std::string> StreamJob::CommandArgs() const {
  if (Compares()) {
    return CompareArgs();
  }
  // Paths go as "--option=PATH" and after "--", never where a name that
  // starts with '-' could be read as an option.
  std::vector<std::string> args;
  if (recording_) {
    args = {"record", "--output=" + partialPath_};
    // StartProcesses fills decoderCommand_ before it asks for these arguments. It stays empty when
    // no separate decoder is spawned.
    if (!decoderCommand_.empty()) {
      args.push_back("--decoder=" + decoderCommand_);
    }
  } else {
    args = {"check"};
    // The reference and the whole-stream MD5 are independent: a stream may have both, and one
    // whose optional reference is not there yet goes with the MD5 alone.
    if (!reference_.empty()) {
      args.push_back("--ref=" + reference_);
    }
    if (!stream_.streamMd5.empty()) {
      args.insert(args.end(), {"--stream-md5", stream_.streamMd5});
    }
  }
  args.insert(args.end(), {"--kind", stream_.kind, "--quiet", "--json=" + reportPath_});
  const std::pair<const char *, const std::string *> options[] = {
      {"--size", &stream_.size},     {"--format", &stream_.format},
      {"--stride", &stream_.stride}, {"--plane-height", &stream_.planeHeight},
      {"--crop", &stream_.crop},     {"--payload-size", &stream_.payloadSize},
      {"--frames", &stream_.frames}};
  for (const auto &[option, value] : options) {
    if (!value->empty()) {
      args.insert(args.end(), {option, *value});
    }
  }
  // These options steer a comparison or its dumps, and a recording compares nothing.
  if (!recording_) {
    if (stream_.search) {
      args.push_back("--search");
    }
    if (stream_.skipDuplicates) {
      args.push_back("--skip-duplicates");
    }
    if (!stream_.skip.empty()) {
      args.insert(args.end(), {"--skip", stream_.skip});
    }
    if (!settings_.dumpDir.empty()) {
      args.push_back("--dump-failed=" + settings_.dumpDir + "/" + DumpFolder(stream_));
      if (settings_.dumpLimit != 0) {
        args.insert(args.end(), {"--dump-limit", std::to_string(settings_.dumpLimit)});
      }
    }
  }
  if (InProcess()) {
    args.push_back("--decode=" + stream_.bitstream);
  } else {
    // An empty input becomes "-", the usual name for standard input, for frames that arrive
    // through the decoder's pipe.
    args.insert(args.end(), {"--", stream_.input.empty() ? "-" : stream_.input});
  }
  return args;
}

bool StreamJob::StartProcesses(std::string *error) {
  int checkErr[2];
  if (!MakeWatchedPipe(checkErr, error)) {
    return false;
  }
  // From here check_ owns the read end and ClosePipe closes it, so the error paths below close
  // just the write end.
  check_.errPipe = checkErr[0];
  int frames[2] = {-1, -1};
  // frames stays at -1 when no decoder is spawned: the check then decodes itself, runs both
  // decoders of a comparison, or reads its own input.
  if (!stream_.bitstream.empty() && !InProcess() && !Compares()) {
    std::vector<std::string> argv;
    int decoderErr[2];
    // A recording of per-frame references takes the trusted decoder's frames.
    const std::string &name =
        recording_ && !settings_.framesFrom.empty() ? settings_.framesFrom : stream_.decoder;
    const DecoderTemplate &decoder = settings_.manifest->decoders.at(name);
    if (!DecoderArgv(decoder, remote_ ? settings_.remote->OnBoard(stream_) : stream_, &argv,
                     error) ||
        !MakeWatchedPipe(decoderErr, error)) {
      close(checkErr[1]);
      return false;
    }
    int keepAlive[2] = {-1, -1};
    if (remote_) {
      argv = settings_.remote->RunCommand(argv, stream_.index);
      if (!MakePipe(keepAlive, error)) {
        close(checkErr[1]);
        close(decoderErr[1]);
        return false;
      }
      // The write end is held until the destructor. The read end goes to the spawned transport,
      // which can see end of file there once no copy of the write end is left.
      keepAlive_ = keepAlive[1];
    }
    decoder_.errPipe = decoderErr[0];
    // Taken after the remote wrapping, so a recording notes the command as it was really spawned.
    decoderCommand_ = ShellCommand(argv);
    if (!MakePipe(frames, error)) {
      close(checkErr[1]);
      close(decoderErr[1]);
      if (keepAlive[0] >= 0) {
        close(keepAlive[0]);
      }
      return false;
    }
    const bool spawned =
        SpawnDecoder(argv, keepAlive[0], frames[1], decoderErr[1], &decoder_.pid, error);
    // No write end stays open here: the check must see the end of the
    // frames when the decoder exits.
    close(frames[1]);
    close(decoderErr[1]);
    if (keepAlive[0] >= 0) {
      close(keepAlive[0]);
    }
    if (!spawned) {
      close(frames[0]);
      close(checkErr[1]);
      return false;
    }
    // started outlives the pid, which Reaped resets to -1. Decide and DecoderFailure need to know
    // later that there was a decoder.
    decoder_.started = true;
    // The decoder's pid doubles as the group id, and the check is forked into that group, so one
    // signal reaches both.
    group_ = decoder_.pid;
  }
  const bool forked = ForkCommand(settings_.entry, CommandArgs(), frames[0], checkErr[1], group_,
                                  &check_.pid, error);
  // While this copy of the write end stayed open, Drain would not see end of file after the check
  // had ended.
  close(checkErr[1]);
  // The read end goes too: once the check stops reading, no reader is left and the decoder gets
  // SIGPIPE, the sign DecoderFailure looks for.
  if (frames[0] >= 0) {
    close(frames[0]);
  }
  if (!forked) {
    return false;
  }
  check_.started = true;
  // With no decoder the check leads a group of its own.
  if (group_ == 0) {
    group_ = check_.pid;
  }
  return true;
}

// A pipe leaves this list once ClosePipe has set it to -1, so the list has to be asked for again
// after each Drain.
std::vector<int> StreamJob::OpenPipes() const {
  std::vector<int> fds;
  for (const Child *child : {&decoder_, &check_}) {
    if (child->errPipe >= 0) {
      fds.push_back(child->errPipe);
    }
  }
  return fds;
}

void StreamJob::Drain(int fd) {
  for (Child *child : {&decoder_, &check_}) {
    if (child->errPipe != fd) {
      continue;
    }
    // One call takes at most 16 * 4096 = 65536 bytes. What is left stays in the pipe for the next
    // wake-up.
    for (int chunks = 0; chunks < kChunksPerDrain; ++chunks) {
      char chunk[kReadChunk];
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got > 0) {
        child->err.append(chunk, static_cast<size_t>(got));
        // Trimming waits until twice the kept size is exceeded, so that the front is not erased on
        // each read: past 32768 bytes the text drops to its last 16384, then grows again.
        if (child->err.size() > 2 * kErrKeptBytes) {
          child->err.erase(0, child->err.size() - kErrKeptBytes);
        }
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        // 0 is end of file. EAGAIN means the pipe is empty for now and stays open; any other error
        // gives it up.
        if (got == 0 || errno != EAGAIN) {
          ClosePipe(child);
        }
        return;
      }
    }
  }
}

// Setting -1 makes a second call do nothing, which Expire, Finish and the destructor rely on, as
// they may all close the same pipe.
void StreamJob::ClosePipe(Child *child) {
  if (child->errPipe >= 0) {
    close(child->errPipe);
    child->errPipe = -1;
  }
}

// Takes the wait status of an ended child. False means the pid is not one of this job's.
bool StreamJob::Reaped(pid_t pid, int status, double now) {
  for (Child *child : {&decoder_, &check_}) {
    if (child->pid == pid) {
      // The system may give the number to another process from now on, so it must not be waited
      // for again.
      child->pid = -1;
      child->status = status;
      // The check ended first, so the decoder gets a short grace time. In the other order the
      // check may still have frames to read and keeps the stream's full timeout.
      if (child == &check_ && decoder_.pid > 0) {
        lingerDeadline_ = now + kLingerSeconds;
      }
      // Both processes are gone, but a descendant may still hold an error pipe open. Drain gets
      // this long to reach the end of it.
      if (!Running()) {
        heldDeadline_ = now + kLingerSeconds;
      }
      return true;
    }
  }
  return false;
}

double StreamJob::deadline() const {
  if (!Running()) {
    return heldDeadline_;
  }
  // The earlier limit counts. With a timeout at 60 s, a check that ends at 10 s while its decoder
  // runs on brings the deadline forward to 12 s.
  return deadline_ < lingerDeadline_ ? deadline_ : lingerDeadline_;
}

void StreamJob::Expire(double now) {
  if (now < deadline() || Over()) {
    return;
  }
  if (!Running()) {
    // Something the stream's processes left behind holds the pipe, maybe
    // for ever: it goes with their group, and the pipe is given up.
    heldOpen_ = true;
    Kill(false);
    ClosePipe(&decoder_);
    ClosePipe(&check_);
    return;
  }
  // Running out of linger time is not a timeout. Kept apart, it lets Decide still use the check's
  // own result, where a timeout overrides everything else.
  const bool timedOut = now >= deadline_;
  lingered_ = !timedOut;
  Kill(timedOut);
}

void StreamJob::Kill(bool timedOut) {
  // Once set, the flag stays: a later Kill(false), such as the destructor's, does not clear it.
  timedOut_ = timedOut_ || timedOut;
  // An open pipe after the processes ended means the group may still have
  // a member holding it.
  if (group_ > 0 && !Over()) {
    // A negative pid addresses the whole group, helpers started by the decoder included as long as
    // they stayed in it.
    kill(-group_, SIGKILL);
  }
  for (Child *child : {&decoder_, &check_}) {
    // After a timeout the children are left to be collected through Reaped, which keeps this call
    // from blocking. In the other cases they are reaped here, and Reaped will not see them.
    if (child->pid > 0 && !timedOut) {
      // Not waiting for the loop: an interrupted suite ends now.
      int status = 0;
      while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
      }
      child->pid = -1;
      child->status = status;
    }
  }
}

// An empty string means the decoder is not to blame, and Decide goes on to the check's exit code.
std::string StreamJob::DecoderFailure(const std::optional<host::CheckReport> &report) const {
  if (!decoder_.started) {
    return std::string();
  }
  const int status = decoder_.status;
  const std::string where = remote_ ? " on " + settings_.remote->name() : std::string();
  // Tested before the status, which in this case shows the suite's own SIGKILL and not how the
  // decoder would have ended.
  if (lingered_) {
    return "decoder failed" + where + " (still running " + Seconds(kLingerSeconds) +
           " s after its output ended; stopped)";
  }
  const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // Killed by SIGPIPE: the check stopped reading, and says why itself.
  const bool cutOff = WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
  const std::string checkError = ErrorOf(report);
  // A clean exit clears the decoder unless the check complained about its input: exit code 0 with
  // a "partial frame" error still counts as a decoder failure.
  if (cutOff || (clean && !InputFault(checkError))) {
    return std::string();
  }
  std::string reason = "decoder failed" + where + " (" + DescribeStatus(status) + ")";
  if (InputFault(checkError)) {
    reason += ": " + checkError;
  }
  const std::string tail = LastLines(decoder_.err, kErrLinesShown);
  return tail.empty() ? reason : reason + "\n" + tail;
}

// Guards against an empty success: the check exited 0, but that is a pass only if it left a report
// and handled at least one frame. An empty string means it did.
std::string StreamJob::NothingDone(const std::optional<host::CheckReport> &report) const {
  const char *command = recording_ ? "record" : "check";
  if (!report) {
    return std::string("the ") + command + " ended without its report";
  }
  const host::CheckReport::Summary &summary = report->end.summary;
  // A stream checked by its whole MD5 compared every frame at once.
  const uint64_t done = recording_ ? summary.counts[static_cast<int>(host::Verdict::kRecorded)]
                        : report->end.streamMd5 ? summary.frames
                                                : summary.compared;
  if (done == 0) {
    return recording_ ? "no frame was recorded" : "no frame was compared";
  }
  return std::string();
}

// The tests go from the outside in: timeout, lost connection, held pipe, then the check and the
// decoder. An outer cause makes the evidence after it unreliable, so the first match returns. The
// result starts as kError, and most branches just add a reason.
StreamOutcome StreamJob::Decide(const std::optional<host::CheckReport> &report) {
  StreamOutcome outcome;
  outcome.result = Result::kError;
  if (timedOut_) {
    outcome.result = Result::kTimeout;
    outcome.reason = "timed out after " + Seconds(timeout_) + " s";
    return outcome;
  }
  // Whatever the check made of the frames that came, they are not all.
  if (remote_ && decoder_.started && !lingered_ && settings_.remote->Lost(decoder_.status)) {
    // Sets this case apart from a decoder that failed by itself: the retries of RunSettings are
    // meant for lost connections.
    connectionLost_ = true;
    outcome.reason = "lost the connection to " + settings_.remote->name() + " (" +
                     DescribeStatus(decoder_.status) + " from the transport)";
    const std::string tail = LastLines(decoder_.err, kErrLinesShown);
    if (!tail.empty()) {
      outcome.reason += "\n" + tail;
    }
    return outcome;
  }
  if (heldOpen_) {
    outcome.reason = "a process of the decoder kept its output open " + Seconds(kLingerSeconds) +
                     " s after the decoder ended; its process group was killed";
    const std::string tail = LastLines(decoder_.err, kErrLinesShown);
    if (!tail.empty()) {
      outcome.reason += "\n" + tail;
    }
    return outcome;
  }
  const int status = check_.status;
  // A check ended by a signal has no exit code to read, so this has to come before WEXITSTATUS.
  if (!WIFEXITED(status)) {
    outcome.reason = "the check stopped (" + DescribeStatus(status) + ")";
    return outcome;
  }
  const int code = WEXITSTATUS(status);
  // 0 and 1 are the verdicts of a check that finished its comparison; with any other code it
  // stopped early.
  const bool ranToEnd = code == 0 || code == 1;
  // A check limited to N frames stops reading once it has them; the
  // decoder's complaint about the closed pipe then says nothing.
  const bool limited =
      ranToEnd && !stream_.frames.empty() && FramesOf(report) == std::stoull(stream_.frames);
  // A check that stopped for a reason of its own (its reference, its
  // options) says why; the decoder, cut off, then fails or waits.
  const std::string checkError = ErrorOf(report);
  // Complaints about the input are let through to DecoderFailure, which names the decoder and adds
  // the last lines of its error output.
  if (code == cli::kExitError && !checkError.empty() && !InputFault(checkError)) {
    outcome.reason = checkError;
    if (decoder_.started) {
      outcome.reason += lingered_ ? "\nthe decoder was stopped"
                                  : "\nthe decoder ended with " + DescribeStatus(decoder_.status);
    }
    return outcome;
  }
  // Comes before the exit code is judged: a decoder that failed halfway makes the stream an error
  // even when every frame it delivered matched.
  const std::string decoderFailure = limited ? std::string() : DecoderFailure(report);
  if (!decoderFailure.empty()) {
    outcome.reason = decoderFailure;
    return outcome;
  }
  if (code == 0) {
    outcome.reason = NothingDone(report);
    outcome.result = outcome.reason.empty() ? Result::kPass : Result::kError;
    return outcome;
  }
  if (code == 1) {
    outcome.result = Result::kFail;
    outcome.reason = report ? report->end.result : "frames failed";
    return outcome;
  }
  // The best explanation at hand is used: the report's error, then the last lines of standard
  // error, then the bare exit status.
  std::string reason = ErrorOf(report);
  if (reason.empty()) {
    reason = LastLines(check_.err, kErrLinesShown);
  }
  outcome.reason = reason.empty() ? "the check failed (" + DescribeStatus(status) + ")" : reason;
  return outcome;
}

// The comparison runs both decoders itself, so there is no decoder child to judge here, and its
// report has a format of its own, read as plain JSON.
StreamOutcome StreamJob::DecideCompare() {
  StreamOutcome outcome;
  outcome.result = Result::kError;
  if (timedOut_) {
    outcome.result = Result::kTimeout;
    outcome.reason = "timed out after " + Seconds(timeout_) + " s";
    return outcome;
  }
  std::ifstream in(reportPath_, std::ios::binary);
  // The false turns exceptions off: a missing or cut-off report parses to a discarded value, which
  // is_object() below rejects.
  const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
  const int status = check_.status;
  // -1 stands for an end by signal and leads to the error branch below.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if ((code != 0 && code != 1) || !report.is_object() || !report.contains("summary")) {
    const std::string tail = LastLines(check_.err, kErrLinesShown);
    outcome.reason =
        !tail.empty() ? tail : "the comparison failed (" + DescribeStatus(status) + ")";
    return outcome;
  }
  const nlohmann::json &summary = report["summary"];
  outcome.frames = summary.value("framesA", uint64_t{0});
  outcome.reason = summary.value("result", std::string());
  // Asked before the exit code, because when a decoder's frames change between repeats neither a
  // match nor a difference means much.
  if (report.contains("repeat") && report["repeat"].value("flaky", false)) {
    outcome.result = Result::kFlaky;
    return outcome;
  }
  if (code == 0) {
    outcome.result = Result::kPass;
    // A plain pass has no reason. One that needed the tolerance says how many frames did, so it
    // can be told from an exact match.
    outcome.reason = summary.value("withinTolerance", uint64_t{0}) == 0
                         ? std::string()
                         : std::to_string(summary.value("withinTolerance", uint64_t{0})) +
                               " frames within tolerance of " + stream_.compareDecoder;
  } else {
    outcome.result = Result::kFail;
    outcome.reason += " (against " + stream_.compareDecoder + ")" + FirstDiffering(report);
  }
  return outcome;
}

StreamOutcome StreamJob::Finish(double now) {
  ClosePipe(&decoder_);
  ClosePipe(&check_);
  StreamOutcome outcome;
  // Tested before failure_, since Start puts the reason for not running there as well.
  if (notRun_) {
    outcome = NotRun(stream_.name, failure_);
    outcome.unsupported = stream_.unsupported;
  } else if (!failure_.empty()) {
    outcome.reason = failure_;
  } else if (Compares()) {
    outcome = DecideCompare();
  } else {
    std::optional<host::CheckReport> report = ReadReport(reportPath_);
    outcome = Decide(report);
    if (recording_ && report) {
      // The record wrote to partialPath_; the report should name the file the recording ends up
      // as.
      report->run.reference = stream_.reference;
    }
    // Nothing is installed unless the recording passed, so a failed or empty one does not take the
    // reference's place.
    if (recording_ && outcome.result == Result::kPass) {
      std::string error;
      if (InstallGolden(partialPath_, stream_.reference, settings_.force, &error)) {
        outcome.reason = "recorded " + stream_.reference;
      } else {
        outcome.result = Result::kError;
        outcome.reason = error;
      }
    }
    // Held until the new file is installed, so that no other holder of the lock works on the same
    // reference in between.
    lock_.Release();
    if (recording_ && outcome.result != Result::kPass) {
      outcome.reason = NotRecordedReason(outcome.reason, partialPath_, stream_.reference);
    }
    if (report) {
      outcome.frames = FramesOf(report);
      outcome.firstDivergence = report->end.firstDivergence;
      outcome.causes = report->end.summary.causes;
    }
    // The report is moved last, after the fields above have been copied out of it.
    outcome.report = std::move(report);
  }
  // What the manifest expects applies to checks. A recording that fails stays an error even for a
  // stream marked as expected to fail.
  if (!recording_) {
    ApplyExpectation(stream_, &outcome);
  }
  outcome.name = stream_.name;
  // Milliseconds are what a report can tell apart.
  outcome.seconds = std::round((now - started_) * kMillisecondsPerSecond) / kMillisecondsPerSecond;
  return outcome;
}

}  // namespace framesig::suite
