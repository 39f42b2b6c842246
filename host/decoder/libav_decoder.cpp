// The decoder loads its backend, libframesig_libav.so, on the first Open.
#include "decoder/libav_decoder.h"

#include "decoder/decoder_backend.h"
#include "platform/program_module.h"

namespace framesig::host {

namespace {

// The factory, or null with the loader's reason.
BackendFactory LoadFactory(std::string *reason) {
#ifdef FRAMESIG_HAVE_LIBAV_MODULE
  return reinterpret_cast<BackendFactory>(
      ProgramModuleSymbol(kBackendModule, kBackendFactory, reason));
#else
  *reason = kLibavMissing;
  return nullptr;
#endif
}

}  // namespace

// The header's extern declaration gives this const array external linkage and lets LoadFactory use
// it above.
const char kLibavMissing[] =
    "this framesig was built without FFmpeg's libraries (libavformat, libavcodec): it cannot "
    "decode in-process";

bool LibavAvailable() {
  std::string reason;
  // Looks the factory up for real, so a build with the module still answers false when the lookup
  // fails.
  return LoadFactory(&reason) != nullptr;
}

struct LibavDecoder::State {
  std::unique_ptr<DecoderBackend> backend;
};

LibavDecoder::LibavDecoder() = default;
// Defined below State because unique_ptr needs the complete type to delete it.
LibavDecoder::~LibavDecoder() = default;

bool LibavDecoder::Open(const std::string &path, const DecoderOptions &options,
                        std::string *error) {
  std::string reason;
  const BackendFactory factory = LoadFactory(&reason);
  if (factory == nullptr) {
    *error = "cannot decode in-process: " + reason;
    return false;
  }
  // Reopening destroys the earlier backend here, before the factory makes the next one; a failed
  // load above leaves the earlier one open.
  state_ = std::make_unique<State>();
  state_->backend.reset(factory());
  if (!state_->backend->Open(path, options, error)) {
    // Next then reports that no bitstream is open instead of reaching a backend whose Open failed.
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

// The count goes with the backend, so it reads 0 after Close.
uint64_t LibavDecoder::decodeErrors() const {
  return state_ ? state_->backend->decodeErrors() : 0;
}

const std::string &LibavDecoder::lastDecodeError() const {
  // Static, so the returned reference outlives the call.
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
