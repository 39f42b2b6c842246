// Reference files read into a SignatureTable, entry by entry as the
// checker reads them.
#ifndef FRAMESIG_HOST_REFERENCE_TABLE_H
#define FRAMESIG_HOST_REFERENCE_TABLE_H

#include <string>
#include <vector>

#include "checker/misr_signature.h"
#include "diagnosis/misr_key.h"
#include "diagnosis/signature.h"

namespace framesig::host {

// A CRC reference: one entry per hexadecimal value, up to the end of the
// file or the first token that is not a 32-bit hexadecimal number. On a file
// that cannot be read returns false with a one-line *error.
bool ReadCrcReference(const std::string &path, SignatureTable *table, std::string *error);

// An MD5 reference (md5_reference.h): one entry per frame, its MD5's key
// (Md5Key); none for a whole-stream MD5.
bool ReadMd5Table(const std::string &path, SignatureTable *table, std::string *error);

// A MISR reference: one entry per frame's set of lines, after the title
// line, up to the end of the file or the first line that does not begin with
// a number. A set is the lines under one frame number; where every line has
// the same number, the sets are of the given (first frame's) shape and one
// cut short at the end is none. The shape also says which words count. firstBuffers, where given,
// gets each set's first-buffer signatures, for telling a mismatch.
bool ReadMisrReference(const std::string &path, const MisrShape &shape, SignatureTable *table,
                       std::string *error, std::vector<MisrSignature> *firstBuffers = nullptr);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_REFERENCE_TABLE_H
