// The frame loop of record and check: every frame of the input goes to the
// library's checker through its entry-point table, and every result to the
// reports.
#include "run.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "check_diagnosis.h"
#include "checker/frame_check.h"
#include "checker/kind.h"
#include "checker/md5_check.h"
#include "checker/recording_target.h"
#include "checker/reference.h"
#include "checker/reference_sidecar.h"
#include "diagnosis/geometry_hint.h"
#include "framesig.h"
#include "input/bus_guard.h"
#include "input/frame_input.h"
#include "output/frame_dump.h"
#include "output/output_paths.h"
#include "output/report.h"
#include "program/clock.h"
#include "program/command_line.h"
#include "program/interrupt.h"
#include "program/message.h"
#include "program/program.h"
#include "program/progress.h"
#include "program/report_output.h"
#include "stream_setup.h"

namespace framesig::cli {

namespace {

class StreamRun {
 public:
  StreamRun(const Options &options, const StreamSetup &setup)
      : options_(options),
        setup_(setup),
        record_(options.command == Command::kRecord),
        target_(options.reference) {
    summary_.needsComparison = !record_;
  }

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
    info.kind = host::DescribeKind(setup_.kind);
    info.input = options_.input == "-" ? "standard input" : options_.input;
    info.reference = !options_.reference.empty() ? options_.reference
                     : setup_.streamMd5          ? "stream MD5 " + host::Md5Hex(*setup_.streamMd5)
                                                 : std::string();
    info.search = options_.search;
    if (setup_.decode) {
      info.input = options_.input;
      info.layout = "pictures decoded in-process by FFmpeg";
    } else if (setup_.kind == VIDEO_CRC_MODE_MISR) {
      info.layout = std::to_string(setup_.recordBytes) + "-byte MISR payloads";
    } else {
      info.layout = host::DescribeGeometry(setup_.geometry);
    }
    return info;
  }

  bool OpenReports(std::string *error) {
    // A report on standard output takes the text report's place.
    if (options_.jsonPath != kStdoutPath && options_.junitPath != kStdoutPath &&
        options_.htmlPath != kStdoutPath) {
      // A terminal is read by a person, who wants the faults; a pipe or a
      // file may be read by a script that wants every frame.
      const bool everyFrame = options_.allFrames || isatty(STDOUT_FILENO) == 0;
      reports_.AddStream(MakeTextReport(stdout, options_.quiet, everyFrame, &progress_), stdout,
                         "the report to standard output");
    }
    const struct {
      const std::string &path;
      std::unique_ptr<ReportSink> (*make)(FILE *);
    } files[] = {
        {options_.jsonPath, MakeJsonReport},
        {options_.junitPath, MakeJunitReport},
        {options_.htmlPath, MakeHtmlReport},
    };
    for (const auto &file : files) {
      if (!file.path.empty() && !reports_.AddFile(file.path, file.make, error)) {
        return false;
      }
    }
    return true;
  }

  // --dump-failed: the frames' bytes as they were read, raw.
  bool OpenDump(std::string *error) {
    if (options_.dumpDir.empty()) {
      return true;
    }
    if (setup_.kind == VIDEO_CRC_MODE_MISR || setup_.decode) {
      *error = "--dump-failed writes raw frames: not " +
               std::string(setup_.decode ? "decoded pictures (--decode)" : "MISR blocks");
      return false;
    }
    DumpSettings settings;
    settings.dir = options_.dumpDir;
    settings.limit = options_.dumpLimit;
    settings.input = options_.input;
    settings.rereadable = input_.regularFile();
    settings.frameBytes = setup_.recordBytes;
    settings.layout = setup_.geometry.request;
    if (!dump_.Open(settings, error)) {
      return false;
    }
    reports_.AddStream(dump_.Sink(), nullptr, "the frame dump");
    return true;
  }

