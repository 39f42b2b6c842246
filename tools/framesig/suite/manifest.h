// A suite manifest: the suite's name, its decoders and its streams, each
// stream with every default applied and every path resolved, checked in full
// before anything runs.
#ifndef FRAMESIG_TOOLS_SUITE_MANIFEST_H
#define FRAMESIG_TOOLS_SUITE_MANIFEST_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace framesig::suite {

// A decoder: the words of its command, placeholders not yet substituted.
struct DecoderTemplate {
  std::string name;
  std::vector<std::string> words;
  // The check decodes the bitstream itself (--decode): no decoder process,
  // no pipe.
  bool inProcess = false;
};

// One stream, as the check and record commands take it.
struct SuiteStream {
  size_t index = 0;  // position in the manifest's list
  std::string name;
  std::string input;               // a raw file, or empty when a decoder feeds the check
  std::string bitstream;           // what the decoder reads
  std::string decoder;             // the decoder's name, with a bitstream only
  std::string reference;           // empty for a stream checked by its streamMd5 alone
  std::string streamMd5;           // the MD5 of the whole decoded stream, empty when none
  bool referenceOptional = false;  // a fluster vector's: checked when it has been recorded
  std::string kind;                // "crc", "misr" or "md5"
  std::string size;                // "WxH"; CRC streams only
  uint32_t width = 0;
  uint32_t height = 0;
  std::string format;  // framesig's name of a format of the table; CRC and MD5 streams
  std::string stride, planeHeight, crop, payloadSize;  // empty when not given
  bool search = false;
  bool skipDuplicates = false;
  std::string skip;    // "0,5,10-12", empty when none
  std::string frames;  // empty when not given
  double timeout = 0;  // seconds; 0 when the manifest gives none
  // "expected": "fail": the decoder is known to fail this stream, why and
  // where the bug is tracked.
  bool expectFail = false;
  std::string expectReason;
  std::string bug;
  bool flaky = false;  // a known flaky stream: a failure of it is reported as flaky
  // "compare": the decoder's frames against a reference decoder's, with no
  // golden (framesig compare): its name, and the tolerance limits.
  std::string compareDecoder;  // empty for a stream checked against its reference
  std::vector<std::string> compareTolerance;
  bool compareAveraged = false;
  // Why the stream cannot run at all (its vector is missing, its format is
  // not one framesig reads), found while the suite is read; empty when it
  // can.
  std::string notRun;
  bool unsupported = false;  // notRun because of the format
};

// What the suite command adds to a suite file it did not write: where a
// fluster suite's vectors are, and which decoder decodes them.
struct ManifestOptions {
  std::string vectorsDir;  // empty: the suite file's folder
  std::string decoder;     // empty: ffmpeg
};

struct Manifest {
  std::string path;      // as the user named it
  bool fluster = false;  // read from a fluster test-suite file
  std::string codec;     // a fluster suite's
  std::string suite;
  std::string remote;  // the board its decoders run on; empty: this machine
  std::map<std::string, DecoderTemplate> decoders;  // the built-in ones included
  std::vector<SuiteStream> streams;
};

// Reads and checks the manifest at path. On any problem returns false with
// *error naming the file, the JSON path and the reason.
// A decoder given on the command line (option names it in messages): a
// decoder's name, or a command template of words and placeholders, which is
// added to the manifest's decoders under the option's name; *decoder is
// then the name to use. False with *error for an unknown name or template.
bool AddCommandDecoder(Manifest *manifest, const std::string &option, std::string *decoder,
                       std::string *error);

// A fluster test-suite file (an object with "test_vectors") is read as it
// is: each vector a stream checked by its whole MD5.
bool LoadManifest(const std::string &path, Manifest *manifest, std::string *error,
                  const ManifestOptions &options = ManifestOptions());

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_MANIFEST_H
