/*
 * Turns the JSON of a check report back into a CheckReport, checking types, names and ranges on
 * the way. One Reader goes through the run, the frames and the end; the run comes first because
 * its kind decides which signature members the others must have. A problem is remembered in the
 * Reader rather than handled where it occurs, and values read meanwhile may be defaults. They
 * count only once Done returns true, so the public functions read into a local and hand it out
 * after that.
 */
#include "report/check_report_reader.h"

#include <ctype.h>
#include <stdint.h>
#include <stdlib.h>

#include "checker/kind.h"
#include "checker/md5_digest.h"

namespace framesig::host {

namespace {

constexpr size_t kHexDigits = 8;
// kAllOnes has to stay the last Suspicion: a value after it would not be among the names ReadNamed
// tries.
constexpr int kSuspicionCount = static_cast<int>(Suspicion::kAllOnes) + 1;

// Reads on past a missing member, so that a member of the wrong type
// further on is still the one named; stops at the first wrong one.
class Reader {
 public:
  // Member key of object (an object) when it has one of types; nullptr when
  // it is not there or has another type.
  const OrderedJson *Find(const OrderedJson &object, const std::string &where, const char *key,
                          unsigned types) {
    if (!reading()) {
      return nullptr;
    }
    const std::string at = Member(where, key);
    const auto it = object.find(key);
    if (it == object.end()) {
      // The first missing member is kept and reading goes on; the nullptr makes the caller skip
      // this one.
      if (missing_.empty()) {
        missing_ = MissingError(at, types);
      }
      return nullptr;
    }
    return Expect(*it, at, types) ? &*it : nullptr;
  }

  // Whether value, at where, has one of types.
  bool Expect(const OrderedJson &value, const std::string &where, unsigned types) {
    return reading() && ExpectType(value, where, types, &wrong_);
  }

  // Stops reading: the value at where is not what it must be.
  void Refuse(const std::string &where, const std::string &expected) {
    if (reading()) {
      wrong_ = where + ": expected " + expected;
    }
  }

  bool reading() const { return wrong_.empty(); }

  // A wrong member outranks a missing one: with "tool" missing and "frames" a string, the error
  // names "frames". *error is emptied on success.
  bool Done(std::string *error) const {
    *error = !wrong_.empty() ? wrong_ : missing_;
    return error->empty();
  }

