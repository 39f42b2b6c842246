/*
 * Settles which part of a suite this machine runs and tests stream names against it. ChooseShard
 * takes the first source present, in a fixed order, and MakeShard checks its numbers and turns
 * 0-based and 1-based indices into one 1-based form. InShard then compares a name's hash with that
 * index, so machines given the same total split the streams without talking to each other.
 */
#include "shard.h"

#include <ctype.h>
#include <stdlib.h>

namespace framesig::suite {

namespace {

constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Takes decimal digits alone, no sign or space. At most 18 of them keep the number below 10^18, so
// the sum cannot overflow. *value is left alone on failure.
bool ParseNumber(const std::string &text, uint64_t *value) {
  if (text.empty() || text.size() > 18) {
    return false;
  }
  uint64_t number = 0;
  for (char c : text) {
    if (!isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = number;
  return true;
}

bool WithinBound(uint64_t total, const std::string &source, std::string *error) {
  if (total > kMaxShardTotal) {
    *error = source + ": at most " + std::to_string(kMaxShardTotal) + " shards, not " +
             std::to_string(total);
    return false;
  }
  return true;
}

// One shard from an index and a total, zeroBased as the source counts.
bool MakeShard(const std::string &index, const std::string &total, bool zeroBased,
               const std::string &source, Shard *shard, std::string *error) {
  uint64_t k = 0, n = 0;
  if (!ParseNumber(index, &k) || !ParseNumber(total, &n) || n == 0 ||
      (zeroBased ? k >= n : (k == 0 || k > n))) {
    *error = source + ": \"" + index + "\" of \"" + total + "\" is not a shard (" +
             (zeroBased ? "0-based index below the total" : "1-based index up to the total") + ")";
    return false;
  }
  if (!WithinBound(n, source, error)) {
    return false;
  }
  shard->active = true;
  // Index 0 of 4 from a 0-based source and 1 of 4 from a 1-based one both become 1.
  shard->index = zeroBased ? k + 1 : k;
  shard->total = n;
  shard->source = source;
  return true;
}

const char *Environment(const char *name) {
  const char *value = getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

uint64_t Fnv1a(const std::string &text) {
  uint64_t hash = kFnvOffsetBasis;
  for (char c : text) {
    // Without the cast a signed char above 127 would spread its sign into the upper bits, and
    // platforms would disagree on the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

// Remainders start at 0 and the index at 1: with 3 shards, remainder 2 belongs to shard 3.
bool InShard(const Shard &shard, const std::string &name) {
  return !shard.active || Fnv1a(name) % shard.total == shard.index - 1;
}

bool ChooseShard(const std::string &option, uint64_t shards, Shard *shard, std::string *error) {
  *shard = Shard();
  if (!option.empty()) {
    if (shards != 0) {
      *error = "--shard and --shards: give one";
      return false;
    }
    const size_t slash = option.find('/');
    if (slash == std::string::npos) {
      *error = "--shard " + option + ": expected K/N, e.g. 2/3";
      return false;
    }
    return MakeShard(option.substr(0, slash), option.substr(slash + 1), false, "--shard", shard,
                     error);
  }
  if (shards != 0) {
    if (!WithinBound(shards, "--shards", error)) {
      return false;
    }
    const char *index = Environment("JOB_COMPLETION_INDEX");
    if (index == nullptr) {
      *error = "--shards takes the shard from JOB_COMPLETION_INDEX, which is not set";
      return false;
    }
    return MakeShard(index, std::to_string(shards), true, "JOB_COMPLETION_INDEX", shard, error);
  }
  // Both variables must be set: one alone is passed over and the next pair tried.
  if (Environment("CI_NODE_INDEX") != nullptr && Environment("CI_NODE_TOTAL") != nullptr) {
    return MakeShard(Environment("CI_NODE_INDEX"), Environment("CI_NODE_TOTAL"), false,
                     "CI_NODE_INDEX/CI_NODE_TOTAL", shard, error);
  }
  if (Environment("GTEST_SHARD_INDEX") != nullptr && Environment("GTEST_TOTAL_SHARDS") != nullptr) {
    return MakeShard(Environment("GTEST_SHARD_INDEX"), Environment("GTEST_TOTAL_SHARDS"), true,
                     "GTEST_SHARD_INDEX/GTEST_TOTAL_SHARDS", shard, error);
  }
  // With no source at all the shard stays inactive, which is success.
  return true;
}

}  // namespace framesig::suite
