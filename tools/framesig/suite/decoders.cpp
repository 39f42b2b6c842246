#include "decoders.h"

#include <ctype.h>

#include "frame/frame_format.h"

namespace framesig::suite {

namespace {

// Software decode of the first video stream, every frame as decoded
// (passthrough: no frame dropped or repeated to fit a frame rate). "file:"
// makes ffmpeg read the name as a file even where it holds a ':' that
// would name a protocol ("concat:a|b").
constexpr const char kFfmpegTemplate[] =
    "ffmpeg -hide_banner -loglevel error -nostdin -i file:{input} -map 0:v:0 "
    "-fps_mode passthrough -f rawvideo -pix_fmt {pix_fmt} -";
// -q keeps gst-launch's own messages off standard output, which carries the
// frames.
constexpr const char kGstreamerTemplate[] =
    "gst-launch-1.0 -q filesrc location={gst_input} ! decodebin ! videoconvert ! "
    "video/x-raw,format={gst_format} ! fdsink fd=1";

constexpr const char kInProcessDecoder[] = "libav";

constexpr const char *kPlaceholders[] = {"input",  "gst_input", "width",     "height",
                                         "format", "pix_fmt",   "gst_format"};

// text as one quoted property value of a gst-launch-1.0 pipeline: between
// double quotes, where whitespace, '!' and the like are plain characters,
// with the two characters gst-launch unescapes there ('\\' and '"') escaped.
std::string GstPropertyValue(const std::string &text) {
  std::string value = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') {
      value += '\\';
    }
    value += c;
  }
  return value + "\"";
}

bool IsPlaceholderName(const std::string &name) {
  if (name.empty()) {
    return false;
  }
  for (char c : name) {
    if (!islower(static_cast<unsigned char>(c)) && c != '_') {
      return false;
    }
  }
  return true;
}

bool KnownPlaceholder(const std::string &name) {
  for (const char *known : kPlaceholders) {
    if (name == known) {
      return true;
    }
  }
  return false;
}

// The value of a placeholder for stream; empty when it has none.
std::string PlaceholderValue(const std::string &name, const SuiteStream &stream) {
  const host::FrameFormat *format = host::FindFrameFormat(stream.format);
  if (name == "input") {
    return stream.bitstream;
  }
  if (name == "gst_input") {
    return stream.bitstream.empty() ? std::string() : GstPropertyValue(stream.bitstream);
  }
  if (name == "width" && stream.width != 0) {
    return std::to_string(stream.width);
  }
  if (name == "height" && stream.height != 0) {
    return std::to_string(stream.height);
  }
  if (format == nullptr) {
    return std::string();
  }
  if (name == "format") {
    return format->name;
  }
  if (name == "pix_fmt") {
    return format->pixFmt;
  }
  if (name == "gst_format") {
    return format->gstFormat;
  }
  return std::string();
}

// Calls found(name, start, length) for every "{name}" in word whose name is
// a placeholder name; other braces are plain text.
template <typename Found>
bool ForEachPlaceholder(const std::string &word, Found found) {
  size_t at = 0;
  while ((at = word.find('{', at)) != std::string::npos) {
    const size_t close = word.find('}', at + 1);
    if (close == std::string::npos) {
      break;
    }
    const std::string name = word.substr(at + 1, close - at - 1);
    if (!IsPlaceholderName(name)) {
      ++at;
      continue;
    }
    if (!found(name, at, close - at + 1)) {
      return false;
    }
    at = close + 1;
  }
  return true;
}

}  // namespace

std::vector<DecoderTemplate> BuiltInDecoders() {
  return {{"ffmpeg", SplitWords(kFfmpegTemplate), false},
          {"gstreamer", SplitWords(kGstreamerTemplate), false},
          {kInProcessDecoder, {}, true}};
}

std::vector<std::string> SplitWords(const std::string &command) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) {
        words.push_back(word);
      }
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) {
    words.push_back(word);
  }
  return words;
}

bool CheckPlaceholders(const std::vector<std::string> &words, std::string *error) {
  for (const std::string &word : words) {
    const bool ok = ForEachPlaceholder(word, [&](const std::string &name, size_t, size_t) {
      if (KnownPlaceholder(name)) {
        return true;
      }
      *error = "unknown placeholder {" + name +
               "} (known: {input}, {gst_input}, {width}, {height}, {format}, {pix_fmt}, "
               "{gst_format})";
      return false;
    });
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool DecoderArgv(const DecoderTemplate &decoder, const SuiteStream &stream,
                 std::vector<std::string> *argv, std::string *error) {
  argv->clear();
  for (const std::string &word : decoder.words) {
    std::string out;
    size_t copied = 0;
    const bool ok = ForEachPlaceholder(word, [&](const std::string &name, size_t at, size_t len) {
      const std::string value = PlaceholderValue(name, stream);
      if (value.empty()) {
        *error =
            "decoder " + decoder.name + " uses {" + name + "}, which " +
            (stream.kind == "misr" ? std::string("a MISR stream") : "format " + stream.format) +
            " does not have";
        return false;
      }
      out += word.substr(copied, at - copied) + value;
      copied = at + len;
      return true;
    });
    if (!ok) {
      return false;
    }
    argv->push_back(out + word.substr(copied));
  }
  if (argv->empty()) {
    *error = "decoder " + decoder.name + " has an empty command";
    return false;
  }
  return true;
}

}  // namespace framesig::suite
