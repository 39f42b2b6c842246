// The signature kinds by number: the one place that lists them.
#include "core/kind.h"
#include "crc/crc_kind.h"
#include "misr/misr_kind.h"

namespace framesig {

namespace {

// Init refuses any other kind. Such a handle keeps the tag Init starts
// every handle with, and Configure reads its reference as a MISR one.
constexpr KindHooks kRefusedKindHooks = {
    "YUVS", {nullptr, nullptr}, nullptr, nullptr, MisrReferenceOpened};

}  // namespace

const KindHooks &KindHooksOf(uint32_t kind) {
  switch (kind) {
    case VIDEO_CRC_MODE_CRC:
      return kCrcKindHooks;
    case VIDEO_CRC_MODE_MISR:
      return kMisrKindHooks;
    default:
      return kRefusedKindHooks;
  }
}

}  // namespace framesig
