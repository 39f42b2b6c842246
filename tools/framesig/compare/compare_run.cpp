/*
 * Runs a comparison from opened inputs to exit status. OpenSide gives each side one or more runs,
 * Frames cuts each run into whole frames, and the first run of A is compared with the first run of
 * B. During that comparison a Reporter prints lines, draws pictures and collects JSON; the summary
 * and report files follow from the tally. Any further runs serve only to find frames whose hash
 * changes between decodes. Problems before the comparison end the command at once, while later
 * output problems are noted and the remaining outputs are still tried.
 */
#include "compare/compare_run.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "compare/compare_functions.h"
#include "compare/compare_json.h"
#include "compare/compare_text.h"
#include "compare/difference_picture.h"
#include "compare/mapped_frames.h"
#include "compare_page.h"
#include "decoders.h"
#include "program/command_line.h"
#include "program/message.h"
#include "program/program.h"
#include "program/report_output.h"

namespace framesig::cli {

namespace {

using host::PlaneRegion;
using Runs = std::vector<std::unique_ptr<MappedFrames>>;

// Writes bytes as one file. The steps stop at the first failure, so a short write never reaches
// Commit. A short write leaves reason empty, and the message then falls back on errno.
bool WriteWhole(const std::string &path, const std::string &bytes, std::string *error) {
  ReportOutput output;
  std::string reason;
  if (!output.Open(path, &reason) ||
      fwrite(bytes.data(), 1, bytes.size(), output.file()) != bytes.size() ||
      !output.Commit(&reason)) {
    *error = "cannot write " + path + ": " + (reason.empty() ? strerror(errno) : reason);
    return false;
  }
  return true;
}

// Returns a pointer into decoders, or null when no name matches exactly. Adding to the vector can
// invalidate the pointer.
const suite::DecoderTemplate *FindDecoder(const std::vector<suite::DecoderTemplate> &decoders,
                                          const std::string &name) {
  for (const suite::DecoderTemplate &decoder : decoders) {
    if (decoder.name == name) {
      return &decoder;
    }
  }
  return nullptr;
}

// Each side's runs: the file once, or the decoder options.repeat times.
bool OpenSide(const CompareOptions &options, const std::string &operand, const char *side,
              const host::FrameGeometry &geometry, Runs *runs, std::string *error) {
  if (options.bitstream.empty()) {
    // Held by pointer, so a MappedFrames keeps its address while the vector grows.
    runs->push_back(std::make_unique<MappedFrames>());
    if (!runs->back()->OpenPath(operand, error)) {
      return false;
    }
    // Puts the side before the name, as in "A (clip.yuv)", for the messages and reports that quote
    // it.
    runs->back()->setName(std::string(side) + " (" + runs->back()->name() + ")");
    return true;
  }
  // A copy of its own, so that a command template can be added for this side alone.
  std::vector<suite::DecoderTemplate> decoders = suite::BuiltInDecoders();
  const suite::DecoderTemplate *decoder = FindDecoder(decoders, operand);
  // Anything else with a placeholder is a template of its own, as a
  // manifest's "decoders" holds them.
  if (decoder == nullptr && operand.find('{') != std::string::npos) {
    // A template is named after its side and split into words. The pointer to it is taken only
    // after it was added, since adding may move the elements.
    decoders.push_back({side, suite::SplitWords(operand)});
    if (!suite::CheckPlaceholders(decoders.back().words, error)) {
      *error = std::string(side) + "'s decoder: " + *error;
      return false;
    }
    decoder = &decoders.back();
  }
  if (decoder == nullptr) {
    // Only the built-in names can be listed here: an operand with a brace has either become the
    // decoder or already returned.
    std::string known;
    for (const suite::DecoderTemplate &d : decoders) {
      known += (known.empty() ? "" : ", ") + d.name;
    }
    *error = "no decoder named '" + operand + "' (known: " + known + "; or a command with {input})";
    return false;
  }
  suite::SuiteStream stream;
  stream.bitstream = options.bitstream;
  stream.kind = "crc";
  stream.format = host::FrameFormatOf(geometry.format).name;
  // The geometry's width is divided by the bytes of a sample to get samples: 3840 with 2-byte
  // samples is a picture 1920 wide.
  stream.width = geometry.info.width / geometry.sampleBytes;
  stream.height = geometry.info.height;
  std::vector<std::string> argv;
  if (!suite::DecoderArgv(*decoder, stream, &argv, error)) {
    return false;
  }
  // Every run uses the same argv, so a difference between runs comes from the decoder and not from
  // its arguments. RunCompare reads the first run unasked, so repeat must be at least 1, which the
  // options' check ensures.
  for (uint32_t run = 0; run < options.repeat; ++run) {
    runs->push_back(std::make_unique<MappedFrames>());
    if (!runs->back()->OpenDecoder(argv, operand, error)) {
      return false;
    }
    runs->back()->setName(std::string(side) + " (" + operand + ")");
  }
  return true;
}

// Sees a mapped input as frames of equal size. With 152064-byte frames, 304128 bytes make 2 frames
// and 304129 are refused. An empty input passes as 0 frames. frameBytes must not be 0, and mapped
// has to outlive the run that refers to its data.
bool Frames(const MappedFrames &mapped, uint64_t frameBytes, host::FrameRun *run,
            std::string *error) {
  if (mapped.size() % frameBytes != 0) {
    *error = mapped.name() + " ends inside a frame: " + std::to_string(mapped.size()) +
             " bytes are not a whole number of " + std::to_string(frameBytes) + "-byte frames";
    return false;
  }
  run->data = mapped.data();
  run->frameBytes = frameBytes;
  run->frames = mapped.size() / frameBytes;
  return true;
}

// The frames of a side whose hash is not the same in every run (a frame
// some run lacks included).
std::vector<uint64_t> Nondeterministic(const std::vector<PlaneRegion> &planes,
                                       const std::vector<host::FrameRun> &runs) {
  // Goes up to the longest run, so that frames missing from a shorter one are found: runs of 30
  // and 29 frames report frame 29.
  uint64_t most = 0;
  for (const host::FrameRun &run : runs) {
    most = std::max(most, run.frames);
  }
  std::vector<uint64_t> frames;
  for (uint64_t i = 0; i < most; ++i) {
    bool same = true;
    for (const host::FrameRun &run : runs) {
      // Both index tests come before the hashes, so no frame past a run's end is read. Every run
      // is compared with the first; a single run is compared with itself and reports nothing.
      same = same && i < run.frames && i < runs[0].frames &&
             host::FrameHash(planes, run.Frame(i)) == host::FrameHash(planes, runs[0].Frame(i));
    }
    if (!same) {
      frames.push_back(i);
    }
  }
  return frames;
}

// Cuts at the last dot only if it lies in the file name: "out/report.html" gives "out/report",
// while "out.d/report" stays whole.
std::string WithoutExtension(const std::string &path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash)
             ? path.substr(0, dot)
             : path;
}

// The part up to and including the last slash, or an empty string for a bare file name.
std::string Folder(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the pictures go: REPORT.pictures/ beside the report, named in the
// report relative to the report's folder.
struct PictureSet {
  uint32_t limit = 0;
  // Counts frames begun, so a frame whose pictures fail has used up one too.
  uint32_t drawn = 0;
  std::string folder;    // as the files are written
  std::string relative;  // as the report names them
  // Set at the first picture that fails. No more are drawn after it, and RunCompare prints error
  // and ends with the error status.
  bool failed = false;
  std::string error;
};

// Receives the frames and dropped entries while CompareStreams runs. It keeps references to the
// options, planes and both runs, so these must outlive it and stay where they are.
class Reporter : public host::CompareListener {
 public:
  Reporter(const CompareOptions &options, const std::vector<PlaneRegion> &planes,
           const host::FrameRun &a, const host::FrameRun &b, PictureSet *pictures)
      : options_(options), planes_(planes), a_(a), b_(b), pictures_(pictures) {}

  void OnFrame(const host::ComparedFrame &frame) override {
    Print(FrameLine(frame));
    nlohmann::json json = host::ComparedFrameJson(frame);
    // Pairs within tolerance are drawn too, and count towards the limit. Identical pairs are not.
    if (frame.result == host::PairResult::kDiffers ||
        frame.result == host::PairResult::kWithinTolerance) {
      Draw(frame, &json);
    }
    frames_.push_back(json);
  }
  // Dropped entries share the array with the frames, so the report keeps the order in which both
  // were announced.
  void OnDropped(const host::DroppedEntry &entry) override {
    Print(DroppedLine(entry));
    frames_.push_back(host::DroppedJson(entry));
  }
  nlohmann::json &frames() { return frames_; }
  bool outputFailed() const { return outputFailed_; }

 private:
  // After one failed write nothing more is printed, but the comparison goes on and the JSON still
  // fills up. RunCompare turns the flag into an error status.
  void Print(const std::string &line) {
    if (!options_.quiet && !outputFailed_ && !WriteAll(stdout, line)) {
      outputFailed_ = true;
    }
  }

  void Draw(const host::ComparedFrame &frame, nlohmann::json *json) {
    if (pictures_->drawn >= pictures_->limit || pictures_->failed) {
      return;
    }
    ++pictures_->drawn;
    // The pair is A's own index and the B frame it was aligned with. The two differ after a drop
    // or a move: A's frame 12 may belong to B's frame 13.
    const uint8_t *frameA = a_.Frame(frame.frame);
    const uint8_t *frameB = b_.Frame(frame.cause.refIndex);
    host::DiffBox box;
    // The heat picture also fills in box, which is written to the JSON further down.
    const host::RgbImage images[] = {host::LumaPicture(planes_[0], frameA),
                                     host::LumaPicture(planes_[0], frameB),
                                     host::HeatPicture(planes_, frameA, frameB, &box)};
    const char *roles[] = {"a", "b", "heat"};
    nlohmann::json names = nlohmann::json::object();
    for (int i = 0; i < 3; ++i) {
      const std::string file = "frame-" + std::to_string(frame.frame) + "-" + roles[i] + ".png";
      std::string png;
      // Returning here leaves the frame's JSON without "pictures", as the names are attached only
      // once all three files are written.
      if (!host::EncodePng(images[i], &png, &pictures_->error) ||
          !WriteWhole(pictures_->folder + file, png, &pictures_->error)) {
        pictures_->failed = true;
        return;
      }
      // The report names files relative to its own folder, so the two can be moved together.
      names[roles[i]] = pictures_->relative + file;
    }
    names["box"] = {box.x, box.y, box.width, box.height};
    (*json)["pictures"] = names;
  }

  const CompareOptions &options_;
  const std::vector<PlaneRegion> &planes_;
  const host::FrameRun &a_;
  const host::FrameRun &b_;
  PictureSet *pictures_;
  nlohmann::json frames_ = nlohmann::json::array();
  bool outputFailed_ = false;
};

// Runs before the comparison, since pictures are written while it goes on. With both reports
// given, the HTML path names the folder.
bool PreparePictures(const CompareOptions &options, PictureSet *pictures, std::string *error) {
  pictures->limit = options.pictures;
  if (options.pictures == 0) {
    return true;
  }
  const std::string report = options.htmlPath.empty() ? options.jsonPath : options.htmlPath;
  const std::string folder = WithoutExtension(report) + ".pictures";
  pictures->folder = folder + "/";
  // Drops the leading folder: "out/report.pictures" becomes "report.pictures/". The extension is
  // cut only after the last slash, so folder still begins with Folder(report).
  pictures->relative = folder.substr(Folder(report).size()) + "/";
  // An existing folder is used again, so a second run with the same report path works. Only the
  // last folder of the path is made; its parent must exist.
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot make the pictures' folder " + folder + ": " + strerror(errno);
    return false;
  }
  return true;
}

nlohmann::json RepeatJson(const CompareOptions &options, const std::vector<uint64_t> &a,
                          const std::vector<uint64_t> &b) {
  // flaky follows the same rule as in RunCompare, and the two must stay in step.
  return {{"runs", options.repeat},
          {"nondeterministic", {{"a", a}, {"b", b}}},
          {"flaky", !a.empty() || !b.empty()}};
}

// Joins the indices with commas, as in "3,17"; no frames give an empty string, for which the
// caller prints "none".
std::string FrameList(const std::vector<uint64_t> &frames) {
  std::string text;
  for (uint64_t frame : frames) {
    text += (text.empty() ? "" : ",") + std::to_string(frame);
  }
  return text;
}

}  // namespace

