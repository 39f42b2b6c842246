// MD5 digests as the MD5 kind keeps them, and the one hasher they are made
// with: OpenSSL's libcrypto (EVP), linked in or loaded on the first digest
// (checker/md5_functions.h). A build without libcrypto (a cross build
// without the target's package) has the kind but no hasher, and says so.
#ifndef FRAMESIG_HOST_MD5_DIGEST_H
#define FRAMESIG_HOST_MD5_DIGEST_H

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <string>

namespace framesig::host {

constexpr size_t kMd5Bytes = 16;
constexpr size_t kMd5HexDigits = 2 * kMd5Bytes;

using Md5Digest = std::array<uint8_t, kMd5Bytes>;

// Whether this build can hash; false with a one-line *error if not.
bool Md5Available(std::string *error);

// One digest at a time: Begin, any number of Add, End; again from Begin.
class Md5Hasher {
 public:
  Md5Hasher();
  ~Md5Hasher();
  Md5Hasher(const Md5Hasher &) = delete;
  Md5Hasher &operator=(const Md5Hasher &) = delete;

  // False (and every later call does nothing) where the build has no
  // hasher or libcrypto refused.
  bool Begin();
  void Add(const void *bytes, size_t count);
  Md5Digest End();

 private:
  struct Context;
  Context *context_ = nullptr;
};

// 32 lower-case hexadecimal digits, as FFmpeg and md5sum write them.
std::string Md5Hex(const Md5Digest &digest);
// Exactly 32 hexadecimal digits of either case.
bool ParseMd5Hex(const std::string &text, Md5Digest *digest);

// The digest's first eight bytes, big-endian: the frame's key in the
// alignment, whose entries are 64 bits (two frames that differ share a key
// with a chance of one in 2^64).
uint64_t Md5Key(const Md5Digest &digest);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_MD5_DIGEST_H
