#include "program/progress.h"

#include <stdio.h>
#include <unistd.h>

#include "program/clock.h"

namespace framesig::cli {

namespace {

// Short runs finish before the bar would appear.
constexpr double kDelaySeconds = 0.5;
constexpr double kRedrawSeconds = 0.1;
constexpr int kBarWidth = 30;
constexpr double kPercent = 100.0;

// "\r" returns to the start of the line, "ESC [ K" erases to its end.
constexpr char kEraseLine[] = "\r\033[K";

// The bar on the terminal, for messages from elsewhere in the command.
Progress *gActive = nullptr;

}  // namespace

void ClearProgressBar() {
  if (gActive != nullptr) {
    gActive->Clear();
  }
}

Progress::~Progress() {
  if (gActive == this) {
    gActive = nullptr;
  }
}

void Progress::Start(uint64_t total) {
  gActive = this;
  enabled_ = isatty(STDERR_FILENO) != 0;
  sharesTerminal_ = enabled_ && isatty(STDOUT_FILENO) != 0;
  visible_ = false;
  total_ = total;
  started_ = MonotonicSeconds();
  lastDrawn_ = 0;
}

void Progress::Update(uint64_t done) {
  if (!enabled_) {
    return;
  }
  const double now = MonotonicSeconds();
  if (now - started_ < kDelaySeconds || now - lastDrawn_ < kRedrawSeconds) {
    return;
  }
  lastDrawn_ = now;
  Draw(done);
}

void Progress::Draw(uint64_t done) {
  // Lines already written to standard output must not end up behind the bar.
  fflush(stdout);
  if (total_ == 0) {
    fprintf(stderr, "%s%llu frames", kEraseLine, static_cast<unsigned long long>(done));
  } else {
    const uint64_t shown = done < total_ ? done : total_;
    const int filled = static_cast<int>(shown * kBarWidth / total_);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) {
      bar[i] = i < filled ? '#' : '.';
    }
    bar[kBarWidth] = '\0';
    fprintf(stderr, "%s[%s] %llu/%llu frames %3.0f%%", kEraseLine, bar,
            static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
            static_cast<double>(shown) * kPercent / static_cast<double>(total_));
  }
  fflush(stderr);
  visible_ = true;
}

void Progress::Erase() {
  if (visible_) {
    fputs(kEraseLine, stderr);
    fflush(stderr);
    visible_ = false;
  }
}

void Progress::Hide() {
  // Lines on another stream than the terminal do not meet the bar.
  if (sharesTerminal_) {
    Erase();
  }
}

void Progress::Clear() {
  Erase();
}

void Progress::Finish() {
  Erase();
  enabled_ = false;
  if (gActive == this) {
    gActive = nullptr;
  }
}

}  // namespace framesig::cli
