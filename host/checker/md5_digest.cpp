/*
 * Makes MD5 digests through a table of function pointers, and converts digests to and from
 * hexadecimal text and into 64-bit keys. A hasher's context carries one flag through a digest:
 * Begin sets it on success, a failed Add clears it, and End clears it in any case. Failure after
 * Begin is therefore not reported as such; it shows as an all-zero digest.
 */
#include "checker/md5_digest.h"

#include "checker/md5_functions.h"

namespace framesig::host {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kBitsPerDigit = 4;
constexpr int kBitsPerByte = 8;

// Gives -1 for a character that is no digit, so callers must test the sign before shifting.
int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

// The table is kept beside the state because the destructor must free the state through the
// functions that made it.
struct Md5Hasher::Context {
  const Md5Functions *functions = nullptr;
  void *state = nullptr;
  bool good = false;
};

bool Md5Available(std::string *error) {
  return Md5FunctionsOfProgram(error) != nullptr;
}

Md5Hasher::Md5Hasher() : context_(new Context) {}

Md5Hasher::~Md5Hasher() {
  if (context_->state != nullptr) {
    context_->functions->free(context_->state);
  }
  delete context_;
}

bool Md5Hasher::Begin() {
  // Made on the first digest, not with the hasher: every run owns an MD5
  // check, and the first call into libcrypto initialises OpenSSL (its
  // configuration file, its providers), which a run of another kind has no
  // use for.
  if (context_->state == nullptr) {
    std::string unused;
    context_->functions = Md5FunctionsOfProgram(&unused);
    context_->state = context_->functions != nullptr ? context_->functions->make() : nullptr;
  }
  context_->good = context_->state != nullptr && context_->functions->begin(context_->state);
  return context_->good;
}

void Md5Hasher::Add(const void *bytes, size_t count) {
  if (context_->good && count != 0) {
    context_->good = context_->functions->add(context_->state, bytes, count);
  }
}

Md5Digest Md5Hasher::End() {
  Md5Digest digest = {};
  // A failed end may have written some bytes already, so the digest is zeroed again.
  if (context_->good && !context_->functions->end(context_->state, digest.data())) {
    digest = Md5Digest{};
  }
  context_->good = false;
  return digest;
}

std::string Md5Hex(const Md5Digest &digest) {
  std::string text;
  text.reserve(kMd5HexDigits);
  for (uint8_t byte : digest) {
    // The high half goes first: 0xAB becomes "ab".
    text += kHexDigits[byte >> kBitsPerDigit];
    text += kHexDigits[byte & 0xF];
  }
  return text;
}

// A bad digit stops the loop with the earlier bytes already stored, so the digest means nothing
// when this returns false.
bool ParseMd5Hex(const std::string &text, Md5Digest *digest) {
  if (text.size() != kMd5HexDigits) {
    return false;
  }
  for (size_t i = 0; i < kMd5Bytes; ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    (*digest)[i] = static_cast<uint8_t>(high << kBitsPerDigit | low);
  }
  return true;
}

uint64_t Md5Key(const Md5Digest &digest) {
  uint64_t key = 0;
  for (size_t i = 0; i < sizeof key; ++i) {
    // Each step moves earlier bytes up: 0x01 then 0x02 gives 0x0102, and digest[0] ends as the top
    // byte.
    key = key << kBitsPerByte | digest[i];
  }
  return key;
}

}  // namespace framesig::host