 private:
  std::string wrong_;    // the first member of the wrong type or value
  std::string missing_;  // the first member not there
};

// The member must be a string; null is refused, unlike in the overload for optionals.
void ReadText(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
              std::string *value) {
  if (const OrderedJson *found = r.Find(object, where, key, kJsonString)) {
    *value = found->get<std::string>();
  }
}

void ReadText(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
              std::optional<std::string> *value) {
  // null is a valid way to say there is no value, but the member itself has to be there.
  const OrderedJson *found = r.Find(object, where, key, kJsonString | kJsonNull);
  if (found != nullptr && found->is_string()) {
    *value = found->get<std::string>();
  }
}

void ReadFlag(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
              bool *value) {
  if (const OrderedJson *found = r.Find(object, where, key, kJsonBool)) {
    *value = found->get<bool>();
  }
}

void ReadNumber(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
                double *value) {
  if (const OrderedJson *found = r.Find(object, where, key, kJsonNumber)) {
    *value = found->get<double>();
  }
}

void ReadCount(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
               uint64_t *value) {
  if (const OrderedJson *found = r.Find(object, where, key, kJsonCount)) {
    *value = found->get<uint64_t>();
  }
}

void ReadCount(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
               std::optional<uint64_t> *value) {
  const OrderedJson *found = r.Find(object, where, key, kJsonCount | kJsonNull);
  if (found != nullptr && !found->is_null()) {
    *value = found->get<uint64_t>();
  }
}

void ReadCounts(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
                std::vector<uint64_t> *values) {
  const OrderedJson *found = r.Find(object, where, key, kJsonArray);
  // A missing or mistyped array gives nullptr and no round of the loop. After a wrong element
  // Expect refuses the rest, so values may be short, in a report that Done then rejects.
  for (size_t i = 0; found != nullptr && i < found->size(); ++i) {
    if (r.Expect((*found)[i], Element(Member(where, key), i), kJsonCount)) {
      values->push_back((*found)[i].get<uint64_t>());
    }
  }
}

// An integer from min to max; range names them in the message.
bool ReadInteger(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
                 unsigned types, int64_t min, int64_t max, const char *range, int64_t *value) {
  const OrderedJson *found = r.Find(object, where, key, types);
  if (found == nullptr || found->is_null()) {
    return false;
  }
  // A value above INT64_MAX would turn negative when read as int64_t and could pass the test, so
  // unsigned numbers are compared as unsigned: 9223372036854775808 is refused against INT64_MAX
  // instead of being read as INT64_MIN. That branch does not look at min, so min must not be above
  // 0.
  const bool inRange = found->is_number_unsigned()
                           ? found->get<uint64_t>() <= static_cast<uint64_t>(max)
                           : found->get<int64_t>() >= min && found->get<int64_t>() <= max;
  if (!inRange) {
    r.Refuse(Member(where, key), range);
    return false;
  }
  *value = found->get<int64_t>();
  return true;
}

// "a, b or c": the names of an enumeration's values that have one.
template <typename Enum>
std::string Names(int count, const char *(*name)(Enum)) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    if (*name(static_cast<Enum>(i)) != '\0') {
      names.push_back(name(static_cast<Enum>(i)));
    }
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // Three names give "a, b or c", two give "a or b"; the test for i == 0 comes first so that a
    // single name, both first and last, gets no " or ".
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return text;
}

// The value of an enumeration a member names; nothing for null, where it
// may be null.
template <typename Enum>
void ReadNamed(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
               unsigned types, int count, const char *(*name)(Enum), std::optional<Enum> *value) {
  const OrderedJson *found = r.Find(object, where, key, types);
  if (found == nullptr || found->is_null()) {
    return;
  }
  const std::string &text = found->get_ref<const std::string &>();
  for (int i = 0; i < count; ++i) {
    // Values with an empty name are passed over, so the text "" names none of them and is refused
    // below.
    if (*name(static_cast<Enum>(i)) != '\0' && text == name(static_cast<Enum>(i))) {
      *value = static_cast<Enum>(i);
      return;
    }
  }
  r.Refuse(Member(where, key), Names(count, name));
}

// Eight hexadecimal digits, as the writer writes a signature.
void ReadHex(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
             unsigned types, std::optional<uint32_t> *value) {
  const OrderedJson *found = r.Find(object, where, key, types);
  if (found == nullptr || found->is_null()) {
    return;
  }
  const std::string &text = found->get_ref<const std::string &>();
  // strtoul alone would take a sign, leading blanks or "0x" and stop at a bad character, so length
  // and characters are checked first. Eight hexadecimal digits are 32 bits, so the cast loses
  // nothing.
  bool hex = text.size() == kHexDigits;
  for (char c : text) {
    // isxdigit is undefined for negative values other than EOF, which a plain char can have.
    hex = hex && isxdigit(static_cast<unsigned char>(c));
  }
  if (!hex) {
    r.Refuse(Member(where, key), std::to_string(kHexDigits) + " hexadecimal digits");
    return;
  }
  *value = static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 16));
}

void ReadRun(Reader &r, const OrderedJson &json, const std::string &where, CheckReport::Run *run) {
  ReadText(r, json, where, "tool", &run->tool);
  ReadText(r, json, where, "version", &run->version);
  ReadText(r, json, where, "command", &run->command);
  const OrderedJson *kind = r.Find(json, where, "kind", kJsonString);
  // An unknown kind stops the reading. A missing one leaves the default, CRC, and the frames are
  // still gone through as CRC frames to look for a wrong type; Done fails either way.
  if (kind != nullptr && !KindOfOption(kind->get<std::string>(), &run->kind)) {
    r.Refuse(Member(where, "kind"), KindOptions(", ", " or "));
  }
  ReadText(r, json, where, "referenceKind", &run->referenceKind);
  ReadText(r, json, where, "reference", &run->reference);
  ReadText(r, json, where, "input", &run->input);
  ReadText(r, json, where, "layout", &run->layout);
  ReadText(r, json, where, "mode", &run->mode);
}

