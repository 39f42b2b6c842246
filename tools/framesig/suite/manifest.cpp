// Every key of the manifest is checked here, with the JSON path of the value
// in every message, so that a suite never starts half-understood.
#include "manifest.h"

#include <ctype.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "checker/kind.h"
#include "checker/md5_digest.h"
#include "checker/md5_reference.h"
#if defined(FRAMESIG_WITH_COMPARE)
#include "compare/tolerance.h"
#endif
#include "decoders.h"
#include "frame/frame_format.h"
#include "framesig.h"
#include "report/json_reading.h"
#include "vector_probe.h"

namespace framesig::suite {

namespace {

using Json = nlohmann::json;

// Settings a stream takes from its own entry or from "defaults".
struct Settings {
  // An unset optional means the key was not written, which differs from a value that is false or
  // empty. A stream can therefore switch off a default: "skip": [] sets an empty list, and
  // ApplyChecks takes it instead of the list in "defaults".
  std::optional<std::string> decoder, kind, size, format, crop, skip;
  std::optional<uint64_t> stride, planeHeight, payloadSize, frames;
  std::optional<bool> search, skipDuplicates;
  std::optional<double> timeout;
};

// Stream kinds are held as option text and compared with this spelling. host::kMd5Kind, used in
// FramesReference, is a different constant: the numeric kind that DescribeKind takes.
constexpr char kMd5Kind[] = "md5";

// Every format framesig reads, by framesig's names.
std::string FormatList() {
  return host::JoinFormatNames(1, ", ", ", ") + ", " + host::JoinFormatNames(2, ", ", ", ");
}

// "WxH" with both numbers positive.
bool ParseSize(const std::string &text, uint32_t *width, uint32_t *height) {
  // The check for a leading digit is needed because sscanf skips spaces and accepts a sign before
  // a number. %n stores how many characters were read, which catches trailing text: "176x144"
  // reads 7 of 7, while "176x144p" reads 7 of 8 and is refused. The outputs are written only on
  // success.
  unsigned long w = 0, h = 0;
  char x = 0;
  int used = 0;
  if (text.empty() || !isdigit(static_cast<unsigned char>(text[0])) ||
      sscanf(text.c_str(), "%lu%c%lu%n", &w, &x, &h, &used) != 3 || x != 'x' ||
      used != static_cast<int>(text.size()) || w == 0 || h == 0 || w > UINT32_MAX ||
      h > UINT32_MAX) {
    return false;
  }
  *width = static_cast<uint32_t>(w);
  *height = static_cast<uint32_t>(h);
  return true;
}

// "X,Y,W,H" of decimal numbers.
bool IsCrop(const std::string &text) {
  // A comma is accepted only after a digit and only three times. "0,0,64,32" ends with three
  // commas and a digit and passes; "0,,64,32" stops at the second comma, and "0,0,64," fails at
  // the end because no digit follows the last comma.
  int numbers = 0;
  bool digit = false;
  for (char c : text) {
    if (isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (c == ',' && digit && numbers < 3) {
      ++numbers;
      digit = false;
    } else {
      return false;
    }
  }
  return digit && numbers == 3;
}

// Splits "first-last" into its numbers and checks the form alone. "7-3" succeeds here with first 7
// and last 3, so a caller has to compare the two, as ReadSkip does.
bool IsRange(const std::string &text, uint64_t *first, uint64_t *last) {
  unsigned long long a = 0, b = 0;
  int used = 0;
  if (text.empty() || !isdigit(static_cast<unsigned char>(text[0])) ||
      sscanf(text.c_str(), "%llu-%llu%n", &a, &b, &used) != 2 ||
      used != static_cast<int>(text.size())) {
    return false;
  }
  *first = a;
  *last = b;
  return true;
}

// The slash stays on the result so that a file name can be appended directly: "suites/a.json"
// gives "suites/", and "a.json" gives an empty string.
std::string Directory(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return std::string();
  }
  return path.substr(0, slash + 1);
}

// Reads one manifest, in framesig's own form or fluster's, into the caller's Manifest. Every
// reading method returns false after storing a message, and callers pass that on at once, so the
// first problem ends the reading and is the one reported. By then the Manifest may be partly
// filled. The options, the manifest and the error string are borrowed and must outlive the reader.
class ManifestReader {
 public:
  ManifestReader(const std::string &path, const ManifestOptions &options, Manifest *manifest,
                 std::string *error)
      : path_(path), dir_(Directory(path)), options_(options), manifest_(manifest), error_(error) {}

