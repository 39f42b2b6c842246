// Running framesigsink in real pipelines: through gst-launch-1.0 (its bus
// messages read from -m), or in this process for appsrc and pad probes;
// and the framesig command as the oracle on packed dumps of the same frames.
#ifndef FRAMESIG_TESTS_GST_SINK_FIXTURES_H
#define FRAMESIG_TESTS_GST_SINK_FIXTURES_H

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {

// A copy of a structure from a bus message (or parsed from -m output).
class Message {
 public:
  explicit Message(GstStructure *structure) : structure_(structure, gst_structure_free) {}
  std::string Name() const { return gst_structure_get_name(structure_.get()); }
  bool Has(const char *field) const { return gst_structure_has_field(structure_.get(), field); }
  uint64_t Uint64(const char *field) const;
  int Int(const char *field) const;
  bool Bool(const char *field) const;
  int64_t Number(const char *field) const;  // any integer field
  std::string String(const char *field) const;
  std::string Text() const;  // the whole structure, for failure messages
  const GstStructure *get() const { return structure_.get(); }

 private:
  std::shared_ptr<GstStructure> structure_;
};

// What a pipeline run left: its framesig messages, and errors.
struct PipelineRun {
  std::vector<Message> frames;      // framesig/frame, in order
  std::vector<Message> summaries;   // framesig/summary
  std::vector<std::string> errors;  // error messages (GError text and debug)
  int status = 0;                   // gst-launch-1.0's exit status
  std::string output;               // gst-launch-1.0's standard output and error
  bool eos = false;                 // the run ended with EOS (in process)
};

// gst-launch-1.0 -m PIPELINE with the build's plugin; `pipeline` is shell
// text (quote paths with ShellQuote).
PipelineRun Launch(const std::string &pipeline);

// The pipeline in this process. `prepare` runs after the pipeline is built,
// before it plays (to add probes or find elements); `feed` runs once it is
// playing (to push appsrc buffers). Runs until EOS or an error.
PipelineRun RunInProcess(const std::string &pipeline,
                         const std::function<void(GstElement *pipeline)> &prepare = nullptr,
                         const std::function<void(GstElement *pipeline)> &feed = nullptr,
                         GstElement **keep = nullptr);

// The read-only properties of the element named "sink" in the pipeline,
// which is then released.
struct SinkResults {
  uint64_t frames = 0;
  uint64_t failures = 0;
  uint64_t copies = 0;
  std::string lastSignature;
};
SinkResults ReadSinkResults(GstElement *pipeline);

// Names missing among the element factories, e.g. {"x264enc", "avdec_h264"}.
std::string MissingElements(const std::vector<std::string> &factories);

// Skips the test unless GStreamer's tools and the listed elements are there.
#define FRAMESIG_REQUIRE_ELEMENTS(...)                                                     \
  do {                                                                                     \
    const std::string missing = ::framesig_test::MissingElements({__VA_ARGS__});           \
    if (!missing.empty()) GTEST_SKIP() << "GStreamer elements not installed: " << missing; \
  } while (0)

// Names a parameterized test after its case's `name`.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case> &param) const {
    return param.param.name;
  }
};

// The verdict of every frame message, in order.
std::vector<std::string> Verdicts(const PipelineRun &run);
std::vector<std::string> Signatures(const PipelineRun &run);

// The guint64 values of an array field; empty when the field is absent.
std::vector<uint64_t> Indices(const Message &message, const char *field);

// The lines of a text file.
std::vector<std::string> Lines(const std::string &path);

// A framesigsink element description with the given properties, e.g.
// Sink("mode=record reference=" + ShellQuote(path)).
std::string Sink(const std::string &properties);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_GST_SINK_FIXTURES_H
