/*
 * Reads an MD5 reference into one list of frame entries or a single stream digest, and writes
 * recordings in the same three formats. ReadMd5Reference picks the format by extension, loads the
 * whole text and hands it to one reader per format; the readers append entries in file order,
 * which is the order frames are later compared in. CheckMd5Sizes then holds the entries against
 * the layout, using the sizes and line numbers the readers kept. On the writing side, Md5Writer
 * goes through Open, Add for each frame and Close; JSON digests wait in memory until Close.
 */
#include "checker/md5_reference.h"

#include <errno.h>
#include <string.h>

#include <fstream>
#include <sstream>

#include "framesig.h"
#include "report/json_reading.h"

namespace framesig::host {

namespace {

// An array rather than a pointer, so that sizeof less one is its length, 4.
constexpr char kStreamPrefix[] = "MD5=";
constexpr char kChecksumsKey[] = "md5_checksums";
constexpr size_t kFrameMd5Columns = 6;
// Columns count from 0: in "0, 0, 0, 1, 38016, HASH" the size is column 4 and the hash column 5.
constexpr size_t kSizeColumn = 4;
constexpr size_t kHashColumn = 5;
// What FFmpeg writes for rawvideo: its default rate and an unknown aspect.
constexpr char kRawvideoTimeBase[] = "1/25";

// Blanks include the carriage return, so files with CRLF line ends parse like the others. For "
// ab\r" the first kept index is 1 and the last 2, which gives a length of 2.
std::string Trim(const std::string &text) {
  const char *blank = " \t\r\n";
  const size_t first = text.find_first_not_of(blank);
  if (first == std::string::npos) {
    return std::string();
  }
  return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

std::string At(const std::string &name, uint64_t line) {
  return name + " line " + std::to_string(line) + ": ";
}

bool ReadText(const std::string &path, const std::string &name, std::string *text,
              std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + name + ": " + strerror(errno);
    return false;
  }
  std::ostringstream content;
  // An empty file makes this insertion fail on content, not on in, so it passes as empty text and
  // is refused later for holding no MD5.
  content << in.rdbuf();
  if (in.bad()) {
    *error = "cannot read " + name;
    return false;
  }
  *text = content.str();
  return true;
}

// Blank lines are kept, since the readers take index + 1 as the line number in their messages. A
// last line without a newline counts too.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool ParseCount(const std::string &text, uint64_t *value) {
  // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so the loop below
  // cannot overflow. Signs, blanks and empty text are refused.
  if (text.empty() || text.size() > 19) {
    return false;
  }
  uint64_t parsed = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    parsed = parsed * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = parsed;
  return true;
}

// A '#' header line's value for key ("#hash: MD5" -> "MD5"); false for
// another line.
bool HeaderValue(const std::string &line, const std::string &key, std::string *value) {
  const std::string prefix = "#" + key + ":";
  if (line.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  *value = Trim(line.substr(prefix.size()));
  return true;
}

// Takes headers and rows in one pass, so a header affects just the rows after it. The format
// header has to come before the first row, and rows of streams other than the video one are
// checked for form but not kept.
bool ReadFrameMd5(const std::string &text, const std::string &name, Md5Reference *reference,
                  std::string *error) {
  const std::vector<std::string> lines = Lines(text);
  bool sawFormat = false;
  // Stands when no media_type header marks a video stream.
  std::string videoStream = "0";
  for (size_t i = 0; i < lines.size(); ++i) {
    const uint64_t number = i + 1;
    const std::string line = Trim(lines[i]);
    if (line.empty()) {
      continue;
    }
    if (line[0] == '#') {
      std::string value;
      if (HeaderValue(line, "format", &value)) {
        // Another value leaves this false, and the first row is then refused.
        sawFormat = value == "frame checksums";
      } else if (HeaderValue(line, "hash", &value) && value != "MD5") {
        *error = At(name, number) + "the frames are hashed with " + value +
                 "; framesig reads MD5 (ffmpeg -f framemd5)";
        return false;
      } else if (HeaderValue(line, "version", &value) && value != "2") {
        *error = At(name, number) + "framemd5 version " + value + "; framesig reads version 2";
        return false;
      } else if (line.compare(0, 12, "#media_type ") == 0 &&
                 line.find(": video") != std::string::npos) {
        // The prefix is 12 characters long: in "#media_type 1: video" the colon is at 13, so one
        // character, "1", is taken. If several headers name a video stream, the last one before a
        // row counts.
        videoStream = Trim(line.substr(12, line.find(':') - 12));
      }
      continue;
    }
    if (!sawFormat) {
      *error = name +
               " is not FFmpeg's framemd5: it does not begin with \"#format: frame "
               "checksums\" before its first row";
      return false;
    }
    std::vector<std::string> columns;
    std::istringstream row(line);
    for (std::string column; std::getline(row, column, ',');) {
      // FFmpeg pads its columns with spaces, which must go before the count and the hash are
      // parsed.
      columns.push_back(Trim(column));
    }
    Md5Entry entry;
    uint64_t size = 0;
    // The column count is tested first, so the two indexed reads stay within the row. This runs
    // before the stream test, so a malformed row of another stream also refuses the file.
    if (columns.size() != kFrameMd5Columns || !ParseCount(columns[kSizeColumn], &size) ||
        !ParseMd5Hex(columns[kHashColumn], &entry.digest)) {
      *error = At(name, number) +
               "expected \"stream, dts, pts, duration, size, hash\" with a 32-digit MD5, not '" +
               line + "'";
      return false;
    }
    if (columns[0] != videoStream) {
      continue;  // another stream's packets
    }
    entry.size = size;
    entry.line = number;
    reference->frames.push_back(entry);
  }
  return true;
}

// Reads either form of a .md5 file and lets them exclude each other from both sides: a stream line
// is refused after a frame or another stream line, and a frame line is refused after a stream
// line. Blank lines and '#' lines may stand anywhere.
bool ReadMd5List(const std::string &text, const std::string &name, Md5Reference *reference,
                 std::string *error) {
  const std::vector<std::string> lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const uint64_t number = i + 1;
    const std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (line.compare(0, sizeof kStreamPrefix - 1, kStreamPrefix) == 0) {
      Md5Digest digest = {};
      if (!reference->frames.empty() || reference->stream || !ParseStreamMd5(line, &digest)) {
        *error = At(name, number) +
                 "a whole-stream \"MD5=HASH\" line (ffmpeg -f md5) must be the file's only line, "
                 "with a 32-digit MD5";
        return false;
      }
      reference->stream = digest;
      continue;
    }
    Md5Entry entry;
    entry.line = number;
    // Without a blank, find_first_of gives npos and the whole line is the hash; "HASH  name" gives
    // HASH alone.
    const std::string hash = line.substr(0, line.find_first_of(" \t"));
    if (reference->stream || !ParseMd5Hex(hash, &entry.digest)) {
      *error = At(name, number) + "expected a 32-digit MD5, optionally followed by a name, not '" +
               line + "'";
      return false;
    }
    reference->frames.push_back(entry);
  }
  return true;
}

bool ReadMd5Json(const std::string &text, const std::string &name, Md5Reference *reference,
                 std::string *error) {
  OrderedJson json;
  // ParseJson puts its reason in *error, and the file's name is then set before it.
  if (!ParseJson(text, &json, error)) {
    *error = name + ": " + *error;
    return false;
  }
  // The type is tested first because the key is only looked for in an object.
  if (!json.is_object() || !json.contains(kChecksumsKey)) {
    *error = name + " holds no \"md5_checksums\" array, so it is not an MD5 reference" +
             (json.is_object() && json.contains("framesig")
                  ? " (it is a framesig sidecar, which goes beside a reference)"
                  : "");
    return false;
  }
  const OrderedJson &checksums = json[kChecksumsKey];
  if (!checksums.is_array()) {
    *error = name + ": \"md5_checksums\" must be an array of 32-digit MD5 strings";
    return false;
  }
  for (size_t i = 0; i < checksums.size(); ++i) {
    Md5Entry entry;
    // An entry here has no line of its own, so its place in the array, from 1, is kept instead.
    // Its size stays unset, and CheckMd5Sizes passes over it.
    entry.line = i + 1;
    // The type test must come first: get<std::string>() throws on a value that is not a string.
    if (!checksums[i].is_string() || !ParseMd5Hex(checksums[i].get<std::string>(), &entry.digest)) {
      *error = name + ": md5_checksums[" + std::to_string(i) + "] is not a 32-digit MD5 string";
      return false;
    }
    reference->frames.push_back(entry);
  }
  return true;
}

// Frame n has n as both dts and pts and a duration of 1, counted in units of the header's time
// base. With all three 64-bit values at 20 digits a row is 112 characters and its terminator,
// which fits the buffer.
std::string FrameMd5Row(uint64_t frame, uint64_t bytes, const Md5Digest &digest) {
  char row[128];
  snprintf(row, sizeof row, "0, %10llu, %10llu, %8d, %8llu, %s\n",
           static_cast<unsigned long long>(frame), static_cast<unsigned long long>(frame), 1,
           static_cast<unsigned long long>(bytes), Md5Hex(digest).c_str());
  return row;
}

}  // namespace