  bool Read() {
    Json root;
    if (!Parse(&root)) {
      return false;
    }
    if (!root.is_object()) {
      return Fail("$", "expected an object holding \"suite\" and \"streams\"");
    }
    // The built-in decoders go in first, so an entry of the same name in the manifest's "decoders"
    // replaces the built-in one.
    for (DecoderTemplate &decoder : BuiltInDecoders()) {
      manifest_->decoders[decoder.name] = decoder;
    }
    // The fluster form is recognized by this key and branches off before Keys, which would refuse
    // fluster's own keys as unknown.
    if (root.contains("test_vectors")) {
      return ReadFluster(root);
    }
    if (!options_.vectorsDir.empty()) {
      return Fail("$", "--vectors-dir is for fluster test-suite files (with \"test_vectors\")");
    }
    if (!Keys(root, "$", {"$schema", "suite", "remote", "defaults", "decoders", "streams"})) {
      return false;
    }
    if (!root.contains("suite")) {
      return Fail("$", "\"suite\" (the suite's name) is missing");
    }
    if (!NonEmptyString(root["suite"], "$.suite", &manifest_->suite)) {
      return false;
    }
    if (root.contains("remote") &&
        !NonEmptyString(root["remote"], "$.remote", &manifest_->remote)) {
      return false;
    }
    if (root.contains("$schema") && !root["$schema"].is_string()) {
      return Fail("$.$schema", "expected a string");
    }
    // Decoders and defaults are read before the streams, whatever their order in the file, because
    // reading a stream looks up its decoder and falls back on the defaults.
    if (root.contains("decoders") && !ReadDecoders(root["decoders"])) {
      return false;
    }
    if (root.contains("defaults")) {
      if (!ReadSettings(root["defaults"], "$.defaults", kDefaultKeys, &defaults_)) {
        return false;
      }
    }
    if (!root.contains("streams")) {
      return Fail("$", "\"streams\" (the list of streams) is missing");
    }
    return ReadStreams(root["streams"]);
  }

 private:
  static const std::vector<std::string> kDefaultKeys;
  static const std::vector<std::string> kStreamKeys;

  // The result is false every time, so a check can report and leave in one return statement.
  bool Fail(const std::string &where, const std::string &reason) {
    *error_ = path_ + ": " + where + ": " + reason;
    return false;
  }

  bool Parse(Json *root) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
      *error_ = "cannot read the manifest " + path_ + ": " + strerror(errno);
      return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
      *root = Json::parse(text.str());
    } catch (const Json::parse_error &e) {
      *error_ = path_ + ": not valid JSON: " + host::SyntaxError(e);
      return false;
    }
    return true;
  }

