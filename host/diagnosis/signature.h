// The unit the alignment compares: one frame's signature, and the
// reference's entries.
#ifndef FRAMESIG_HOST_SIGNATURE_H
#define FRAMESIG_HOST_SIGNATURE_H

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

namespace framesig::host {

// An input frame's signature: a CRC, or a 64-bit identity of a MISR frame's
// whole set of lines.
struct FrameKey {
  enum class Kind {
    kSignature,  // compare value
    kWildcard,   // a frame not compared (skipped): stands for whatever entry it meets
    kNone,       // a frame without a signature (refused by the checker): equals nothing
  };
  Kind kind = Kind::kSignature;
  uint64_t value = 0;

  static FrameKey Of(uint64_t v) { return FrameKey{Kind::kSignature, v}; }
  static FrameKey Wildcard() { return FrameKey{Kind::kWildcard, 0}; }
  static FrameKey None() { return FrameKey{Kind::kNone, 0}; }
  bool Matches(uint64_t entry) const {
    return kind == Kind::kWildcard || (kind == Kind::kSignature && value == entry);
  }
  bool SameAs(const FrameKey &other) const {
    return kind == Kind::kSignature && other.kind == Kind::kSignature && value == other.value;
  }
};

// The reference's entries in order. A CRC reference keeps four bytes per
// entry; wider identities (MISR sets) keep their upper half beside it.
class SignatureTable {
 public:
  void Add(uint64_t value) {
    low_.push_back(static_cast<uint32_t>(value));
    const uint32_t high = static_cast<uint32_t>(value >> kHalfBits);
    if (high != 0 && !wide_) {
      wide_ = true;
      high_.assign(low_.size() - 1, 0);
    }
    if (wide_) {
      high_.push_back(high);
    }
  }
  // Room for this many entries, so that reading a long reference does not
  // hold two copies of it while it grows.
  void Reserve(size_t entries) { low_.reserve(entries); }
  // Keeps the first `entries` entries.
  void Truncate(size_t entries) {
    low_.resize(std::min(entries, low_.size()));
    if (wide_) {
      high_.resize(low_.size());
    }
  }
  size_t size() const { return low_.size(); }
  bool empty() const { return low_.empty(); }
  uint64_t operator[](size_t i) const {
    return !wide_ ? low_[i] : (static_cast<uint64_t>(high_[i]) << kHalfBits) | low_[i];
  }

 private:
  static constexpr int kHalfBits = 32;
  std::vector<uint32_t> low_;
  std::vector<uint32_t> high_;  // kept once a value needs more than 32 bits
  bool wide_ = false;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_SIGNATURE_H