bool Md5FileFormatOf(const std::string &path, Md5FileFormat *format) {
  const struct {
    const char *extension;
    Md5FileFormat format;
  } kExtensions[] = {
      {".framemd5", Md5FileFormat::kFrameMd5},
      {".md5", Md5FileFormat::kMd5List},
      {".json", Md5FileFormat::kJson},
  };
  for (const auto &known : kExtensions) {
    const size_t length = strlen(known.extension);
    // The match is case-sensitive, and a path that is nothing but the extension is refused. Table
    // order does not matter: "a.framemd5" ends in "emd5", not ".md5".
    if (path.size() > length && path.compare(path.size() - length, length, known.extension) == 0) {
      *format = known.format;
      return true;
    }
  }
  return false;
}

// Blanks are trimmed around the whole text but not after the prefix, so "MD5= HASH" is refused for
// its length. The prefix itself must be in upper case.
bool ParseStreamMd5(const std::string &text, Md5Digest *digest) {
  std::string hash = Trim(text);
  if (hash.compare(0, sizeof kStreamPrefix - 1, kStreamPrefix) == 0) {
    hash = hash.substr(sizeof kStreamPrefix - 1);
  }
  return ParseMd5Hex(hash, digest);
}

bool ReadMd5Reference(const std::string &path, const std::string &name, Md5Reference *reference,
                      std::string *error) {
  *reference = Md5Reference();
  // The path is asked first and the name second, so a path without a known extension can still be
  // read if its name has one.
  if (!Md5FileFormatOf(path, &reference->format) && !Md5FileFormatOf(name, &reference->format)) {
    *error = "cannot tell the MD5 format of " + name +
             " from its extension: name it .framemd5, .md5 or .json";
    return false;
  }
  std::string text;
  if (!ReadText(path, name, &text, error)) {
    return false;
  }
  bool read = false;
  switch (reference->format) {
    case Md5FileFormat::kFrameMd5:
      read = ReadFrameMd5(text, name, reference, error);
      break;
    case Md5FileFormat::kMd5List:
      read = ReadMd5List(text, name, reference, error);
      break;
    case Md5FileFormat::kJson:
      read = ReadMd5Json(text, name, reference, error);
      break;
  }
  // The readers accept a file with nothing but headers, comments or an empty array, or with rows
  // of other streams alone; this is where such a file is refused.
  if (read && reference->frames.empty() && !reference->stream) {
    *error = name + " holds no MD5";
    return false;
  }
  return read;
}

