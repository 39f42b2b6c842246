/*
 * Stand-in for the Android log library on hosts that lack Debian's
 * android-liblog-dev: exports __android_log_print and writes one
 * logcat-style line ("D/TAG: text") per message to stderr.
 */
#include <stdarg.h>
#include <stdio.h>

#define LOG_LINE_SIZE 1024

static char PriorityLetter(int prio) {
  static const char kLetters[] = "??VDIWEF";
  return (prio >= 0 && prio < (int)(sizeof kLetters - 1)) ? kLetters[prio] : '?';
}

__attribute__((visibility("default"))) int __android_log_print(int prio, const char *tag,
                                                               const char *fmt, ...) {
  char text[LOG_LINE_SIZE];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return fprintf(stderr, "%c/%s: %s\n", PriorityLetter(prio), tag ? tag : "", text);
}
