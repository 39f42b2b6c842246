// The library's diagnostic log: one process-wide mask, one tag, four priorities.
//
// Every message is exactly one __android_log_print call, made only when the
// message's mask bit is set at that moment. The macros keep the format string
// literal at the call site so that -Wformat checks every message.
#ifndef FRAMESIG_CORE_LOG_H
#define FRAMESIG_CORE_LOG_H

#include <stdint.h>

#include "framesig.h"

extern "C" int __android_log_print(int prio, const char *tag, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

namespace framesig {

// Android log priorities used by the library.
constexpr int kPriorityDebug = 3;
constexpr int kPriorityInfo = 4;
constexpr int kPriorityWarn = 5;
constexpr int kPriorityError = 6;

constexpr const char kLogTag[] = "VIDEO_CRC_CHECKER";

// The mask starts with only the info bit set.
constexpr uint32_t kInitialLogMask = VIDEO_CRC_LOG_INFO;

void SetLogMask(uint32_t mask);
uint32_t LogMask();

// True when any bit of `bit` is set in the current mask.
inline bool LogEnabled(uint32_t bit) {
  return (LogMask() & bit) != 0;
}

}  // namespace framesig

#define FRAMESIG_LOG(bit, priority, ...)                               \
  do {                                                                 \
    if (framesig::LogEnabled(bit)) {                                   \
      __android_log_print((priority), framesig::kLogTag, __VA_ARGS__); \
    }                                                                  \
  } while (0)

// Info, warning and error messages are gated by the info bit; debug messages
// by the debug bit; the MISR buffer dump by a bit of its own.
#define LOG_INFO(...) FRAMESIG_LOG(VIDEO_CRC_LOG_INFO, framesig::kPriorityInfo, __VA_ARGS__)
#define LOG_WARN(...) FRAMESIG_LOG(VIDEO_CRC_LOG_INFO, framesig::kPriorityWarn, __VA_ARGS__)
#define LOG_ERROR(...) FRAMESIG_LOG(VIDEO_CRC_LOG_INFO, framesig::kPriorityError, __VA_ARGS__)
#define LOG_DEBUG(...) FRAMESIG_LOG(VIDEO_CRC_LOG_DEBUG, framesig::kPriorityDebug, __VA_ARGS__)
#define LOG_MISR_DUMP(...) \
  FRAMESIG_LOG(VIDEO_CRC_LOG_MISR_DUMP, framesig::kPriorityDebug, __VA_ARGS__)

// Progress marks: one info message of one character, at most one per frame.
#define PROGRESS_PASSED "."
#define PROGRESS_FAILED "*"
#define PROGRESS_SKIPPED "0"

#endif  // FRAMESIG_CORE_LOG_H