  // An unknown key is an error so that a misspelled setting cannot be silently ignored.
  // ReadSetting depends on this check having run, since it accepts any key it does not handle
  // itself.
  bool Keys(const Json &object, const std::string &where, const std::vector<std::string> &known) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool found = false;
      for (const std::string &key : known) {
        found = found || key == it.key();
      }
      if (!found) {
        std::string list;
        for (const std::string &key : known) {
          list += (list.empty() ? "" : ", ") + key;
        }
        return Fail(host::Member(where, it.key()), "unknown key (known here: " + list + ")");
      }
    }
    return true;
  }

  // The output is left alone on failure. Because empty strings are refused here, an empty field of
  // a stream can later mean that the key was not given.
  bool NonEmptyString(const Json &value, const std::string &where, std::string *out) {
    if (!value.is_string() || value.get<std::string>().empty()) {
      return Fail(where, "expected a non-empty string");
    }
    *out = value.get<std::string>();
    return true;
  }

  // JSON numbers with a fraction or an exponent are floating point to the parser, so 24.0 is
  // refused where 24 is accepted.
  bool Whole(const Json &value, const std::string &where, uint64_t minimum, uint64_t *out) {
    // A negative number is an integer but not an unsigned one.
    if (!value.is_number_unsigned() || value.get<uint64_t>() < minimum) {
      return Fail(where, "expected a whole number of at least " + std::to_string(minimum));
    }
    *out = value.get<uint64_t>();
    return true;
  }

  bool ReadDecoders(const Json &decoders) {
    if (!decoders.is_object()) {
      return Fail("$.decoders", "expected an object of decoders by name");
    }
    for (auto it = decoders.begin(); it != decoders.end(); ++it) {
      const std::string where = host::Member("$.decoders", it.key());
      const Json &entry = it.value();
      if (!entry.is_object()) {
        return Fail(where, "expected an object with \"command\"");
      }
      if (!Keys(entry, where, {"command"})) {
        return false;
      }
      if (!entry.contains("command")) {
        return Fail(where, "\"command\" is missing");
      }
      DecoderTemplate decoder;
      decoder.name = it.key();
      if (!ReadCommand(entry["command"], where + ".command", &decoder.words)) {
        return false;
      }
      // Assignment through operator[] replaces a built-in decoder of this name; insert() would
      // keep the old one.
      manifest_->decoders[decoder.name] = decoder;
    }
    return true;
  }

  // A string is split into words by SplitWords, while an array gives the words exactly, which
  // suits arguments that contain spaces. The array branch appends, so words must be empty on
  // entry. Placeholders are checked here, so that a mistake in a template is reported with its
  // JSON path even if no stream uses the decoder.
  bool ReadCommand(const Json &command, const std::string &where, std::vector<std::string> *words) {
    if (command.is_string()) {
      *words = SplitWords(command.get<std::string>());
    } else if (command.is_array()) {
      for (size_t i = 0; i < command.size(); ++i) {
        if (!command[i].is_string()) {
          return Fail(host::Element(where, i), "expected a string");
        }
        words->push_back(command[i].get<std::string>());
      }
    } else {
      return Fail(where, "expected a command line (a string) or its words (an array of strings)");
    }
    if (words->empty() || (*words)[0].empty()) {
      return Fail(where, "the command is empty");
    }
    std::string reason;
    if (!CheckPlaceholders(*words, &reason)) {
      return Fail(where, reason);
    }
    return true;
  }

  // Turns the array into one comma-separated text: [5, "10-12"] becomes "5,10-12". The items keep
  // their order and are neither sorted nor merged. An empty array is valid and leaves out empty.
  bool ReadSkip(const Json &skip, const std::string &where, std::string *out) {
    if (!skip.is_array()) {
      return Fail(where, "expected an array of frame numbers and \"first-last\" ranges");
    }
    for (size_t i = 0; i < skip.size(); ++i) {
      std::string item;
      uint64_t first = 0, last = 0;
      if (skip[i].is_number_unsigned()) {
        item = std::to_string(skip[i].get<uint64_t>());
      } else if (skip[i].is_string() && IsRange(skip[i].get<std::string>(), &first, &last) &&
                 first <= last) {
        item = skip[i].get<std::string>();
      } else {
        return Fail(host::Element(where, i),
                    "expected a 0-based frame number or a range \"first-last\" with first <= last");
      }
      *out += (out->empty() ? "" : ",") + item;
    }
    return true;
  }

  // Serves both "defaults" and a stream entry; only the list of permitted keys differs. The keys
  // are all checked before the first value is read, so an unknown key is reported ahead of a bad
  // value.
  bool ReadSettings(const Json &object, const std::string &where,
                    const std::vector<std::string> &keys, Settings *settings) {
    if (!object.is_object()) {
      return Fail(where, "expected an object");
    }
    if (!Keys(object, where, keys)) {
      return false;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (!ReadSetting(it.key(), it.value(), host::Member(where, it.key()), settings)) {
        return false;
      }
    }
    return true;
  }

  // Checks one value by the type its key needs and stores it in its Settings field. A new setting
  // needs a branch here as well as an entry in the key lists: a key that is listed but not handled
  // passes through the last return without effect.
  bool ReadSetting(const std::string &key, const Json &value, const std::string &where,
                   Settings *s) {
    std::string text;
    uint64_t number = 0;
    if (key == "decoder" || key == "kind" || key == "size" || key == "format" || key == "crop") {
      if (!NonEmptyString(value, where, &text)) {
        return false;
      }
      return StringSetting(key, text, where, s);
    }
    if (key == "stride" || key == "planeHeight" || key == "payloadSize" || key == "frames") {
      // The minimum is 1, so "frames": 0 is an error and not a way to ask for no limit; leaving
      // the key out does that.
      if (!Whole(value, where, 1, &number)) {
        return false;
      }
      (key == "stride"        ? s->stride
       : key == "planeHeight" ? s->planeHeight
       : key == "payloadSize" ? s->payloadSize
                              : s->frames) = number;
      return true;
    }
    if (key == "search" || key == "skipDuplicates") {
      if (!value.is_boolean()) {
        return Fail(where, "expected true or false");
      }
      (key == "search" ? s->search : s->skipDuplicates) = value.get<bool>();
      return true;
    }
    if (key == "skip") {
      std::string list;
      if (!ReadSkip(value, where, &list)) {
        return false;
      }
      s->skip = list;
      return true;
    }
    if (key == "timeout") {
      // Zero is refused because ApplyChecks uses 0 for a stream with no timeout given.
      if (!value.is_number() || value.get<double>() <= 0) {
        return Fail(where, "expected a number of seconds above 0");
      }
      s->timeout = value.get<double>();
      return true;
    }
    return true;  // the other keys of a stream are read by ReadStream
  }

  // Checks the settings that have a textual form. The last branch takes whatever is not one of the
  // first four keys as the crop, which holds because ReadSetting passes just these five.
  bool StringSetting(const std::string &key, const std::string &text, const std::string &where,
                     Settings *s) {
    uint32_t width = 0, height = 0;
    if (key == "decoder") {
      s->decoder = text;
    } else if (key == "kind") {
      uint32_t kind = 0;
      if (!host::KindOfOption(text, &kind)) {
        return Fail(where, "expected \"crc\", \"misr\" or \"md5\"");
      }
      s->kind = text;
    } else if (key == "size") {
      if (!ParseSize(text, &width, &height)) {
        return Fail(where, "expected the picture size as \"WIDTHxHEIGHT\", e.g. \"176x144\"");
      }
      // The text is stored, and ApplyLayout parses it again into numbers once it is known whether
      // the stream's own size or the default applies.
      s->size = text;
    } else if (key == "format") {
      // framesig's names are tried before FFmpeg's, so a name known to both means framesig's
      // format. What is stored is framesig's name in either case, and later lookups need no second
      // naming.
      const host::FrameFormat *format = host::FindFrameFormat(text);
      if (format == nullptr) {
        format = host::FindFrameFormat(text, host::FormatNaming::kFfmpeg);
      }
      if (format == nullptr) {
        return Fail(where, "expected one of " + FormatList() + " (or FFmpeg's name of one)");
      }
      s->format = format->name;
    } else {
      if (!IsCrop(text)) {
        return Fail(where, "expected the crop as \"X,Y,WIDTH,HEIGHT\"");
      }
      s->crop = text;
    }
    return true;
  }

  bool ReadStreams(const Json &streams) {
    if (!streams.is_array() || streams.empty()) {
      return Fail("$.streams", "expected a non-empty array of streams");
    }
    // Maps each name to the position of its first stream, which the message for a duplicate
    // quotes. Names must be unique because other code finds streams by them: HistoryEntry, for
    // one, keeps a single decoder per name.
    std::map<std::string, size_t> names;
    for (size_t i = 0; i < streams.size(); ++i) {
      SuiteStream stream;
      stream.index = i;
      if (!ReadStream(streams[i], host::Element("$.streams", i), &stream)) {
        return false;
      }
      const auto seen = names.emplace(stream.name, i);
      if (!seen.second) {
        return Fail(host::Element("$.streams", i) + ".name",
                    Json(stream.name).dump() + " is also the name of " +
                        host::Element("$.streams", seen.first->second));
      }
      manifest_->streams.push_back(stream);
    }
    return true;
  }

  // Against the manifest's folder, however the manifest was named; the
  // result starts with '/' or '.', so that no path can be taken for an
  // option ("-x") and "suite.json" resolves as "./suite.json" does.
  std::string Resolve(const std::string &path) const {
    // In the folder "s/", "a.yuv" becomes "./s/a.yuv". With a manifest named without a folder,
    // "-x.yuv" becomes "./-x.yuv". Absolute paths are returned unchanged.
    if (path.empty() || path[0] == '/') {
      return path;
    }
    const std::string resolved = dir_ + path;
    return resolved[0] == '/' || resolved[0] == '.' ? resolved : "./" + resolved;
  }

  // A path as it is given, relative to the current folder, made to start
  // with '/' or '.' as Resolve's are.
  static std::string Dashless(const std::string &path) {
    return path.empty() || path[0] == '/' || path[0] == '.' ? path : "./" + path;
  }

  // Reads the settings first, then the paths, then what the stream is expected to do, and finally
  // merges the settings with the defaults. The steps depend on each other's results, so their
  // order matters.
  bool ReadStream(const Json &entry, const std::string &where, SuiteStream *stream) {
    Settings own;
    if (!ReadSettings(entry, where, kStreamKeys, &own)) {
      return false;
    }
    if (!entry.contains("name")) {
      return Fail(where, "\"name\" is missing");
    }
    if (!NonEmptyString(entry["name"], where + ".name", &stream->name)) {
      return false;
    }
    // This loop only checks the types, and the text it reads is dropped. The get<std::string>()
    // calls below would throw on a value that is not a string.
    for (const char *key : {"input", "bitstream", "reference"}) {
      std::string path;
      if (entry.contains(key) && !NonEmptyString(entry[key], host::Member(where, key), &path)) {
        return false;
      }
    }
    stream->input = entry.contains("input") ? Resolve(entry["input"].get<std::string>()) : "";
    stream->bitstream =
        entry.contains("bitstream") ? Resolve(entry["bitstream"].get<std::string>()) : "";
    // Both being empty or both being filled is the error, so comparing the two emptiness tests
    // covers the two cases at once.
    if (stream->input.empty() == stream->bitstream.empty()) {
      return Fail(where, stream->input.empty()
                             ? "needs \"input\" (a raw file) or \"bitstream\" (with a decoder)"
                             : "has both \"input\" and \"bitstream\"; give one");
    }
    if (!ReadExpectations(entry, where, stream) || !ReadCompare(entry, where, stream)) {
      return false;
    }
    // A compare stream has no reference to take a kind from; ReadCompare has already set it to
    // CRC, so ResolveKind is left out.
    if (!stream->compareDecoder.empty()) {
      return ApplyLayout(where, own, stream) && ApplyDecoder(where, own, stream) &&
             ApplyChecks(own, stream);
    }
    // ReadExpectations has filled streamMd5 by now, which is why it runs before this test.
    if (!entry.contains("reference") && stream->streamMd5.empty()) {
      return Fail(where, "\"reference\" is missing (or \"streamMd5\", the whole stream's MD5)");
    }
    stream->reference =
        entry.contains("reference") ? Resolve(entry["reference"].get<std::string>()) : "";
    // ResolveKind comes first because ApplyLayout branches on the kind. ApplyDecoder passes the
    // stream, with its layout filled in, to DecoderArgv. CheckMd5Stream is last since it looks at
    // search and skipDuplicates after ApplyChecks has merged in the defaults.
    return ResolveKind(entry, where, own, stream) && ApplyLayout(where, own, stream) &&
           ApplyDecoder(where, own, stream) && ApplyChecks(own, stream) &&
           CheckMd5Stream(where, *stream);
  }

  // "compare": {"decoder": NAME, "tolerance": [LIMIT, ...], "averaged": BOOL},
  // in the place of "reference". The stream is a CRC stream of raw frames.
  bool ReadCompare(const Json &entry, const std::string &where, SuiteStream *stream) {
    if (!entry.contains("compare")) {
      return true;
    }
    const std::string at = where + ".compare";
#if !defined(FRAMESIG_WITH_COMPARE)
    (void)stream;
    // In a build without the comparison code, a stream with "compare" makes the whole manifest
    // fail to load instead of being passed over.
    return Fail(at,
                "this framesig was built without libyuv, libxxhash and libspng, which "
                "compare needs");
#else
    const Json &compare = entry["compare"];
    if (!compare.is_object()) {
      return Fail(at, "expected an object with \"decoder\"");
    }
    for (const auto &[key, value] : compare.items()) {
      if (key != "decoder" && key != "tolerance" && key != "averaged") {
        return Fail(host::Member(at, key), "unknown key (known: decoder, tolerance, averaged)");
      }
    }
    if (entry.contains("reference") || entry.contains("streamMd5")) {
      return Fail(at, "takes the place of \"reference\" and \"streamMd5\": give one");
    }
    // Tests the resolved path, so ReadStream must fill the bitstream before it calls this method.
    if (stream->bitstream.empty()) {
      return Fail(at, "compares two decodes of a \"bitstream\"");
    }
    if (!compare.contains("decoder")) {
      return Fail(at, "\"decoder\" is missing");
    }
    if (!NonEmptyString(compare["decoder"], at + ".decoder", &stream->compareDecoder)) {
      return false;
    }
    const auto found = manifest_->decoders.find(stream->compareDecoder);
    if (found == manifest_->decoders.end()) {
      return Fail(at + ".decoder", "no decoder named " + Json(stream->compareDecoder).dump());
    }
    // Compare needs a decoder that is run as a command, which an in-process decoder does not
    // offer.
    if (found->second.inProcess) {
      return Fail(at + ".decoder", "decoder " + stream->compareDecoder +
                                       " decodes inside framesig; compare runs decoder commands");
    }
    if (compare.contains("tolerance")) {
      const Json &limits = compare["tolerance"];
      if (!limits.is_array()) {
        return Fail(at + ".tolerance", "expected a list of limits (\"maxdiff=2\", \"psnr=40\")");
      }
      for (size_t i = 0; i < limits.size(); ++i) {
        const std::string item = at + ".tolerance[" + std::to_string(i) + "]";
        // The limit is parsed only to find mistakes while the JSON path is at hand. The parsed
        // value is dropped and the original text is kept in the stream.
        host::ToleranceLimit limit;
        std::string reason;
        if (!limits[i].is_string()) {
          return Fail(item, "expected a limit such as \"maxdiff=2\"");
        }
        if (!host::ParseToleranceLimit(limits[i].get<std::string>(), &limit, &reason)) {
          return Fail(item, reason);
        }
        stream->compareTolerance.push_back(limits[i].get<std::string>());
      }
    }
    if (compare.contains("averaged")) {
      if (!compare["averaged"].is_boolean()) {
        return Fail(at + ".averaged", "expected true or false");
      }
      stream->compareAveraged = compare["averaged"].get<bool>();
      if (stream->compareAveraged && stream->compareTolerance.empty()) {
        return Fail(at + ".averaged", "needs a \"tolerance\"");
      }
    }
    // ApplyLayout reads the kind next; with CRC it asks for a size and settles the raw frame
    // layout as it does for other CRC streams.
    stream->kind = host::DescribeKind(VIDEO_CRC_MODE_CRC).option;
    return true;
#endif
  }

  // "streamMd5", "expected" with its "reason" and "bug", and "flaky".
  bool ReadExpectations(const Json &entry, const std::string &where, SuiteStream *stream) {
    if (entry.contains("streamMd5")) {
      host::Md5Digest digest = {};
      if (!entry["streamMd5"].is_string() ||
          !host::ParseStreamMd5(entry["streamMd5"].get<std::string>(), &digest)) {
        return Fail(where + ".streamMd5", "expected 32 hexadecimal digits (or \"MD5=HASH\")");
      }
      // The digest is turned back into text, so the stream holds one spelling whether the manifest
      // gave the bare digits or the "MD5=" form.
      stream->streamMd5 = host::Md5Hex(digest);
    }
    if (entry.contains("expected")) {
      // The JSON value is compared directly, so a value of another type, such as true, is simply
      // unequal and gets the same message.
      if (entry["expected"] != "fail") {
        return Fail(where + ".expected",
                    "expected \"fail\" (a stream the decoder is known to fail)");
      }
      stream->expectFail = true;
    }
    for (const auto &[key, out] :
         {std::pair<const char *, std::string *>{"reason", &stream->expectReason},
          {"bug", &stream->bug}}) {
      if (!entry.contains(key)) {
        continue;
      }
      // This relies on "expected" having been read above; the order of the keys in the file does
      // not matter.
      if (!stream->expectFail) {
        return Fail(host::Member(where, key), "goes with \"expected\": \"fail\"");
      }
      if (!NonEmptyString(entry[key], host::Member(where, key), out)) {
        return false;
      }
    }
    if (entry.contains("flaky")) {
      if (!entry["flaky"].is_boolean()) {
        return Fail(where + ".flaky", "expected true or false");
      }
      stream->flaky = entry["flaky"].get<bool>();
    }
    return true;
  }

  // An MD5 stream is compared in order, frame by frame or as one stream.
  bool CheckMd5Stream(const std::string &where, const SuiteStream &stream) {
    // The stream's merged settings are tested, not just its own keys. A default of "search": true
    // therefore fails an MD5 stream unless that stream sets "search" to false.
    if (!stream.streamMd5.empty() && stream.kind != kMd5Kind) {
      return Fail(where + ".streamMd5", "goes with an MD5 reference (\"kind\": \"md5\")");
    }
    if (stream.kind == kMd5Kind && (stream.search || stream.skipDuplicates)) {
      return Fail(where, std::string(stream.search ? "\"search\"" : "\"skipDuplicates\"") +
                             " is for CRC and MISR streams; an MD5 stream is checked in order");
    }
    return true;
  }

  // A fluster test-suite file, as fluster keeps it: its vectors are looked
  // up under --vectors-dir (fluster's resources/SUITE folder or any folder
  // holding them), decoded by --decoder and checked by their whole MD5;
  // those of "failing_test_vectors" are expected to fail.
  bool ReadFluster(const Json &root) {
    // Set before anything can fail, so the manifest is marked as a fluster one even when reading
    // stops early.
    manifest_->fluster = true;
    if (!root.contains("name") || !NonEmptyString(root["name"], "$.name", &manifest_->suite)) {
      return Fail("$", "a fluster test suite needs \"name\"");
    }
    if (root.contains("codec") && root["codec"].is_string()) {
      manifest_->codec = root["codec"].get<std::string>();
    }
    const std::string method = root.contains("test_method") && root["test_method"].is_string()
                                   ? root["test_method"].get<std::string>()
                                   : "md5";
    // AddCommandDecoder may change this text: a command template is registered as a decoder, and
    // the variable then holds the name it was registered under. Every vector uses that name.
    std::string decoder = options_.decoder.empty() ? "ffmpeg" : options_.decoder;
    std::string reason;
    if (!AddCommandDecoder(manifest_, "--decoder", &decoder, &reason)) {
      return Fail("$", reason);
    }
    // Shared by both lists, so a vector named in "test_vectors" and again in
    // "failing_test_vectors" is refused as a duplicate.
    std::map<std::string, size_t> names;
    for (const char *list : {"test_vectors", "failing_test_vectors"}) {
      if (!root.contains(list)) {
        continue;
      }
      const std::string where = host::Member("$", list);
      if (!root[list].is_array()) {
        return Fail(where, "expected an array of test vectors");
      }
      for (size_t i = 0; i < root[list].size(); ++i) {
        SuiteStream stream;
        // The index runs on across the two lists: after 10 vectors in the first, the first
        // expected failure has index 10. The JSON path in messages uses i, the position within its
        // own list.
        stream.index = manifest_->streams.size();
        stream.decoder = decoder;
        stream.expectFail = std::string(list) == "failing_test_vectors";
        if (stream.expectFail) {
          stream.expectReason = "listed in the suite's failing_test_vectors";
        }
        const std::string at = host::Element(where, i);
        if (!ReadVector(root[list][i], at, method, &stream)) {
          return false;
        }
        const auto seen = names.emplace(stream.name, stream.index);
        if (!seen.second) {
          return Fail(at + ".name", Json(stream.name).dump() + " names two vectors");
        }
        manifest_->streams.push_back(stream);
      }
    }
    if (manifest_->streams.empty()) {
      return Fail("$.test_vectors", "expected a non-empty array of test vectors");
    }
    return true;
  }

  // Separates two kinds of problem. A malformed entry returns false and ends the loading. A vector
  // that is well formed but cannot be checked here gets a notRun reason and returns true, so the
  // other vectors still load.
  bool ReadVector(const Json &vector, const std::string &where, const std::string &method,
                  SuiteStream *stream) {
    if (!vector.is_object()) {
      return Fail(where, "expected a test vector object");
    }
    std::string input, outputFormat, result;
    for (const auto &[key, out] : {std::pair<const char *, std::string *>{"name", &stream->name},
                                   {"input_file", &input},
                                   {"output_format", &outputFormat},
                                   {"result", &result}}) {
      if (!vector.contains(key)) {
        return Fail(where, Json(key).dump() + " is missing");
      }
      if (!NonEmptyString(vector[key], host::Member(where, key), out)) {
        return false;
      }
    }
    host::Md5Digest digest = {};
    if (!host::ParseStreamMd5(result, &digest)) {
      return Fail(where + ".result",
                  "expected the MD5 of the decoded output, 32 hexadecimal digits");
    }
    stream->streamMd5 = host::Md5Hex(digest);
    stream->kind = kMd5Kind;
    stream->bitstream = FindVector(stream->name, input);
    stream->reference = FramesReference(stream->name);
    // The whole-stream MD5 is enough for a check, so the per-frame reference file need not exist.
    stream->referenceOptional = true;
    const host::FrameFormat *format =
        host::FindFrameFormat(outputFormat, host::FormatNaming::kFfmpeg);
    // The reasons are tried from the lasting to the local: a test method or format that framesig
    // does not handle is also marked unsupported, while a missing file is not, since supplying the
    // vector cures it.
    if (method != "md5") {
      stream->notRun = "test_method " + method + ": framesig checks MD5s";
      stream->unsupported = true;
    } else if (format == nullptr) {
      stream->notRun = "output_format " + outputFormat + " is not a format framesig reads (" +
                       FormatList() + ")";
      stream->unsupported = true;
    } else if (access(stream->bitstream.c_str(), R_OK) != 0) {
      stream->notRun = "vector missing: " + stream->bitstream +
                       " (framesig downloads nothing: give --vectors-dir)";
    } else {
      stream->format = format->name;
      std::string reason;
      // A fluster vector carries no picture size, so it is read from the bitstream itself. If that
      // fails, the probe's reason becomes the reason for not running the vector.
      if (!ProbeSize(stream->bitstream, &stream->width, &stream->height, &reason)) {
        stream->notRun = reason;
      }
      stream->size = std::to_string(stream->width) + "x" + std::to_string(stream->height);
    }
    return true;
  }

  // Where fluster keeps a vector (resources/SUITE/NAME/INPUT), or beside it:
  // the first that exists, else fluster's place.
  std::string FindVector(const std::string &name, const std::string &input) const {
    // Without --vectors-dir the search starts in the suite file's own folder, or in "./" when the
    // file was named without one.
    const std::string dir =
        options_.vectorsDir.empty() ? (dir_.empty() ? "./" : dir_) : options_.vectorsDir + "/";
    // For suite JVT, vector A1 and input a1.264 under "v/", the places are v/JVT/A1/a1.264,
    // v/A1/a1.264 and v/a1.264, tried in that order. If none exists the second is returned, and
    // ReadVector names it in its message.
    const std::string places[] = {dir + manifest_->suite + "/" + name + "/" + input,
                                  dir + name + "/" + input, dir + input};
    for (const std::string &place : places) {
      if (access(place.c_str(), F_OK) == 0) {
        return Dashless(place);
      }
    }
    return Dashless(places[1]);
  }

  // The vector's per-frame references, recorded once with suite --record:
  // SUITE.refs/NAME.framemd5 beside the suite file.
  std::string FramesReference(const std::string &name) const {
    std::string base = path_;
    // Only a dot inside the file name starts an extension. "s/JVT.json" gives the base "s/JVT",
    // but the dot in "a.b/JVT" lies before the slash and stays, as does the leading dot of
    // ".json". Without a slash, rfind() gives npos, and adding 1 wraps to 0, the start of the
    // name.
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > base.rfind('/') + 1) {
      base.erase(dot);
    }
    return Dashless(base + ".refs/" + name + host::DescribeKind(host::kMd5Kind).extension);
  }

  // The reference's extension decides the kind where it is a known one, and a stream with just a
  // streamMd5 is an MD5 stream. After that come the stream's own "kind" and then the default.
  bool ResolveKind(const Json &entry, const std::string &where, const Settings &own,
                   SuiteStream *stream) {
    uint32_t kind = VIDEO_CRC_MODE_CRC;
    const std::string byExtension =
        !entry.contains("reference") ? std::string(kMd5Kind)
        : host::KindOfExtension(entry["reference"].get<std::string>(), &kind)
            ? host::DescribeKind(kind).option
            : "";
    // Only the stream's own "kind" can contradict the extension. A differing default gives way
    // without a message, so one suite can mix kinds under common defaults.
    if (own.kind && !byExtension.empty() && *own.kind != byExtension) {
      return Fail(where + ".kind", "\"" + *own.kind + "\" contradicts " +
                                       (entry.contains("reference") ? "the reference's extension"
                                                                    : "\"streamMd5\""));
    }
    stream->kind = !byExtension.empty() ? byExtension
                   : own.kind           ? *own.kind
                   : defaults_.kind     ? *defaults_.kind
                                        : "";
    if (stream->kind.empty()) {
      return Fail(where + ".reference",
                  "ends in neither " + host::DescribeKind(VIDEO_CRC_MODE_CRC).extension + " nor " +
                      host::DescribeKind(VIDEO_CRC_MODE_MISR).extension + ": give \"kind\"");
    }
    return true;
  }

  bool DecodedInProcess(const Settings &own, const SuiteStream &stream) const {
    // Works from the settings because stream.decoder is still unset: ApplyLayout calls this before
    // ApplyDecoder runs. A name that is not registered gives false here, and ApplyDecoder reports
    // it later.
    const auto &name = own.decoder ? own.decoder : defaults_.decoder;
    if (stream.bitstream.empty() || !name) {
      return false;
    }
    const auto found = manifest_->decoders.find(*name);
    return found != manifest_->decoders.end() && found->second.inProcess;
  }

  // Merges the picture layout, or for a MISR stream the payload size, from the stream and the
  // defaults. A key in the stream itself that does not suit its kind is an error, while an
  // unsuitable default is ignored, so CRC and MISR streams can share one "defaults" object.
  bool ApplyLayout(const std::string &where, const Settings &own, SuiteStream *stream) {
    if (stream->kind == "misr") {
      for (const auto &[key, given] :
           std::vector<std::pair<const char *, bool>>{{"size", own.size.has_value()},
                                                      {"format", own.format.has_value()},
                                                      {"stride", own.stride.has_value()},
                                                      {"planeHeight", own.planeHeight.has_value()},
                                                      {"crop", own.crop.has_value()}}) {
        if (given) {
          return Fail(host::Member(where, key), "describes raw YUV input; this is a MISR stream");
        }
      }
      const auto payload = own.payloadSize ? own.payloadSize : defaults_.payloadSize;
      stream->payloadSize = payload ? std::to_string(*payload) : "";
      return true;
    }
    if (own.payloadSize) {
      return Fail(where + ".payloadSize", "describes MISR input; this is a CRC stream");
    }
    const auto size = own.size ? own.size : defaults_.size;
    // A decoder in the check's own process gives the size and the format;
    // given, they must agree with it.
    const bool decodedHere = DecodedInProcess(own, *stream);
    if (!size && !decodedHere) {
      return Fail(where, "a " + std::string(stream->kind == kMd5Kind ? "MD5" : "CRC") +
                             " stream needs \"size\" (here or in \"defaults\")");
    }
    // The result of ParseSize needs no test here, because StringSetting accepted the same text
    // earlier.
    if (size) {
      stream->size = *size;
      ParseSize(stream->size, &stream->width, &stream->height);
    }
    // An in-process decoder leaves the format empty, as it supplies its own; otherwise the last
    // resort is nv12.
    stream->format = own.format         ? *own.format
                     : defaults_.format ? *defaults_.format
                     : decodedHere      ? ""
                                        : "nv12";
    const host::FrameFormat *format = host::FindFrameFormat(stream->format);
    // The restriction covers formats the library cannot sign and so does not apply to MD5 streams.
    // An empty or unknown format finds no entry and is passed over.
    if (stream->kind != kMd5Kind && format != nullptr && !format->librarySigns) {
      return Fail(own.format ? where + ".format" : "$.defaults.format",
                  host::LibraryFormatRefusal(*format, "CRC"));
    }
    const auto stride = own.stride ? own.stride : defaults_.stride;
    const auto planeHeight = own.planeHeight ? own.planeHeight : defaults_.planeHeight;
    // Numbers are stored as decimal text, with an empty string for a value that was not given;
    // Whole has refused 0, so no text of "0" arises.
    stream->stride = stride ? std::to_string(*stride) : "";
    stream->planeHeight = planeHeight ? std::to_string(*planeHeight) : "";
    stream->crop = own.crop ? *own.crop : defaults_.crop ? *defaults_.crop : "";
    return true;
  }

  bool ApplyDecoder(const std::string &where, const Settings &own, SuiteStream *stream) {
    // A decoder named in the stream contradicts a raw input, but one from "defaults" is meant for
    // the other streams and is ignored.
    if (!stream->input.empty()) {
      if (own.decoder) {
        return Fail(where + ".decoder", "a raw \"input\" is read as it is and takes no decoder");
      }
      return true;
    }
    // A decoder from "defaults" that does not suit this stream is this
    // stream's problem.
    const std::string from = own.decoder ? where + ".decoder" : where;
    if (!own.decoder && !defaults_.decoder) {
      return Fail(where, "a \"bitstream\" needs a \"decoder\" (here or in \"defaults\")");
    }
    stream->decoder = own.decoder ? *own.decoder : *defaults_.decoder;
    const auto found = manifest_->decoders.find(stream->decoder);
    if (found == manifest_->decoders.end()) {
      return Fail(own.decoder ? from : "$.defaults.decoder",
                  "no decoder named " + Json(stream->decoder).dump() +
                      " (\"decoders\" names them; built in: ffmpeg, gstreamer, libav)");
    }
    if (found->second.inProcess) {
      if (stream->kind == "misr") {
        return Fail(from, "decoder " + stream->decoder +
                              " decodes pictures for a CRC stream, not MISR metadata");
      }
      return true;
    }
    // The command line is built once here and then dropped. It serves to show, while the manifest
    // is loading, that the template can be filled in for this stream.
    std::vector<std::string> argv;
    std::string reason;
    if (!DecoderArgv(found->second, *stream, &argv, &reason)) {
      return Fail(from, reason);
    }
    return true;
  }

  // Settings replace their defaults as a whole: a stream's "skip" list is not added to the default
  // list. The method cannot fail and returns true so that ReadStream can chain it with the other
  // steps.
  bool ApplyChecks(const Settings &own, SuiteStream *stream) {
    stream->search = own.search ? *own.search : defaults_.search.value_or(false);
    stream->skipDuplicates =
        own.skipDuplicates ? *own.skipDuplicates : defaults_.skipDuplicates.value_or(false);
    stream->skip = own.skip ? *own.skip : defaults_.skip.value_or("");
    const auto frames = own.frames ? own.frames : defaults_.frames;
    stream->frames = frames ? std::to_string(*frames) : "";
    stream->timeout = own.timeout ? *own.timeout : defaults_.timeout.value_or(0);
    return true;
  }

  const std::string path_;
  const std::string dir_;
  const ManifestOptions &options_;
  Manifest *manifest_;
  std::string *error_;
  // Filled by Read before the streams are read; a fluster file has no such section, so it stays
  // empty there.
  Settings defaults_;
};

