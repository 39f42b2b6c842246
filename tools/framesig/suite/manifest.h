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
  std::string input;      // a raw file, or empty when a decoder feeds the check
  std::string bitstream;  // what the decoder reads
  std::string decoder;    // the decoder's name, with a bitstream only
  std::string reference;
  std::string kind;  // "crc" or "misr"
  std::string size;  // "WxH"; CRC streams only
  uint32_t width = 0;
  uint32_t height = 0;
  std::string format;                                  // nv12, nv21, i420, yv12; CRC streams only
  std::string stride, planeHeight, crop, payloadSize;  // empty when not given
  bool search = false;
  bool skipDuplicates = false;
  std::string skip;    // "0,5,10-12", empty when none
  std::string frames;  // empty when not given
  double timeout = 0;  // seconds; 0 when the manifest gives none
};

struct Manifest {
  std::string path;  // as the user named it
  std::string suite;
  std::string remote;  // the board its decoders run on; empty: this machine
  std::map<std::string, DecoderTemplate> decoders;  // the built-in ones included
  std::vector<SuiteStream> streams;
};

// Reads and checks the manifest at path. On any problem returns false with
// *error naming the file, the JSON path and the reason.
bool LoadManifest(const std::string &path, Manifest *manifest, std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_MANIFEST_H
