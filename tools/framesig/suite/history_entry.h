// A suite run as the results history records it.
#ifndef FRAMESIG_TOOLS_SUITE_HISTORY_ENTRY_H
#define FRAMESIG_TOOLS_SUITE_HISTORY_ENTRY_H

#include "history_store.h"
#include "manifest.h"
#include "suite_report.h"

namespace framesig::suite {

// The run's target is its board, else the host its decoders ran on.
history::RunRecord HistoryEntry(const SuiteReport &report, const Manifest &manifest);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_HISTORY_ENTRY_H
