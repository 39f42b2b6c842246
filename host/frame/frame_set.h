// The frames named by --skip: a comma-separated list of 0-based frame
// numbers and inclusive ranges, such as "0,5,10-12".
#ifndef FRAMESIG_HOST_FRAME_SET_H
#define FRAMESIG_HOST_FRAME_SET_H

#include <stdint.h>

#include <string>
#include <vector>

namespace framesig::host {

class FrameSet {
 public:
  // Replaces the set with the frames that text names. An empty text names
  // none. On a syntax error returns false with a one-line *error, which
  // names the setting as the front end's user knows it ("--skip", "skip").
  bool Parse(const std::string &text, std::string *error, const std::string &setting = "--skip");
  bool Contains(uint64_t frame) const;
  bool Empty() const { return ranges_.empty(); }

 private:
  struct Range {
    uint64_t first;
    uint64_t last;  // inclusive
  };
  std::vector<Range> ranges_;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_FRAME_SET_H