void ReadMisr(Reader &r, const OrderedJson &frame, const std::string &where, const char *key,
              std::optional<MisrSignature> *misr) {
  const OrderedJson *found = r.Find(frame, where, key, kJsonObject | kJsonNull);
  if (found == nullptr || found->is_null()) {
    return;
  }
  const std::string at = Member(where, key);
  // The four members must be strings: null stands for the whole signature, not for a part of it.
  // The zeros of value_or fill in for members that were missing or wrong, and Done rejects such a
  // report.
  std::optional<uint32_t> dpbLuma, dpbChroma, opbLuma, opbChroma;
  ReadHex(r, *found, at, "dpbLuma", kJsonString, &dpbLuma);
  ReadHex(r, *found, at, "dpbChroma", kJsonString, &dpbChroma);
  ReadHex(r, *found, at, "opbLuma", kJsonString, &opbLuma);
  ReadHex(r, *found, at, "opbChroma", kJsonString, &opbChroma);
  *misr = MisrSignature{dpbLuma.value_or(0), dpbChroma.value_or(0), opbLuma.value_or(0),
                        opbChroma.value_or(0)};
}

// Which members are required follows from kind: misr and suspicious, md5, or crc, and further down
// expectedMisr or expected. A signature member of another kind is not looked at if present.
void ReadFrame(Reader &r, const OrderedJson &json, const std::string &where, uint32_t kind,
               CheckReport::Frame *frame) {
  if (!r.Expect(json, where, kJsonObject)) {
    return;
  }
  ReadCount(r, json, where, "frame", &frame->frame);
  std::optional<Verdict> verdict;
  ReadNamed(r, json, where, "verdict", kJsonString, kVerdictCount, VerdictName, &verdict);
  frame->verdict = verdict.value_or(Verdict::kError);
  int64_t status = 0;
  if (ReadInteger(r, json, where, "status", kJsonInteger, INT32_MIN, INT32_MAX, "a 32-bit integer",
                  &status)) {
    frame->status = static_cast<int32_t>(status);
  }
  if (kind == VIDEO_CRC_MODE_MISR) {
    ReadMisr(r, json, where, "misr", &frame->misr);
    std::optional<Suspicion> suspicion;
    ReadNamed(r, json, where, "suspicious", kJsonString | kJsonNull, kSuspicionCount, SuspicionName,
              &suspicion);
    frame->suspicion = suspicion.value_or(Suspicion::kNone);
  } else if (kind == kMd5Kind) {
    ReadText(r, json, where, "md5", &frame->md5);
    // The digest is parsed to check the text and then dropped; the frame keeps the digits as
    // written.
    Md5Digest digest = {};
    if (frame->md5 && !ParseMd5Hex(*frame->md5, &digest)) {
      r.Refuse(Member(where, "md5"), "32 hexadecimal digits");
    }
  } else {
    ReadHex(r, json, where, "crc", kJsonString | kJsonNull, &frame->crc);
  }
  ReadNamed(r, json, where, "cause", kJsonString | kJsonNull, kCauseCount, CauseName,
            &frame->cause);
  ReadCount(r, json, where, "refIndex", &frame->refIndex);
  int64_t displacement = 0;
  if (ReadInteger(r, json, where, "displacement", kJsonInteger | kJsonNull, INT64_MIN, INT64_MAX,
                  "a 64-bit integer", &displacement)) {
    frame->displacement = displacement;
  }
  if (kind == VIDEO_CRC_MODE_MISR) {
    ReadMisr(r, json, where, "expectedMisr", &frame->expectedMisr);
  } else {
    // An MD5 report comes here too, so its frames need an "expected" member, null or eight digits.
    ReadHex(r, json, where, "expected", kJsonString | kJsonNull, &frame->expected);
  }
  // Looked up first because Find would count an absent member as missing. The plain string
  // overload is used, so null is refused where the member is present.
  if (json.contains("bands")) {
    std::string bands;
    ReadText(r, json, where, "bands", &bands);
    frame->bands = bands;
  }
}