// These are the keys ReadSetting handles; what belongs to a single stream, such as its name, paths
// and expectations, is missing here and so is refused in "defaults".
const std::vector<std::string> ManifestReader::kDefaultKeys = {
    "decoder",     "kind",   "size",           "format", "stride", "planeHeight", "crop",
    "payloadSize", "search", "skipDuplicates", "skip",   "frames", "timeout"};
// Holds the default keys and those that ReadStream, ReadExpectations and ReadCompare pick out of
// the entry themselves.
const std::vector<std::string> ManifestReader::kStreamKeys = {
    "name",           "input",  "bitstream", "decoder",     "reference", "streamMd5",   "kind",
    "size",           "format", "stride",    "planeHeight", "crop",      "payloadSize", "search",
    "skipDuplicates", "skip",   "frames",    "timeout",     "expected",  "reason",      "bug",
    "flaky",          "compare"};

}  // namespace

bool AddCommandDecoder(Manifest *manifest, const std::string &option, std::string *decoder,
                       std::string *error) {
  // A space or tab is what marks a command template; a single word is taken as a decoder's name,
  // even if a program of that name exists.
  if (decoder->find_first_of(" \t") == std::string::npos) {
    if (manifest->decoders.count(*decoder) == 0) {
      *error = option + ": no decoder named " + Json(*decoder).dump() +
               " (built in: ffmpeg, gstreamer; or give a command template)";
      return false;
    }
    return true;
  }
  DecoderTemplate command;
  command.name = option;
  command.words = SplitWords(*decoder);
  if (!CheckPlaceholders(command.words, error)) {
    *error = option + ": " + *error;
    return false;
  }
  // The template is stored under the option's own name, and decoder is changed to that name so
  // that the caller can look it up like any other. A second template for the same option replaces
  // the first.
  manifest->decoders[option] = command;
  *decoder = option;
  return true;
}

bool LoadManifest(const std::string &path, Manifest *manifest, std::string *error,
                  const ManifestOptions &options) {
  *manifest = Manifest();
  // The manifest was reset just before, so nothing of an earlier load remains. After a false
  // result its contents are incomplete and only the error is meaningful.
  manifest->path = path;
  ManifestReader reader(path, options, manifest, error);
  return reader.Read();
}

}  // namespace framesig::suite
