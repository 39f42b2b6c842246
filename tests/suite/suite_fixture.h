// A suite made at test time: ffmpeg encodes tiny clips with several codecs,
// sizes and formats, two of them with a fault; a stand-in decoder fails,
// hangs or stops mid-frame; one reference is missing. The references are
// the CRC model's signatures of ffmpeg's own decodes, not the suite's.
#ifndef FRAMESIG_TESTS_SUITE_FIXTURE_H
#define FRAMESIG_TESTS_SUITE_FIXTURE_H

#include <string>
#include <vector>

#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {

// What a stream of the suite is expected to give.
struct ExpectedStream {
  std::string name;
  std::string result;        // pass, fail, error, timeout
  std::string reasonPrefix;  // the reason's first words; "" for none
};

class SuiteFiles {
 public:
  // Made once per test program; nullptr with *why when a tool is missing.
  static const SuiteFiles *Get(std::string *why);

  const std::string &manifest() const { return manifest_; }
  const std::string &dir() const { return dir_.path(); }
  std::string File(const std::string &name) const { return dir_.File(name); }
  const std::vector<ExpectedStream> &expected() const { return expected_; }
  // The streams the whole run lists, in manifest order.
  std::vector<std::string> Names() const;
  // Where the hanging decoder writes its pid.
  std::string HangPidFile() const { return dir_.File("hang.pid"); }
  // The sampled CRC lines of a raw file of 64x64 NV12 frames (the model's).
  static std::string Nv12Reference64(const std::string &raw);
  // Writes a manifest of the given streams (JSON objects) next to the clips.
  std::string WriteManifest(const std::string &name, const std::string &streams,
                            const std::string &extra = std::string()) const;

 private:
  SuiteFiles() = default;
  bool Make(std::string *why);
  bool Encode(const std::string &source, const std::string &codec, const std::string &out,
              std::string *why);
  bool Decode(const std::string &clip, const std::string &pixFmt, const std::string &out,
              std::string *why);

  TempDir dir_;
  std::string manifest_;
  std::vector<ExpectedStream> expected_;
};

// The stand-in decoder, tests/suite/suite_fake_decoder.py.
std::string FakeDecoder();

// The words as a JSON array of strings, e.g. a decoder's command.
std::string JsonWords(const std::vector<std::string> &words);

// framesig with the arguments, none of the CI sharding variables set but
// those in env ("NAME=value" words), in the folder dir when one is given.
RunResult RunSuiteCommand(const std::vector<std::string> &arguments,
                          const std::vector<std::string> &env = {},
                          const std::string &dir = std::string());

// text as a JSON string, control characters escaped.
std::string JsonString(const std::string &text);

// Runs the report reader (tests/suite/suite_reports.py) under Debian's Python.
RunResult ReadReport(const std::vector<std::string> &arguments);

// The lines of text.
std::vector<std::string> Lines(const std::string &text);

// The names in directory dir that do not start with '.', sorted.
std::vector<std::string> Listing(const std::string &dir);

// The Python that has Debian's modules (jsonschema).
constexpr const char kPython[] = "/usr/bin/python3";

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_SUITE_FIXTURE_H
