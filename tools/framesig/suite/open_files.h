// How many streams may run at a time within the limit on open files: each
// running stream keeps descriptors in this process, and one that cannot get
// them would end as an error that says nothing about its decoder.
#ifndef FRAMESIG_TOOLS_SUITE_OPEN_FILES_H
#define FRAMESIG_TOOLS_SUITE_OPEN_FILES_H

#include <stddef.h>

#include <string>

namespace framesig::suite {

// Raises the soft limit toward the hard one as far as wanted streams of
// perStream descriptors each need, and returns how many of them fit (1 at
// least); when fewer than wanted, *note says so.
size_t StreamsWithinOpenFileLimit(size_t wanted, size_t perStream, std::string *note);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_OPEN_FILES_H
