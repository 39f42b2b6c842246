// The words a diagnosis is told in, and what a search-mode check found.
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnosis/diagnosis_tally.h"
#include "diagnosis/search_tally.h"

namespace framesig::host {
namespace {

// Builds a cause as the diagnosis would report it. The flags follow from the kind: a repeat or an
// extra has no entry, and only a move has a displacement. A repeat names its earlier frame in the
// last argument, so Frame(2, Cause::kRepeat, 0, 0, 1) says that frame 2 repeats frame 1.
FrameCause Frame(uint64_t frame, Cause cause, uint64_t refIndex = 0, int64_t displacement = 0,
                 uint64_t repeatOf = 0) {
  FrameCause c;
  c.frame = frame;
  c.hasCause = true;
  c.cause = cause;
  c.hasRefIndex = cause == Cause::kMatch || cause == Cause::kMismatch || cause == Cause::kMoved;
  c.refIndex = refIndex;
  c.hasDisplacement = cause == Cause::kMoved;
  c.displacement = displacement;
  c.repeatOf = repeatOf;
  return c;
}

// Neighbouring faults of one kind are joined, and matches get no words. Entries 5 and 6 are in no
// event and in neither text: the tally tells what it is given and does not look for gaps itself.
TEST(DiagnosisTally, TellsEachFaultAndRunsOfThem) {
  DiagnosisTally tally;
  tally.AddFrame(Frame(0, Cause::kMatch, 0));
  // The first value is the dropped entry. The second equals, in these calls, the number of the
  // frame added next.
  tally.AddDropped(DroppedEntry{1, 1});
  tally.AddFrame(Frame(1, Cause::kMatch, 2));
  // Both frames repeat the same frame 1, so they form one run with a single source. In the
  // mismatch run below, frames and entries advance together.
  tally.AddFrame(Frame(2, Cause::kRepeat, 0, 0, 1));
  tally.AddFrame(Frame(3, Cause::kRepeat, 0, 0, 1));
  tally.AddFrame(Frame(4, Cause::kMismatch, 3));
  tally.AddFrame(Frame(5, Cause::kMismatch, 4));
  tally.AddFrame(Frame(6, Cause::kMoved, 7, 2));
  tally.AddDropped(DroppedEntry{8, 7});
  tally.AddDropped(DroppedEntry{9, 7});
  tally.AddFrame(Frame(7, Cause::kExtra));

  EXPECT_EQ(tally.Paragraph(),
            "reference frame 1 was never shown (dropped); frames 2-3 repeat frame 1; "
            "frames 4-5 differ from reference frames 3-4 (mismatch); frame 6 shows reference "
            "frame 7 (moved by +2); reference frames 8-9 were never shown (dropped); frame 7 has "
            "no reference frame (extra)");
  EXPECT_EQ(tally.Compact(),
            "dropped ref 1; frames 2-3 repeat of 1; frames 4-5 mismatch refs 3-4; frame 6 moved "
            "ref 7 (+2); dropped refs 8-9; frame 7 extra");
  EXPECT_EQ(tally.Count(Cause::kMatch), 2u);
  // Counts are of events, not of runs: entries 1, 8 and 9 make three drops although the text tells
  // them in two phrases.
  EXPECT_EQ(tally.Count(Cause::kDropped), 3u);
  EXPECT_EQ(tally.Count(Cause::kRepeat), 2u);
  EXPECT_EQ(tally.dropped(), (std::vector<uint64_t>{1, 8, 9}));
  const Divergence &first = tally.firstDivergence();
  EXPECT_TRUE(first.found);
  // The earliest fault is the drop of entry 1, which belongs to no input frame, so only refIndex
  // locates it.
  EXPECT_FALSE(first.hasFrame);
  EXPECT_EQ(first.refIndex, 1u);
}

TEST(DiagnosisTally, SaysNothingWhenEverythingMatched) {
  DiagnosisTally tally;
  tally.AddFrame(Frame(0, Cause::kMatch, 0));
  EXPECT_EQ(tally.Paragraph(), "");
  EXPECT_EQ(tally.Compact(), "");
  EXPECT_FALSE(tally.firstDivergence().found);
}

TEST(DiagnosisTally, CountsTheFaultsItDoesNotName) {
  DiagnosisTally tally;
  // Every other frame moved: no two of them make a run.
  for (uint64_t f = 0; f < 30; ++f) {
    // Frames, entries and the displacement of +1 would all line up as a run, yet moves are told
    // one by one. Thirty separate faults with "10 more" at the end means that twenty are named.
    tally.AddFrame(Frame(f, Cause::kMoved, f + 1, 1));
  }
  const std::string compact = tally.Compact();
  EXPECT_EQ(compact.substr(0, 26), "frame 0 moved ref 1 (+1); ");
  EXPECT_EQ(compact.substr(compact.size() - 9), "; 10 more");
  EXPECT_EQ(tally.Paragraph().substr(tally.Paragraph().size() - 16), "; 10 more faults");
}

// Search looks at values and ignores position. The value 10 stands at entries 0 and 3, and 99 is
// in no entry, so it adds to neither list.
TEST(SearchTally, ListsEntriesNoFrameFoundAndEntriesFoundTooOften) {
  SignatureTable reference;
  for (uint64_t value : {10, 20, 30, 10, 40}) {
    reference.Add(value);
  }
  SearchTally tally(reference);
  uint64_t frame = 0;
  for (uint64_t value : {10, 10, 10, 30, 30, 99}) {
    tally.Add(FrameKey::Of(value), frame++);
  }
  // 20 and 40 were never found; 10 stands twice and was found three times,
  // 30 once and was found twice.
  EXPECT_EQ(tally.Dropped(), (std::vector<uint64_t>{1, 4}));
  // A value found too often is listed once, under its first entry: 10 gives entry 0 and not entry
  // 3.
  EXPECT_EQ(tally.Repeated(), (std::vector<uint64_t>{0, 2}));
}

// A search's first divergence: the first frame found nowhere in the
// reference; when every frame was found, the first entry no frame found.
TEST(SearchTally, FirstDivergenceIsTheFirstFrameFoundNowhereElseTheFirstEntryNotFound) {
  SignatureTable reference;
  for (uint64_t value : {10, 20, 30, 40}) {
    reference.Add(value);
  }
  struct Case {
    std::vector<uint64_t> frames;
    bool hasFrame;
    uint64_t at;  // the frame, or the entry
    Cause cause;
  };
  // In the first case all four entries are found, and 77 at frame 2 comes before 88 at frame 4. In
  // the second every frame is found, which leaves 20 at entry 1 as the divergence.
  const Case cases[] = {
      {{10, 20, 77, 30, 88, 40}, true, 2, Cause::kMismatch},
      {{10, 30, 40}, false, 1, Cause::kDropped},
  };
  for (const Case &c : cases) {
    SearchTally tally(reference);
    uint64_t frame = 0;
    for (uint64_t value : c.frames) {
      tally.Add(FrameKey::Of(value), frame++);
    }
    const Divergence first = tally.FirstDivergence();
    ASSERT_TRUE(first.found);
    EXPECT_EQ(first.hasFrame, c.hasFrame);
    // Only one of the two positions applies, so hasFrame decides which is compared with the
    // expected number.
    EXPECT_EQ(c.hasFrame ? first.frame : first.refIndex, c.at);
    EXPECT_EQ(first.cause, c.cause);
  }
  SearchTally clean(reference);
  // The frames come in reverse order and all carry number 0. A search still finds no divergence,
  // because each entry is found and order does not count.
  for (uint64_t value : {40, 30, 20, 10}) {
    clean.Add(FrameKey::Of(value), 0);
  }
  EXPECT_FALSE(clean.FirstDivergence().found);
}

}  // namespace
}  // namespace framesig::host
