// What a search-mode check found of its reference: entries no frame found
// and entries found by more frames than the reference holds them.
#ifndef FRAMESIG_HOST_SEARCH_TALLY_H
#define FRAMESIG_HOST_SEARCH_TALLY_H

#include <stdint.h>

#include <string>
#include <vector>

#include "diagnosis/diagnosis_tally.h"
#include "diagnosis/signature.h"

namespace framesig::host {

class SearchTally {
 public:
  // reference must outlive the tally.
  explicit SearchTally(const SignatureTable &reference);

  // frame: the frame's number in the input.
  void Add(const FrameKey &key, uint64_t frame);

  // Every entry whose signature no frame found, in reference order. Entries
  // that repeat a signature are found together.
  std::vector<uint64_t> Dropped() const;
  // The first entry of each signature that more frames found than the
  // reference holds it, in reference order.
  std::vector<uint64_t> Repeated() const;
  // The first frame whose signature is nowhere in the reference, else the
  // first entry no frame found; not found when every frame and entry was.
  Divergence FirstDivergence() const;

 private:
  const SignatureTable &reference_;
  std::vector<uint32_t> order_;  // entries sorted by signature, then position
  std::vector<uint32_t> found_;  // per place in order_: frames that found its signature
  bool missed_ = false;          // a frame found nothing
  uint64_t firstMissed_ = 0;
};

// "reference frames 3-4 were never found (dropped); reference frame 7 was
// found by more than one frame (repeated)"; empty when neither happened.
std::string SearchParagraph(const std::vector<uint64_t> &dropped,
                            const std::vector<uint64_t> &repeated);
// The same as headline lines: "reference frames 3-4 never found",
// "reference frame 7 found by more than one frame".
std::vector<std::string> SearchFaults(const std::vector<uint64_t> &dropped,
                                      const std::vector<uint64_t> &repeated);
// The same compactly: "dropped refs 3-4; repeated ref 7".
std::string SearchCompact(const std::vector<uint64_t> &dropped,
                          const std::vector<uint64_t> &repeated);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_SEARCH_TALLY_H
