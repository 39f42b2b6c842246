// Buffers that end right before an inaccessible page, so that a read one
// byte past their end faults, and a pointer to memory that cannot be read at
// all.
#ifndef FRAMESIG_TESTS_GUARDED_MEMORY_H
#define FRAMESIG_TESTS_GUARDED_MEMORY_H

#include <stddef.h>
#include <stdint.h>

namespace framesig_test {

class GuardedBuffer {
 public:
  // size bytes, zero, followed directly by a page without access.
  explicit GuardedBuffer(size_t size);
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
