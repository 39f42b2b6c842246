// Captures the library's log: the test executable defines __android_log_print,
// which interposes the log library's, and records every message.
#ifndef FRAMESIG_TESTS_LOG_CAPTURE_H
#define FRAMESIG_TESTS_LOG_CAPTURE_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace framesig_test {

struct LogLine {
  int priority;
  std::string tag;
  std::string text;
  bool operator==(const LogLine &other) const {
    return priority == other.priority && tag == other.tag && text == other.text;
  }
};

void PrintTo(const LogLine &line, std::ostream *os);

constexpr int kDebug = 3;
constexpr int kInfo = 4;
constexpr int kWarn = 5;
constexpr int kError = 6;

// Messages recorded since the last ClearLog(), in order.
std::vector<LogLine> LogLines();
// Only the texts, in order.
std::vector<std::string> LogTexts();
void ClearLog();

// A recorded line with the library's tag.
LogLine Line(int priority, const std::string &text);

// Base fixture: every test starts with an empty log and the initial mask.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_LOG_CAPTURE_H
