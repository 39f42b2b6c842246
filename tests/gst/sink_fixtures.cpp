/*
 * Runs GStreamer pipelines for the tests and turns what framesigsink posts into a PipelineRun.
 * Launch starts gst-launch-1.0 as a child and parses the messages it prints, while RunInProcess
 * builds the pipeline here and reads its bus; both feed Collect, which sorts the structures into
 * frames and summaries. The Message getters and the helpers built on them then read fields,
 * failing the running test where a required one is missing or has the wrong type. A global test
 * environment initialises GStreamer first. A pipeline kept by RunInProcess is meant for
 * ReadSinkResults, which releases it.
 */
#include "sink_fixtures.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace framesig_test {

namespace {

// Limits each wait for the next bus message in RunInProcess, not the run as a whole.
constexpr GstClockTime kPipelineTimeout = 120 * GST_SECOND;
// Marks where the structure's text begins inside a printed line; both names Collect accepts start
// with it.
constexpr char kMessagePrefix[] = "framesig/";

// The build's plugin and a registry of this build's own, so the user's
// registry is never touched; set before GStreamer starts here or in a child.
class GstEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The last argument, 1, overwrites a value the user has already exported.
    setenv("GST_PLUGIN_PATH", FRAMESIG_GST_PLUGIN_DIR, 1);
    setenv("GST_REGISTRY", FRAMESIG_GST_REGISTRY, 1);
    // Has to follow both setenv calls, because GStreamer loads its registry and looks for plugins
    // during this call.
    gst_init(nullptr, nullptr);
  }
};

// The initialiser runs before main, which registers the environment in time for its SetUp to
// precede the first test. GoogleTest owns the object and deletes it.
const ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GstEnvironment);

// Both callers pass a structure made for this call and leave it to the Message. Structures with
// other names are not recorded.
void Collect(GstStructure *structure, PipelineRun *run) {
  Message message(structure);
  const std::string name = message.Name();
  if (name == "framesig/frame") {
    run->frames.push_back(message);
  } else if (name == "framesig/summary") {
    run->summaries.push_back(message);
  }
}

// In a line such as "Got message #9 from element "sink" (element): framesig/frame, ..." the
// structure starts at the prefix, so parsing begins there and the text before it is dropped.
void ParseLaunchOutput(PipelineRun *run) {
  std::istringstream lines(run->output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find(kMessagePrefix);
    if (line.find("Got message") == std::string::npos || at == std::string::npos) {
      continue;
    }
    // Text that does not parse gives null and is passed over, so a test notices it as too few
    // frames or summaries.
    GstStructure *structure = gst_structure_from_string(line.c_str() + at, nullptr);
    if (structure != nullptr) {
      Collect(structure, run);
    }
  }
}

// Joins both parts as "message | debug". Either may be null, which std::string cannot be built
// from, and both are copies this function has to free.
void AddError(GstMessage *message, PipelineRun *run) {
  GError *error = nullptr;
  gchar *debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  run->errors.push_back(std::string(error != nullptr ? error->message : "") + " | " +
                        (debug != nullptr ? debug : ""));
  g_clear_error(&error);
  g_free(debug);
}

}  // namespace

// The getter leaves value alone when the field is absent or not exactly a guint64, so the caller
// gets 0 along with a recorded failure and carries on.
uint64_t Message::Uint64(const char *field) const {
  guint64 value = 0;
  EXPECT_TRUE(gst_structure_get_uint64(structure_.get(), field, &value))
      << field << " in " << Text();
  return value;
}

int Message::Int(const char *field) const {
  gint value = 0;
  EXPECT_TRUE(gst_structure_get_int(structure_.get(), field, &value)) << field << " in " << Text();
  return value;
}

bool Message::Bool(const char *field) const {
  gboolean value = FALSE;
  EXPECT_TRUE(gst_structure_get_boolean(structure_.get(), field, &value))
      << field << " in " << Text();
  return value != FALSE;
}

// Lets GLib convert the field to 64 bits, so a test need not know its exact integer type: a guint
// of 7 and a gint of 7 both read as 7.
int64_t Message::Number(const char *field) const {
  const GValue *value = gst_structure_get_value(structure_.get(), field);
  EXPECT_NE(value, nullptr) << field << " in " << Text();
  // EXPECT_NE does not leave the function, so null has to be stopped before the conversion.
  if (value == nullptr) {
    return 0;
  }
  GValue number = G_VALUE_INIT;
  g_value_init(&number, G_TYPE_INT64);
  EXPECT_TRUE(g_value_transform(value, &number)) << field << " in " << Text();
  const int64_t result = g_value_get_int64(&number);
  g_value_unset(&number);
  return result;
}

// The pointer still belongs to the structure; returning a std::string copies the text out.
std::string Message::String(const char *field) const {
  const gchar *value = gst_structure_get_string(structure_.get(), field);
  EXPECT_NE(value, nullptr) << field << " in " << Text();
  return value != nullptr ? value : "";
}

std::string Message::Text() const {
  gchar *text = gst_structure_to_string(structure_.get());
  std::string result = text;
  g_free(text);
  return result;
}

