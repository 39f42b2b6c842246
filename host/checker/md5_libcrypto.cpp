// MD5 through libcrypto's EVP interface: the module libframesig_md5.so, or
// linked into a program (checker/md5_functions.h).
#include <openssl/evp.h>

#include "checker/md5_functions.h"

namespace {

// Owns both OpenSSL objects; one context serves many digests in turn.
struct Context {
  EVP_MD_CTX *context = nullptr;
  EVP_MD *md5 = nullptr;  // fetched once: EVP_md5() would look it up on every begin
};

// Both OpenSSL calls accept null, which lets Make hand over a half-built context.
void Free(void *opaque) {
  Context *const context = static_cast<Context *>(opaque);
  EVP_MD_free(context->md5);
  EVP_MD_CTX_free(context->context);
  delete context;
}

void *Make() {
  Context *const context = new Context;
  context->context = EVP_MD_CTX_new();
  context->md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  if (context->context == nullptr || context->md5 == nullptr) {
    Free(context);
    return nullptr;
  }
  return context;
}

// Initialising again discards whatever the previous digest left, so no new context is needed for
// each frame.
bool Begin(void *opaque) {
  const Context *const context = static_cast<Context *>(opaque);
  return EVP_DigestInit_ex(context->context, context->md5, nullptr) == 1;
}

bool Add(void *opaque, const void *bytes, size_t count) {
  return EVP_DigestUpdate(static_cast<Context *>(opaque)->context, bytes, count) == 1;
}

// The length goes unread because an MD5 is 16 bytes; digest must have room for them.
bool End(void *opaque, uint8_t *digest) {
  unsigned int length = 0;
  return EVP_DigestFinal_ex(static_cast<Context *>(opaque)->context, digest, &length) == 1;
}

constexpr framesig::host::Md5Functions kLibcrypto = {Make, Free, Begin, Add, End};

}  // namespace

// C linkage and default visibility keep the plain name findable when the module is loaded at run
// time.
extern "C" __attribute__((visibility("default"))) const framesig::host::Md5Functions *
FramesigMd5Functions() {
  return &kLibcrypto;
}
