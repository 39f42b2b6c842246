#include "number_scanner.h"

#include <sys/stat.h>

#include "reference_end.h"

namespace framesig {

namespace {

bool IsRegularFile(FILE *file) {
  struct stat info;
  const int descriptor = fileno(file);
  return descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

NumberScanner::NumberScanner(FILE *file, ScanSpan span)
    : file_(file), blocks_(false), blockStart_(-1), held_(kNothingHeld), endSeen_(false) {
  flockfile(file_);
  endSeen_ = feof(file_) != 0;
  // At the end already, every read finds nothing: no block is worth reading.
  // A block read for a value or two costs a seek back and a stat of the
  // file per scanner, more than the stream's buffer.
  if (!endSeen_ && span == ScanSpan::kThrough && IsRegularFile(file_)) {
    blockStart_ = ftello(file_);
    blocks_ = blockStart_ >= 0;
  }
}

NumberScanner::~NumberScanner() {
  Settle();
  funlockfile(file_);
}

int NumberScanner::Refill() {
  if (!blocks_) {
    return getc_unlocked(file_);
  }
  blockStart_ += static_cast<off_t>(filled_);
  used_ = 0;
  filled_ = fread(block_, 1, sizeof block_, file_);
  return filled_ > 0 ? block_[used_++] : EOF;
}

off_t NumberScanner::Position() const {
  const off_t held = held_ >= 0 ? 1 : 0;
  if (blocks_) {
    return blockStart_ + static_cast<off_t>(used_) - held;
  }
  const off_t position = ftello(file_);
  return position < 0 ? -1 : position - held;
}

void NumberScanner::Settle() {
  if (blocks_) {
    // Only a scan that read to the end of the file leaves the end-of-file
    // indicator set; the seek clears it, and a read at the end sets it again.
    const bool atEnd = AtEnd();
    const off_t position = Position();
    fseeko(file_, position, SEEK_SET);
    if (atEnd) {
      getc_unlocked(file_);
    }
    blockStart_ = position;
    used_ = 0;
    filled_ = 0;
  } else if (held_ >= 0) {
    // The held character is the last one the stream gave, so this only
    // steps back in the stream's buffer. An EOF needs nothing: the stream's
    // end-of-file indicator is already set, as formatted input leaves it.
    ungetc(held_, file_);
  }
  held_ = kNothingHeld;
}

void NumberScanner::EndAtNumber(const ScannedNumber &number) {
  // Settled first, the stream stands where formatted input would stand, just
  // behind the number.
  Settle();
  EndReferenceAtNumber(file_, number.length);
  endSeen_ = feof(file_) != 0;
  if (blocks_) {
    blockStart_ = ftello(file_);
    blocks_ = blockStart_ >= 0 && !endSeen_;
  }
}

}  // namespace framesig
