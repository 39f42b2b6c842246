/*
 * Draws a progress line on standard error, at most every 0.2 seconds while it is visible; Hide
 * clears the visible flag, so the next Update draws at once.
 */
#include "progress.h"

#include <stdio.h>
#include <unistd.h>

namespace framesig::suite {

namespace {

constexpr double kRedrawSeconds = 0.2;
constexpr int kSecondsPerMinute = 60;
constexpr const char kEraseLine[] = "\r\033[K";

}  // namespace

void SuiteProgress::Start(size_t total, double now) {
  enabled_ = isatty(STDERR_FILENO) == 1;
  total_ = total;
  started_ = now;
  drawn_ = 0;
}

void SuiteProgress::Update(size_t done, size_t failed, size_t running, double now) {
  if (!enabled_ || (visible_ && now - drawn_ < kRedrawSeconds)) {
    return;
  }
  char eta[32] = "--:--";
  // The average time per finished stream times the streams left: 10 of 40 done after 20 seconds
  // gives 2 * 30 = 60, shown as 1:00.
  if (done > 0 && done < total_) {
    const double left =
        (now - started_) / static_cast<double>(done) * static_cast<double>(total_ - done);
    const long seconds = static_cast<long>(left + 0.5);
    snprintf(eta, sizeof eta, "%ld:%02ld", seconds / kSecondsPerMinute,
             seconds % kSecondsPerMinute);
  }
  fprintf(stderr, "%s[%zu/%zu] %zu failed, %zu running, ETA %s", kEraseLine, done, total_, failed,
          running, eta);
  fflush(stderr);
  visible_ = true;
  drawn_ = now;
}

void SuiteProgress::Hide() {
  if (visible_) {
    fputs(kEraseLine, stderr);
    fflush(stderr);
    visible_ = false;
  }
}

}  // namespace framesig::suite
