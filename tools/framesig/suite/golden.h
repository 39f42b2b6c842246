// Making a missing reference ("golden") from a trusted decoder: the record
// goes to a file beside the reference, which takes the reference's name only
// once the whole stream was decoded and recorded, so that a failed or
// interrupted record never leaves a partial reference behind or replaces a
// good one.
#ifndef FRAMESIG_TOOLS_SUITE_GOLDEN_H
#define FRAMESIG_TOOLS_SUITE_GOLDEN_H

#include <string>

namespace framesig::suite {

// Whether something exists at path.
bool Exists(const std::string &path);

// The file a stream's record is written to before it becomes reference.
std::string PartialPath(const std::string &reference, size_t stream);

// Gives partial the name reference. Without replace an existing reference
// (one made meanwhile, too) is kept and the call fails. The partial file is
// gone afterwards either way. Returns false with the reason.
bool InstallGolden(const std::string &partial, const std::string &reference, bool replace,
                   std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_GOLDEN_H