  // Opens the input and the reference; nothing is created before the input
  // has been found to fit the geometry.
  bool Open(std::string *error) {
    InputSettings input;
    input.path = options_.input;
    input.decode = setup_.decode;
    input.hwaccel = options_.hwaccel;
    input.recordBytes = setup_.recordBytes;
    input.decoded = setup_.decoded;
    if (!input_.Open(input, error) || !CheckInputSize(error) || !OpenDump(error)) {
      return false;
    }
    if (options_.bands > 0 && (setup_.kind != VIDEO_CRC_MODE_CRC || setup_.decode)) {
      *error = "--bands signs the bands of raw CRC frames; this is not a CRC recording of them";
      return false;
    }
    if (md5_) {
      return OpenMd5(error);
    }
    if (!record_ &&
        (!reference_.Open(options_.reference, error) ||
         !host::InspectReference(reference_.path(), options_.reference, setup_.kind, error))) {
      return false;
    }
    host::CheckerSettings settings;
    settings.kind = setup_.kind;
    settings.generate = record_;
    settings.logMask = options_.logMask;
    settings.skipDuplicates = options_.skipDuplicates;
    settings.search = options_.search;
    if (record_ && !target_.Lock(error)) {
      return false;
    }
    if (!host::BindChecker(&handle_, record_ ? target_.path() : reference_.path(),
                           options_.reference, settings, error)) {
      if (record_ && target_.partial()) {
        *error += " (recording into " + target_.path() + ")";
      }
      return false;
    }
    recording_ = record_;
    if (!diagnosis_.Open(error)) {
      return false;
    }
    StartFrameCheck();
    return OpenBands(error);
  }

  // record --bands N signs every band of each recorded frame for REF.bands;
  // a check of raw CRC frames reads REF.bands where it is there.
  bool OpenBands(std::string *error) {
#if defined(FRAMESIG_WITH_COMPARE)
    if (setup_.kind != VIDEO_CRC_MODE_CRC || setup_.decode) {
      return true;
    }
    uint32_t rows = options_.bands;
    if (!record_) {
      const std::string path = host::BandsPath(options_.reference);
      if (access(path.c_str(), F_OK) != 0) {
        return true;
      }
      if (!host::ReadBands(path, &bandTable_, error)) {
        return false;
      }
      rows = bandTable_.bandRows;
    }
    if (rows == 0) {
      return true;
    }
    const VideoCRCFrameInfo &info = setup_.geometry.info;
    bandPlanes_ = host::FramePlanes(host::FrameFormatOf(setup_.geometry.format),
                                    info.width / setup_.geometry.sampleBytes, info.height,
                                    info.stride, info.planeHeight);
    bandList_ = host::FrameBands(bandPlanes_, rows);
    signer_ = std::make_unique<host::BandSigner>();
    bandText_ = host::BandsTitle(rows);
    if (!record_) {
      diagnosis_.UseBands(&bandTable_, &bandPlanes_, &bandList_);
    }
    return true;
#else
    if (options_.bands > 0) {
      *error = "--bands needs libyuv, libxxhash and libspng; this framesig was built without them";
      return false;
    }
    return true;
#endif
  }

  // The frame's band signatures: a recorded frame's line of REF.bands, a
  // checked frame's for its cause.
  bool SignBands(const InputFrame &input, const host::FrameCheckResult &checked,
                 FrameResult *result) {
#if defined(FRAMESIG_WITH_COMPARE)
    if (!signer_ || (record_ && checked.verdict != host::Verdict::kRecorded) ||
        checked.verdict == host::Verdict::kSkipped) {
      return true;
    }
    std::vector<uint32_t> signatures;
    std::string error;
    if (!signer_->Sign(bandPlanes_, bandList_, input.data, &signatures, &error)) {
      summary_.error = error + " at frame " + std::to_string(result->frame);
      return false;
    }
    if (record_) {
      bandText_ += host::BandsLine(signatures);
    } else {
      result->bands = std::move(signatures);
    }
#else
    (void)input;
    (void)checked;
    (void)result;
#endif
    return true;
  }

  // REF.bands, written whole beside the golden once it is in place.
  void WriteBands() {
#if defined(FRAMESIG_WITH_COMPARE)
    if (bandText_.empty() || !summary_.error.empty()) {
      return;
    }
    const std::string path = host::BandsPath(options_.reference);
    ReportOutput output;
    std::string reason;
    if (!output.Open(path, &reason) ||
        fwrite(bandText_.data(), 1, bandText_.size(), output.file()) != bandText_.size() ||
        !output.Commit(&reason)) {
      summary_.error = "cannot write " + path + ": " + reason;
    }
#endif
  }