bool CheckMd5Sizes(const Md5Reference &reference, const std::string &name, uint64_t frameBytes,
                   const std::string &layout, std::string *error) {
  for (size_t i = 0; i < reference.frames.size(); ++i) {
    const Md5Entry &entry = reference.frames[i];
    // Only framemd5 rows set a size; entries without one pass. The first row that differs ends the
    // check.
    if (entry.size && *entry.size != frameBytes) {
      *error = At(name, entry.line) + "frame " + std::to_string(i) + " is " +
               std::to_string(*entry.size) + " bytes, but " + layout + " frames are " +
               std::to_string(frameBytes) + " bytes";
      return false;
    }
  }
  return true;
}

Md5Writer::~Md5Writer() {
  if (file_ != nullptr) {
    fclose(file_);
  }
}

bool Md5Writer::Open(const std::string &path, Md5FileFormat format, uint64_t width, uint64_t height,
                     std::string *error) {
  path_ = path;
  format_ = format;
  file_ = fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    *error = "cannot create " + path + ": " + strerror(errno);
    return false;
  }
  // A list has no header, and a JSON file gets its whole text in Close.
  if (format != Md5FileFormat::kFrameMd5) {
    return true;
  }
  const std::string header =
      std::string("#format: frame checksums\n#version: 2\n#hash: MD5\n#software: framesig ") +
      FRAMESIG_VERSION_STRING + "\n#tb 0: " + kRawvideoTimeBase +
      "\n#media_type 0: video\n#codec_id 0: rawvideo\n#dimensions 0: " + std::to_string(width) +
      "x" + std::to_string(height) + "\n#sar 0: 0/1\n" +
      "#stream#, dts,        pts, duration,     size, hash\n";
  // Flushed at once, so that a file that cannot be written fails here, before any frame is hashed.
  if (fputs(header.c_str(), file_) < 0 || !Flush()) {
    *error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  return true;
}

