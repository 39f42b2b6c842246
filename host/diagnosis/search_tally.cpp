/*
 * Counts how many input frames found each signature of the reference, then lists the entries found
 * by none or by too many and puts those lists into words. The constructor sorts entry positions by
 * signature, so equal signatures stand together as a group, and Add finds a group by binary
 * search. A group has one count, kept at its first place in order_, and Dropped and Repeated
 * depend on that. The wording functions work on the two lists alone, which must be in ascending
 * order.
 */
#include "diagnosis/search_tally.h"

#include <algorithm>

namespace framesig::host {

namespace {

// A count stops here: wrapping round to 0 would make a found entry look dropped.
constexpr uint32_t kMostFound = UINT32_MAX;

// "3-4, 7": runs of consecutive entries as ranges.
std::string Ranges(const std::vector<uint64_t> &entries, bool *several) {
  std::string text;
  *several = entries.size() > 1;
  // For 3, 4, 7 the first pass ends at index 2 and writes "3-4", the second writes "7". several
  // tells of more than one entry, so a single range such as "3-4" still takes the plural.
  for (size_t i = 0; i < entries.size();) {
    size_t end = i + 1;
    while (end < entries.size() && entries[end] == entries[end - 1] + 1) {
      ++end;
    }
    text += (text.empty() ? "" : ", ") + std::to_string(entries[i]);
    if (end - i > 1) {
      text += "-" + std::to_string(entries[end - 1]);
    }
    i = end;
  }
  return text;
}

std::string Join(const std::string &first, const std::string &second) {
  return first.empty() || second.empty() ? first + second : first + "; " + second;
}

}  // namespace

// Positions are kept in 32 bits, and both vectors are sized here, so the reference must be
// complete before the tally is made.
SearchTally::SearchTally(const SignatureTable &reference)
    : reference_(reference), order_(reference.size()), found_(reference.size(), 0) {
  for (size_t i = 0; i < order_.size(); ++i) {
    order_[i] = static_cast<uint32_t>(i);
  }
  // Ties go by position, which puts a signature's earliest entry first in its group: signatures 9,
  // 5, 9 give the order 1, 0, 2.
  std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
    return reference_[a] != reference_[b] ? reference_[a] < reference_[b] : a < b;
  });
}

void SearchTally::Add(const FrameKey &key, uint64_t frame) {
  // Wildcards and frames without a signature count neither as found nor as missed.
  if (key.kind != FrameKey::Kind::kSignature) {
    return;
  }
  const auto place = std::lower_bound(
      order_.begin(), order_.end(), key.value,
      [this](uint32_t entry, uint64_t value) { return reference_[entry] < value; });
  // The test for the end comes first because there is no entry to read there; it also covers an
  // empty reference.
  if (place == order_.end() || reference_[*place] != key.value) {
    if (!missed_) {
      missed_ = true;
      firstMissed_ = frame;
    }
    return;
  }
  // lower_bound gives the first place of the group, so the other places of a repeated signature
  // stay 0.
  uint32_t &found = found_[static_cast<size_t>(place - order_.begin())];
  found = found == kMostFound ? found : found + 1;
}

std::vector<uint64_t> SearchTally::Dropped() const {
  std::vector<uint64_t> dropped;
  uint32_t found = 0;
  for (size_t i = 0; i < order_.size(); ++i) {
    const bool groupStart = i == 0 || reference_[order_[i]] != reference_[order_[i - 1]];
    // Carries the group's count over its later places, whose own 0 would otherwise report them as
    // dropped.
    found = groupStart ? found_[i] : found;
    if (found == 0) {
      dropped.push_back(order_[i]);
    }
  }
  // The walk went by signature; sorting restores reference order, which Ranges and FirstDivergence
  // need.
  std::sort(dropped.begin(), dropped.end());
  return dropped;
}

Divergence SearchTally::FirstDivergence() const {
  Divergence first;
  if (missed_) {
    first.found = true;
    first.hasFrame = true;
    first.frame = firstMissed_;
    first.cause = Cause::kMismatch;
    return first;
  }
  const std::vector<uint64_t> dropped = Dropped();
  if (!dropped.empty()) {
    first.found = true;
    first.hasRefIndex = true;
    first.refIndex = dropped.front();
    first.cause = Cause::kDropped;
  }
  return first;
}

std::vector<uint64_t> SearchTally::Repeated() const {
  std::vector<uint64_t> repeated;
  size_t start = 0;
  // Runs one step past the end to close the last group. With an empty reference the loop is not
  // entered, so order_[start] is not read.
  for (size_t i = 1; i <= order_.size(); ++i) {
    if (i == order_.size() || reference_[order_[i]] != reference_[order_[start]]) {
      // i - start is how often the reference holds the signature: held twice, it is repeated from
      // the third frame on.
      if (found_[start] > i - start) {
        repeated.push_back(order_[start]);
      }
      start = i;
    }
  }
  std::sort(repeated.begin(), repeated.end());
  return repeated;
}

std::string SearchParagraph(const std::vector<uint64_t> &dropped,
                            const std::vector<uint64_t> &repeated) {
  bool several = false;
  std::string lost;
  std::string again;
  if (!dropped.empty()) {
    // A statement of its own, because Ranges sets several and the next expression reads it.
    const std::string list = Ranges(dropped, &several);
    lost = (several ? "reference frames " : "reference frame ") + list +
           (several ? " were" : " was") + " never found (dropped)";
  }
  if (!repeated.empty()) {
    const std::string list = Ranges(repeated, &several);
    again = (several ? "reference frames " : "reference frame ") + list +
            (several ? " were" : " was") + " found by more than one frame (repeated)";
  }
  return Join(lost, again);
}

std::vector<std::string> SearchFaults(const std::vector<uint64_t> &dropped,
                                      const std::vector<uint64_t> &repeated) {
  bool several = false;
  std::vector<std::string> lines;
  if (!dropped.empty()) {
    const std::string list = Ranges(dropped, &several);
    lines.push_back((several ? "reference frames " : "reference frame ") + list + " never found");
  }
  if (!repeated.empty()) {
    const std::string list = Ranges(repeated, &several);
    lines.push_back((several ? "reference frames " : "reference frame ") + list +
                    " found by more than one frame");
  }
  return lines;
}

std::string SearchCompact(const std::vector<uint64_t> &dropped,
                          const std::vector<uint64_t> &repeated) {
  bool several = false;
  std::string lost;
  std::string again;
  if (!dropped.empty()) {
    const std::string list = Ranges(dropped, &several);
    lost = (several ? "dropped refs " : "dropped ref ") + list;
  }
  if (!repeated.empty()) {
    const std::string list = Ranges(repeated, &several);
    again = (several ? "repeated refs " : "repeated ref ") + list;
  }
  return Join(lost, again);
}

}  // namespace framesig::host