// Fills status, output, frames and summaries. The errors and eos fields are set only by
// RunInProcess, so callers look for errors in output.
PipelineRun Launch(const std::string &pipeline) {
  // Messages go to standard output, errors to standard error: apart, a
  // message line is never cut by an error line.
  const RunResult result = RunShell("gst-launch-1.0 -m " + pipeline);
  PipelineRun run;
  run.status = result.status;
  run.output = result.out;
  // Parsed before standard error is appended, so only message lines are read while output still
  // ends up with both streams.
  ParseLaunchOutput(&run);
  run.output += result.err;
  return run;
}

// The prepare callback runs before the pipeline starts and feed once PLAYING is requested. The bus
// is read only after feed returns, so feed must not wait for this loop. If the pipeline cannot be
// built, *keep is not written, so the caller should set it to null beforehand.
PipelineRun RunInProcess(const std::string &description,
                         const std::function<void(GstElement *)> &prepare,
                         const std::function<void(GstElement *)> &feed, GstElement **keep) {
  PipelineRun run;
  GError *error = nullptr;
  GstElement *pipeline = gst_parse_launch(description.c_str(), &error);
  // gst_parse_launch can return a partial pipeline together with an error, so both are checked and
  // the partial one is released.
  if (pipeline == nullptr || error != nullptr) {
    run.errors.push_back(std::string("cannot build the pipeline: ") +
                         (error != nullptr ? error->message : "?"));
    g_clear_error(&error);
    if (pipeline != nullptr) {
      gst_object_unref(pipeline);
    }
    return run;
  }
  if (prepare) {
    prepare(pipeline);
  }
  GstBus *bus = gst_element_get_bus(pipeline);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  if (feed) {
    feed(pipeline);
  }
  for (bool done = false; !done;) {
    GstMessage *message = gst_bus_timed_pop(bus, kPipelineTimeout);
    if (message == nullptr) {
      run.errors.push_back("the pipeline timed out");
      break;
    }
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ELEMENT:
        // The structure belongs to the message, which is released at the end of this pass, so
        // Collect needs a copy.
        Collect(gst_structure_copy(gst_message_get_structure(message)), &run);
        break;
      case GST_MESSAGE_ERROR:
        AddError(message, &run);
        done = true;
        break;
      case GST_MESSAGE_EOS:
        run.eos = true;
        done = true;
        break;
      default:
        break;
    }
    gst_message_unref(message);
  }
  // Elements must be in the NULL state before they are disposed of. A kept pipeline is stopped
  // here too, so its counters no longer move when they are read.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  if (keep != nullptr) {
    *keep = pipeline;
  } else {
    gst_object_unref(pipeline);
  }
  return run;
}

// Takes over the caller's reference, so the pipeline must not be used afterwards. Null gives
// default results.
SinkResults ReadSinkResults(GstElement *pipeline) {
  SinkResults results;
  if (pipeline == nullptr) {
    return results;
  }
  GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  // g_object_get writes through untyped pointers, so these must be exactly as wide as the 64-bit
  // properties.
  guint64 frames = 0;
  guint64 failures = 0;
  guint64 copies = 0;
  gchar *last = nullptr;
  g_object_get(sink, "frames", &frames, "failures", &failures, "copies", &copies, "last-signature",
               &last, nullptr);
  results.frames = frames;
  results.failures = failures;
  results.copies = copies;
  results.lastSignature = last != nullptr ? last : "";
  g_free(last);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return results;
}

// Returns an empty string when nothing is missing, otherwise a list fit for a skip message, such
// as "x264enc, tee".
std::string MissingElements(const std::vector<std::string> &factories) {
  std::string missing;
  if (!HaveProgram("gst-launch-1.0")) {
    missing = "gst-launch-1.0 (gstreamer1.0-tools)";
  }
  for (const std::string &name : factories) {
    GstElementFactory *factory = gst_element_factory_find(name.c_str());
    if (factory == nullptr) {
      missing += (missing.empty() ? "" : ", ") + name;
    } else {
      gst_object_unref(factory);
    }
  }
  return missing;
}

std::vector<std::string> Verdicts(const PipelineRun &run) {
  std::vector<std::string> verdicts;
  for (const Message &frame : run.frames) {
    verdicts.push_back(frame.String("verdict"));
  }
  return verdicts;
}

std::vector<std::string> Signatures(const PipelineRun &run) {
  std::vector<std::string> signatures;
  for (const Message &frame : run.frames) {
    signatures.push_back(frame.String("signature"));
  }
  return signatures;
}

// Unlike the Message getters, an absent field is no failure here and gives an empty list.
std::vector<uint64_t> Indices(const Message &message, const char *field) {
  std::vector<uint64_t> indices;
  const GValue *array = gst_structure_get_value(message.get(), field);
  if (array == nullptr) {
    return indices;
  }
  EXPECT_TRUE(GST_VALUE_HOLDS_ARRAY(array)) << field << " in " << message.Text();
  // The type is tested again because the expectation above does not stop the function, and a value
  // of another type has no array size to ask for.
  for (guint i = 0; GST_VALUE_HOLDS_ARRAY(array) && i < gst_value_array_get_size(array); ++i) {
    indices.push_back(g_value_get_uint64(gst_value_array_get_value(array, i)));
  }
  return indices;
}

// A closing newline adds no empty entry: "a\nb\n" gives two lines. A file that cannot be opened
// gives none.
std::vector<std::string> Lines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The fixed name is relied on by ReadSinkResults and by tests that look for "FramesigSink:sink" in
// errors.
std::string Sink(const std::string &properties) {
  return "framesigsink name=sink " + properties;
}

}  // namespace framesig_test
