// Making a missing reference ("golden") from a trusted decoder: the record
// goes to a file beside the reference, which takes the reference's name only
// once the whole stream was decoded and recorded, so that a failed or
// interrupted record never leaves a partial reference behind or replaces a
// good one.
#ifndef FRAMESIG_TOOLS_SUITE_GOLDEN_H
#define FRAMESIG_TOOLS_SUITE_GOLDEN_H

#include <string>
#include <vector>

namespace framesig::suite {

// Whether something exists at path.
bool Exists(const std::string &path);

// Whether a stream of this reference records: under --record when the
// reference is missing, under --force as well when it exists.
bool Records(const std::string &reference, bool record, bool force);

// The file a stream's record is written to before it becomes reference.
std::string PartialPath(const std::string &reference, size_t stream);

// The files of a stream's record: partial, and the file the record writes
// until it ends and its lock file. Of a stream that did not pass, none is
// kept.
std::vector<std::string> RecordFiles(const std::string &partial);

// reason, of a stream whose record did not become reference, told as the
// user sees it: the record's words about its files, which are not kept, are
// dropped or name the recording of reference, and it ends in what is left.
std::string NotRecordedReason(const std::string &reason, const std::string &partial,
                              const std::string &reference);

// Gives partial the name reference, and its sidecar (partial.json, as the
// record wrote it) the name reference.json. Without replace an existing
// reference (one made meanwhile, too) is kept and the call fails. The
// partial file is gone afterwards either way. Returns false with the reason.
bool InstallGolden(const std::string &partial, const std::string &reference, bool replace,
                   std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_GOLDEN_H
