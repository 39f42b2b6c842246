/*
 * Gives the fuzz targets a log sink, temporary reference files, the splitting of an input into
 * operations and file bytes, and the writing of seeds. A run enters through StartScript, which
 * divides the input, stores its tail in the reference file and resets the log mask. Seeds go the
 * other way: Recording has a checker write a file and reads it back with Contents, ScriptInput
 * puts a script in front, and WriteSeed stores the result. Failed opens and writes go to Require
 * like broken properties, so they abort too.
 */
#include "fuzz_support.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// The library's messages are formatted in full, so that a message whose
// arguments reach outside what they point at is found, and then dropped;
// with FRAMESIG_FUZZ_LOG set in the environment they are printed, which
// helps when replaying a finding.
extern "C" __attribute__((visibility("default"))) int __android_log_print(int priority,
                                                                          const char *tag,
                                                                          const char *fmt, ...) {
  // Read once, at the first message; changing the variable later in the process has no effect.
  static const bool print = getenv("FRAMESIG_FUZZ_LOG") != nullptr;
  char text[1024];
  va_list args;
  va_start(args, fmt);
  const int length = vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (print) {
    fprintf(stderr, "%d %s: %s\n", priority, tag, text);
  }
  // vsnprintf returns the length of the whole message, so this can exceed the 1023 characters that
  // fit in text.
  return length;
}

namespace framesig_fuzz {

namespace {
// The files this process made, removed at exit.
constexpr int kMaxFiles = 32;
// The paths are copied here so that removal at exit does not depend on any ReferenceFile still
// being alive.
char g_paths[kMaxFiles][512];
int g_fileCount = 0;

// Runs on a normal exit only: abort skips exit handlers, so a run that Require ends leaves its
// files behind.
void RemoveFiles() {
  for (int file = 0; file < g_fileCount; ++file) {
    unlink(g_paths[file]);
  }
}
}  // namespace

ReferenceFile::ReferenceFile(const char *suffix) {
  const char *base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkstemps needs the six X's directly before the suffix, whose
  // length it is given, and replaces them in place, so pattern then holds the real path.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/framesig-fuzz-XXXXXX" + suffix;
  const int fd = mkstemps(pattern.data(), static_cast<int>(std::string(suffix).size()));
  Require(fd >= 0, "cannot create the reference file");
  close(fd);
  path_ = pattern;
  // Checked before the copy: the slot must exist and the path must leave room for its terminator.
  Require(g_fileCount < kMaxFiles && path_.size() < sizeof g_paths[0], "too many files");
  snprintf(g_paths[g_fileCount], sizeof g_paths[0], "%s", path_.c_str());
  if (g_fileCount++ == 0) {
    atexit(RemoveFiles);
  }
}

void ReferenceFile::Write(const uint8_t *data, size_t size) {
  FILE *file = fopen(path_.c_str(), "wb");
  Require(file != nullptr, "cannot write the reference file");
  // fwrite returns 0 for an empty item, so size 0 is accepted separately; opening with "wb" has
  // already emptied the file.
  Require(size == 0 || fwrite(data, size, 1, file) == 1, "cannot write the reference file");
  fclose(file);
}

std::string ReferenceFile::directory() const {
  return path_.substr(0, path_.rfind('/') + 1);
}

std::string ReferenceFile::name() const {
  return path_.substr(path_.rfind('/') + 1);
}

Script::Script(const uint8_t *data, size_t size) {
  // A first byte of 70 asks for 70 % 65 = 5 operations; if only 3 bytes follow, opCount is 3 and
  // restSize 0. The pointers refer into the input, which must outlive the Script.
  const size_t wanted = size == 0 ? 0 : data[0] % (kMaxScript + 1);
  const size_t available = size == 0 ? 0 : size - 1;
  ops = size == 0 ? data : data + 1;
  opCount = wanted < available ? wanted : available;
  rest = ops + opCount;
  restSize = available - opCount;
}

Script StartScript(ReferenceFile &reference, const uint8_t *data, size_t size) {
  const Script script(data, size);
  reference.Write(script.rest, script.restSize);
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_INFO);
  return script;
}

const char *SeedDirectory() {
  const char *dir = getenv("FRAMESIG_FUZZ_SEEDS");
  return dir != nullptr && *dir != '\0' ? dir : nullptr;
}

int WriteSeedsWhenAsked(void (*writeSeeds)(const char *dir)) {
  if (const char *dir = SeedDirectory()) {
    writeSeeds(dir);
    exit(0);
  }
  return 0;
}

void WriteSeed(const char *dir, const std::string &name, const std::string &bytes) {
  const std::string path = std::string(dir) + "/" + name;
  FILE *file = fopen(path.c_str(), "wb");
  Require(file != nullptr, "cannot create a seed file");
  Require(bytes.empty() || fwrite(bytes.data(), bytes.size(), 1, file) == 1,
          "cannot write a seed file");
  fclose(file);
}

std::string ScriptInput(const std::vector<uint8_t> &script, const std::string &rest) {
  Require(script.size() <= Script::kMaxScript, "script too long");
  // At most 64, so the modulo in Script's constructor gives the same length back.
  std::string input(1, static_cast<char>(script.size()));
  input.append(script.begin(), script.end());
  return input + rest;
}

std::string Contents(const std::string &path) {
  std::string text;
  FILE *file = fopen(path.c_str(), "rb");
  Require(file != nullptr, "cannot read a file the library wrote");
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) {
    text.append(block, got);
  }
  fclose(file);
  return text;
}

// Each call makes a new ReferenceFile and so uses up one of the kMaxFiles slots for the rest of
// the process.
std::string Recording(uint32_t kind, const std::function<void(framesig_test::Checker &)> &record) {
  ReferenceFile output(kind == VIDEO_CRC_MODE_CRC ? ".yuvs" : ".misr");
  {
    // The checker's scope ends before Contents reads the file back.
    framesig_test::Checker checker(1, kind);
    Require(checker.ConfigureOutput(output.directory(), output.name()) == VIDEO_CRC_OK,
            "cannot record a seed");
    record(checker);
  }
  return Contents(output.path());
}

void Require(bool condition, const char *what) {
  if (!condition) {
    fprintf(stderr, "framesig fuzz: property violated: %s\n", what);
    abort();
  }
}

}  // namespace framesig_fuzz
