// Cost of the frame alignment: a stream of N frames with D faults scattered
// through it, with the streaming diagnosis as the command runs it and with
// one edit script over the whole stream. Both should grow with N·D: linear
// in N at a fixed number of faults, linear in D at a fixed length, far from
// the N² of a full comparison table. Google Benchmark's complexity fit says
// which growth the times follow.
#include <stdint.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "diagnosis/edit_script.h"
#include "diagnosis/stream_diagnosis.h"

namespace {

using framesig::host::DiagnosisOptions;
using framesig::host::DiagnosisSink;
using framesig::host::DroppedEntry;
using framesig::host::FrameCause;
using framesig::host::FrameKey;
using framesig::host::SignatureTable;
using framesig::host::StreamDiagnosis;

constexpr uint32_t kGolden = 2654435761u;
constexpr int64_t kFaultsAtEveryLength = 100;
constexpr int64_t kLongest = 1 << 20;

class CountingSink : public DiagnosisSink {
 public:
  void OnFrame(const FrameCause &cause) override {
    faults += cause.cause != framesig::host::Cause::kMatch;
  }
  void OnDropped(const DroppedEntry &) override { ++faults; }
  uint64_t faults = 0;
};

struct Stream {
  SignatureTable reference;
  std::vector<FrameKey> frames;
};

// A reference of distinct signatures, and the input that shows it with
// `faults` faults evenly spread: drops, repeats, corrupted frames and
// adjacent swaps in turn.
Stream MakeStream(int64_t length, int64_t faults) {
  Stream stream;
  std::vector<uint32_t> values(static_cast<size_t>(length));
  for (int64_t i = 0; i < length; ++i) {
    values[static_cast<size_t>(i)] = static_cast<uint32_t>(i) * kGolden;
    stream.reference.Add(values[static_cast<size_t>(i)]);
  }
  const int64_t spacing = length / (faults + 1);
  for (int64_t i = 0; i < length; ++i) {
    const int64_t fault = i % spacing == spacing / 2 ? (i / spacing) % 4 : -1;
    const uint32_t value = values[static_cast<size_t>(i)];
    switch (fault) {
      case 0:  // dropped
        break;
      case 1:  // repeated
        stream.frames.push_back(FrameKey::Of(value));
        stream.frames.push_back(FrameKey::Of(value));
        break;
      case 2:  // corrupted
        stream.frames.push_back(FrameKey::Of(~value));
        break;
      case 3:  // swapped with the next frame
        if (i + 1 < length) {
          stream.frames.push_back(FrameKey::Of(values[static_cast<size_t>(i + 1)]));
          stream.frames.push_back(FrameKey::Of(value));
          ++i;
          break;
        }
        stream.frames.push_back(FrameKey::Of(value));
        break;
      default:
        stream.frames.push_back(FrameKey::Of(value));
    }
  }
  return stream;
}

void RunStreaming(benchmark::State &state, int64_t length, int64_t faults) {
  const Stream stream = MakeStream(length, faults);
  for (auto _ : state) {
    CountingSink sink;
    StreamDiagnosis diagnosis(stream.reference, DiagnosisOptions{}, &sink);
    for (const FrameKey &key : stream.frames) {
      diagnosis.Add(key);
    }
    diagnosis.Finish();
    benchmark::DoNotOptimize(sink.faults);
  }
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(length),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunWhole(benchmark::State &state, int64_t length, int64_t faults) {
  const Stream stream = MakeStream(length, faults);
  for (auto _ : state) {
    bool found = false;
    auto steps = framesig::host::ShortestEditScript(
        stream.frames.data(), stream.frames.size(), stream.reference, 0, stream.reference.size(),
        stream.frames.size() + stream.reference.size(), &found);
    benchmark::DoNotOptimize(steps.data());
  }
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(length),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// N frames, 100 faults.
void BM_StreamingByLength(benchmark::State &state) {
  RunStreaming(state, state.range(0), kFaultsAtEveryLength);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StreamingByLength)
    ->Arg(kLongest / 4)
    ->Arg(kLongest / 2)
    ->Arg(kLongest)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// 1M frames, D faults: enough of them that their cost shows beside the
// cost of the frames, and still further apart than the window.
void BM_StreamingByFaults(benchmark::State &state) {
  RunStreaming(state, kLongest, state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StreamingByFaults)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// One edit script over the whole stream, without the window.
void BM_WholeScriptByLength(benchmark::State &state) {
  RunWhole(state, state.range(0), kFaultsAtEveryLength);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WholeScriptByLength)
    ->Arg(kLongest / 4)
    ->Arg(kLongest / 2)
    ->Arg(kLongest)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
