// A frame's MD5: the digest of exactly the bytes FFmpeg's rawvideo output
// holds for it, read row by row from the caller's buffer, never copied.
#ifndef FRAMESIG_HOST_FRAME_MD5_H
#define FRAMESIG_HOST_FRAME_MD5_H

#include <stdint.h>

#include "checker/md5_digest.h"
#include "frame/signed_planes.h"

namespace framesig::host {

// Adds the frame's cropped rows, plane after plane, to a hasher that has
// begun. frame spans the layout's frame bytes.
void AddFrame(const uint8_t *frame, const SignedPlanes &planes, Md5Hasher *hasher);

// The frame's digest; false when the hasher cannot hash.
bool FrameMd5(const uint8_t *frame, const SignedPlanes &planes, Md5Hasher *hasher,
              Md5Digest *digest);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_FRAME_MD5_H