void ReadFrames(Reader &r, const OrderedJson &json, const std::string &where, uint32_t kind,
                std::vector<CheckReport::Frame> *frames) {
  const OrderedJson *found = r.Find(json, where, "frames", kJsonArray);
  if (found == nullptr) {
    return;
  }
  frames->resize(found->size());
  for (size_t i = 0; i < found->size() && r.reading(); ++i) {
    ReadFrame(r, (*found)[i], Element(Member(where, "frames"), i), kind, &(*frames)[i]);
  }
}

void ReadDivergenceValue(Reader &r, const OrderedJson &json, const std::string &where,
                         std::optional<ReportedDivergence> *divergence) {
  // Expect runs before is_null, so a wrong type is recorded; null is accepted and leaves
  // *divergence empty.
  if (!r.Expect(json, where, kJsonObject | kJsonNull) || json.is_null()) {
    return;
  }
  ReportedDivergence read;
  ReadCount(r, json, where, "frame", &read.frame);
  ReadCount(r, json, where, "refIndex", &read.refIndex);
  *divergence = read;
}

void ReadCauseCountsValue(Reader &r, const OrderedJson &json, const std::string &where,
                          std::optional<CauseCounts> *causes) {
  // Checked here as well as in ReadSummary, since ReadCauseCounts comes straight here with a value
  // no Find has tested.
  if (!r.Expect(json, where, kJsonObject | kJsonNull) || json.is_null()) {
    return;
  }
  CauseCounts counts = {};
  // Every cause needs its own member, also where the count is 0.
  for (int c = 0; c < kCauseCount; ++c) {
    ReadCount(r, json, where, CauseName(static_cast<Cause>(c)), &counts[c]);
  }
  *causes = counts;
}

void ReadSummary(Reader &r, const OrderedJson &json, const std::string &where,
                 CheckReport::Summary *summary) {
  const OrderedJson *found = r.Find(json, where, "summary", kJsonObject);
  if (found == nullptr) {
    return;
  }
  const std::string at = Member(where, "summary");
  // Before the counts were the causes', the summary counted the library's
  // verdicts, and its failures contradict the causes: such a report is
  // refused, not shown with counts it does not have.
  if (r.reading() && !found->contains(kLibraryStatusesKey) &&
      found->contains(VerdictCountKey(Verdict::kReferenceEnded))) {
    // Refuse gives the whole reason at once; otherwise the error could name just one absent
    // member.
    r.Refuse(at, std::string("the causes' counts and ") + kLibraryStatusesKey +
                     ", which a report of an earlier framesig lacks: check the stream again");
    return;
  }
  ReadCount(r, *found, at, "frames", &summary->frames);
  ReadCount(r, *found, at, "matched", &summary->matched);
  ReadCount(r, *found, at, "failed", &summary->failed);
  ReadCount(r, *found, at, "suspicious", &summary->suspicious);
  ReadCount(r, *found, at, "compared", &summary->compared);
  ReadCount(r, *found, at, "notReached", &summary->notReached);
  ReadFlag(r, *found, at, "passed", &summary->passed);
  ReadNumber(r, *found, at, "seconds", &summary->seconds);
  if (const OrderedJson *causes = r.Find(*found, at, "causes", kJsonObject | kJsonNull)) {
    ReadCauseCountsValue(r, *causes, Member(at, "causes"), &summary->causes);
  }
  ReadText(r, *found, at, "diagnosis", &summary->diagnosis);
  // Reports made before the hint have none.
  if (found->contains("hint")) {
    ReadText(r, *found, at, "hint", &summary->hint);
  }
  if (const OrderedJson *library = r.Find(*found, at, kLibraryStatusesKey, kJsonObject)) {
    const std::string in = Member(at, kLibraryStatusesKey);
    for (int v = 0; v < kVerdictCount; ++v) {
      ReadCount(r, *library, in, VerdictCountKey(static_cast<Verdict>(v)), &summary->counts[v]);
    }
    // Not the "failed" read above: this one lies inside the libraryStatuses object and counts by
    // the library's verdicts.
    ReadCount(r, *library, in, "failed", &summary->libraryFailed);
  }
}

