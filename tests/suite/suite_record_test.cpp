// framesig suite --record makes the missing references only, from the
// decoder's output, and never leaves a partial one; --force makes them all
// again. Recordings that cannot all be made are refused before anything
// runs, and a failed one says what became of its reference. Ctrl-C stops
// every child and still writes the report of the streams that finished. A
// decoder that goes on after its check ended is stopped, and so is what a
// decoder leaves behind holding its output.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cli_process.h"
#include "suite_fixture.h"

namespace framesig_test {
namespace {

// Fixture for the recording, interrupt and left-behind process tests. Files that the manifests
// name relatively, such as clean.nv12, come from the SuiteFiles behind files_. Tests that check
// what a recording leaves on disk put the references in a TempDir of their own, so that a listing
// of that folder shows exactly what the run made.
class SuiteRecordTest : public testing::Test {
 protected:
  // GTEST_SKIP in SetUp keeps the test body from running, which is why the bodies use files_
  // without a null check.
  void SetUp() override {
    std::string why;
    files_ = SuiteFiles::Get(&why);
    if (files_ == nullptr) {
      GTEST_SKIP() << why;
    }
  }

  // Whether pid has ended (a zombie counts: its parent is gone, and who
  // reaps orphans here may not); waits a little for a SIGKILL to land.
  static bool Ended(pid_t pid) {
    // 100 tries with a sleep of 50 ms after each give the process about 5 s to go.
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
      const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
      // The state letter follows the command name, which stands in parentheses and may itself hold
      // spaces or parentheses, so the search is for the last ") ". In "123 (python3) Z 1" the
      // letter is two characters past the one found.
      const size_t state = stat.rfind(") ");
      // Signal 0 delivers nothing and just asks whether the pid exists. ESRCH is required because
      // kill also fails with EPERM, for a process that is there but belongs to someone else. The
      // npos test comes before compare, which would otherwise start from a meaningless offset.
      if ((kill(pid, 0) != 0 && errno == ESRCH) ||
          (state != std::string::npos && stat.compare(state + 2, 1, "Z") == 0)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Borrowed from SuiteFiles::Get and not deleted here.
  const SuiteFiles *files_ = nullptr;
};

TEST_F(SuiteRecordTest, RecordMakesMissingReferencesOnlyAndForceMakesThemAll) {
  TempDir refs;
  // Contents that cannot match the decoded frames: while the file is kept its stream fails, and
  // once --force replaces it the file equals the oracle. The two outcomes cannot be confused.
  const std::string wrong = "DEADBEEF\nDEADBEEF\n";
  WriteFile(refs.File("existing.yuvs"), wrong);
  const std::string fake = FRAMESIG_SUITE_TEST_DIR "/suite_fake_decoder.py";
  // Four streams, one for each outcome: a reference to make, one to leave alone, a decoder that
  // exits with an error, and one that stops inside a frame. A 64x64 NV12 frame is 64 * 64 * 3 / 2
  // = 6144 bytes, so 12288 bytes are two whole frames and 9216 are one and a half.
  const std::string manifest = files_->WriteManifest(
      "record.json",
      "{\"name\": \"missing\", \"bitstream\": \"h264.mp4\", \"reference\": \"" +
          refs.File("new.yuvs") +
          "\"},\n"
          "{\"name\": \"existing\", \"bitstream\": \"h264.mp4\", \"reference\": \"" +
          refs.File("existing.yuvs") +
          "\"},\n"
          "{\"name\": \"decoder_fails\", \"bitstream\": \"clean.nv12\", \"decoder\": \"fails\", "
          "\"reference\": \"" +
          refs.File("failed.yuvs") +
          "\"},\n"
          "{\"name\": \"partial_frame\", \"bitstream\": \"clean.nv12\", \"decoder\": "
          "\"partial\", \"reference\": \"" +
          refs.File("partial.yuvs") + "\"}",
      "\"defaults\": {\"size\": \"64x64\", \"decoder\": \"ffmpeg\"}, \"decoders\": {\"fails\": "
      "{\"command\": [\"" +
          std::string(kPython) + "\", \"" + fake +
          "\", \"fail\", \"{input}\", \"12288\"]}, \"partial\": {\"command\": [\"" +
          std::string(kPython) + "\", \"" + fake + "\", \"partial\", \"{input}\", \"9216\"]}}, ");
  // The reference expected from decoding h264.mp4, built from the raw frames in h264.nv12. Both
  // the first recording and the forced one are held to it.
  const std::string oracle = SuiteFiles::Nv12Reference64(files_->File("h264.nv12"));

  const RunResult record =
      RunSuiteCommand({"suite", manifest, "--record", "--json", refs.File("r.json")});
  // The run as a whole fails because of the kept wrong reference and the two broken decoders, yet
  // the missing reference must still be made: one stream's failure does not undo another's
  // recording.
  EXPECT_EQ(record.status, kExitFailed) << record.out << record.err;
  EXPECT_EQ(ReadFile(refs.File("new.yuvs")), oracle);
  EXPECT_EQ(ReadFile(refs.File("existing.yuvs")), wrong) << "replaced without --force";
  // The failed decodes left nothing: no reference, no partial file; the new
  // reference has its sidecar, with the decoder's command line as it ran.
  EXPECT_EQ(Listing(refs.path()),
            (std::vector<std::string>{"existing.yuvs", "new.yuvs", "new.yuvs.json", "r.json"}));
  const RunResult sidecar =
      RunShell(std::string(kPython) +
               " -c 'import json, sys; s = json.load(open(sys.argv[1])); print(s[\"kind\"], "
               "s[\"format\"], s[\"size\"][\"width\"], s[\"frames\"], "
               "\"h264.mp4\" in s[\"decoder\"], \"ffmpeg\" in s[\"decoder\"])' " +
               ShellQuote(refs.File("new.yuvs.json")));
  EXPECT_EQ(sidecar.out, "crc nv12 64 8 True True\n") << sidecar.err;
  // Each line is name, result and frames. A recorded stream counts as a pass. The failed decodes
  // still report the whole frames that arrived, 12288 / 6144 = 2 and, for 9216 bytes, 1 with the
  // half frame left out.
  EXPECT_EQ(Lines(ReadReport({"streams", refs.File("r.json")}).out),
            (std::vector<std::string>{"missing pass 8", "existing fail 8", "decoder_fails error 2",
                                      "partial_frame error 1"}));
  EXPECT_NE(ReadFile(refs.File("r.json")).find("recorded " + refs.File("new.yuvs")),
            std::string::npos);

  // Still a failed run, since --force does not mend the two broken decoders. What changes is that
  // existing.yuvs is now recorded over.
  const RunResult force = RunSuiteCommand({"suite", manifest, "--record", "--force", "--quiet"});
  EXPECT_EQ(force.status, kExitFailed) << force.out << force.err;
  EXPECT_EQ(ReadFile(refs.File("existing.yuvs")), oracle);
  EXPECT_EQ(ReadFile(refs.File("new.yuvs")), oracle);
  // The first listing had no sidecar for this reference; it gains one by being recorded.
  EXPECT_TRUE(FileExists(refs.File("existing.yuvs.json")));
  EXPECT_FALSE(FileExists(refs.File("failed.yuvs")));
  EXPECT_FALSE(FileExists(refs.File("partial.yuvs")));

  // Of the four names just "existing" has an x, so the filter leaves out the streams with broken
  // decoders. The check passes because that reference now holds the recorded values.
  const RunResult check = RunSuiteCommand({"suite", manifest, "--quiet", "--filter", "*x*"});
  EXPECT_EQ(check.status, kExitPassed) << check.out << check.err;

  const RunResult forceAlone = RunSuiteCommand({"suite", manifest, "--force"});
  EXPECT_EQ(forceAlone.status, kExitError);
  EXPECT_NE(forceAlone.err.find("--force goes with --record"), std::string::npos) << forceAlone.err;
}

// A reference that another recorder is recording is not recorded by the
// suite: its stream is an error that names it, and the other recording goes
// on to its end.
TEST_F(SuiteRecordTest, AReferenceBeingRecordedElsewhereIsLeftToItsRecorder) {
  // The other recorder is held in mid-recording by giving it one frame and keeping back the rest,
  // so the suite meets a recording that is certainly under way.
  TempDir refs;
  const std::string ref = refs.File("busy.yuvs");
  const std::string frames = ReadFile(files_->File("h264.nv12"));
  // Luma takes 64 * 64 = 4096 bytes and the interleaved chroma half of that, 2048, which makes
  // 6144 bytes a frame.
  const size_t frameBytes = 64 * 64 * 3 / 2;
  CliProcess other({"record", "-o", ref, "--size", "64x64", "-"});
  ASSERT_TRUE(other.Write(frames.substr(0, frameBytes)));
  // Without this wait the suite could start before the other process has begun its partial file,
  // and would then find nothing in its way.
  ASSERT_TRUE(WaitForLines(ref + ".partial", 1));
  const std::string manifest = files_->WriteManifest(
      "busy.json",
      "{\"name\": \"busy\", \"bitstream\": \"h264.mp4\", \"reference\": \"" + ref + "\"}",
      "\"defaults\": {\"size\": \"64x64\", \"decoder\": \"ffmpeg\"}, ");
  const RunResult record =
      RunSuiteCommand({"suite", manifest, "--record", "--json", refs.File("r.json")});
  EXPECT_NE(record.status, kExitPassed) << record.out << record.err;
  EXPECT_EQ(Lines(ReadReport({"streams", refs.File("r.json")}).out),
            std::vector<std::string>{"busy error 0"});
  EXPECT_NE(ReadFile(refs.File("r.json"))
                .find("cannot record " + ref + ": another recording of it is under way"),
            std::string::npos)
      << ReadFile(refs.File("r.json"));
  // The rest of the frames goes in after the suite has ended. Had the suite removed or replaced
  // the partial file, the finished reference would not equal the one for the whole of h264.nv12.
  ASSERT_TRUE(other.Write(frames.substr(frameBytes)));
  EXPECT_EQ(other.Wait().status, kExitPassed);
  EXPECT_EQ(ReadFile(ref), SuiteFiles::Nv12Reference64(files_->File("h264.nv12")));
  // The other recorder's reference, with its sidecar.
  EXPECT_EQ(Listing(refs.path()),
            (std::vector<std::string>{"busy.yuvs", "busy.yuvs.json", "r.json"}));
}

// A decoder of the fake decoder's mode and arguments, as a manifest's
// "decoders" entry.
std::string FakeDecoderEntry(const std::string &name, const std::vector<std::string> &args) {
  // Gives one member of the "decoders" object, without braces or a trailing comma, so callers join
  // several with ", " and add the braces. The arguments pass through as they are, including
  // "{input}", which the suite fills in when it runs the decoder.
  std::vector<std::string> words = {kPython, FakeDecoder()};
  words.insert(words.end(), args.begin(), args.end());
  return JsonString(name) + ": {\"command\": " + JsonWords(words) + "}";
}

TEST_F(SuiteRecordTest, RecordingsThatCannotAllBeMadeAreRefusedBeforeAnythingRuns) {
  TempDir refs;
  const std::string existing = refs.File("existing.yuvs");
  // A reference that clean.nv12 really matches, so the last run of this test can pass.
  WriteFile(existing, ReadFile(files_->File("clean.yuvs")));
  ASSERT_EQ(symlink(existing.c_str(), refs.File("link.yuvs").c_str()), 0);
  ASSERT_EQ(mkdir(refs.File("sub").c_str(), 0755), 0);
  WriteFile(refs.File("plain-file"), "");
  // The file that shows a decoder ran. It lies in the listed folder, so a decoder started by a
  // refused run would change the listing.
  const std::string marker = refs.File("marker-ran");
  const std::string decoders =
      "\"defaults\": {\"size\": \"64x64\", \"decoder\": \"marker\"}, "
      "\"decoders\": {" +
      FakeDecoderEntry("marker", {"argv", marker, "{input}"}) + "}, ";
  // Writes streams named s0, s1 and so on, one for each reference. Every call uses the same
  // manifest name, so a manifest has to be run before the next one is made.
  auto manifest = [&](const std::vector<std::string> &references) {
    std::string streams;
    for (size_t i = 0; i < references.size(); ++i) {
      streams += std::string(i == 0 ? "" : ",\n") + "{\"name\": \"s" + std::to_string(i) +
                 "\", \"bitstream\": \"clean.nv12\", \"reference\": " + JsonString(references[i]) +
                 "}";
    }
    return files_->WriteManifest("refused.json", streams, decoders);
  };
  // One refused manifest: its references, whether --force is given, and how the error must go on
  // after the manifest's path.
  struct Case {
    const char *what;
    std::vector<std::string> references;
    bool force;
    std::string message;  // after "framesig: MANIFEST: "
  };
  // The message names both streams but ends with the path as the second one spells it.
  const std::string both = "$.streams[0] (\"s0\") and $.streams[1] (\"s1\") would both record ";
  // The first pair does not exist yet, so its two spellings must be matched by path: with sub a
  // real folder, sub/../new.yuvs is new.yuvs. The second pair are existing files reached through a
  // link, and needs --force because an existing reference is otherwise not recorded, so there
  // would be no clash.
  const Case cases[] = {
      {"one missing reference named two ways",
       {refs.File("new.yuvs"), refs.File("sub/../new.yuvs")},
       false,
       both + refs.File("sub/../new.yuvs")},
      {"--force on a reference and a link to it",
       {existing, refs.File("link.yuvs")},
       true,
       both + refs.File("link.yuvs")},
      {"a missing folder",
       {refs.File("missing/new.yuvs")},
       false,
       "$.streams[0].reference: the folder " + refs.File("missing") + " does not exist"},
      {"a file in place of the folder",
       {refs.File("plain-file/new.yuvs")},
       false,
       "$.streams[0].reference: " + refs.File("plain-file") + " is not a folder"},
  };
  // Taken after the setup and compared after each case, so a marker, a partial file or a new
  // reference left by a refused run would show up.
  const std::vector<std::string> before = Listing(refs.path());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = manifest(c.references);
    std::vector<std::string> args = {"suite", path, "--record", "--quiet"};
    if (c.force) {
      args.push_back("--force");
    }
    const RunResult run = RunSuiteCommand(args);
    EXPECT_EQ(run.status, kExitError) << run.out << run.err;
    // rfind from position 0 is a test for a prefix: the refusal must be the very start of the
    // error output, with nothing printed before it.
    EXPECT_EQ(run.err.rfind("framesig: " + path + ": " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(Listing(refs.path()), before) << "something ran";
  }
  // Two streams that only check one reference run.
  const RunResult check = RunSuiteCommand(
      {"suite", manifest({existing, refs.File("link.yuvs")}), "--record", "--quiet"});
  // The same pair that was refused under --force is accepted here: both references exist, so
  // --record has nothing to make and two streams may share one file.
  EXPECT_EQ(check.status, kExitPassed) << check.out << check.err;
  // Shows that this decoder does write its marker when it runs, without which the unchanged
  // listings above would prove little.
  EXPECT_TRUE(FileExists(marker));
}

TEST_F(SuiteRecordTest, AFailedRecordSaysWhatWasKept) {
  TempDir refs;
  const std::string good = ReadFile(files_->File("clean.yuvs"));
  WriteFile(refs.File("good.yuvs"), good);
  // Two decoders that stop inside a frame, one with no reference yet and one with a good one, and
  // a decoder that fails outright. The message must tell "was not made" from "is unchanged".
  const std::string streams =
      "{\"name\": \"partial_new\", \"bitstream\": \"clean.nv12\", \"decoder\": \"partial\", "
      "\"reference\": " +
      JsonString(refs.File("new.yuvs")) +
      "},\n"
      "{\"name\": \"partial_existing\", \"bitstream\": \"clean.nv12\", \"decoder\": \"partial\", "
      "\"reference\": " +
      JsonString(refs.File("good.yuvs")) +
      "},\n"
      "{\"name\": \"fails_new\", \"bitstream\": \"clean.nv12\", \"decoder\": \"fails\", "
      "\"reference\": " +
      JsonString(refs.File("failed.yuvs")) + "}";
  const std::string manifest =
      files_->WriteManifest("kept.json", streams,
                            "\"defaults\": {\"size\": \"64x64\"}, \"decoders\": {" +
                                FakeDecoderEntry("partial", {"partial", "{input}", "9216"}) + ", " +
                                FakeDecoderEntry("fails", {"fail", "{input}", "12288"}) + "}, ");
  // Written outside the references' folder, so that the last listing holds nothing but the
  // reference that was there before.
  const std::string report = files_->File("kept-report.json");
  // --force is what makes the suite try to record over good.yuvs; without it that stream would
  // just be checked.
  const RunResult run =
      RunSuiteCommand({"suite", manifest, "--record", "--force", "--quiet", "--json", report});
  EXPECT_EQ(run.status, kExitFailed) << run.out << run.err;
  const std::string kept = ", nothing recorded was kept";
  // The reasons are printed as quoted strings, so a line break shows as a backslash and an n. 9216
  // bytes are one frame of 6144 and 3072 over, which is an error even though the decoder exits
  // with 0. Where the decoder wrote error output, it follows the sentence about the reference.
  EXPECT_EQ(Lines(ReadReport({"reasons", report}).out),
            (std::vector<std::string>{
                "partial_new error \"decoder failed (exit 0): standard input ends in a partial "
                "frame: 3072 of 6144 bytes after 1 whole frames; " +
                    refs.File("new.yuvs") + " was not made" + kept + "\"",
                "partial_existing error \"decoder failed (exit 0): standard input ends in a "
                "partial frame: 3072 of 6144 bytes after 1 whole frames; " +
                    refs.File("good.yuvs") + " is unchanged" + kept + "\"",
                "fails_new error \"decoder failed (exit 3); " + refs.File("failed.yuvs") +
                    " was not made" + kept +
                    "\\nfake decoder: starting\\nfake decoder: slice 3 is corrupt\\nfake "
                    "decoder: giving up\""}));
  EXPECT_EQ(ReadFile(refs.File("good.yuvs")), good);
  EXPECT_EQ(Listing(refs.path()), std::vector<std::string>{"good.yuvs"});
}

TEST_F(SuiteRecordTest, InterruptStopsEveryChildAndKeepsTheFinishedStreams) {
  // A pid file of this test's own, so that a pid written by another hanging decoder is not taken
  // for this one's.
  const std::string pidFile = files_->HangPidFile() + ".interrupt";
  const std::string fake = FRAMESIG_SUITE_TEST_DIR "/suite_fake_decoder.py";
  // The timeout of 300 s is far above the 30 s that the script waits at most (300 rounds of 0.1
  // s), so it is the interrupt and not the timeout that ends the stuck stream.
  const std::string manifest = files_->WriteManifest(
      "interrupt.json",
      "{\"name\": \"quick\", \"input\": \"clean.nv12\", \"reference\": \"clean.yuvs\"},\n"
      "{\"name\": \"stuck\", \"bitstream\": \"clean.nv12\", \"reference\": \"clean.yuvs\", "
      "\"decoder\": \"hangs\"}",
      "\"defaults\": {\"size\": \"64x64\", \"timeout\": 300}, \"decoders\": {\"hangs\": "
      "{\"command\": [\"" +
          std::string(kPython) + "\", \"" + fake + "\", \"hang\", \"{input}\", \"6144\", \"" +
          pidFile + "\"]}}, ");
  const std::string out = files_->File("interrupt.out");
  const std::string report = files_->File("interrupt.json.report");
  const std::string junit = files_->File("interrupt.xml");
  // Waits until the quick stream is reported and the stuck decoder runs.
  const std::string script = Framesig() + " suite " + ShellQuote(manifest) + " -j 2 --json " +
                             ShellQuote(report) + " --junit " + ShellQuote(junit) + " >" +
                             ShellQuote(out) +
                             " 2>&1 & pid=$!\n"
                             "for i in $(seq 300); do grep -q quick " +
                             ShellQuote(out) + " && [ -s " + ShellQuote(pidFile) +
                             " ] && break; sleep 0.1; done\n"
                             "kill -INT $pid; wait $pid; echo $?";
  // With -j 2 the quick stream can finish while the other hangs. The signal goes to the suite's
  // pid alone, not to its children as a Ctrl-C in a terminal would, so the suite has to stop the
  // decoder itself. A shell without job control starts background commands with SIGINT ignored, so
  // the suite must also set its own handler despite that.
  const RunResult run = RunShell(script);
  // The suite's output goes to a file, so the shell's own output is just the exit status it
  // echoes.
  EXPECT_EQ(run.out, "130\n") << ReadFile(out);  // 128 + SIGINT, as check exits
  EXPECT_NE(
      ReadFile(out).find("interrupted by SIGINT: the reports hold the 1 streams that finished"),
      std::string::npos)
      << ReadFile(out);
  // The stream that never finished is in every report, and none of them
  // reads as a pass.
  EXPECT_EQ(Lines(ReadReport({"streams", report}).out),
            (std::vector<std::string>{"quick pass 8", "stuck not run 0"}));
  EXPECT_NE(ReadFile(report).find("\"interrupted\": true"), std::string::npos);
  EXPECT_EQ(ReadReport({"skipped", junit}).out,
            "testsuites 1\ntestsuite made-at-test-time 1\nskipped stuck not run: interrupted\n");
  EXPECT_NE(ReadFile(out).find("2 streams: 1 passed, 0 failed, 0 errors, 0 timeouts, 1 not run"),
            std::string::npos)
      << ReadFile(out);
  // The leading "0" makes an empty pid file read as 0 instead of making stol throw; "01234" is
  // still read as decimal 1234.
  const pid_t decoder = static_cast<pid_t>(std::stol("0" + ReadFile(pidFile)));
  // Must stop the test here: kill with pid 0 would ask about the test's own process group.
  ASSERT_GT(decoder, 0);
  // kill also succeeds on a zombie, so this is stricter than Ended: the decoder must be dead and
  // reaped by the time the suite has exited.
  EXPECT_EQ(kill(decoder, 0), -1) << "the stuck decoder still runs";
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(SuiteRecordTest, ADecoderThatOutlivesItsCheckIsStopped) {
  WriteFile(files_->File("empty.yuvs"), "");
  const std::string fake = FRAMESIG_SUITE_TEST_DIR "/suite_fake_decoder.py";
  // Both decoders would stay on past their check, one after an early refusal and one after a full
  // read. The timeout of 120 s is far above the 2 s of grace named in the expected reason, so a
  // runner that just waited for the timeout would report something else.
  const std::string manifest = files_->WriteManifest(
      "linger.json",
      // The check refuses the empty reference at once; the decoder waits.
      "{\"name\": \"refused\", \"bitstream\": \"clean.nv12\", \"reference\": \"empty.yuvs\", "
      "\"decoder\": \"hangs\"},\n"
      // The check reads every frame; the decoder does not exit after them.
      "{\"name\": \"lingers\", \"bitstream\": \"clean.nv12\", \"reference\": \"clean.yuvs\", "
      "\"decoder\": \"lingers\"}",
      "\"defaults\": {\"size\": \"64x64\", \"timeout\": 120}, \"decoders\": {"
      "\"hangs\": {\"command\": [\"" +
          std::string(kPython) + "\", \"" + fake + "\", \"hang\", \"{input}\", \"6144\", \"" +
          files_->File("linger.pid") + "\"]}, \"lingers\": {\"command\": [\"" +
          std::string(kPython) + "\", \"" + fake + "\", \"linger\", \"{input}\"]}}, ");
  const std::string report = files_->File("linger-report.json");
  const RunResult run = RunSuiteCommand({"suite", manifest, "--quiet", "--json", report});
  EXPECT_EQ(run.status, kExitFailed) << run.out << run.err;
  // Prints the first line of each reason, because a decoder's error output may follow it. Both
  // streams must have a reason: a null one would make split raise and the status check below fail.
  const RunResult reasons =
      RunShell(std::string(kPython) + " -c " +
               ShellQuote("import json,sys\n"
                          "for s in json.load(open(sys.argv[1]))['streams']:\n"
                          "  print(s['name'], s['result'], s['reason'].split('\\n')[0])\n") +
               " " + ShellQuote(report));
  ASSERT_EQ(reasons.status, 0) << reasons.err;
  const std::vector<std::string> lines = Lines(reasons.out);
  ASSERT_EQ(lines.size(), 2u) << reasons.out;
  EXPECT_EQ(lines[0].rfind("refused error ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("empty"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1],
            "lingers error decoder failed (still running 2 s after its output ended; "
            "stopped)");
}

TEST_F(SuiteRecordTest, AProcessLeftHoldingTheDecodersOutputStallsNoOtherStream) {
  const std::string pidFile = files_->File("left.pid");
  // A pid left from an earlier run could by now belong to some other process, which this test
  // would then wait for and even kill.
  unlink(pidFile.c_str());
  const std::string fake = FRAMESIG_SUITE_TEST_DIR "/suite_fake_decoder.py";
  // One at a time: the other streams start only once the first is over.
  const std::string manifest = files_->WriteManifest(
      "left.json",
      "{\"name\": \"leaves\", \"bitstream\": \"clean.nv12\", \"reference\": \"clean.yuvs\", "
      "\"decoder\": \"leaves\"},\n"
      "{\"name\": \"stuck\", \"bitstream\": \"clean.nv12\", \"reference\": \"clean.yuvs\", "
      "\"decoder\": \"hangs\", \"timeout\": 1},\n"
      "{\"name\": \"quick\", \"input\": \"clean.nv12\", \"reference\": \"clean.yuvs\"}",
      "\"defaults\": {\"size\": \"64x64\", \"timeout\": 120}, \"decoders\": {"
      "\"leaves\": {\"command\": [\"" +
          std::string(kPython) + "\", \"" + fake + "\", \"leave\", \"{input}\", \"" + pidFile +
          "\"]}, \"hangs\": {\"command\": [\"" + std::string(kPython) + "\", \"" + fake +
          "\", \"hang\", \"{input}\", \"6144\", \"" + files_->File("left-hang.pid") + "\"]}}, ");
  const std::string report = files_->File("left-report.json");
  // Bounded far below the 300 s the left-behind sleep holds the pipe, so
  // that a runner waiting for it fails here instead of hanging CI.
  const RunResult run =
      RunShell("timeout -k 5 60 " + Framesig() + " suite " + ShellQuote(manifest) +
               " -j 1 --quiet --json " + ShellQuote(report));
  // Read and dealt with before the first assertion that can leave the test, so a failed run does
  // not leave the sleeper behind. An empty pid file gives 0.
  const pid_t sleeper = static_cast<pid_t>(std::stol("0" + ReadFile(pidFile)));
  // The test for a positive pid comes first because pid 0 means the caller's own process group to
  // kill, here and in the clean-up below.
  const bool sleeperEnded = sleeper > 0 && Ended(sleeper);
  if (sleeper > 0 && !sleeperEnded) {
    kill(sleeper, SIGKILL);
  }
  ASSERT_EQ(run.status, kExitFailed) << run.out << run.err;
  // A passing stream's reason is null, hence the "or ''". It prints as nothing after the space,
  // which is why the line expected for quick ends in one.
  const RunResult reasons =
      RunShell(std::string(kPython) + " -c " +
               ShellQuote("import json,sys\n"
                          "for s in json.load(open(sys.argv[1]))['streams']:\n"
                          "  print(s['name'], s['result'], s['frames'], "
                          "(s['reason'] or '').split('\\n')[0])\n") +
               " " + ShellQuote(report));
  ASSERT_EQ(reasons.status, 0) << reasons.err;
  // The check's frames are kept; the stream is no pass.
  EXPECT_EQ(Lines(reasons.out),
            (std::vector<std::string>{
                "leaves error 8 a process of the decoder kept its output open 2 s after the "
                "decoder ended; its process group was killed",
                "stuck timeout 0 timed out after 1 s", "quick pass 8 "}));
  // Without a pid the check below would fail too, but would blame a process that never started;
  // this one tells the two cases apart.
  EXPECT_GT(sleeper, 0) << "the decoder did not start its sleep";
  EXPECT_TRUE(sleeperEnded) << "the process left behind still runs";
}

}  // namespace
}  // namespace framesig_test
