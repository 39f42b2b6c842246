// Buffers between inaccessible pages, so that a read one byte past their end
// (or before their start) faults, and a pointer to memory that cannot be
// read at all.
#ifndef FRAMESIG_TESTS_GUARDED_MEMORY_H
#define FRAMESIG_TESTS_GUARDED_MEMORY_H

#include <stddef.h>
#include <stdint.h>

namespace framesig_test {

class GuardedBuffer {
 public:
  // Which edge of the buffer touches its guard page.
  enum class Edge { kEnd, kStart };

  // size bytes, zero, with a page without access right after their last
  // byte (kEnd) or right before their first (kStart).
  explicit GuardedBuffer(size_t size, Edge edge = Edge::kEnd);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer &) = delete;
  GuardedBuffer &operator=(const GuardedBuffer &) = delete;

  uint8_t *data() { return data_; }
  size_t size() const { return size_; }

 private:
  void *mapping_;
  size_t mappingSize_;
  uint8_t *data_;
  size_t size_;
};

// A page without access: any read through this pointer faults.
const uint8_t *UnreadableMemory();

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_GUARDED_MEMORY_H
