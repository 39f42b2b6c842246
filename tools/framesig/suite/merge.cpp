#include "merge.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "manifest.h"

namespace framesig_suite {

namespace {

struct Group {
  std::string suite, manifest;
  std::vector<const MergeInput *> inputs;
};

bool CheckShards(const Group &group, std::string *error) {
  const SuiteReport &first = group.inputs[0]->report;
  if (!first.shard.active) {
    for (const MergeInput *input : group.inputs) {
      if (input->report.shard.active) {
        *error = input->path + " is a shard of suite " + group.suite + " and " +
                 group.inputs[0]->path + " is not";
        return false;
      }
    }
    return true;
  }
  std::map<uint64_t, std::string> seen;
  for (const MergeInput *input : group.inputs) {
    const Shard &shard = input->report.shard;
    if (!shard.active || shard.total != first.shard.total) {
      *error = input->path + " and " + group.inputs[0]->path + " are not shards of one split of " +
               group.suite;
      return false;
    }
    const auto inserted = seen.emplace(shard.index, input->path);
    if (!inserted.second) {
      *error = "shard " + std::to_string(shard.index) + "/" + std::to_string(shard.total) + " of " +
               group.suite + " is both " + inserted.first->second + " and " + input->path;
      return false;
    }
  }
  std::string missing;
  for (uint64_t k = 1; k <= first.shard.total; ++k) {
    if (seen.count(k) == 0) {
      missing += (missing.empty() ? "" : ", ") + std::to_string(k) + "/" +
                 std::to_string(first.shard.total);
    }
  }
  if (!missing.empty()) {
    *error = "suite " + group.suite + " is missing shard " + missing + ": nothing merged";
    return false;
  }
  return true;
}

// The position of every stream in the manifest, or an empty map with
// *warning when it cannot be read.
std::map<std::string, size_t> ManifestOrder(const std::string &path, std::string *warning) {
  std::map<std::string, size_t> order;
  Manifest manifest;
  std::string error;
  if (!LoadManifest(path, &manifest, &error)) {
    *warning += "cannot take the order of the streams from the manifest (" + error +
                "); they follow the order of the reports\n";
    return order;
  }
  for (const SuiteStream &stream : manifest.streams) {
    order[stream.name] = stream.index;
  }
  return order;
}

bool MergeGroup(const Group &group, const std::string &manifest, SuiteReport *merged,
                std::string *warning, std::string *error) {
  if (!CheckShards(group, error)) {
    return false;
  }
  merged->suite = group.suite;
  merged->manifest = group.manifest;
  std::map<std::string, std::string> from;
  for (const MergeInput *input : group.inputs) {
    merged->interrupted = merged->interrupted || input->report.interrupted;
    for (const StreamOutcome &stream : input->report.streams) {
      const auto inserted = from.emplace(stream.name, input->path);
      if (!inserted.second) {
        *error = "stream " + stream.name + " of suite " + group.suite + " is in both " +
                 inserted.first->second + " and " + input->path;
        return false;
      }
      merged->streams.push_back(stream);
    }
  }
  const std::map<std::string, size_t> order =
      ManifestOrder(manifest.empty() ? group.manifest : manifest, warning);
  if (!order.empty()) {
    // Streams the manifest does not know (any more) go last, as they came.
    std::stable_sort(merged->streams.begin(), merged->streams.end(),
                     [&order](const StreamOutcome &a, const StreamOutcome &b) {
                       const auto x = order.find(a.name), y = order.find(b.name);
                       const size_t ax = x == order.end() ? SIZE_MAX : x->second;
                       const size_t by = y == order.end() ? SIZE_MAX : y->second;
                       return ax < by;
                     });
  }
  return true;
}

}  // namespace

bool ReadSuiteReport(const std::string &path, SuiteReport *report, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path + ": " + strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const OrderedJson json = OrderedJson::parse(text.str(), nullptr, false);
  if (json.is_discarded()) {
    *error = path + ": not valid JSON";
    return false;
  }
  std::string reason;
  if (!FromJson(json, report, &reason)) {
    *error = path + ": " + reason;
    return false;
  }
  return true;
}

bool MergeReports(const std::vector<MergeInput> &inputs, const std::string &manifest,
                  std::vector<SuiteReport> *merged, std::string *warning, std::string *error) {
  std::vector<Group> groups;
  for (const MergeInput &input : inputs) {
    auto group = std::find_if(groups.begin(), groups.end(), [&input](const Group &g) {
      return g.suite == input.report.suite && g.manifest == input.report.manifest;
    });
    if (group == groups.end()) {
      groups.push_back({input.report.suite, input.report.manifest, {}});
      group = groups.end() - 1;
    }
    group->inputs.push_back(&input);
  }
  if (!manifest.empty() && groups.size() > 1) {
    *error = "--manifest gives the order of one suite; these reports are of " +
             std::to_string(groups.size());
    return false;
  }
  merged->clear();
  for (const Group &group : groups) {
    SuiteReport report;
    if (!MergeGroup(group, manifest, &report, warning, error)) {
      return false;
    }
    merged->push_back(report);
  }
  return true;
}

}  // namespace framesig_suite
