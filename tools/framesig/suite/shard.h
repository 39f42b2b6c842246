// Which part of a suite one machine runs: a stable hash of every stream's
// name picks its shard, so the same streams land together on every machine
// and in every run.
#ifndef FRAMESIG_TOOLS_SUITE_SHARD_H
#define FRAMESIG_TOOLS_SUITE_SHARD_H

#include <stdint.h>

#include <string>

namespace framesig::suite {

// The most shards a suite splits into (as many as a Kubernetes Indexed Job
// runs): a bound that keeps every loop over the shards short.
constexpr uint64_t kMaxShardTotal = 100000;

struct Shard {
  bool active = false;  // false: the whole suite
  uint64_t index = 1;   // 1-based, as --shard K/N gives it
  uint64_t total = 1;
  std::string source;  // "--shard", or the variables it came from
};

// 64-bit FNV-1a of text.
uint64_t Fnv1a(const std::string &text);

// Whether the stream named name belongs to shard.
bool InShard(const Shard &shard, const std::string &name);

// --shard K/N when given; otherwise JOB_COMPLETION_INDEX (0-based) with
// --shards N (Kubernetes Indexed Jobs), CI_NODE_INDEX / CI_NODE_TOTAL
// (GitLab, 1-based) or GTEST_SHARD_INDEX / GTEST_TOTAL_SHARDS (0-based).
// shards is 0 when --shards was not given. Returns false with the reason on
// a malformed value or a total above kMaxShardTotal.
bool ChooseShard(const std::string &option, uint64_t shards, Shard *shard, std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_SHARD_H
