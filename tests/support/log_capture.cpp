/*
 * Replaces the Android log function and keeps each message in a shared list, so that tests can
 * compare what was logged with lines built by Line. A mutex guards the list against logging from
 * other threads, and readers get copies. LogTest empties the list before each test and sets the
 * info mask both before and after it.
 */
#include "log_capture.h"

#include <stdarg.h>
#include <stdio.h>

#include <mutex>
#include <ostream>

#include "framesig.h"

namespace {

std::mutex g_mutex;
std::vector<framesig_test::LogLine> g_lines;

constexpr char kTag[] = "VIDEO_CRC_CHECKER";

}  // namespace

extern "C" __attribute__((visibility("default"))) int __android_log_print(int prio, const char *tag,
                                                                          const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // The first vsnprintf only measures, but it uses up its argument list, so the second needs one
  // of its own.
  va_list copy;
  va_copy(copy, args);
  const int length = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  vsnprintf(text.data(), text.size() + 1, fmt, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lines.push_back({prio, tag != nullptr ? tag : "", text});
  return length;
}

namespace framesig_test {

void PrintTo(const LogLine &line, std::ostream *os) {
  *os << "{" << line.priority << ", " << line.tag << ", \"" << line.text << "\"}";
}

std::vector<LogLine> LogLines() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lines;
}

std::vector<std::string> LogTexts() {
  std::vector<std::string> texts;
  // No lock is taken here: LogLines takes it, and the mutex is not recursive.
  for (const LogLine &line : LogLines()) {
    texts.push_back(line.text);
  }
  return texts;
}

void ClearLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lines.clear();
}

LogLine Line(int priority, const std::string &text) {
  return {priority, kTag, text};
}

void LogTest::SetUp() {
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_INFO);
  ClearLog();
}

void LogTest::TearDown() {
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_INFO);
}

}  // namespace framesig_test
