// What a search-mode check pays per reference entry to read the reference,
// measured side by side in one run:
//
//   formatted  the readers as written with fscanf (tests/support/formatted_reference.cpp)
//   scanned    the library's readers, which scan the numbers themselves
//
// Each run searches a reference of kEntries entries for a frame it does not
// hold, so every entry is read once: CRC entries through the CRC search, and
// 13-column MISR lines through the MISR set search. The table after the
// runs gives nanoseconds per entry and formatted / scanned.
//
//   build/default/bench/framesig_reader_bench [--benchmark_repetitions=5 ...]
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "crc/crc_lookup.h"
#include "formatted_reference.h"
#include "framesig.h"
#include "misr/misr_file.h"
#include "misr/misr_set.h"
#include "mix_hash.h"
#include "run_times.h"

namespace {

// About a four-minute clip at 16 frames per second.
constexpr uint32_t kEntries = 4000;
constexpr uint32_t kAbsentCrc = 0x12345678u;
constexpr uint32_t kAbsentSignature = 0x7777777u;

using framesig_test::Mix;

// A reference file in the temporary directory, removed with the object.
class TempReference {
 public:
  explicit TempReference(const std::string &text) {
    char path[] = "/tmp/framesig_reader_bench_XXXXXX";
    const int fd = mkstemp(path);
    path_ = path;
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      fprintf(stderr, "cannot write %s\n", path);
      exit(1);
    }
    close(fd);
    file_ = fopen(path, "r");
  }
  ~TempReference() {
    fclose(file_);
    unlink(path_.c_str());
  }
  TempReference(const TempReference &) = delete;
  TempReference &operator=(const TempReference &) = delete;
  FILE *file() const { return file_; }

 private:
  std::string path_;
  FILE *file_ = nullptr;
};

std::string CrcReference() {
  std::string text;
  char line[16];
  for (uint32_t entry = 0; entry < kEntries; ++entry) {
    snprintf(line, sizeof line, "%08X\n", Mix(entry) == kAbsentCrc ? 0 : Mix(entry));
    text += line;
  }
  return text;
}

// One-buffer frames, as a recording checker writes them.
std::string MisrReference() {
  std::string text = VIDEO_CRC_MISR_HEADER;
  char line[256];
  for (uint32_t entry = 0; entry < kEntries; ++entry) {
    snprintf(line, sizeof line, "%u, %08x, %08x, %08x, %08x, 1920, 1088, 1920, 1080, 0, 0, 8, 8\n",
             entry, Mix(4 * entry) | 1, Mix(4 * entry + 1) | 1, Mix(4 * entry + 2),
             Mix(4 * entry + 3));
    text += line;
  }
  return text;
}

void CrcFormatted(benchmark::State &state) {
  TempReference reference(CrcReference());
  for (auto _ : state) {
    uint32_t last = 0;
    benchmark::DoNotOptimize(
        framesig_test::FormattedSearchCrc(reference.file(), kAbsentCrc, &last));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void CrcScanned(benchmark::State &state) {
  TempReference reference(CrcReference());
  for (auto _ : state) {
    framesig::ReferenceEntry entry;
    benchmark::DoNotOptimize(framesig::SearchReference(reference.file(), kAbsentCrc, &entry));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

VideoMISRRecord AbsentFrame() {
  VideoMISRRecord record = {};
  record.fields[0].bufferCount = 1;
  record.fields[0].dpbLuma[0] = kAbsentSignature;
  record.fields[0].dpbChroma[0] = kAbsentSignature;
  return record;
}

void MisrFormatted(benchmark::State &state) {
  TempReference reference(MisrReference());
  const VideoMISRRecord frame = AbsentFrame();
  for (auto _ : state) {
    benchmark::DoNotOptimize(framesig_test::FormattedFindMisrSet(reference.file(), frame, 1));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

// Through the set read as a search-mode check calls it.
void MisrScanned(benchmark::State &state) {
  TempReference reference(MisrReference());
  VideoCRCCheckerHandle handle;
  VideoCRCCheckerInit(&handle, 0, VIDEO_CRC_MODE_MISR);
  handle.file = reference.file();
  VideoMISRRecord frame = AbsentFrame();
  VideoMISRRecord ref;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VideoCRCCheckerReadRefMISRSet(
        &handle, &ref, &frame, VIDEO_MISR_PIXEL_FORMAT_NV12, 0, framesig::MisrSetMode::kSearch));
  }
  handle.file = nullptr;
  state.SetItemsProcessed(state.iterations() * kEntries);
}

constexpr const char *kKinds[] = {"crc", "misr"};

// Nanoseconds per reference entry of the fastest run; negative when the
// benchmark did not run.
double NanosPerEntry(const framesig_bench::RunTimes &times, const std::string &name) {
  const double seconds = times.Fastest(name);
  return seconds < 0 ? -1.0 : seconds * 1e9 / kEntries;
}

void PrintTable(const framesig_bench::RunTimes &reporter) {
  printf("\nPer reference entry in a search, nanoseconds (fastest run)\n\n");
  printf("| entry | formatted | scanned | formatted / scanned |\n|---|---:|---:|---:|\n");
  for (const char *kind : kKinds) {
    const double formatted = NanosPerEntry(reporter, std::string(kind) + "/formatted");
    const double scanned = NanosPerEntry(reporter, std::string(kind) + "/scanned");
    printf("| %s | %7.1f | %7.1f | %5.1f |\n",
           strcmp(kind, "crc") == 0 ? "CRC value" : "13-column MISR line", formatted, scanned,
           formatted > 0 && scanned > 0 ? formatted / scanned : -1.0);
  }
}

}  // namespace

int main(int argc, char **argv) {
  VideoCRCCheckerSetLogMask(0);
  benchmark::RegisterBenchmark("crc/formatted", CrcFormatted)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("crc/scanned", CrcScanned)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("misr/formatted", MisrFormatted)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("misr/scanned", MisrScanned)->Unit(benchmark::kMicrosecond);
  return framesig_bench::RunAndPrint(argc, argv, PrintTable);
}
