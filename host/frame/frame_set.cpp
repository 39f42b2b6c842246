/*
 * Parses a comma-separated list into inclusive ranges, kept in text order and possibly
 * overlapping, which a lookup then scans one by one.
 */
#include "frame/frame_set.h"

#include "frame/number.h"

namespace framesig::host {

namespace {
constexpr uint64_t kMaxFrame = 0xFFFFFFFFFFFFull;
}  // namespace

bool FrameSet::Parse(const std::string &text, std::string *error, const std::string &setting) {
  ranges_.clear();
  if (text.empty()) {
    return true;
  }
  size_t start = 0;
  // With <=, a trailing comma still yields an empty item to parse; after the last item start is
  // size + 1, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string item = text.substr(start, end - start);
    const size_t dash = item.find('-');
    Range range = {0, 0};
    bool valid = false;
    if (dash == std::string::npos) {
      valid = ParseDecimal(item, kMaxFrame, &range.first);
      range.last = range.first;
    } else {
      // Both ends must parse and be in order: 10-12 and 5-5 pass, 12-10 is refused.
      valid = ParseDecimal(item.substr(0, dash), kMaxFrame, &range.first) &&
              ParseDecimal(item.substr(dash + 1), kMaxFrame, &range.last) &&
              range.first <= range.last;
    }
    if (!valid) {
      *error = setting + " takes 0-based frame numbers and ranges such as 0,5,10-12; '" + item +
               "' is not one";
      // Ranges read before the bad item go too, so a failed Parse leaves an empty set.
      ranges_.clear();
      return false;
    }
    ranges_.push_back(range);
    start = end + 1;
  }
  return true;
}

bool FrameSet::Contains(uint64_t frame) const {
  for (const Range &range : ranges_) {
    if (frame >= range.first && frame <= range.last) {
      return true;
    }
  }
  return false;
}

}  // namespace framesig::host
