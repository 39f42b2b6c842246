#include "checker/md5_digest.h"

#if FRAMESIG_WITH_LIBCRYPTO
#include <openssl/evp.h>
#endif

namespace framesig::host {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kBitsPerDigit = 4;
constexpr int kBitsPerByte = 8;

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

#if FRAMESIG_WITH_LIBCRYPTO

struct Md5Hasher::Context {
  EVP_MD_CTX *context = nullptr;
  EVP_MD *md5 = nullptr;  // fetched once: EVP_md5() would look it up on every Begin
  bool good = false;
};

bool Md5Available(std::string *) {
  return true;
}

Md5Hasher::Md5Hasher() : context_(new Context) {}

Md5Hasher::~Md5Hasher() {
  EVP_MD_free(context_->md5);
  EVP_MD_CTX_free(context_->context);
  delete context_;
}

bool Md5Hasher::Begin() {
  // Made on the first digest, not with the hasher: every run owns an MD5
  // check, and the first call into libcrypto initialises OpenSSL (its
  // configuration file, its providers), which a run of another kind has no
  // use for.
  if (context_->context == nullptr) {
    context_->context = EVP_MD_CTX_new();
  }
  if (context_->md5 == nullptr) {
    context_->md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  }
  context_->good = context_->context != nullptr && context_->md5 != nullptr &&
                   EVP_DigestInit_ex(context_->context, context_->md5, nullptr) == 1;
  return context_->good;
}

void Md5Hasher::Add(const void *bytes, size_t count) {
  if (context_->good && count != 0) {
    context_->good = EVP_DigestUpdate(context_->context, bytes, count) == 1;
  }
}

Md5Digest Md5Hasher::End() {
  Md5Digest digest = {};
  unsigned int length = 0;
  if (context_->good) {
    EVP_DigestFinal_ex(context_->context, digest.data(), &length);
  }
  context_->good = false;
  return digest;
}

#else

struct Md5Hasher::Context {};

bool Md5Available(std::string *error) {
  *error = "this framesig was built without libcrypto (OpenSSL), so it has no MD5 kind";
  return false;
}

Md5Hasher::Md5Hasher() = default;
Md5Hasher::~Md5Hasher() = default;

bool Md5Hasher::Begin() {
  return false;
}

void Md5Hasher::Add(const void *, size_t) {}

Md5Digest Md5Hasher::End() {
  return Md5Digest{};
}

#endif

std::string Md5Hex(const Md5Digest &digest) {
  std::string text;
  text.reserve(kMd5HexDigits);
  for (uint8_t byte : digest) {
    text += kHexDigits[byte >> kBitsPerDigit];
    text += kHexDigits[byte & 0xF];
  }
  return text;
}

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
    key = key << kBitsPerByte | digest[i];
  }
  return key;
}

}  // namespace framesig::host
