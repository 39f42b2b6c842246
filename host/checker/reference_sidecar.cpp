/*
 * Keeps a JSON description beside a reference, so that a later check can take its options from the
 * recording. SidecarText and ParseSidecar convert between the struct and JSON; WriteSidecar and
 * ReadSidecar add the file handling around them. ApplySidecar then fills in options that were left
 * open and refuses those that contradict the recording. The kind decides the contents throughout:
 * a MISR sidecar carries a payload size, the other kinds a frame layout.
 */
#include "checker/reference_sidecar.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "checker/file_target.h"
#include "checker/kind.h"
#include "frame/frame_format.h"
#include "frame/number.h"
#include "report/json_reading.h"

namespace framesig::host {

namespace {

constexpr const char kPrivateSuffix[] = ".partial";
// A sidecar is a few hundred bytes; anything far larger is no sidecar.
constexpr std::streamsize kMaxSidecarBytes = 64 * 1024;
// The limit ReadCount sets on sizes, offsets and frame counts, so that an absurd number is refused
// before the layout is computed from it.
constexpr uint64_t kMaxCount = 0xFFFFFFFFFFFFull;

std::string Number(uint64_t value) {
  return std::to_string(value);
}

std::string SizeText(uint64_t width, uint64_t height) {
  return Number(width) + "x" + Number(height);
}

std::string CropText(const LayoutRequest &layout) {
  return Number(layout.cropX) + "," + Number(layout.cropY) + "," + Number(layout.cropWidth) + "," +
         Number(layout.cropHeight);
}

// Writing, parsing and applying all branch on this, so they agree on which members a kind has. A
// change here changes the file format.
bool HasLayout(uint32_t kind) {
  return kind != VIDEO_CRC_MODE_MISR;
}

// The caller must have had ExpectMembers accept the key as a count: at() throws when the member is
// missing, and get() throws on a string. *value is written only when the count is in range.
bool ReadCount(const OrderedJson &object, const char *key, const std::string &where,
               uint64_t *value, std::string *error) {
  const OrderedJson &member = object.at(key);
  const uint64_t count = member.get<uint64_t>();
  if (count > kMaxCount) {
    *error = Member(where, key) + ": " + Number(count) + " is out of range";
    return false;
  }
  *value = count;
  return true;
}

// Needs sidecar->kind to be set already, as the layout rules are chosen from it. It writes into
// sidecar->layout as it goes, so a failure can leave that partly filled; ParseSidecar therefore
// passes a local object.
bool ReadLayout(const OrderedJson &json, ReferenceSidecar *sidecar, std::string *error) {
  // The order of the three checks matters: the first one establishes that size and crop are
  // objects, and only then are their own members examined.
  if (!ExpectMembers(json, "$",
                     {{"format", kJsonString, true},
                      {"size", kJsonObject, true},
                      {"stride", kJsonCount, true},
                      {"plane_height", kJsonCount, true},
                      {"crop", kJsonObject, true}},
                     error) ||
      !ExpectMembers(json["size"], "$.size",
                     {{"width", kJsonCount, true}, {"height", kJsonCount, true}}, error) ||
      !ExpectMembers(json["crop"], "$.crop",
                     {{"x", kJsonCount, true},
                      {"y", kJsonCount, true},
                      {"width", kJsonCount, true},
                      {"height", kJsonCount, true}},
                     error)) {
    return false;
  }
  const std::string name = json["format"].get<std::string>();
  const FrameFormat *format = FindFrameFormat(name);
  if (format == nullptr) {
    *error = "$.format: '" + name + "' is no format framesig knows";
    return false;
  }
  LayoutRequest &layout = sidecar->layout;
  layout.format = format->format;
  if (!ReadCount(json["size"], "width", "$.size", &layout.width, error) ||
      !ReadCount(json["size"], "height", "$.size", &layout.height, error) ||
      !ReadCount(json, "stride", "$", &layout.stride, error) ||
      !ReadCount(json, "plane_height", "$", &layout.planeHeight, error) ||
      !ReadCount(json["crop"], "x", "$.crop", &layout.cropX, error) ||
      !ReadCount(json["crop"], "y", "$.crop", &layout.cropY, error) ||
      !ReadCount(json["crop"], "width", "$.crop", &layout.cropWidth, error) ||
      !ReadCount(json["crop"], "height", "$.crop", &layout.cropHeight, error)) {
    return false;
  }
  // Must be set before ResolveLayout. The resolved layout itself is dropped, since only the fault
  // is of interest: numbers that are each in range can still contradict one another, for instance
  // a crop that reaches outside the frame.
  layout.forLibrary = LibraryKind(sidecar->kind);
  FrameLayout resolved;
  const LayoutFault fault = ResolveLayout(layout, &resolved);
  if (fault != LayoutFault::kNone) {
    *error =
        "the layout is not one a reference is recorded from: " + DescribeLayoutFault(fault, layout);
    return false;
  }
  return true;
}

// Writes text to fd whole. Returns the errno of a failure, 0 on success.
int WriteWhole(int fd, const std::string &text) {
  size_t written = 0;
  while (written < text.size()) {
    // May write less than asked: if 200 of 500 bytes go out, the next round starts at offset 200
    // with 300 left.
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A write that returns 0 makes no progress and sets no errno; it is reported as EIO, as
    // repeating it could loop forever.
    if (n <= 0) {
      return n < 0 ? errno : EIO;
    }
    written += static_cast<size_t>(n);
  }
  // The data is forced out before the caller renames the file. Otherwise a crash could leave the
  // final name on a file whose contents never reached the disk.
  return fsync(fd) == 0 ? 0 : errno;
}

// "--size 352x288 contradicts clip.yuvs.json: clip.yuvs was recorded from
// 176x144 frames".
std::string Contradiction(const std::string &option, const std::string &given,
                          const std::string &sidecarPath, const std::string &recorded) {
  return option + " " + given + " contradicts " + sidecarPath + ": the reference was recorded " +
         recorded;
}

// Settles one option against the recording. An empty option takes the recorded value; one that
// could be read (given) and differs is refused. Text that could not be read passes unchanged,
// without being called a contradiction. With 352x288 recorded, an empty --size becomes 352x288 and
// 176x144 is an error.
bool CheckOption(std::string *option, const char *name, bool given, bool same,
                 const std::string &recordedValue, const std::string &recordedWords,
                 const std::string &sidecarPath, std::string *error) {
  if (option->empty()) {
    *option = recordedValue;
    return true;
  }
  if (given && !same) {
    *error = Contradiction(name, *option, sidecarPath, recordedWords);
    return false;
  }
  return true;
}

// The stride and the plane height are the input's buffers, not the
// reference's: a padded decode signs as the packed frames it was recorded
// from, so a check may give others; when it gives none, the recording's are
// the likeliest.
bool TakeOption(std::string *option, const std::string &recorded) {
  if (option->empty()) {
    *option = recorded;
  }
  return true;
}

// The && chain stops at the first contradiction, so options settled before it may already be
// filled in when this returns false. A caller should not go on with geometry after a failure.
bool ApplyLayout(const LayoutRequest &recorded, const std::string &sidecarPath, bool rawFrames,
                 GeometryArgs *geometry, std::string *error) {
  const FrameFormat &format = FrameFormatOf(recorded.format);
  const FrameFormat *givenFormat = FindFrameFormat(geometry->format);
  uint64_t width = 0;
  uint64_t height = 0;
  // Options are compared as parsed numbers, not as text. cropRead and sizeRead keep an unreadable
  // option, whose numbers mean nothing, from being reported as a contradiction.
  const bool sizeRead = ReadSizeOption(geometry->size, &width, &height);
  uint64_t crop[4] = {};
  const bool cropRead = ReadCropOption(geometry->crop, crop);
  const std::string size = SizeText(recorded.width, recorded.height);
  const std::string cropText = CropText(recorded);
  // Stride and plane height are filled in for raw frames alone; for other input they stay as the
  // user left them. Neither can cause a refusal, because TakeOption always returns true.
  return CheckOption(&geometry->format, "--format", givenFormat != nullptr,
                     givenFormat != nullptr && givenFormat->format == recorded.format, format.name,
                     std::string("from ") + format.name + " frames", sidecarPath, error) &&
         CheckOption(&geometry->size, "--size", sizeRead,
                     width == recorded.width && height == recorded.height, size,
                     "from " + size + " frames", sidecarPath, error) &&
         (!rawFrames || TakeOption(&geometry->stride, Number(recorded.stride))) &&
         (!rawFrames || TakeOption(&geometry->planeHeight, Number(recorded.planeHeight))) &&
         CheckOption(&geometry->crop, "--crop", cropRead,
                     crop[0] == recorded.cropX && crop[1] == recorded.cropY &&
                         crop[2] == recorded.cropWidth && crop[3] == recorded.cropHeight,
                     cropText, "with the crop " + cropText, sidecarPath, error);
}

}  // namespace

std::string SidecarPath(const std::string &reference) {
  return reference + kSidecarSuffix;
}

// Gives the time in UTC to the second, so the epoch itself reads 1970-01-01T00:00:00Z; that is 20
// characters, well within the buffer. Returns an empty string when the time cannot be converted.
std::string UtcTimestamp() {
  const time_t now = time(nullptr);
  struct tm utc = {};
  char text[32] = {};
  if (gmtime_r(&now, &utc) == nullptr ||
      strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) {
    return std::string();
  }
  return text;
}

// Has to stay in step with ParseSidecar: a member renamed or left out here makes the sidecar
// unreadable there. A change that older readers would misunderstand needs another kSidecarVersion,
// which they refuse by number.
std::string SidecarText(const ReferenceSidecar &sidecar) {
  OrderedJson json;
  json["framesig"] = {{"sidecar", kSidecarVersion}, {"version", sidecar.version}};
  json["kind"] = KindOption(sidecar.kind);
  if (HasLayout(sidecar.kind)) {
    const LayoutRequest &layout = sidecar.layout;
    json["format"] = FrameFormatOf(layout.format).name;
    json["size"] = {{"width", layout.width}, {"height", layout.height}};
    json["stride"] = layout.stride;
    json["plane_height"] = layout.planeHeight;
    json["crop"] = {{"x", layout.cropX},
                    {"y", layout.cropY},
                    {"width", layout.cropWidth},
                    {"height", layout.cropHeight}};
  } else {
    json["payload_size"] = sidecar.payloadSize;
  }
  json["frames"] = sidecar.frames;
  // Left out when empty; the parser treats this member as optional and then leaves the field
  // empty.
  if (!sidecar.decoder.empty()) {
    json["decoder"] = sidecar.decoder;
  }
  json["recorded"] = sidecar.recorded;
  // Replaced bytes rather than an exception: a command line is the user's.
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Checks in stages, each relying on the one before: valid JSON, the framesig object, the version,
// the members common to all kinds, then those of the kind found.
bool ParseSidecar(const std::string &text, ReferenceSidecar *sidecar, std::string *error) {
  OrderedJson json;
  if (!ParseJson(text, &json, error)) {
    return false;
  }
  // Asks contains before using [], which on a JSON object that can be modified would add the
  // missing member as null.
  if (!json.is_object() || !json.contains("framesig") || !json["framesig"].is_object()) {
    *error = "it is not a framesig reference sidecar (no \"framesig\" object)";
    return false;
  }
  if (!ExpectMembers(json["framesig"], "$.framesig",
                     {{"sidecar", kJsonCount, true}, {"version", kJsonString, true}}, error)) {
    return false;
  }
  const uint64_t version = json["framesig"]["sidecar"].get<uint64_t>();
  // Compared before the other members are looked at, so a sidecar of another version is reported
  // as that and not as one with missing or wrong members.
  if (version != kSidecarVersion) {
    *error = "it is a sidecar of version " + Number(version) + "; this framesig reads version " +
             Number(kSidecarVersion);
    return false;
  }
  // Covers what both kinds share. The layout or the payload size is checked further down, once the
  // kind is known.
  if (!ExpectMembers(json, "$",
                     {{"kind", kJsonString, true},
                      {"frames", kJsonCount, true},
                      {"decoder", kJsonString, false},
                      {"recorded", kJsonString, true}},
                     error)) {
    return false;
  }
  // Everything is collected in a local object and copied out at the end, so a failure leaves the
  // caller's sidecar untouched.
  ReferenceSidecar read;
  if (!KindOfOption(json["kind"].get<std::string>(), &read.kind)) {
    *error =
        "$.kind: '" + json["kind"].get<std::string>() + "' is not " + KindOptions(", ", " or ");
    return false;
  }
  read.version = json["framesig"]["version"].get<std::string>();
  read.recorded = json["recorded"].get<std::string>();
  if (json.contains("decoder")) {
    read.decoder = json["decoder"].get<std::string>();
  }
  if (!ReadCount(json, "frames", "$", &read.frames, error)) {
    return false;
  }
  // read.kind is set by now, which both this choice and ReadLayout depend on.
  if (HasLayout(read.kind)) {
    if (!ReadLayout(json, &read, error)) {
      return false;
    }
  } else if (!ExpectMembers(json, "$", {{"payload_size", kJsonCount, true}}, error) ||
             !ReadCount(json, "payload_size", "$", &read.payloadSize, error)) {
    return false;
  }
  *sidecar = read;
  return true;
}

SidecarRead ReadSidecar(const std::string &reference, ReferenceSidecar *sidecar,
                        std::string *error) {
  const std::string path = SidecarPath(reference);
  struct stat info = {};
  // Only a missing file counts as absent, and the check can go on without it. Another failure,
  // such as a folder that may not be searched, continues to the tests below, so that a sidecar
  // which exists but cannot be read is not silently ignored.
  if (stat(path.c_str(), &info) != 0 && errno == ENOENT) {
    return SidecarRead::kAbsent;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in || !S_ISREG(info.st_mode)) {
    *error = "cannot read " + path + ", the sidecar of " + reference + ": " +
             (in ? "not a regular file" : strerror(errno));
    return SidecarRead::kBad;
  }
  // Reads one byte more than allowed, which shows an oversized file without asking for its size:
  // 65536 bytes are accepted, 65537 are refused, and the rest of a huge file is not read.
  std::string text(static_cast<size_t>(kMaxSidecarBytes) + 1, '\0');
  in.read(&text[0], kMaxSidecarBytes + 1);
  text.resize(static_cast<size_t>(in.gcount()));
  std::string reason;
  // Tests bad() and not fail(), because a file shorter than the buffer ends the read with the fail
  // and end-of-file bits set, which is the normal case here.
  if (in.bad()) {
    reason = "cannot read it";
  } else if (text.size() > static_cast<size_t>(kMaxSidecarBytes)) {
    reason = "it is larger than a sidecar ever is";
  } else if (ParseSidecar(text, sidecar, &reason)) {
    return SidecarRead::kRead;
  }
  *error = path + ", the sidecar of " + reference + ": " + reason +
           " (remove or fix it, or record the reference again)";
  return SidecarRead::kBad;
}

// Writes a private file beside the destination and renames it into place, so a reader does not
// meet a half-written sidecar and a failed write leaves the previous one as it was.
bool WriteSidecar(const std::string &reference, const ReferenceSidecar &sidecar,
                  std::string *error) {
  const std::string path = SidecarPath(reference);
  const FileTarget target = ResolveFileTarget(path);
  const std::string destination = target.inPlace ? path : target.destination;
  const std::string privateFile = destination + kPrivateSuffix;
  const int fd = open(privateFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // reason keeps the first error through the steps that follow, and a later step that depends on
  // success is skipped once it is nonzero.
  int reason = fd < 0 ? errno : WriteWhole(fd, SidecarText(sidecar));
  // close stands before the test of reason so that the descriptor is closed even after a failed
  // write; its own error counts only when nothing failed earlier.
  if (fd >= 0 && close(fd) != 0 && reason == 0) {
    reason = errno;
  }
  if (reason == 0 && rename(privateFile.c_str(), destination.c_str()) != 0) {
    reason = errno;
  }
  if (reason == 0) {
    return true;
  }
  // The error number was saved in reason, so whatever unlink does to errno cannot alter the
  // message.
  unlink(privateFile.c_str());
  *error = "cannot write " + path + ", the sidecar of " + reference + ": " + strerror(reason);
  return false;
}

// Removes the file only when it parses as a sidecar, so an unrelated JSON file that happens to
// have this name is kept.
void RemoveSidecar(const std::string &reference) {
  ReferenceSidecar ignored;
  std::string error;
  if (ReadSidecar(reference, &ignored, &error) == SidecarRead::kRead) {
    unlink(SidecarPath(reference).c_str());
  }
}

// geometry, payloadSizeGiven and payloadSize are both input and output: they hold what the user
// gave and receive what the recording adds. Which of them is used depends on the kind.
bool ApplySidecar(const ReferenceSidecar &sidecar, const std::string &sidecarPath, uint32_t kind,
                  bool rawFrames, GeometryArgs *geometry, bool *payloadSizeGiven,
                  uint64_t *payloadSize, std::string *error) {
  // Compared first, because the kind decides which fields of the sidecar were filled at all.
  if (sidecar.kind != kind) {
    *error = sidecarPath + " says the reference is a " + KindOption(sidecar.kind) +
             " reference, not " + KindOption(kind);
    return false;
  }
  if (HasLayout(kind)) {
    return ApplyLayout(sidecar.layout, sidecarPath, rawFrames, geometry, error);
  }
  // With 64 recorded, a size not given becomes 64 and is marked as given; a given 64 passes, and a
  // given 32 is refused.
  if (!*payloadSizeGiven) {
    *payloadSizeGiven = true;
    *payloadSize = sidecar.payloadSize;
  } else if (*payloadSize != sidecar.payloadSize) {
    *error = Contradiction("--payload-size", Number(*payloadSize), sidecarPath,
                           "from " + Number(sidecar.payloadSize) + "-byte metadata blocks");
    return false;
  }
  return true;
}

}  // namespace framesig::host
