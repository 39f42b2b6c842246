// JUnit XML for CI dashboards: a testsuite per manifest, a testcase per
// stream; a failing check is a <failure> with its headline and its faults, a
// decoder, input or reference problem and a timeout are an <error>, a
// stream that did not run is <skipped> with the reason, and so are an
// expected failure and a flaky stream; an unexpected pass is a <failure>.
#include <pugixml.hpp>

#include "report/control_characters.h"
#include "report/xml_file_writer.h"
#include "report_formats.h"

namespace framesig::suite {

namespace {

using host::ReplaceControls;

// The suite's name follows the prefix, so a suite called "h264" gives the class name
// framesig.suite.h264.
constexpr const char kClassPrefix[] = "framesig.suite.";
constexpr int kTimeDigits = 3;
constexpr const char kNotRunPrefix[] = "not run: ";

// Three decimals give milliseconds: 1.5 becomes "1.500".
std::string Seconds(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%.*f", kTimeDigits, seconds);
  return text;
}

// Adds at most one child to the test case. A pass adds nothing, which is how JUnit marks success.
// The grouping into skipped, failure and error must stay in step with the sums in AddSuite and
// JunitWriter::Write, or the counts in the attributes will not match the elements below them.
void AddProblem(pugi::xml_node testcase, const StreamOutcome &stream) {
  if (stream.result == Result::kPass) {
    return;
  }
  if (stream.result == Result::kNotRun || stream.result == Result::kExpectedFail ||
      stream.result == Result::kFlaky) {
    // The prefix tells the three kinds of skipped case apart, since they share one element.
    const std::string prefix = stream.result == Result::kNotRun
                                   ? kNotRunPrefix
                                   : std::string(ResultName(stream.result)) + ": ";
    testcase.append_child("skipped").append_attribute("message") =
        host::ReplaceControls(prefix + stream.reason).c_str();
    return;
  }
  // What gets this far as neither of these two is an error or a timeout, and both become an error
  // element.
  const bool failure = stream.result == Result::kFail || stream.result == Result::kUnexpectedPass;
  pugi::xml_node problem = testcase.append_child(failure ? "failure" : "error");
  const std::string reason = host::ReplaceControls(stream.reason);
  const size_t lineEnd = reason.find('\n');
  // Only the first line goes into the attribute. For a reason of one line find() gives npos, and
  // substr() then takes the whole text.
  problem.append_attribute("message") = reason.substr(0, lineEnd).c_str();
  problem.append_attribute("type") = ResultName(stream.result);
  // The element's text repeats the headline and adds the remaining lines and, where the stream has
  // a detailed report, one line per fault.
  std::string details = reason;
  if (stream.report) {
    for (const std::string &fault : FaultLines(*stream.report)) {
      details += "\n" + fault;
    }
  }
  problem.text() = details.c_str();
}

// Control characters are replaced in names and paths before they become attributes or text,
// because XML 1.0 does not allow most of them even when escaped.
void AddCase(pugi::xml_node suiteNode, const SuiteReport &suite, const StreamOutcome &stream) {
  pugi::xml_node testcase = suiteNode.append_child("testcase");
  testcase.append_attribute("classname") =
      host::ReplaceControls(kClassPrefix + suite.suite).c_str();
  testcase.append_attribute("name") = host::ReplaceControls(stream.name).c_str();
  testcase.append_attribute("time") = Seconds(stream.seconds).c_str();
  AddProblem(testcase, stream);
  if (!stream.page.empty()) {
    // As GitLab and Jenkins (junit-attachments) link a test case's files;
    // after the problem, where the JUnit schema has it.
    testcase.append_child("system-out").text() =
        ("[[ATTACHMENT|" + host::ReplaceControls(stream.page) + "]]").c_str();
  }
}

void AddProperty(pugi::xml_node properties, const char *name, const std::string &value) {
  pugi::xml_node property = properties.append_child("property");
  property.append_attribute("name") = name;
  property.append_attribute("value") = host::ReplaceControls(value).c_str();
}

// The run's shard, filters and interruption, and where and with what it
// ran (a report of an older framesig, or a merge, may know none of that).
void AddProperties(pugi::xml_node suiteNode, const SuiteReport &suite) {
  const RunFacts &run = suite.run;
  // With nothing to tell, no empty properties element is written.
  if (!suite.shard.active && suite.filters.empty() && !suite.interrupted && run.started.empty()) {
    return;
  }
  pugi::xml_node properties = suiteNode.append_child("properties");
  if (suite.shard.active) {
    AddProperty(properties, "shard",
                std::to_string(suite.shard.index) + "/" + std::to_string(suite.shard.total));
  }
  // Each glob gets a property of its own, so the name "filter" can occur several times; the same
  // holds for "decoder" below.
  for (const std::string &glob : suite.filters) {
    AddProperty(properties, "filter", glob);
  }
  if (suite.interrupted) {
    AddProperty(properties, "interrupted", "true");
  }
  // The start time stands for the whole group of run facts: without it, neither the decoders nor
  // the host facts are written, even if some of them are set.
  if (run.started.empty()) {
    return;
  }
  for (const std::string &decoder : run.decoders) {
    AddProperty(properties, "decoder", decoder);
  }
  const std::pair<const char *, const std::string *> facts[] = {
      {"host", &run.host},     {"os", &run.os},
      {"cpu", &run.cpu},       {"framesig_version", &run.version},
      {"remote", &run.remote}, {"started", &run.started}};
  // A fact the run does not know is left out instead of being written with an empty value.
  for (const auto &[name, value] : facts) {
    if (!value->empty()) {
      AddProperty(properties, name, *value);
    }
  }
}

void AddSuite(pugi::xml_node root, const SuiteReport &suite) {
  const Totals totals = suite.Count();
  // The suite's time is the sum of its streams' times, which can exceed the time that passed if
  // streams ran side by side.
  double seconds = 0;
  for (const StreamOutcome &stream : suite.streams) {
    seconds += stream.seconds;
  }
  pugi::xml_node node = root.append_child("testsuite");
  node.append_attribute("name") = host::ReplaceControls(suite.suite).c_str();
  node.append_attribute("tests") = static_cast<unsigned long long>(totals.streams);
  // An unexpected pass counts as a failure, a timeout as an error, and streams not run, expected
  // failures and flaky streams as skipped. One failed stream, one unexpected pass and one timeout
  // thus give failures 2 and errors 1.
  node.append_attribute("failures") =
      static_cast<unsigned long long>(totals.failed + totals.unexpectedPasses);
  node.append_attribute("errors") =
      static_cast<unsigned long long>(totals.errors + totals.timeouts);
  node.append_attribute("skipped") =
      static_cast<unsigned long long>(totals.notRun + totals.expectedFails + totals.flaky);
  node.append_attribute("time") = Seconds(seconds).c_str();
  node.append_attribute("file") = host::ReplaceControls(suite.manifest).c_str();
  if (!suite.run.started.empty()) {
    // The JUnit schema's timestamp has no zone; it is UTC.
    node.append_attribute("timestamp") =
        suite.run.started.substr(0, suite.run.started.find('Z')).c_str();
    node.append_attribute("hostname") = host::ReplaceControls(suite.run.host).c_str();
  }
  // The properties go in before the test cases, the order the JUnit schema has.
  AddProperties(node, suite);
  for (const StreamOutcome &stream : suite.streams) {
    AddCase(node, suite, stream);
  }
}

class JunitWriter : public ReportWriter {
 public:
  bool Write(const std::vector<SuiteReport> &suites, FILE *out, std::string *) override {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("testsuites");
    root.append_attribute("name") = "framesig";
    // The root's counts cover all suites, so they are summed before the first suite is added; the
    // formulas are those of AddSuite.
    Totals all;
    for (const SuiteReport &suite : suites) {
      all.Add(suite.Count());
    }
    root.append_attribute("tests") = static_cast<unsigned long long>(all.streams);
    root.append_attribute("failures") =
        static_cast<unsigned long long>(all.failed + all.unexpectedPasses);
    root.append_attribute("errors") = static_cast<unsigned long long>(all.errors + all.timeouts);
    root.append_attribute("skipped") =
        static_cast<unsigned long long>(all.notRun + all.expectedFails + all.flaky);
    for (const SuiteReport &suite : suites) {
      AddSuite(root, suite);
    }
    // The document is built in memory and serialized at the end through an adapter that hands
    // pugixml's output to the open FILE.
    host::XmlFileWriter writer(out);
    document.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return true;
  }
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJunitWriter() {
  return std::unique_ptr<ReportWriter>(new JunitWriter);
}

}  // namespace framesig::suite
