/*
 * Maps a run of inaccessible pages and opens only the middle ones for data, so that stepping over
 * the chosen edge faults at once.
 */
#include "guarded_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace framesig_test {

namespace {
size_t PageSize() {
  return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
}  // namespace

GuardedBuffer::GuardedBuffer(size_t size, Edge edge) : size_(size) {
  const size_t page = PageSize();
  const size_t dataPages = (size + page - 1) / page;
  // A guard page on each side; the data pages between them.
  mappingSize_ = (dataPages + 2) * page;
  mapping_ = mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) {
    throw std::runtime_error("mmap failed");
  }
  uint8_t *first = static_cast<uint8_t *>(mapping_) + page;
  if (dataPages > 0 && mprotect(first, dataPages * page, PROT_READ | PROT_WRITE) != 0) {
    throw std::runtime_error("mprotect failed");
  }
  // For 5000 bytes and 4096-byte pages there are 2 data pages; with kEnd the data starts 3192
  // bytes in, so its last byte touches the guard page. With size 0 no page is opened, and any
  // access through data_ faults.
  data_ = edge == Edge::kStart ? first : first + dataPages * page - size;
}

GuardedBuffer::~GuardedBuffer() {
  munmap(mapping_, mappingSize_);
}

const uint8_t *UnreadableMemory() {
  static void *page = mmap(nullptr, PageSize(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    throw std::runtime_error("mmap failed");
  }
  return static_cast<const uint8_t *>(page);
}

}  // namespace framesig_test
