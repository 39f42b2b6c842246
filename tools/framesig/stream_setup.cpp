/*
 * Turns the options of a record or check run into a StreamSetup and refuses combinations that
 * contradict each other. PrepareStream settles the whole-stream MD5 first, then the kind, the
 * skipped frames and the sidecar, since the later checks depend on the kind and on the options as
 * the sidecar completed them. MISR, decoded and raw frame input then each finish in their own
 * branch. A failure can leave *setup partly filled, so use it only after a true return.
 */
#include "stream_setup.h"

#include "checker/kind.h"
#include "checker/md5_digest.h"
#include "checker/md5_reference.h"
#include "checker/reference_sidecar.h"

namespace framesig::cli {

namespace {

// Every MISR metadata block holds at least the payload the library reads.
constexpr uint32_t kMisrPayloadBytes = sizeof(VideoMISRPayload);
static_assert(kMisrPayloadBytes == 800, "the MISR payload layout is 800 bytes");

bool PrepareMisr(const Options &options, StreamSetup *setup, std::string *error) {
  if (options.geometry.Any()) {
    *error = "--size, --format, --stride, --plane-height and --crop describe CRC input; " +
             options.reference + " is a MISR reference";
    return false;
  }
  // Without --payload-size a record is exactly the 800-byte payload. A larger size, such as 1024,
  // becomes the length of each record, while 799 is refused because the payload would not fit.
  const uint32_t size = options.payloadSizeGiven ? options.payloadSize : kMisrPayloadBytes;
  if (size < kMisrPayloadBytes) {
    *error = "--payload-size " + std::to_string(size) + " is less than the " +
             std::to_string(kMisrPayloadBytes) + " bytes of a MISR payload";
    return false;
  }
  setup->recordBytes = size;
  return true;
}

// A check of a reference with a sidecar takes the layout options it was
// recorded with, and refuses one that contradicts them.
bool ApplySidecar(const Options &given, uint32_t kind, Options *options, StreamSetup *setup,
                  std::string *error) {
  *options = given;
  if (given.command != Command::kCheck || given.reference.empty()) {
    return true;
  }
  host::ReferenceSidecar sidecar;
  switch (host::ReadSidecar(given.reference, &sidecar, error)) {
    case host::SidecarRead::kAbsent:
      return true;
    case host::SidecarRead::kBad:
      return false;
    case host::SidecarRead::kRead:
      break;
  }
  // The sidecar code works on a 64-bit size through a pointer, so the value passes through a local
  // and is copied back only on success.
  uint64_t payloadSize = given.payloadSize;
  if (!host::ApplySidecar(sidecar, host::SidecarPath(given.reference), kind, !given.decode,
                          &options->geometry, &options->payloadSizeGiven, &payloadSize, error)) {
    return false;
  }
  options->payloadSize = static_cast<uint32_t>(payloadSize);
  setup->sidecar = sidecar;
  return true;
}

}  // namespace

// --stream-md5 HASH: the stream's MD5 kind, with or without a per-frame
// reference.
bool PrepareStreamMd5(const Options &options, StreamSetup *setup, std::string *error) {
  host::Md5Digest digest = {};
  if (!host::ParseStreamMd5(options.streamMd5, &digest)) {
    *error = "--stream-md5 must be 32 hexadecimal digits (or ffmpeg -f md5's MD5=HASH), not '" +
             options.streamMd5 + "'";
    return false;
  }
  setup->streamMd5 = digest;
  // With a reference the kind comes from that file, and PrepareStream refuses it later if it is
  // not MD5. Without one there is nothing to resolve a kind from, so it is set below.
  if (!options.reference.empty()) {
    return true;
  }
  if (options.kind != host::KindChoice::kFromExtension && options.kind != host::KindChoice::kMd5) {
    *error = "--stream-md5 checks an MD5, so --kind must be md5 if given";
    return false;
  }
  setup->kind = host::kMd5Kind;
  return true;
}

bool PrepareStream(const Options &given, StreamSetup *setup, std::string *error) {
  if (!given.streamMd5.empty() && !PrepareStreamMd5(given, setup, error)) {
    return false;
  }
  Options options;
  // The order matters: ResolveKind writes setup->kind, which ApplySidecar then reads. With no
  // reference the kind stays as PrepareStreamMd5 set it, or at the CRC default.
  if ((!given.reference.empty() &&
       !host::ResolveKind(given.reference, given.kind, &setup->kind, error)) ||
      !setup->skip.Parse(given.skip, error) ||
      !ApplySidecar(given, setup->kind, &options, setup, error)) {
    return false;
  }
  if (setup->streamMd5 && setup->kind != host::kMd5Kind) {
    *error = "--stream-md5 goes with an MD5 reference, and " + options.reference + " is a " +
             host::DescribeKind(setup->kind).label + " reference";
    return false;
  }
  if (setup->kind == VIDEO_CRC_MODE_MISR) {
    if (options.decode) {
      *error = "--decode gives decoded pictures, for a CRC reference; " + options.reference +
               " is a MISR reference";
      return false;
    }
    return PrepareMisr(options, setup, error);
  }
  // From here on the kind is not MISR, since the branch above returns on every path.
  const host::KindInfo kind = host::DescribeKind(setup->kind);
  if (options.payloadSizeGiven) {
    *error = "--payload-size describes MISR input; " + options.reference + " is a " + kind.label +
             " reference";
    return false;
  }
  const bool md5 = setup->kind == host::kMd5Kind;
  if (md5 && (options.search || options.skipDuplicates)) {
    *error = std::string(options.search ? "--search" : "--skip-duplicates") +
             " is for CRC and MISR references; an MD5 reference is checked in order";
    return false;
  }
  // Asked only once the kind is known to be MD5, so a CRC or MISR run does not depend on MD5 being
  // available.
  if (md5 && !host::Md5Available(error)) {
    return false;
  }
  if (options.decode) {
    if (md5) {
      *error = "--decode checks CRC references; " + options.reference + " is an MD5 reference";
      return false;
    }
    // recordBytes stays 0 here, because the decoder and not the options gives the size of a
    // picture.
    setup->decode = true;
    return host::BuildDecodedGeometry(options.geometry, &setup->decoded, error);
  }
  if (!host::BuildGeometry(options.geometry, &setup->geometry, error, !md5)) {
    return false;
  }
  setup->recordBytes = setup->geometry.frameBytes;
  return true;
}

}  // namespace framesig::cli
