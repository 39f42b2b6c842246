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

GuardedBuffer::GuardedBuffer(size_t size) : size_(size) {
  const size_t page = PageSize();
  const size_t dataPages = (size + page - 1) / page;
  mappingSize_ = (dataPages + 1) * page;
  mapping_ =
      mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) {
    throw std::runtime_error("mmap failed");
  }
  uint8_t *guard = static_cast<uint8_t *>(mapping_) + dataPages * page;
  if (mprotect(guard, page, PROT_NONE) != 0) {
    throw std::runtime_error("mprotect failed");
  }
  data_ = guard - size;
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
