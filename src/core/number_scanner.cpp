#include "number_scanner.h"

#include <sys/stat.h>

#include "reference_end.h"

namespace framesig {

namespace {

constexpr uint8_t kNotADigit = 0xFF;
constexpr unsigned kDecimalRadix = 10;
constexpr unsigned kHexRadix = 16;
constexpr int kCharacters = 256;

// The C locale's classes, which are what formatted input uses for these
// characters in every locale the library runs in.
struct CharacterClasses {
  uint8_t digit[kCharacters];  // the digit's value, or kNotADigit
  bool space[kCharacters];
};

constexpr CharacterClasses MakeClasses() {
  CharacterClasses classes = {};
  for (int c = 0; c < kCharacters; ++c) {
    classes.digit[c] = kNotADigit;
  }
  for (int c = '0'; c <= '9'; ++c) {
    classes.digit[c] = static_cast<uint8_t>(c - '0');
  }
  for (int c = 0; c < 6; ++c) {
    classes.digit['a' + c] = static_cast<uint8_t>(10 + c);
    classes.digit['A' + c] = static_cast<uint8_t>(10 + c);
  }
  classes.space[static_cast<unsigned char>(' ')] = true;
  classes.space[static_cast<unsigned char>('\t')] = true;
  classes.space[static_cast<unsigned char>('\n')] = true;
  classes.space[static_cast<unsigned char>('\v')] = true;
  classes.space[static_cast<unsigned char>('\f')] = true;
  classes.space[static_cast<unsigned char>('\r')] = true;
  return classes;
}

constexpr CharacterClasses kClasses = MakeClasses();

// c is a character (0 to 255) or EOF.
unsigned DigitValue(int c) {
  return c >= 0 ? kClasses.digit[c] : kNotADigit;
}

bool IsSpace(int c) {
  return c >= 0 && kClasses.space[c];
}

constexpr uint64_t kLargestUnsigned = UINT64_MAX;
constexpr uint64_t kLargestSigned = INT64_MAX;
constexpr uint64_t kSmallestSignedMagnitude = kLargestSigned + 1;

// strtoull: a negative number is negated in 64 bits; out of range saturates.
uint64_t AsUnsigned(uint64_t magnitude, bool negative, bool overflow) {
  if (overflow) {
    return kLargestUnsigned;
  }
  return negative ? 0 - magnitude : magnitude;
}

// strtoll, as the bits of its long long: out of range saturates at the end
// of the sign's side.
uint64_t AsSigned(uint64_t magnitude, bool negative, bool overflow) {
  if (!negative) {
    return overflow || magnitude > kLargestSigned ? kLargestSigned : magnitude;
  }
  if (overflow || magnitude > kSmallestSignedMagnitude) {
    return kSmallestSignedMagnitude;  // INT64_MIN
  }
  return 0 - magnitude;
}

}  // namespace

// Reads the digits of `Radix` from *c on into *magnitude, counting them in
// *length; leaves *c at the first character that is none. Returns whether
// the number went beyond 64 bits.
namespace {

bool IsRegularFile(FILE *file) {
  struct stat info;
  const int descriptor = fileno(file);
  return descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

NumberScanner::NumberScanner(FILE *file)
    : file_(file), blocks_(false), blockStart_(-1), held_(kNothingHeld_), endSeen_(false) {
  flockfile(file_);
  endSeen_ = feof(file_) != 0;
  // At the end already, every read finds nothing: no block is worth reading.
  if (!endSeen_ && IsRegularFile(file_)) {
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
  held_ = kNothingHeld_;
}

bool NumberScanner::AtEnd() const {
  return held_ < 0 && endSeen_;
}

// The characters come through a cursor kept in registers: within the block
// straight from it, and from Refill where it runs out (always, for a stream
// read one character at a time, whose block stays empty).
class NumberScanner::Cursor {
 public:
  explicit Cursor(NumberScanner &scanner)
      : scanner_(scanner),
        next_(scanner.block_ + scanner.used_),
        end_(scanner.block_ + scanner.filled_) {}
  ~Cursor() { scanner_.used_ = static_cast<size_t>(next_ - scanner_.block_); }
  Cursor(const Cursor &) = delete;
  Cursor &operator=(const Cursor &) = delete;

  int Get() {
    if (next_ < end_) {
      return *next_++;
    }
    scanner_.used_ = static_cast<size_t>(next_ - scanner_.block_);
    const int c = scanner_.Refill();
    next_ = scanner_.block_ + scanner_.used_;
    end_ = scanner_.block_ + scanner_.filled_;
    return c;
  }

 private:
  NumberScanner &scanner_;
  const unsigned char *next_;
  const unsigned char *end_;
};

template <unsigned Radix>
Scan NumberScanner::Number(ScannedNumber *number) {
  Cursor cursor(*this);
  int c = held_ != kNothingHeld_ ? held_ : cursor.Get();
  held_ = kNothingHeld_;
  while (IsSpace(c)) {
    c = cursor.Get();
  }
  if (c == EOF) {
    held_ = EOF;
    endSeen_ = true;
    return Scan::kEnd;
  }
  off_t length = 0;
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    ++length;
    c = cursor.Get();
  }
  bool zero = false;
  if (c == '0') {
    // A leading 0 is a digit even when the 0x after it is all there is.
    zero = true;
    ++length;
    c = cursor.Get();
    if (Radix == kHexRadix && (c == 'x' || c == 'X')) {
      ++length;
      c = cursor.Get();
    }
  }
  uint64_t magnitude = 0;
  bool overflow = false;
  const off_t beforeDigits = length;
  for (unsigned digit = DigitValue(c); digit < Radix; digit = DigitValue(c)) {
    ++length;
    constexpr uint64_t kLastSafe = kLargestUnsigned / Radix;
    overflow |=
        magnitude > kLastSafe || (magnitude == kLastSafe && digit > kLargestUnsigned % Radix);
    magnitude = magnitude * Radix + digit;
    c = cursor.Get();
  }
  held_ = c;
  endSeen_ = c == EOF;
  if (!zero && length == beforeDigits) {
    return Scan::kNoNumber;  // a sign that was taken stays taken
  }
  number->length = length;
  number->value = Radix == kHexRadix ? AsUnsigned(magnitude, negative, overflow)
                                     : AsSigned(magnitude, negative, overflow);
  return Scan::kNumber;
}

Scan NumberScanner::Hex(ScannedNumber *number) {
  return Number<kHexRadix>(number);
}

Scan NumberScanner::Decimal(ScannedNumber *number) {
  return Number<kDecimalRadix>(number);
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
