/*
 * Groups the input reports by suite name and manifest, then turns each group into one report. A
 * group first passes the shard check, then its streams, filters and run facts are collected, and
 * the manifest is read to find streams that no report holds. Those either stop the merge or, with
 * allowPartial, are added as not run before the streams are sorted into manifest order. A failed
 * check puts its reason in *error and ends the whole merge.
 */
#include "merge.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "manifest.h"
#include "run_facts.h"

namespace framesig::suite {

namespace {

// Messages name this many shards or streams at most, then count the rest.
constexpr size_t kNamedAtMost = 5;
constexpr const char kNotMerged[] = "in none of the merged reports";

// The pointers go into the vector given to MergeReports, which must outlive the group. A group is
// made together with its first input, so inputs[0] exists and the checks compare the others with
// it.
struct Group {
  std::string suite, manifest;
  std::vector<const MergeInput *> inputs;
};

// The streams of the manifest, in order, or known false with the reason it
// cannot be read.
struct ManifestStreams {
  bool known = false;
  std::string path;
  std::vector<std::string> names;
  std::string problem;
};

// "shard 2/3"; "shards 2/5, 4/5"; "12 shards: 1/20, 2/20, ... and 7 more".
std::string Few(const std::vector<std::string> &named, uint64_t count, const char *one,
                const char *many) {
  if (count == 1 && named.size() == 1) {
    return std::string(one) + " " + named[0];
  }
  std::string list;
  for (size_t i = 0; i < named.size() && i < kNamedAtMost; ++i) {
    list += (i == 0 ? "" : ", ") + named[i];
  }
  // The list in named may be cut short while count is the true number, so the rest comes from
  // count: 12 shards with 5 shown leave 7 more.
  const uint64_t shown = std::min<uint64_t>(named.size(), kNamedAtMost);
  if (count <= shown) {
    return std::string(many) + " " + list;
  }
  return std::to_string(count) + " " + many + ": " + list + " and " +
         std::to_string(count - shown) + " more";
}

std::string Globs(const std::vector<std::string> &filters) {
  std::string text;
  for (const std::string &glob : filters) {
    text += (text.empty() ? "" : ", ") + glob;
  }
  return text;
}

// The shards missing of a split of total, a few named: found from the gaps
// between the shards present, never by counting up to the total.
std::string MissingShards(const std::map<uint64_t, std::string> &seen, uint64_t total) {
  std::vector<std::string> named;
  auto name = [&named, total](uint64_t from, uint64_t to) {
    for (uint64_t k = from; k < to && named.size() < kNamedAtMost; ++k) {
      named.push_back(std::to_string(k) + "/" + std::to_string(total));
    }
  };
  // With shards 1 and 4 of 5 present, the gap before 4 gives 2/5 and 3/5, and the call after the
  // loop gives 5/5.
  uint64_t next = 1;
  for (const auto &shard : seen) {
    name(next, shard.first);
    next = shard.first + 1;
  }
  name(next, total + 1);
  // Holds only while the indexes present lie in 1..total; the map already keeps them distinct.
  const uint64_t missing = total - seen.size();
  return missing == 0 ? std::string() : Few(named, missing, "shard", "shards");
}

// The first report decides the mode. If it is not a shard, none may be, and several such reports
// can still merge as long as no stream repeats, which MergeGroup checks. If it is a shard, the
// others must share its total, with no index repeated or missing.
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
    // On a repeated index emplace keeps the earlier entry, so the message can name both files.
    const auto inserted = seen.emplace(shard.index, input->path);
    if (!inserted.second) {
      *error = "shard " + std::to_string(shard.index) + "/" + std::to_string(shard.total) + " of " +
               group.suite + " is both " + inserted.first->second + " and " + input->path;
      return false;
    }
  }
  const std::string missing = MissingShards(seen, first.shard.total);
  if (!missing.empty()) {
    *error = "suite " + group.suite + " is missing " + missing + ": nothing merged";
    return false;
  }
  return true;
}

ManifestStreams ReadManifestStreams(const std::string &path) {
  ManifestStreams streams;
  streams.path = path;
  Manifest manifest;
  // On failure names stays empty, so the caller finds nothing missing; known tells this apart from
  // a manifest that lists no streams.
  if (!LoadManifest(path, &manifest, &streams.problem)) {
    return streams;
  }
  streams.known = true;
  for (const SuiteStream &stream : manifest.streams) {
    streams.names.push_back(stream.name);
  }
  return streams;
}