  // The MD5 kind is the host's: no library checker, the same recording
  // target and causes.
  bool OpenMd5(std::string *error) {
    host::Md5CheckSettings settings;
    settings.generate = record_;
    settings.name = options_.reference;
    settings.layout = setup_.geometry.request;
    settings.layoutText = host::DescribeGeometry(setup_.geometry);
    settings.streamMd5 = setup_.streamMd5;
    if (record_) {
      if (!target_.Lock(error)) {
        return false;
      }
      settings.path = target_.path();
    } else if (!options_.reference.empty()) {
      if (!reference_.Open(options_.reference, error)) {
        return false;
      }
      settings.path = reference_.path();
    }
    if (!md5Check_.Start(settings, error)) {
      return false;
    }
    recording_ = record_;
    return options_.reference.empty() || md5Check_.streamLevel() || diagnosis_.Open(error);
  }

  void StartFrameCheck() {
    host::FrameCheckSettings check;
    check.kind = setup_.kind;
    check.generate = record_;
    check.target = record_ ? &target_ : nullptr;
    // A duplicate's CRC is wanted only for its cause.
    check.probeReference = diagnosis_.active() ? options_.reference : std::string();
    check.logMask = options_.logMask;
    check_.Start(&handle_, check);
  }

  // A regular file that is not a whole number of frames was described with
  // the wrong geometry: refuse it before anything is recorded or checked.
  bool CheckInputSize(std::string *error) const {
    if (!input_.regularFile()) {
      return true;
    }
    const uint64_t size = input_.fileSize();
    const uint64_t whole = size / setup_.recordBytes;
    const uint64_t rest = size % setup_.recordBytes;
    if (size == 0) {
      *error = input_.name() + " is empty";
      return false;
    }
    if (rest != 0 && !(options_.framesGiven && options_.frames <= whole)) {
      *error = input_.name() + " is " + std::to_string(size) + " bytes: " + std::to_string(whole) +
               " frames of " + std::to_string(setup_.recordBytes) +
               " bytes and a partial frame of " + std::to_string(rest) + " bytes";
      return false;
    }
    return true;
  }

  uint64_t ExpectedFrames() const {
    if (!input_.regularFile()) {
      return options_.framesGiven ? options_.frames : 0;
    }
    const uint64_t whole = input_.fileSize() / setup_.recordBytes;
    return options_.framesGiven && options_.frames < whole ? options_.frames : whole;
  }

  void Loop() {
    progress_.Start(ExpectedFrames());
    uint64_t frame = 0;
    for (; !options_.framesGiven || frame < options_.frames; ++frame) {
      if (InterruptSignal() != 0) {
        return Interrupted(frame);
      }
      InputFrame input;
      input.info = setup_.geometry.info;
      input.semiPlanar = setup_.geometry.semiPlanar;
      const FrameInput::Result read = input_.Next(frame, &input, &summary_.error);
      if (read == FrameInput::Result::kEnd) {
        break;
      }
      if (read == FrameInput::Result::kInterrupted) {
        return Interrupted(frame);
      }
      if (read == FrameInput::Result::kFailed) {
        return;
      }
      FrameResult result;
      result.frame = frame;
      host::FrameIdentity identity;
      if (!Guarded(input, &result, &identity)) {
        return;
      }
      dump_.Read(frame, result.verdict, input.data);
      diagnosis_.Frame(result, identity);
      progress_.Update(frame + 1);
    }
    if (!input_.Finish(&summary_.error)) {
      return;
    }
    if (frame == 0) {
      summary_.error = input_.name() + " holds no frames";
      return;
    }
    NoteDecodeErrors();
    if (md5_ && md5Check_.expectedStream()) {
      summary_.streamChecked = true;
      summary_.streamMd5 = host::Md5Hex(md5Check_.StreamDigest());
      summary_.expectedStreamMd5 = host::Md5Hex(*md5Check_.expectedStream());
    }
    if (md5_ && md5Check_.streamLevel()) {
      return;
    }
    if (!record_ && !options_.search) {
      // Entries the input never reached: a stream that stopped early.
      BeforeLibraryCall();
      summary_.uncheckedKnown = true;
      summary_.unchecked = md5_ ? md5Check_.Pending() : handle_.ops.getPendingCount(&handle_);
      summary_.uncheckedFails = !options_.framesGiven;
    }
    if (!record_ && !md5_) {
      BeforeLibraryCall();
      referenceEntries_ = handle_.ops.getTotalCount(&handle_);
    }
  }

