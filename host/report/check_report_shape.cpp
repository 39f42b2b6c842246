/*
 * Checks a parsed check report against tables of member names and the JSON types each may have.
 * ExpectCheckReport works from the outside in: the report object and its own members, then the
 * frames, the two index lists, the first divergence and the summary, extending the JSON path as it
 * descends. The first check that fails ends the walk, so the caller gets one path and one reason.
 * ExpectDivergence and ExpectCauses test the type of their value themselves, so they can also be
 * called on their own.
 */
#include "report/check_report_shape.h"

namespace framesig::host {

namespace {

constexpr unsigned kText = kJsonString;
constexpr unsigned kTextOrNull = kJsonString | kJsonNull;
constexpr unsigned kCountOrNull = kJsonCount | kJsonNull;
constexpr unsigned kObjectOrNull = kJsonObject | kJsonNull;

// Only frames has true in its last column, and it is the one member that ExpectCheckReport indexes
// without a find.
const std::vector<JsonMember> kReportMembers = {
    {"tool", kText, false},
    {"version", kText, false},
    {"command", kText, false},
    {"kind", kText, false},
    {"referenceKind", kText, false},
    {"reference", kText, false},
    {"input", kText, false},
    {"layout", kText, false},
    {"mode", kText, false},
    {"frames", kJsonArray, true},
    {"interrupted", kJsonBool, false},
    {"dropped", kJsonArray, false},
    {"repeated", kJsonArray, false},
    {"firstDivergence", kObjectOrNull, false},
    {"summary", kJsonObject, false},
    {"result", kText, false},
    {"error", kTextOrNull, false},
};

// Which signature members a frame has depends on the report's kind: the writer gives misr and
// suspicious to MISR frames only, and crc to none of those.
const std::vector<JsonMember> kFrameMembers = {
    {"frame", kJsonCount, false},
    {"verdict", kText, false},
    {"status", kJsonInteger, false},
    {"misr", kObjectOrNull, false},
    {"suspicious", kTextOrNull, false},
    {"crc", kTextOrNull, false},
    {"cause", kTextOrNull, false},
    {"refIndex", kCountOrNull, false},
    {"displacement", kJsonInteger | kJsonNull, false},
};

const std::vector<JsonMember> kMisrMembers = {
    {"dpbLuma", kText, false},
    {"dpbChroma", kText, false},
    {"opbLuma", kText, false},
    {"opbChroma", kText, false},
};

const std::vector<JsonMember> kDivergenceMembers = {
    {"frame", kCountOrNull, false},
    {"refIndex", kCountOrNull, false},
};

// The verdict counts beside these are counts too, but their names are the
// check's to choose.
const std::vector<JsonMember> kSummaryMembers = {
    {"frames", kJsonCount, false},   {"suspicious", kJsonCount, false},
    {"compared", kJsonCount, false}, {"notReached", kCountOrNull, false},
    {"failed", kJsonCount, false},   {"passed", kJsonBool, false},
    {"seconds", kJsonNumber, false}, {"causes", kObjectOrNull, false},
    {"diagnosis", kText, false},
};

// Needs frames to be an array, which the frames row of kReportMembers has settled by then. An
// empty array passes.
bool ExpectFrames(const OrderedJson &frames, const std::string &where, std::string *error) {
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string at = Element(where, i);
    const OrderedJson &frame = frames[i];
    if (!ExpectType(frame, at, kJsonObject, error) ||
        !ExpectMembers(frame, at, kFrameMembers, error)) {
      return false;
    }
    const auto misr = frame.find("misr");
    // A null misr is valid and has no members to look into, so it is passed over like an absent
    // one.
    if (misr != frame.end() && misr->is_object() &&
        !ExpectMembers(*misr, Member(at, "misr"), kMisrMembers, error)) {
      return false;
    }
  }
  return true;
}

bool ExpectSummary(const OrderedJson &summary, const std::string &where, std::string *error) {
  if (!ExpectMembers(summary, where, kSummaryMembers, error)) {
    return false;
  }
  const auto causes = summary.find("causes");
  // A null causes is left to ExpectCauses, which accepts it.
  return causes == summary.end() || ExpectCauses(*causes, Member(where, "causes"), error);
}

}  // namespace

bool ExpectCheckReport(const OrderedJson &report, const std::string &where, std::string *error) {
  // The order matters: operator[] on a const object must not be given a missing key, so
  // report["frames"] is evaluated only once ExpectMembers has accepted the report.
  if (!ExpectType(report, where, kJsonObject, error) ||
      !ExpectMembers(report, where, kReportMembers, error) ||
      !ExpectFrames(report["frames"], Member(where, "frames"), error)) {
    return false;
  }
  for (const char *list : {"dropped", "repeated"}) {
    const auto it = report.find(list);
    if (it != report.end() && !ExpectItems(*it, Member(where, list), kJsonCount, error)) {
      return false;
    }
  }
  const auto first = report.find("firstDivergence");
  if (first != report.end() && !ExpectDivergence(*first, Member(where, "firstDivergence"), error)) {
    return false;
  }
  const auto summary = report.find("summary");
  return summary == report.end() || ExpectSummary(*summary, Member(where, "summary"), error);
}

bool ExpectDivergence(const OrderedJson &value, const std::string &where, std::string *error) {
  // Null is accepted before ExpectMembers is reached, since it has no members to find.
  return ExpectType(value, where, kObjectOrNull, error) &&
         (value.is_null() || ExpectMembers(value, where, kDivergenceMembers, error));
}

bool ExpectCauses(const OrderedJson &value, const std::string &where, std::string *error) {
  if (!ExpectType(value, where, kObjectOrNull, error)) {
    return false;
  }
  // Cause names are not compared with a list: {"x": 3} passes because 3 is a count. The is_object
  // test keeps key() from being called on null.
  for (auto it = value.begin(); value.is_object() && it != value.end(); ++it) {
    if (!ExpectType(it.value(), Member(where, it.key()), kJsonCount, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace framesig::host