// Refuses what would pass for a whole run and is not one: a filtered run,
// or streams of the manifest that no report holds, unless allowPartial.
bool CheckComplete(const Group &group, const ManifestStreams &manifest,
                   const std::vector<std::string> &missing, bool allowPartial, std::string *error) {
  const MergeInput *filtered = nullptr;
  for (const MergeInput *input : group.inputs) {
    if (filtered == nullptr && !input->report.filters.empty()) {
      filtered = input;
    }
  }
  const std::string missingText = Few(missing, missing.size(), "stream", "streams");
  if (allowPartial) {
    // Only the manifest can name what a filter left out, so without it the gap could not be listed
    // as not run. Unfiltered reports get past an unreadable manifest here, and MergeGroup then
    // adds a warning.
    if (filtered != nullptr && !manifest.known) {
      *error = "cannot name the streams " + filtered->path + " left out with --filter " +
               Globs(filtered->report.filters) + ": " + manifest.problem +
               " (--manifest names the manifest)";
      return false;
    }
    return true;
  }
  if (filtered != nullptr) {
    *error = filtered->path + " ran with --filter " + Globs(filtered->report.filters) +
             (missing.empty() ? "" : ", leaving out " + missingText) +
             ": nothing merged (--allow-partial merges it, the streams left out as not run)";
    return false;
  }
  if (!missing.empty()) {
    *error = "suite " + group.suite + ": no report holds " + missingText + " of " + manifest.path +
             ": nothing merged (--allow-partial merges them as not run)";
    return false;
  }
  return true;
}

// Expects a fresh *merged, since it appends to what is there; after a failure it may be partly
// filled.
bool MergeGroup(const Group &group, const MergeSettings &settings, SuiteReport *merged,
                std::vector<std::string> *warnings, std::string *error) {
  if (!CheckShards(group, error)) {
    return false;
  }
  merged->suite = group.suite;
  merged->manifest = group.manifest;
  // Maps each stream name to the report that brought it, to catch repeats and later to find the
  // manifest's missing streams.
  std::map<std::string, std::string> from;
  for (const MergeInput *input : group.inputs) {
    merged->interrupted = merged->interrupted || input->report.interrupted;
    AddRunFacts(input->report.run, &merged->run);
    // Shards of one run usually carry the same filters, so each glob is kept once, in the order
    // first met.
    for (const std::string &glob : input->report.filters) {
      if (std::find(merged->filters.begin(), merged->filters.end(), glob) ==
          merged->filters.end()) {
        merged->filters.push_back(glob);
      }
    }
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
  const ManifestStreams manifest =
      ReadManifestStreams(settings.manifest.empty() ? group.manifest : settings.manifest);
  std::vector<std::string> missing;
  for (const std::string &name : manifest.names) {
    if (from.count(name) == 0) {
      missing.push_back(name);
    }
  }
  // Comes before the missing streams are added, so they enter the report only when allowPartial is
  // set.
  if (!CheckComplete(group, manifest, missing, settings.allowPartial, error)) {
    return false;
  }
  if (!manifest.known) {
    warnings->push_back("cannot take the order of the streams from the manifest (" +
                        manifest.problem + "); they follow the order of the reports");
    return true;
  }
  for (const std::string &name : missing) {
    merged->streams.push_back(NotRun(name, kNotMerged));
  }
  // Reports giving c, x, a under a manifest of a, b, c have b appended as not run; the positions
  // 2, SIZE_MAX, 0, 1 then sort to a, b, c, x.
  std::map<std::string, size_t> order;
  for (size_t i = 0; i < manifest.names.size(); ++i) {
    order[manifest.names[i]] = i;
  }
  // Streams the manifest does not know (any more) go last, as they came.
  std::stable_sort(merged->streams.begin(), merged->streams.end(),
                   [&order](const StreamOutcome &a, const StreamOutcome &b) {
                     const auto x = order.find(a.name), y = order.find(b.name);
                     const size_t ax = x == order.end() ? SIZE_MAX : x->second;
                     const size_t by = y == order.end() ? SIZE_MAX : y->second;
                     return ax < by;
                   });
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
  host::OrderedJson json;
  std::string reason;
  // FromJson runs only on text that parsed, and whichever step fails leaves its reason for the
  // message.
  if (!host::ParseJson(text.str(), &json, &reason) || !FromJson(json, report, &reason)) {
    *error = path + ": " + reason;
    return false;
  }
  return true;
}

bool MergeReports(const std::vector<MergeInput> &inputs, const MergeSettings &settings,
                  std::vector<SuiteReport> *merged, std::vector<std::string> *warnings,
                  std::string *error) {
  // Groups keep the order in which their suites first appear, which is also the order of *merged.
  std::vector<Group> groups;
  for (const MergeInput &input : inputs) {
    auto group = std::find_if(groups.begin(), groups.end(), [&input](const Group &g) {
      return g.suite == input.report.suite && g.manifest == input.report.manifest;
    });
    if (group == groups.end()) {
      groups.push_back({input.report.suite, input.report.manifest, {}});
      // push_back may move the elements and invalidate the iterator, so it is taken again.
      group = groups.end() - 1;
    }
    group->inputs.push_back(&input);
  }
  if (!settings.manifest.empty() && groups.size() > 1) {
    *error = "--manifest gives the order of one suite; these reports are of " +
             std::to_string(groups.size());
    return false;
  }
  // Cleared only after the check above; if a later group fails, the groups merged before it stay
  // in *merged.
  merged->clear();
  for (const Group &group : groups) {
    SuiteReport report;
    if (!MergeGroup(group, settings, &report, warnings, error)) {
      return false;
    }
    merged->push_back(report);
  }
  return true;
}

}  // namespace framesig::suite