  // SIGINT or SIGTERM: the run ends at this frame boundary.
  void Interrupted(uint64_t frames) {
    summary_.interrupted = InterruptSignal();
    summary_.error = std::string("interrupted by ") + SignalName(summary_.interrupted) + " after " +
                     std::to_string(frames) + " frames";
  }

  // The library's log goes to standard error, where the progress bar is.
  void BeforeLibraryCall() {
    if (options_.logMask != 0) {
      progress_.Clear();
    }
  }

  // A mapped file cut short under the run faults where the check reads past
  // its new end: the run stops there with the reason.
  bool Guarded(const InputFrame &input, FrameResult *result, host::FrameIdentity *identity) {
    if (!input_.mapped()) {
      return Process(input, result, identity);
    }
    bool processed = false;
    if (!GuardedFromBus([&] { processed = Process(input, result, identity); })) {
      summary_.error = input_.name() + " was cut short during the run: frame " +
                       std::to_string(result->frame) + " is no longer in it";
      return false;
    }
    return processed;
  }

  // Packets the decoder went past, as ffmpeg does: the frames they held are
  // missing from the check, which the reference then tells.
  void NoteDecodeErrors() {
    const uint64_t errors = input_.decodeErrors();
    if (errors != 0) {
      progress_.Clear();
      PrintError(input_.name() + ": the decoder refused " + std::to_string(errors) +
                 (errors == 1 ? " packet" : " packets") + " and went on (" +
                 input_.lastDecodeError() + ")");
    }
  }

  // Hands one frame to the checker. Returns false when the run has to stop.
  bool Process(const InputFrame &input, FrameResult *result, host::FrameIdentity *identity) {
    BeforeLibraryCall();
    host::FrameCheckResult checked;
    if (md5_) {
      checked = !record_ && setup_.skip.Contains(result->frame) ? md5Check_.Skip()
                                                                : md5Check_.Frame(input.data);
    } else if (!record_ && setup_.skip.Contains(result->frame)) {
      checked = check_.Skip();
    } else if (setup_.kind == VIDEO_CRC_MODE_MISR) {
      checked = check_.Misr(input.data);
    } else {
      checked = check_.Crc(input.data, input.info, input.semiPlanar);
    }
    if (checked.writeFailed) {
      return WriteFailed(result->frame, checked.writeError);
    }
    result->verdict = checked.verdict;
    result->status = checked.status;
    result->hasSignature = checked.hasSignature;
    result->crc = checked.crc;
    result->misr = checked.misr;
    result->md5 = checked.md5;
    result->suspicion = checked.suspicion;
    *identity = checked.identity;
    return SignBands(input, checked, result);
  }

  bool WriteFailed(uint64_t frame, int reason) {
    summary_.error = "cannot write " + target_.path() +
                     (reason != 0 ? std::string(" (") + strerror(reason) + ")" : std::string()) +
                     " at frame " + std::to_string(frame);
    if (!target_.partial()) {
      summary_.error += "; everything recorded before it is kept";
    }
    return false;
  }

  // Closing the checker closes the reference; every recorded frame was
  // already flushed frame by frame.
  void CloseChecker() {
    if (handle_.ops.destroy != nullptr) {
      BeforeLibraryCall();
      handle_.ops.destroy(&handle_);
      handle_.ops.destroy = nullptr;
    }
    check_.Close();
    std::string error;
    if (md5_ && !md5Check_.Finish(&error) && summary_.error.empty()) {
      summary_.error = error;
    }
  }