void ReadTexts(Reader &r, const OrderedJson &object, const std::string &where, const char *key,
               std::vector<std::string> *values) {
  const OrderedJson *found = r.Find(object, where, key, kJsonArray);
  for (size_t i = 0; found != nullptr && i < found->size(); ++i) {
    if (r.Expect((*found)[i], Element(Member(where, key), i), kJsonString)) {
      values->push_back((*found)[i].get<std::string>());
    }
  }
}

// The end's members lie beside the run's in the report's top object, so both functions get the
// same json and where.
void ReadEnd(Reader &r, const OrderedJson &json, const std::string &where, uint32_t kind,
             CheckReport::End *end) {
  ReadFlag(r, json, where, "interrupted", &end->interrupted);
  ReadCounts(r, json, where, "dropped", &end->dropped);
  ReadCounts(r, json, where, "repeated", &end->repeated);
  if (const OrderedJson *first = r.Find(json, where, "firstDivergence", kJsonObject | kJsonNull)) {
    ReadDivergenceValue(r, *first, Member(where, "firstDivergence"), &end->firstDivergence);
  }
  ReadTexts(r, json, where, "faults", &end->faults);
  ReadCount(r, json, where, "moreFaults", &end->moreFaults);
  ReadSummary(r, json, where, &end->summary);
  // Looked up for this kind alone, since in other reports their absence would count as a missing
  // member. An MD5 report needs both, null allowed.
  if (kind == kMd5Kind) {
    ReadText(r, json, where, "streamMd5", &end->streamMd5);
    ReadText(r, json, where, "expectedStreamMd5", &end->expectedStreamMd5);
  }
  ReadText(r, json, where, "result", &end->result);
  ReadText(r, json, where, "error", &end->error);
}

}  // namespace

bool ReadCheckReport(const OrderedJson &json, const std::string &where, CheckReport *report,
                     std::string *error) {
  Reader r;
  // Filled in place of *report, which stays as it was when the reading fails.
  CheckReport read;
  if (r.Expect(json, where, kJsonObject)) {
    ReadRun(r, json, where, &read.run);
    ReadFrames(r, json, where, read.run.kind, &read.frames);
    ReadEnd(r, json, where, read.run.kind, &read.end);
  }
  if (!r.Done(error)) {
    return false;
  }
  *report = std::move(read);
  return true;
}

bool ParseCheckReport(const std::string &text, CheckReport *report, std::string *error) {
  OrderedJson json;
  // "$" stands for the whole document at the head of the paths in error messages. Text that
  // ParseJson refuses is not read further.
  return ParseJson(text, &json, error) && ReadCheckReport(json, "$", report, error);
}

// Reads one divergence on its own, outside a whole report, with a Reader just for it. Null
// succeeds and empties *divergence; on failure *divergence is left alone.
bool ReadDivergence(const OrderedJson &json, const std::string &where,
                    std::optional<ReportedDivergence> *divergence, std::string *error) {
  Reader r;
  std::optional<ReportedDivergence> read;
  ReadDivergenceValue(r, json, where, &read);
  if (!r.Done(error)) {
    return false;
  }
  *divergence = read;
  return true;
}

// Works as ReadDivergence does, for the counts of the causes: null gives an empty *causes, and an
// object must hold a count for every cause.
bool ReadCauseCounts(const OrderedJson &json, const std::string &where,
                     std::optional<CauseCounts> *causes, std::string *error) {
  Reader r;
  std::optional<CauseCounts> read;
  ReadCauseCountsValue(r, json, where, &read);
  if (!r.Done(error)) {
    return false;
  }
  *causes = read;
  return true;
}

}  // namespace framesig::host
