// What a suite run with --record will write, checked before anything runs:
// every reference recorded goes into a folder that exists, and no two
// streams record one reference (the second would overwrite the first and
// both would say "recorded").
#ifndef FRAMESIG_TOOLS_SUITE_RECORD_PLAN_H
#define FRAMESIG_TOOLS_SUITE_RECORD_PLAN_H

#include <string>
#include <vector>

#include "manifest.h"

namespace framesig::suite {

// Checks the recordings of streams (those of the run: every shard's).
// Returns false with the reason, naming the streams or the folder.
bool CheckRecordings(const Manifest &manifest, const std::vector<const SuiteStream *> &streams,
                     bool force, std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_RECORD_PLAN_H