int RunCompare(const CompareOptions &options) {
  std::string error;
  if (!host::CompareAvailable(&error)) {
    PrintError(error);
    return kExitError;
  }
  host::FrameGeometry geometry;
  if (!host::BuildGeometry(options.geometry, &geometry, &error, false)) {
    PrintError(error);
    return kExitError;
  }
  const std::vector<PlaneRegion> planes = host::FramePlanes(
      host::FrameFormatOf(geometry.format), geometry.info.width / geometry.sampleBytes,
      geometry.info.height, geometry.info.stride, geometry.info.planeHeight);
  // These own the mapped inputs that the frame runs below refer to, so they stay in scope until
  // the reports are written.
  Runs runsA, runsB;
  std::vector<host::FrameRun> framesA, framesB;
  if (!OpenSide(options, options.a, "A", geometry, &runsA, &error) ||
      !OpenSide(options, options.b, "B", geometry, &runsB, &error)) {
    PrintError(error);
    return kExitError;
  }
  // The pairs hold pointers, so the loop fills the vectors declared above and not copies of them.
  for (auto [runs, frames] : {std::pair{&runsA, &framesA}, std::pair{&runsB, &framesB}}) {
    for (const auto &mapped : *runs) {
      frames->emplace_back();
      if (!Frames(*mapped, geometry.frameBytes, &frames->back(), &error)) {
        PrintError(error);
        return kExitError;
      }
    }
  }
  PictureSet pictures;
  if (!PreparePictures(options, &pictures, &error)) {
    PrintError(error);
    return kExitError;
  }
  // The reporter refers to the first elements, so neither vector may grow from here on.
  Reporter reporter(options, planes, framesA[0], framesB[0], &pictures);
  const host::CompareTally tally =
      host::CompareStreams(planes, framesA[0], framesB[0], options.settings, &reporter);
  const std::vector<uint64_t> unsteadyA = Nondeterministic(planes, framesA);
  const std::vector<uint64_t> unsteadyB = Nondeterministic(planes, framesB);
  const bool flaky = !unsteadyA.empty() || !unsteadyB.empty();

  std::string summary = SummaryText(tally, options.settings.tolerance);
  std::string result = tally.Result();
  if (flaky) {
    // A flaky stream replaces the tally's result, whatever the comparison said, and never exits as
    // passed.
    result = "FLAKY: nondeterministic frames of A: " +
             (unsteadyA.empty() ? std::string("none") : FrameList(unsteadyA)) +
             "; of B: " + (unsteadyB.empty() ? std::string("none") : FrameList(unsteadyB));
  }
  summary += "result: " + result + "\n";
  // The summary is written first, so it is tried even when a frame line failed before.
  bool ok = WriteAll(stdout, summary) && !reporter.outputFailed();

  nlohmann::json report = {{"tool", kProgramName},
                           {"version", kProgramVersion},
                           {"command", "compare"},
                           {"a", runsA[0]->name()},
                           {"b", runsB[0]->name()},
                           {"layout", host::DescribeGeometry(geometry)},
                           {"block", options.settings.diff.block},
                           {"frames", reporter.frames()}};
  if (options.settings.tolerance.Any()) {
    report["tolerance"] = host::ToleranceJson(options.settings.tolerance, tally);
  }
  if (options.repeat > 1) {
    report["repeat"] = RepeatJson(options, unsteadyA, unsteadyB);
  }
  report["summary"] = host::CompareSummaryJson(tally);
  // Must follow the assignment above, which replaces the whole "summary" value.
  report["summary"]["result"] = result;
  report["summary"]["passed"] = tally.Passed() && !flaky;
  // A failed picture does not hold back the reports; they are still written below.
  if (pictures.failed) {
    PrintError(pictures.error);
    ok = false;
  }
  if (!options.jsonPath.empty() && !WriteWhole(options.jsonPath, report.dump(2) + "\n", &error)) {
    PrintError(error);
    ok = false;
  }
  if (!options.htmlPath.empty() &&
      !WriteWhole(options.htmlPath, html::ComparePage(report, cli::ThisRun()), &error)) {
    PrintError(error);
    ok = false;
  }
  // An output problem outranks the comparison: even a stream that passed exits with the error
  // status, as its report may be incomplete.
  if (!ok) {
    return kExitError;
  }
  return tally.Passed() && !flaky ? kExitPassed : kExitFailed;
}

}  // namespace framesig::cli