// Called after the header and each row, so a full disk shows at the frame whose row did not fit
// instead of at Close, and rows already written outlast a run that stops early.
bool Md5Writer::Flush() {
  return fflush(file_) == 0;
}

bool Md5Writer::Add(const Md5Digest &digest, uint64_t bytes) {
  // Counts from 0 and advances even when the write below fails.
  const uint64_t frame = frames_++;
  switch (format_) {
    case Md5FileFormat::kFrameMd5:
      return fputs(FrameMd5Row(frame, bytes, digest).c_str(), file_) >= 0 && Flush();
    case Md5FileFormat::kMd5List:
      return fputs((Md5Hex(digest) + "\n").c_str(), file_) >= 0 && Flush();
    case Md5FileFormat::kJson:
      // Nothing is written yet, so for JSON a write error can first show in Close.
      held_.push_back(Md5Hex(digest));
      return true;
  }
  return false;
}

// Does nothing and succeeds when no file is open, which covers a check that never opened one and a
// second call.
bool Md5Writer::Close(std::string *error) {
  if (file_ == nullptr) {
    return true;
  }
  bool written = true;
  if (format_ == Md5FileFormat::kJson) {
    OrderedJson json;
    // With no frames held this still writes the key, with an empty array.
    json[kChecksumsKey] = held_;
    written = fputs((json.dump(2) + "\n").c_str(), file_) >= 0;
  }
  written = written && fflush(file_) == 0;
  const int reason = errno;
  // fclose stands first in the condition so that the file is closed even after a failed write;
  // file_ is then cleared so the destructor does not close it again.
  written = fclose(file_) == 0 && written;
  file_ = nullptr;
  if (!written) {
    *error = "cannot write " + path_ + ": " + strerror(reason);
  }
  return written;
}

}  // namespace framesig::host
