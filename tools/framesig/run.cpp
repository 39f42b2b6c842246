// The frame loop of record and check: every frame of the input goes to the
// library's checker through its entry-point table, and every result to the
// reports.
#include "run.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "cli.h"
#include "clock.h"
#include "frame_set.h"
#include "frame_source.h"
#include "framesig.h"
#include "geometry.h"
#include "kind.h"
#include "progress.h"
#include "recorded_crc.h"
#include "reference.h"
#include "report.h"

namespace framesig_cli {

namespace {

// Every MISR metadata block holds at least the payload the library reads.
constexpr uint32_t kMisrPayloadBytes = sizeof(VideoMISRPayload);
static_assert(kMisrPayloadBytes == 800, "the MISR payload layout is 800 bytes");

constexpr size_t kFallbackPageSize = 4096;

// A buffer for one frame, starting on a page boundary: the kernel copies
// from the page cache or a pipe two to three times faster into a page-aligned
// buffer than into one that malloc places a few bytes past a boundary, and
// on 8K frames that copy is most of the work.
unsigned char *AllocateFrame(size_t bytes) {
  const long page = sysconf(_SC_PAGESIZE);
  void *memory = nullptr;
  if (posix_memalign(&memory, page > 0 ? static_cast<size_t>(page) : kFallbackPageSize, bytes) !=
      0) {
    return nullptr;
  }
  return static_cast<unsigned char *>(memory);
}

struct FreeFrame {
  void operator()(unsigned char *frame) const { free(frame); }
};

void PrintError(const std::string &message) {
  fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
}

bool SameFile(const std::string &a, const std::string &b) {
  struct stat first = {};
  struct stat second = {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Refuses a run whose outputs would overwrite its inputs or each other.
bool CheckPaths(const Options &options, std::string *error) {
  const bool record = options.command == Command::kRecord;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  if (options.input != "-") {
    inputs.push_back(options.input);
  }
  (record ? outputs : inputs).push_back(options.reference);
  if (options.jsonPath == kStdoutPath && options.junitPath == kStdoutPath) {
    *error = "only one of --json and --junit can go to standard output";
    return false;
  }
  for (const std::string *report : {&options.jsonPath, &options.junitPath}) {
    if (!report->empty() && *report != kStdoutPath) {
      outputs.push_back(*report);
    }
  }
  for (size_t o = 0; o < outputs.size(); ++o) {
    for (const std::string &input : inputs) {
      if (outputs[o] == input || SameFile(outputs[o], input)) {
        *error = "writing " + outputs[o] + " would overwrite the input " + input;
        return false;
      }
    }
    for (size_t other = o + 1; other < outputs.size(); ++other) {
      if (outputs[o] == outputs[other] || SameFile(outputs[o], outputs[other])) {
        *error = outputs[o] + " is named as two outputs";
        return false;
      }
    }
  }
  return true;
}

// What a run reads: its kind, the layout and size of one input record and
// the frames not to compare.
struct StreamSetup {
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  FrameGeometry geometry;
  size_t recordBytes = 0;
  FrameSet skip;
};

bool PrepareMisr(const Options &options, StreamSetup *setup, std::string *error) {
  if (options.geometry.Any()) {
    *error = "--size, --format, --stride, --plane-height and --crop describe CRC input; " +
             options.reference + " is a MISR reference";
    return false;
  }
  const uint32_t size = options.payloadSizeGiven ? options.payloadSize : kMisrPayloadBytes;
  if (size < kMisrPayloadBytes) {
    *error = "--payload-size " + std::to_string(size) + " is less than the " +
             std::to_string(kMisrPayloadBytes) + " bytes of a MISR payload";
    return false;
  }
  setup->recordBytes = size;
  return true;
}

bool Prepare(const Options &options, StreamSetup *setup, std::string *error) {
  if (!ResolveKind(options.reference, options.kind, &setup->kind, error) ||
      !setup->skip.Parse(options.skip, error)) {
    return false;
  }
  if (setup->kind == VIDEO_CRC_MODE_MISR) {
    return PrepareMisr(options, setup, error);
  }
  if (options.payloadSizeGiven) {
    *error = "--payload-size describes MISR input; " + options.reference + " is a CRC reference";
    return false;
  }
  if (!BuildGeometry(options.geometry, &setup->geometry, error)) {
    return false;
  }
  setup->recordBytes = setup->geometry.frameBytes;
  return true;
}

class StreamRun {
 public:
  StreamRun(const Options &options, const StreamSetup &setup)
      : options_(options), setup_(setup), record_(options.command == Command::kRecord) {}

  ~StreamRun() { CloseChecker(); }

  // Runs the stream and returns the exit status.
  int Run() {
    std::string error;
    if (!OpenReports(&error)) {
      PrintError(error);
      return kExitError;
    }
    started_ = MonotonicSeconds();
    reports_.Begin(Info());
    if (Open(&summary_.error)) {
      Loop();
    }
    return Finish();
  }

 private:
  RunInfo Info() const {
    RunInfo info;
    info.command = options_.command;
    info.kind = DescribeKind(setup_.kind);
    info.input = options_.input == "-" ? "standard input" : options_.input;
    info.reference = options_.reference;
    info.search = options_.search;
    if (setup_.kind == VIDEO_CRC_MODE_MISR) {
      info.layout = std::to_string(setup_.recordBytes) + "-byte MISR payloads";
    } else {
      info.layout = DescribeGeometry(setup_.geometry);
    }
    return info;
  }

  bool OpenReports(std::string *error) {
    // A JSON or JUnit report on standard output takes the text report's place.
    if (options_.jsonPath != kStdoutPath && options_.junitPath != kStdoutPath) {
      reports_.Add(MakeTextReport(stdout, options_.quiet, &progress_));
    }
    if (!options_.jsonPath.empty()) {
      if (!json_.Open(options_.jsonPath, error)) {
        return false;
      }
      reports_.Add(MakeJsonReport(json_.file()));
    }
    if (!options_.junitPath.empty()) {
      if (!junit_.Open(options_.junitPath, error)) {
        return false;
      }
      reports_.Add(MakeJunitReport(junit_.file()));
    }
    return true;
  }

  // Opens the input and the reference; nothing is created before the input
  // has been found to fit the geometry.
  bool Open(std::string *error) {
    if (!source_.Open(options_.input, error) || !CheckInputSize(error)) {
      return false;
    }
    buffer_.reset(AllocateFrame(setup_.recordBytes));
    if (!buffer_) {
      *error = "cannot allocate the " + std::to_string(setup_.recordBytes) + " bytes of one frame";
      return false;
    }
    if (!record_ && !InspectReference(options_.reference, setup_.kind, error)) {
      return false;
    }
    CheckerSettings settings;
    settings.kind = setup_.kind;
    settings.generate = record_;
    settings.logMask = options_.logMask;
    settings.skipDuplicates = options_.skipDuplicates;
    settings.search = options_.search;
    if (!BindChecker(&handle_, options_.reference, settings, error)) {
      return false;
    }
    if (record_ && setup_.kind == VIDEO_CRC_MODE_CRC) {
      recorded_.Open(options_.reference);
    }
    return true;
  }

  // A regular file that is not a whole number of frames was described with
  // the wrong geometry: refuse it before anything is recorded or checked.
  bool CheckInputSize(std::string *error) const {
    if (!source_.regularFile()) {
      return true;
    }
    const uint64_t size = source_.fileSize();
    const uint64_t whole = size / setup_.recordBytes;
    const uint64_t rest = size % setup_.recordBytes;
    if (size == 0) {
      *error = source_.name() + " is empty";
      return false;
    }
    if (rest != 0 && !(options_.framesGiven && options_.frames <= whole)) {
      *error = source_.name() + " is " + std::to_string(size) + " bytes: " + std::to_string(whole) +
               " frames of " + std::to_string(setup_.recordBytes) +
               " bytes and a partial frame of " + std::to_string(rest) + " bytes";
      return false;
    }
    return true;
  }

  uint64_t ExpectedFrames() const {
    if (!source_.regularFile()) {
      return options_.framesGiven ? options_.frames : 0;
    }
    const uint64_t whole = source_.fileSize() / setup_.recordBytes;
    return options_.framesGiven && options_.frames < whole ? options_.frames : whole;
  }

  void Loop() {
    progress_.Start(ExpectedFrames());
    uint64_t frame = 0;
    for (; !options_.framesGiven || frame < options_.frames; ++frame) {
      const FrameSource::Result read = source_.Read(buffer_.get(), setup_.recordBytes);
      if (read == FrameSource::Result::kEnd) {
        break;
      }
      if (read == FrameSource::Result::kPartial) {
        summary_.error = source_.name() +
                         " ends in a partial frame: " + std::to_string(source_.partialBytes()) +
                         " of " + std::to_string(setup_.recordBytes) + " bytes after " +
                         std::to_string(frame) + " whole frames";
        return;
      }
      if (read == FrameSource::Result::kError) {
        summary_.error = "cannot read " + source_.name() + ": " + strerror(source_.error());
        return;
      }
      FrameResult result;
      result.frame = frame;
      if (!Process(&result)) {
        return;
      }
      summary_.Add(result);
      reports_.Frame(result);
      progress_.Update(frame + 1);
    }
    if (frame == 0) {
      summary_.error = source_.name() + " holds no frames";
      return;
    }
    if (!record_ && !options_.search) {
      // Entries the input never reached: a stream that stopped early.
      summary_.uncheckedKnown = true;
      summary_.unchecked = handle_.ops.getPendingCount(&handle_);
      summary_.uncheckedFails = !options_.framesGiven;
    }
  }

  // Hands one frame to the checker. Returns false when the run has to stop.
  bool Process(FrameResult *result) {
    if (!record_ && setup_.skip.Contains(result->frame)) {
      handle_.ops.skipFrameCheck(&handle_);
      result->verdict = Verdict::kSkipped;
      return true;
    }
    if (setup_.kind == VIDEO_CRC_MODE_MISR) {
      return ProcessMisr(result);
    }
    return ProcessCrc(result);
  }

  bool ProcessCrc(FrameResult *result) {
    VideoCRCFrameInfo info = setup_.geometry.info;
    int32_t match = 0;
    result->status =
        handle_.ops.checkFrame(&handle_, buffer_.get(), &info, setup_.geometry.semiPlanar, &match);
    if (record_) {
      // Recording a CRC fails only when its line cannot be written.
      if (result->status == VIDEO_CRC_ERR_BAD_PARAM) {
        return WriteFailed(result->frame);
      }
      result->verdict = RecordVerdict(result->status);
      result->hasSignature = result->verdict == Verdict::kRecorded && recorded_.Next(&result->crc);
      return true;
    }
    result->verdict = CheckVerdict(setup_.kind, result->status, match);
    // After a comparison the checker keeps the frame's CRC; after a
    // duplicate it keeps the duplicate count instead, and a refused frame
    // has no CRC.
    const Verdict v = result->verdict;
    if (v == Verdict::kMatch || v == Verdict::kMismatch || v == Verdict::kReorder ||
        v == Verdict::kReferenceEnded) {
      result->crc = handle_.ops.getPrev(&handle_);
      result->hasSignature = true;
    }
    return true;
  }

  bool ProcessMisr(FrameResult *result) {
    // The check parses the block in place; it works on an aligned copy.
    VideoMISRPayload payload;
    memcpy(&payload, buffer_.get(), sizeof payload);
    int32_t match = 0;
    result->status = handle_.ops.checkFrame(&handle_, buffer_.get(), &payload, 0, &match);
    if (record_) {
      // A payload that names 1 to 8 buffers is refused only when its lines
      // cannot be written.
      const uint32_t buffers = payload.record.fields[0].bufferCount;
      if (result->status == VIDEO_CRC_ERR_BAD_PARAM && buffers >= 1 &&
          buffers <= VIDEO_MISR_MAX_BUFFERS) {
        return WriteFailed(result->frame);
      }
      result->verdict = RecordVerdict(result->status);
    } else {
      result->verdict = CheckVerdict(setup_.kind, result->status, match);
    }
    result->misr = FirstBufferSignature(payload);
    result->hasSignature = true;
    result->suspicion = FindSuspicion(payload);
    return true;
  }

  bool WriteFailed(uint64_t frame) {
    const int reason = errno;
    summary_.error = "cannot write " + options_.reference +
                     (reason != 0 ? std::string(" (") + strerror(reason) + ")" : std::string()) +
                     " at frame " + std::to_string(frame) +
                     "; everything recorded before it is kept";
    return false;
  }

  // Closing the checker closes the reference; every recorded frame was
  // already flushed frame by frame.
  void CloseChecker() {
    if (handle_.ops.destroy != nullptr) {
      handle_.ops.destroy(&handle_);
    }
  }

  int Finish() {
    CloseChecker();
    progress_.Finish();
    summary_.seconds = MonotonicSeconds() - started_;
    reports_.End(summary_);
    // Both reports are closed, whatever became of the first.
    std::string jsonError;
    std::string junitError;
    const bool jsonClosed = json_.Close(&jsonError);
    const bool junitClosed = junit_.Close(&junitError);
    if (summary_.error.empty() && !jsonClosed) {
      summary_.error = jsonError;
    } else if (summary_.error.empty() && !junitClosed) {
      summary_.error = junitError;
    }
    if (fflush(stdout) != 0 || ferror(stdout) != 0) {
      summary_.error =
          summary_.error.empty() ? "cannot write the report to standard output" : summary_.error;
    }
    if (!summary_.error.empty()) {
      PrintError(summary_.error);
      return kExitError;
    }
    return summary_.Passed() ? kExitPassed : kExitFailed;
  }

  const Options &options_;
  const StreamSetup &setup_;
  const bool record_;
  VideoCRCCheckerHandle handle_ = {};
  FrameSource source_;
  std::unique_ptr<unsigned char, FreeFrame> buffer_;
  RecordedCrc recorded_;
  Progress progress_;
  Reports reports_;
  ReportFile json_;
  ReportFile junit_;
  Summary summary_;
  double started_ = 0;
};

}  // namespace

int RunStreams(const Options &options) {
  StreamSetup setup;
  std::string error;
  if (!Prepare(options, &setup, &error) || !CheckPaths(options, &error)) {
    PrintError(error);
    return kExitError;
  }
  StreamRun run(options, setup);
  return run.Run();
}

}  // namespace framesig_cli