  // What a check that matched no frame, or nearly none, may have got wrong.
  host::GeometryFacts GeometryFacts() const {
    host::GeometryFacts facts;
    facts.rawFrames = setup_.kind != VIDEO_CRC_MODE_MISR && !setup_.decode;
    facts.frames = summary_.frames();
    // The library compares few frames after a fault; the causes judge them all.
    facts.compared = summary_.frames() - summary_.Count(host::Verdict::kSkipped);
    facts.found = summary_.Judge(options_.reference).matched;
    facts.layout = Info().layout;
    facts.referenceEntries = referenceEntries_;
    if (setup_.sidecar) {
      facts.sidecar = host::SidecarPath(options_.reference);
    }
    return facts;
  }

  // What the recording was made from, for REF.json.
  host::ReferenceSidecar Sidecar(uint64_t recorded) const {
    host::ReferenceSidecar sidecar;
    sidecar.kind = setup_.kind;
    sidecar.layout = setup_.geometry.request;
    sidecar.payloadSize = setup_.kind == VIDEO_CRC_MODE_MISR ? setup_.recordBytes : 0;
    sidecar.frames = recorded;
    sidecar.version = kProgramVersion;
    sidecar.decoder = options_.decoder;
    sidecar.recorded = host::UtcTimestamp();
    return sidecar;
  }

  // A recording that succeeded replaces REF; any other leaves REF as it
  // was, and says where the frames recorded so far are.
  void SettleRecording() {
    const uint64_t recorded = summary_.Count(host::Verdict::kRecorded);
    if (summary_.Passed()) {
      // Decoded pictures have each their own layout: no one layout to keep.
      const host::ReferenceSidecar sidecar = Sidecar(recorded);
      if (target_.Commit(&summary_.error, setup_.decode ? nullptr : &sidecar)) {
        WriteBands();
      }
      return;
    }
    if (recorded == 0) {
      target_.Discard();
    }
    if (!summary_.error.empty()) {
      summary_.error += target_.Outcome(recorded);
    } else if (target_.partial()) {
      PrintError(std::to_string(summary_.outcome.LibraryFailed()) + " frames were not recorded" +
                 target_.Outcome(recorded));
    }
  }

  int Finish() {
    CloseChecker();
    progress_.Finish();
    if (recording_) {
      SettleRecording();
    }
    diagnosis_.Finish(summary_.error.empty() && summary_.interrupted == 0);
    summary_.seconds = MonotonicSeconds() - started_;
    if (!record_ && summary_.error.empty()) {
      summary_.hint = host::GeometryHint(GeometryFacts());
    }
    std::string dumpError;
    if (!dump_.Finish(&dumpError) && summary_.error.empty()) {
      summary_.error = dumpError;
    }
    reports_.End(summary_);
    const bool written = reports_.Finish();
    if (!summary_.error.empty()) {
      PrintError(summary_.error);
    }
    if (summary_.interrupted != 0) {
      return InterruptedExitStatus(summary_.interrupted);
    }
    if (!summary_.error.empty() || !written) {
      return kExitError;
    }
    return summary_.Passed() ? kExitPassed : kExitFailed;
  }

  const Options &options_;
  const StreamSetup &setup_;
  const bool record_;
  const bool md5_ = setup_.kind == host::kMd5Kind;
  host::Md5Check md5Check_;
  host::RecordingTarget target_;
  std::optional<uint64_t> referenceEntries_;  // a check's, by the library
  FrameDump dump_;
  bool recording_ = false;  // the checker has created target_.path()
  host::ReferenceCopy reference_;
  VideoCRCCheckerHandle handle_ = {};
  FrameInput input_;
  host::FrameCheck check_;
#if defined(FRAMESIG_WITH_COMPARE)
  std::unique_ptr<host::BandSigner> signer_;
  host::BandTable bandTable_;
  std::vector<host::PlaneRegion> bandPlanes_;
  std::vector<host::Band> bandList_;
#endif
  std::string bandText_;  // REF.bands as recorded so far
  Progress progress_;
  Reports reports_;
  Summary summary_;
  double started_ = 0;
  CheckDiagnosis diagnosis_{options_, setup_.kind, &reports_, &summary_};
};

}  // namespace

int RunStreams(const Options &options) {
  StreamSetup setup;
  std::string error;
  if (!PrepareStream(options, &setup, &error) || !CheckOutputPaths(options, &error)) {
    PrintError(error);
    return kExitError;
  }
  CatchInterrupts();
  StreamRun run(options, setup);
  return run.Run();
}

}  // namespace framesig::cli
