/*
 * Aligns frames with reference entries, either by the fewest insertions and deletions or strictly
 * by position. ShortestEditScript builds an EditGraph for one call. Its Solve runs passes of 0, 1,
 * 2... edits until one reaches the end of both runs, and WalkBack then retraces the kept passes
 * from that end to the start. PositionalScript needs no search and yields the same kind of steps,
 * also in forward order.
 */
#include "diagnosis/edit_script.h"

#include <algorithm>

namespace framesig::host {

namespace {

// The edit graph: x counts frames, y entries, diagonal k = x - y. Each pass
// d keeps, per diagonal, the furthest x a path of d insertions and deletions
// reaches; the passes are kept for the walk back.
class EditGraph {
 public:
  EditGraph(const FrameKey *frames, size_t n, const SignatureTable &reference, size_t first,
            size_t m)
      : frames_(frames),
        n_(static_cast<int64_t>(n)),
        reference_(reference),
        first_(first),
        m_(static_cast<int64_t>(m)) {}

  // An empty result with *found true means that both runs were empty, so callers must test *found
  // and not the size.
  std::vector<EditStep> Solve(size_t maxEdits, bool *found) {
    *found = true;
    const int64_t max = std::min<int64_t>(n_ + m_, static_cast<int64_t>(maxEdits));
    // Indices reach from 0 to 2 * max + 2, which leaves a spare slot at each end for k - 1 and k +
    // 1. The zeros let pass 0 start at x = 0.
    std::vector<int64_t> v(static_cast<size_t>(2 * max + 3), 0);
    const int64_t offset = max + 1;
    for (int64_t d = 0; d <= max; ++d) {
      // Paths of d edits end on diagonals of d's parity, so a pass can overwrite v in place while
      // its neighbours still hold pass d - 1.
      for (int64_t k = -d; k <= d; k += 2) {
        int64_t x = FromDown(v, offset, d, k) ? v[offset + k + 1] : v[offset + k - 1] + 1;
        int64_t y = x - k;
        // A move can step past n_ or m_, so both bounds are tested before Equal reads.
        while (x < n_ && y < m_ && Equal(x, y)) {
          ++x;
          ++y;
        }
        v[offset + k] = x;
        if (x >= n_ && y >= m_) {
          Keep(v, offset, d);
          return WalkBack(d);
        }
      }
      Keep(v, offset, d);
    }
    *found = false;
    return {};
  }

 private:
  bool Equal(int64_t x, int64_t y) const {
    return frames_[x].Matches(reference_[first_ + static_cast<size_t>(y)]);
  }

  // Whether the d-path on diagonal k continues the (d-1)-path of diagonal
  // k + 1 with a deletion (rather than that of k - 1 with an insertion).
  // Preferring the path that got further keeps matches early.
  static bool FromDown(const std::vector<int64_t> &v, int64_t offset, int64_t d, int64_t k) {
    // The tests on -d and d also keep WalkBack's copy of this rule inside the shorter pass d - 1.
    return k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]);
  }

  // Stores pass d's diagonals -d..d.
  void Keep(const std::vector<int64_t> &v, int64_t offset, int64_t d) {
    passes_.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
  }

  int64_t At(int64_t d, int64_t k) const { return passes_[static_cast<size_t>(d)][d + k]; }

  // Each pass is an edit followed by matches, so backwards the matches come first. The choice of
  // down must agree with FromDown, or the walk leaves the path Solve found. For frames A, A
  // against entry A, pass 1 gives the insertion (1, 1) and pass 0 the match (0, 0); the reversal
  // puts the match first.
  std::vector<EditStep> WalkBack(int64_t last) const {
    std::vector<EditStep> steps;
    int64_t x = n_;
    int64_t y = m_;
    for (int64_t d = last; d >= 0; --d) {
      const int64_t k = x - y;
      int64_t startX = 0;
      int64_t startY = 0;
      bool down = false;
      if (d > 0) {
        down = k == -d || (k != d && At(d - 1, k - 1) < At(d - 1, k + 1));
        const int64_t prevK = down ? k + 1 : k - 1;
        const int64_t prevX = At(d - 1, prevK);
        startX = down ? prevX : prevX + 1;
        startY = startX - k;
      }
      while (x > startX && y > startY) {
        --x;
        --y;
        steps.push_back({EditStep::Kind::kMatch, static_cast<size_t>(x), static_cast<size_t>(y)});
      }
      if (d > 0) {
        if (down) {
          --y;
          steps.push_back(
              {EditStep::Kind::kDelete, static_cast<size_t>(x), static_cast<size_t>(y)});
        } else {
          --x;
          steps.push_back(
              {EditStep::Kind::kInsert, static_cast<size_t>(x), static_cast<size_t>(y)});
        }
      }
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
  }

  const FrameKey *frames_;
  const int64_t n_;
  const SignatureTable &reference_;
  const size_t first_;
  const int64_t m_;
  // Indexed by the number of edits, so an EditGraph serves one Solve: a second would append behind
  // these.
  std::vector<std::vector<int64_t>> passes_;
};

}  // namespace

std::vector<EditStep> ShortestEditScript(const FrameKey *frames, size_t frameCount,
                                         const SignatureTable &reference, size_t first,
                                         size_t count, size_t maxEdits, bool *found) {
  return EditGraph(frames, frameCount, reference, first, count).Solve(maxEdits, found);
}

std::vector<EditStep> PositionalScript(const FrameKey *frames, size_t frameCount,
                                       const SignatureTable &reference, size_t first,
                                       size_t count) {
  std::vector<EditStep> steps;
  const size_t both = std::min(frameCount, count);
  for (size_t i = 0; i < both; ++i) {
    if (frames[i].Matches(reference[first + i])) {
      steps.push_back({EditStep::Kind::kMatch, i, i});
    } else {
      // The deletion comes first, so the insertion already counts entry i among those before it,
      // hence i + 1.
      steps.push_back({EditStep::Kind::kDelete, i, i});
      steps.push_back({EditStep::Kind::kInsert, i, i + 1});
    }
  }
  for (size_t y = both; y < count; ++y) {
    steps.push_back({EditStep::Kind::kDelete, both, y});
  }
  for (size_t x = both; x < frameCount; ++x) {
    steps.push_back({EditStep::Kind::kInsert, x, count});
  }
  return steps;
}

}  // namespace framesig::host
