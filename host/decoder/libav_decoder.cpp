// The decoder loads its backend, libframesig_libav.so, on the first Open:
// from the running program's folder (the build tree), else from where it is
// installed.
#include "decoder/libav_decoder.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "decoder/decoder_backend.h"

namespace framesig::host {

namespace {

#ifdef FRAMESIG_LIBAV_INSTALL_DIR
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    return std::string();
  }
  const std::string program(path, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

#endif

// The factory, or null with the loader's reason.
BackendFactory LoadFactory(std::string *reason) {
#ifdef FRAMESIG_LIBAV_INSTALL_DIR
  const std::string candidates[] = {ProgramFolder() + kBackendModule,
                                    std::string(FRAMESIG_LIBAV_INSTALL_DIR "/") + kBackendModule};
  for (const std::string &candidate : candidates) {
    // Never closed: the backends it makes run its code until they are gone.
    void *module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      *reason = dlerror();
      continue;
    }
    if (void *factory = dlsym(module, kBackendFactory)) {
      return reinterpret_cast<BackendFactory>(factory);
    }
    *reason = candidate + " has no " + kBackendFactory;
  }
  return nullptr;
#else
  *reason = kLibavMissing;
  return nullptr;
#endif
}

}  // namespace

const char kLibavMissing[] =
    "this framesig was built without FFmpeg's libraries (libavformat, libavcodec): it cannot "
    "decode in-process";

bool LibavAvailable() {
  std::string reason;
  return LoadFactory(&reason) != nullptr;
}

struct LibavDecoder::State {
  std::unique_ptr<DecoderBackend> backend;
};

LibavDecoder::LibavDecoder() = default;
LibavDecoder::~LibavDecoder() = default;

bool LibavDecoder::Open(const std::string &path, const DecoderOptions &options,
                        std::string *error) {
  std::string reason;
  const BackendFactory factory = LoadFactory(&reason);
  if (factory == nullptr) {
    *error = "cannot decode in-process: " + reason;
    return false;
  }
  state_ = std::make_unique<State>();
  state_->backend.reset(factory());
  if (!state_->backend->Open(path, options, error)) {
    state_.reset();
    return false;
  }
  return true;
}

LibavDecoder::Result LibavDecoder::Next(DecodedPicture *picture, std::string *error) {
  if (!state_) {
    *error = "no bitstream is open";
    return Result::kError;
  }
  return state_->backend->Next(picture, error);
}

uint64_t LibavDecoder::decodeErrors() const {
  return state_ ? state_->backend->decodeErrors() : 0;
}

const std::string &LibavDecoder::lastDecodeError() const {
  static const std::string kNone;
  return state_ ? state_->backend->lastDecodeError() : kNone;
}

const std::string &LibavDecoder::decoderName() const {
  static const std::string kNone;
  return state_ ? state_->backend->decoderName() : kNone;
}

void LibavDecoder::Close() {
  state_.reset();
}

}  // namespace framesig::host
