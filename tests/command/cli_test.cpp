// The framesig command's usage, and what it does with bad input: every
// problem gets one line on standard error naming it, exit status 2, and
// nothing recorded so far is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

// One line on standard error, starting with the program's name, that
// contains fragment; nothing on standard output.
void ExpectOneLineError(const RunResult &run, const std::string &fragment) {
  // Failed expectations here print the child's standard error, since the message it gave is
  // usually what explains a wrong status.
  EXPECT_EQ(run.status, kExitError) << run.err;
  const std::vector<std::string> lines = run.ErrLines();
  // ASSERT leaves only this helper, not the calling test, so a table loop goes on with its next
  // case. It must stop here because the lines below read lines[0], which does not exist when
  // nothing was printed.
  ASSERT_EQ(lines.size(), 1u) << run.err;
  // rfind with position 0 can match only at the very start, so it returns 0 for the prefix and
  // npos otherwise. The other tests use the same idiom for "starts with".
  EXPECT_EQ(lines[0].rfind("framesig: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(fragment), std::string::npos)
      << "message: " << lines[0] << "\nexpected to contain: " << fragment;
}

// Checks that asking for help or the version is a success: the text goes to standard output with
// the passing status, unlike the usage errors further down.
TEST(CliUsageTest, HelpAndVersion) {
  const RunResult general = RunFramesig({"--help"});
  EXPECT_EQ(general.status, kExitPassed);
  EXPECT_NE(general.out.find("Usage: framesig COMMAND"), std::string::npos);
  // Matching across the line break pins the heading and its first entry together: status 0 has to
  // come directly below "Exit status:".
  EXPECT_NE(general.out.find("Exit status:\n  0 "), std::string::npos);

  const struct {
    const char *command;
    const char *usage;
  } kCommands[] = {
      {"record", "Usage: framesig record -o REF"},
      {"check", "Usage: framesig check --ref REF"},
      {"info", "Usage: framesig info"},
  };
  for (const auto &command : kCommands) {
    // The command gets none of the operands or options it requires, such as record's -o, so --help
    // has to win over the complaints about missing arguments.
    const RunResult help = RunFramesig({command.command, "--help"});
    EXPECT_EQ(help.status, kExitPassed) << command.command;
    // Only the beginning of the usage line is compared here; the test of the common help style
    // compares it up to its line break.
    EXPECT_EQ(help.out.rfind(command.usage, 0), 0u) << help.out;
    EXPECT_TRUE(help.err.empty());
  }
  // --skip is explained where it is accepted.
  EXPECT_NE(RunFramesig({"check", "--help"}).out.find("--skip FRAMES"), std::string::npos);

  const RunResult version = RunFramesig({"--version"});
  EXPECT_EQ(version.status, kExitPassed);
  EXPECT_EQ(version.out.rfind("framesig ", 0), 0u);
  EXPECT_EQ(version.out.back(), '\n');
}

// Every command's help has one style: the usage line names the program and
// shows the operands a command needs without brackets, the lines fit a
// terminal, the exit statuses are listed (an interrupted run's too), and
// "framesig help COMMAND" shows the same page.
TEST(CliUsageTest, EveryHelpHasOneStyle) {
  // The words are a vector because a command may have none (the general page), one, or two, as in
  // "report merge". The same words are put before --help and after help.
  const struct {
    std::vector<std::string> words;
    const char *usage;
    // The statuses are listed in the order the page must show them. The row for info has no "1",
    // so a page that listed it there would fail.
    std::vector<const char *> statuses;
  } kCommands[] = {
      {{}, "Usage: framesig COMMAND", {"0", "1", "2", "130", "143"}},
      {{"record"},
       "Usage: framesig record -o REF [OPTIONS] INPUT\n",
       {"0", "1", "2", "130", "143"}},
      {{"check"},
       "Usage: framesig check --ref REF [OPTIONS] INPUT\n",
       {"0", "1", "2", "130", "143"}},
      {{"info"}, "Usage: framesig info [--kind crc|misr|md5] REF\n", {"0", "2", "130", "143"}},
      {{"suite"}, "Usage: framesig suite [OPTIONS] MANIFEST\n", {"0", "1", "2", "130", "143"}},
      {{"report", "merge"},
       "Usage: framesig report merge [OPTIONS] REPORT...\n",
       {"0", "1", "2", "130", "143"}},
  };
  for (const auto &c : kCommands) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const RunResult help = RunFramesig(Join(c.words, {"--help"}));
    EXPECT_EQ(help.status, kExitPassed) << help.err;
    EXPECT_EQ(help.out.rfind(c.usage, 0), 0u) << help.out;
    size_t start = 0;
    // Walks the page line by line: end is the index of the line break, so end - start is the
    // length without it, and exactly 80 characters still pass. Text after the last line break
    // would not be measured.
    for (size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
    }
    // The leading line break makes the heading match only at the start of a line, not within a
    // sentence.
    const size_t statuses = help.out.find("\nExit status:\n");
    // Has to be fatal: substr called with npos as its start would throw.
    ASSERT_NE(statuses, std::string::npos) << help.out;
    std::vector<std::string> listed;
    for (const std::string &line : LinesStartingWith(help.out.substr(statuses), "  ")) {
      // Takes the word after the two-space indent. For a line starting "  130 " the next space is
      // at index 5, so 5 - 2 = 3 characters are taken, giving "130". A line indented deeper would
      // give an empty string and spoil the comparison, so each status needs its text on one line.
      listed.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    // The C strings are turned into std::string through the iterator pair, so the text is compared
    // and not the pointers. Order and count matter: a missing, extra or moved status fails.
    EXPECT_EQ(listed, std::vector<std::string>(c.statuses.begin(), c.statuses.end()));
    // With no words this runs plain "framesig help", which must print the general page, the same
    // as "framesig --help".
    const RunResult asked = RunFramesig(Join({"help"}, c.words));
    EXPECT_EQ(asked.status, kExitPassed);
    EXPECT_EQ(asked.out, help.out);
  }
  // The page of a command group names its commands.
  const RunResult group = RunFramesig({"help", "report"});
  EXPECT_EQ(group.status, kExitPassed);
  EXPECT_NE(group.out.find("\nCommands:\n  merge "), std::string::npos) << group.out;
  // Options say what they take in the same words: "-j, --jobs N".
  EXPECT_NE(RunFramesig({"suite", "--help"}).out.find("\n  -j, --jobs N "), std::string::npos);
  // help itself reports bad arguments the way the commands do: one line and the error status, with
  // no page printed as a fallback.
  ExpectOneLineError(RunFramesig({"help", "frobnicate"}), "unknown command 'frobnicate'");
  ExpectOneLineError(RunFramesig({"help", "check", "--ref"}),
                     "help takes the words of a command, not --ref");
}

// The test creates none of the files its cases name, so each expected message has to come from the
// arguments alone, before a missing file could be reported instead.
TEST(CliUsageTest, UsageErrorsExitTwoWithOneLine) {
  // Each case should have a single mistake, or the order of the program's checks would decide
  // which message appears. Some values are chosen for their edge: "-3" is taken as the value of
  // --frames and not as another option, "3-1" is a range running backwards, and "1,,2" has an
  // empty item between its commas, which the message quotes as ''.
  const struct {
    std::vector<std::string> args;
    const char *fragment;
  } kCases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"check", "--ref", "r.yuvs"}, "check takes one INPUT, not 0"},
      {{"check", "--ref", "r.yuvs", "a", "b"}, "check takes one INPUT, not 2"},
      {{"check", "in.yuv"}, "check needs --ref REF"},
      {{"record", "in.yuv"}, "record needs -o REF"},
      {{"check", "--ref", "r.yuvs", "--bogus", "in"}, "unknown option --bogus for check"},
      {{"record", "-o", "r.yuvs", "--search", "in"}, "unknown option --search for record"},
      {{"check", "--ref", "r.yuvs", "in", "--size"}, "option --size needs a value"},
      {{"check", "--ref", "r.yuvs", "--search=yes", "in"}, "--search takes no value"},
      {{"check", "--ref", "r.yuvs", "--frames", "0", "in"}, "--frames must be a number"},
      {{"check", "--ref", "r.yuvs", "--frames", "-3", "in"}, "--frames must be a number"},
      {{"check", "--ref", "r.yuvs", "--log-mask", "lots", "in"}, "--log-mask must be"},
      {{"check", "--ref", "r.yuvs", "--kind", "rgb", "in"}, "--kind must be crc, misr or md5"},
      {{"check", "--ref", "r.yuvs", "--size", "8x8", "--skip", "3-1", "in"}, "'3-1' is not one"},
      {{"check", "--ref", "r.yuvs", "--size", "8x8", "--skip", "1,,2", "in"}, "'' is not one"},
      {{"check", "--ref", "r.txt", "in"}, "cannot tell the kind of r.txt"},
      {{"record", "-o", "-", "--kind", "crc", "in"}, "'-' (standard input or output) cannot be"},
      // An empty value is not the default.
      {{"check", "--ref", "r.yuvs", "--size", "8x8", "--format", "", "in"},
       "option --format has an empty value"},
      {{"check", "--ref", "r.yuvs", "--size", "8x8", "--stride=", "in"},
       "option --stride has an empty value"},
      {{"record", "-o", "r.yuvs", "--size", "8x8", "--crop", "", "in"},
       "option --crop has an empty value"},
      {{"check", "--ref", "", "--size", "8x8", "in"}, "option --ref has an empty value"},
      {{"check", "--ref", "r.yuvs", "--size", "8x8", "--json=", "in"},
       "option --json has an empty value"},
  };
  for (const auto &c : kCases) {
    // The trace prints the argument list, since a failure reported from inside the helper would
    // not say which case it was.
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectOneLineError(RunFramesig(c.args), c.fragment);
  }
}

// A size or format that does not fit is refused before the output exists.
TEST(CliInputTest, GeometryThatDoesNotFitCreatesNothing) {
  TempDir dir;
  const Layout layout;  // 64x48 NV12
  const std::string input = dir.File("in.yuv");
  // Three frames of 64 x 48 x 3/2 = 4608 bytes make 13824 bytes. Read as 64x47, a frame is 64 x 47
  // + 64 x 24 = 4544 bytes, so three of them take 13632 and leave the 192 bytes that the
  // partial-frame case expects.
  WriteFile(input, RandomFrames(layout, 3, 1));
  const std::string out = dir.File("out.yuvs");
  // The values lie just past their limits where they can: a stride of 63 for 64 bytes, 127 for
  // 128. A 63-wide p010 row is 126 bytes, which is not a multiple of 4, so even the default stride
  // is refused. A crop starting at 60 with width 8 ends at 68, beyond 64. 70000 x 70000 is 4.9
  // billion bytes of luma alone, more than 32 bits can count.
  const struct {
    std::vector<std::string> args;
    const char *fragment;
  } kCases[] = {
      {{}, "CRC input needs --size"},
      {{"--size", "0x48"}, "--size must be WIDTHxHEIGHT"},
      {{"--size", "64by48"}, "--size must be WIDTHxHEIGHT"},
      {{"--size", "64x48x2"}, "--size must be WIDTHxHEIGHT"},
      {{"--size", "64x48", "--format", "rgb24"}, "--format must be nv12, nv21, i420, yv12, i422 or i444"},
      {{"--size", "64x48", "--stride", "63"}, "--stride 63 is less than the width 64"},
      // A 10-bit row is 2 x width bytes, of whole samples (p010: whole chroma pairs).
      {{"--size", "64x48", "--format", "p010", "--stride", "127"},
       "--stride 127 is less than the row length in bytes 128"},
      {{"--size", "63x48", "--format", "p010"},
       "p010 needs a stride that is a multiple of 4 bytes"},
      {{"--size", "64x48", "--format", "p010", "--stride", "130"},
       "p010 needs a stride that is a multiple of 4 bytes, not 130"},
      {{"--size", "64x48", "--format", "i420p10", "--stride", "131"},
       "i420p10 needs a stride that is a multiple of 2 bytes, not 131"},
      {{"--size", "64x48", "--plane-height", "40"}, "--plane-height 40 is less than the height"},
      {{"--size", "64x48", "--crop", "0,0,65,48"}, "--crop 0,0,65,48 does not fit the 64x48"},
      {{"--size", "64x48", "--crop", "60,0,8,8"}, "does not fit the 64x48 picture"},
      {{"--size", "64x48", "--crop", "1,2,3"}, "--crop must be X,Y,WIDTH,HEIGHT"},
      {{"--size", "70000x70000"}, "more than the 4 GiB"},
      {{"--size", "3000000000x1", "--format", "p010"}, "are 6000000000 bytes, more than the"},
      {{"--size", "64x48", "--payload-size", "800"}, "--payload-size describes MISR input"},
      // 3 frames of 64x48 are 3 frames and a bit of 64x47.
      {{"--size", "64x47"}, "is 13824 bytes: 3 frames of 4544 bytes and a partial frame of 192"},
      {{"--size", "64x48", "--format", "i420", "--stride", "80"}, "a partial frame of"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The case's options go between the output and the input, so the output path and a readable
    // input are the same in each run and only the geometry can be at fault.
    std::vector<std::string> args = {"record", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(input);
    ExpectOneLineError(RunFramesig(args), c.fragment);
    // The output path is shared by all cases, so this has to be checked after each one: a file
    // left by one case would otherwise be blamed on a later one.
    EXPECT_FALSE(FileExists(out));
  }
}

// Inputs that hold nothing to sign: a path that does not exist, a directory, an empty file and an
// empty pipe. Each needs its own message, because reading a directory or an empty file could
// otherwise pass for a recording of no frames.
TEST(CliInputTest, MissingOrEmptyInput) {
  TempDir dir;
  const std::string out = dir.File("out.yuvs");
  const Layout layout;
  const std::vector<std::string> geometry = layout.Args();
  // The input stands before the geometry options here, so this also relies on options being
  // accepted after the operand.
  ExpectOneLineError(RunFramesig(Join({"record", "-o", out, dir.File("none.yuv")}, geometry)),
                     "cannot open input " + dir.File("none.yuv") + ": No such file");
  ExpectOneLineError(RunFramesig(Join({"record", "-o", out, dir.path()}, geometry)),
                     "is a directory");
  WriteFile(dir.File("empty.yuv"), "");
  ExpectOneLineError(RunFramesig(Join({"record", "-o", out, dir.File("empty.yuv")}, geometry)),
                     "input " + dir.File("empty.yuv") + " is empty");
  // Checked before the pipe case, so it speaks for the three runs above, whose inputs can be
  // judged before anything is created.
  EXPECT_FALSE(FileExists(out));
  // An empty pipe is only noticed at its end.
  const RunResult pipe =
      RunShell("true | " + Framesig() + " record -o " + ShellQuote(out) + " --size 64x48 -");
  // The status of a shell pipeline is that of its last command, so the helper sees framesig's
  // status and not that of true.
  ExpectOneLineError(pipe, "standard input holds no frames");
}

// A reference through a FIFO or <(...) can be read once only; the command
// reads it into a private copy, which it removes.
TEST(CliInputTest, ReferenceThroughAPipe) {
  TempDir dir;
  const Layout layout;
  const std::string frames = RandomFrames(layout, 3, 6);
  WriteFile(dir.File("in.yuv"), frames);
  const std::string ref = dir.File("ref.yuvs");
  WriteFile(ref, CrcLines(OracleCrcs(frames, layout)));
  // A temporary directory of its own, empty at the start, lets the last check of this test see
  // whether a private copy was left behind.
  ASSERT_EQ(mkdir(dir.File("tmp").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo.yuvs").c_str(), 0600), 0);
  // Built as text because these runs go through a shell. Each argument is quoted separately and
  // brings its own leading space, so the string can be appended directly.
  std::string geometry;
  for (const std::string &argument : layout.Args()) {
    geometry += " " + ShellQuote(argument);
  }
  // cat has to run in the background: opening a FIFO for writing blocks until a reader opens it,
  // so in the foreground framesig would never start. The timeout turns a hang into a failure: if
  // framesig opened the FIFO a second time after cat had finished, it would wait for a writer that
  // never comes.
  const std::string feed = "cat " + ShellQuote(ref) + " > " + ShellQuote(dir.File("fifo.yuvs")) +
                           " & TMPDIR=" + ShellQuote(dir.File("tmp")) + " timeout 60 " + Framesig();
  // Both runs start with the feed, because a FIFO keeps nothing once it has been read and each run
  // needs a new cat.
  const RunResult info = RunShell(feed + " info " + ShellQuote(dir.File("fifo.yuvs")));
  EXPECT_EQ(info.status, kExitPassed) << info.err;
  EXPECT_NE(info.out.find("  entries  3 CRC values"), std::string::npos) << info.out;
  const RunResult check = RunShell(feed + " check --ref " + ShellQuote(dir.File("fifo.yuvs")) +
                                   geometry + " " + ShellQuote(dir.File("in.yuv")));
  EXPECT_EQ(check.status, kExitPassed) << check.out << check.err;
  EXPECT_EQ(SummaryCount(check.out, "match"), 3) << check.out;
  // Process substitution is not part of the POSIX shell, so bash is called by name and this step
  // is left out where it is not installed. The path it passes has no extension to tell the kind
  // from, hence --kind crc.
  if (HaveProgram("bash")) {
    // The shell's process substitution: a pipe behind /dev/fd/N.
    const std::string substituted = "TMPDIR=" + ShellQuote(dir.File("tmp")) + " " + Framesig() +
                                    " check --kind crc --ref <(cat " + ShellQuote(ref) + ")" +
                                    geometry + " " + ShellQuote(dir.File("in.yuv"));
    // Quoted once more as a whole, so that the outer shell hands <(...) to bash untouched.
    const RunResult bash = RunShell("bash -c " + ShellQuote(substituted));
    EXPECT_EQ(bash.status, kExitPassed) << bash.out << bash.err;
    EXPECT_EQ(SummaryCount(bash.out, "match"), 3) << bash.out;
  }
  // -A also lists names starting with a dot, so a hidden temporary file would show up. One look at
  // the end covers the info run and the checks alike.
  EXPECT_EQ(RunShell("ls -A " + ShellQuote(dir.File("tmp"))).out, "");
}

// A reference that is missing, unreadable, empty or of the other kind.
TEST(CliInputTest, BadReferences) {
  TempDir dir;
  const Layout layout;
  const std::string input = dir.File("in.yuv");
  WriteFile(input, RandomFrames(layout, 2, 2));
  // The title line is what marks a MISR reference. It is used both as a valid start of a file and,
  // under a .yuvs name, as the wrong kind of content; the data row below it has a value for each
  // of its 13 columns.
  const std::string misrTitle =
      "Displaying Order Frame No, DPB Luma Misr, DPB Chroma Misr, OPB Luma Misr, OPB Chroma "
      "Misr, width, height, crop_width, crop_height, crop_x, crop_y, bitdepthY, bitdepthC\n";
  WriteFile(dir.File("empty.yuvs"), "");
  WriteFile(dir.File("words.yuvs"), "hello world\n");
  WriteFile(dir.File("misr.yuvs"), misrTitle + "0, 1, 2, 3, 4, 176, 144, 176, 144, 0, 0, 8, 8\n");
  WriteFile(dir.File("crc.misr"), "0A0B0C0D\n");
  WriteFile(dir.File("empty.misr"), "");
  WriteFile(dir.File("good.misr"), misrTitle);
  WriteFile(dir.File("good.yuvs"), "0A0B0C0D\n");
  // The directory has a reference's extension, so its kind can be told from the name and the
  // complaint has to be about it being a directory.
  ASSERT_EQ(mkdir(dir.File("sub.yuvs").c_str(), 0755), 0);
  // Two sorts of mismatch are covered: content that contradicts the extension (misr.yuvs), and an
  // explicit --kind that contradicts it. For the second the files start as their extension
  // promises, so only the option is left to object to.
  const struct {
    std::vector<std::string> args;
    std::string fragment;
  } kCases[] = {
      {{"--ref", dir.File("none.yuvs")}, "cannot open reference " + dir.File("none.yuvs")},
      {{"--ref", dir.File("sub.yuvs")}, "reference " + dir.File("sub.yuvs") + " is a directory"},
      {{"--ref", dir.File("empty.yuvs")}, "reference " + dir.File("empty.yuvs") + " is empty"},
      {{"--ref", dir.File("words.yuvs")}, "does not start with a hexadecimal CRC value"},
      {{"--ref", dir.File("misr.yuvs")}, "it is a MISR reference, not a CRC reference"},
      {{"--ref", dir.File("good.misr"), "--kind", "crc"},
       "has the extension .misr of a MISR reference (MisrFile), but --kind crc was given"},
      {{"--ref", dir.File("good.yuvs"), "--kind", "misr"},
       "has the extension .yuvs of a CRC reference (CrcFile), but --kind misr was given"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The geometry and the input are valid in each case, which leaves the reference as the only
    // thing to report.
    ExpectOneLineError(RunFramesig(Join(Join({"check"}, c.args), Join(layout.Args(), {input}))),
                       c.fragment);
  }
  // MISR references, with MISR input.
  WriteFile(dir.File("dump.bin"), MisrBlock(MisrFrame()));
  // No --size is given: the extension .misr selects MISR input, and the demand for a size is made
  // of CRC input.
  ExpectOneLineError(RunFramesig({"check", "--ref", dir.File("crc.misr"), dir.File("dump.bin")}),
                     "does not start with the MISR title line, so it is not a MISR reference");
  ExpectOneLineError(RunFramesig({"check", "--ref", dir.File("empty.misr"), dir.File("dump.bin")}),
                     "reference " + dir.File("empty.misr") + " is empty");
  // info must recognise a wrong kind as well, although it has no input to compare with.
  ExpectOneLineError(RunFramesig({"info", dir.File("crc.misr")}), "not a MISR reference");

  if (geteuid() != 0) {  // root reads any file
    WriteFile(dir.File("locked.yuvs"), "0A0B0C0D\n");
    chmod(dir.File("locked.yuvs").c_str(), 0);
    ExpectOneLineError(RunFramesig(Join({"check", "--ref", dir.File("locked.yuvs")},
                                        Join(layout.Args(), {input}))),
                       "Permission denied");
  }
}

// A recording goes into REF.partial and replaces REF only when it succeeds,
// and only with --force: without it a reference is never replaced.
TEST(CliOutputTest, RecordingNeverDestroysAGoodReference) {
  TempDir dir;
  const Layout layout;
  const std::string frames = RandomFrames(layout, 2, 7);
  WriteFile(dir.File("in.yuv"), frames);
  const std::string ref = dir.File("ref.yuvs");
  // One value, while the input has two frames, so a recording that replaced the file could not go
  // unnoticed in the comparisons below.
  const std::string golden = "0A0B0C0D\n";
  WriteFile(ref, golden);
  ExpectOneLineError(
      RunFramesig(Join(Join({"record", "-o", ref}, layout.Args()), {dir.File("in.yuv")})),
      ref + " already holds a reference; give --force to replace it");
  EXPECT_EQ(ReadFile(ref), golden);
  // Comparing the whole directory listing shows that the refused run left neither a .partial file
  // nor a sidecar beside the reference.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.yuv", "ref.yuvs"}));
  // An empty file holds no reference to lose.
  WriteFile(dir.File("empty.yuvs"), "");
  // This run has no --force, so its success shows that the refusal above depends on the file
  // having content and not merely on its existence.
  EXPECT_EQ(RunFramesig(Join(Join({"record", "-o", dir.File("empty.yuvs")}, layout.Args()),
                             {dir.File("in.yuv")}))
                .status,
            kExitPassed);
  // The command is used twice with only the input differing, so --force is given both when the
  // recording fails and when it succeeds.
  std::string command = Framesig() + " record --force -o " + ShellQuote(ref);
  for (const std::string &argument : layout.Args()) {
    command += " " + ShellQuote(argument);
  }
  // An empty pipe records nothing: the old reference stays.
  ExpectOneLineError(RunShell("true | " + command + " -"),
                     "standard input holds no frames; " + ref + " is unchanged");
  EXPECT_EQ(ReadFile(ref), golden);
  EXPECT_FALSE(FileExists(ref + ".partial"));
  // A run that succeeds replaces it, and leaves nothing beside it.
  EXPECT_EQ(RunShell(command + " " + ShellQuote(dir.File("in.yuv"))).status, kExitPassed);
  // Compared with the values of the test's own CRC model, so this shows that the new content is
  // right and not just that the old one is gone.
  EXPECT_EQ(ReadFile(ref), CrcLines(OracleCrcs(frames, layout)));
  EXPECT_FALSE(FileExists(ref + ".partial"));
}

TEST(CliOutputTest, UnwritableOutputs) {
  TempDir dir;
  const Layout layout;
  const std::string input = dir.File("in.yuv");
  WriteFile(input, RandomFrames(layout, 2, 3));
  // The geometry and a good input, shared by the runs below, so that the output is the only thing
  // wrong in each.
  const std::vector<std::string> tail = Join(layout.Args(), {input});
  ExpectOneLineError(RunFramesig(Join({"record", "-o", dir.path() + "no/such/dir/r.yuvs"}, tail)),
                     "cannot create " + dir.path() + "no/such/dir/r.yuvs: No such file");
  // A directory name, like /dev/full and in.yuv below, has no reference extension. Without --kind
  // crc the run would stop at not knowing the kind and never reach the check meant here.
  ExpectOneLineError(RunFramesig(Join({"record", "-o", dir.path()}, Join({"--kind", "crc"}, tail))),
                     "names a directory");
  // A device that takes no data: the first frame cannot be written.
  ExpectOneLineError(RunFramesig(Join({"record", "-o", "/dev/full", "--kind", "crc"}, tail)),
                     "cannot write /dev/full (No space left on device) at frame 0");
  ExpectOneLineError(
      RunFramesig(
          Join({"record", "-o", dir.File("r.yuvs"), "--json", dir.path() + "no/r.json"}, tail)),
      "cannot create report " + dir.path() + "no/r.json");
  // /dev/full can be opened and fails only when data is written, so this covers a report that is
  // lost after it was created, while the case before covers one that cannot be created at all.
  ExpectOneLineError(
      RunFramesig(Join({"record", "-o", dir.File("r.yuvs"), "--junit", "/dev/full"}, tail)),
      "cannot write report /dev/full: No space left on device");
  ExpectOneLineError(RunFramesig(Join({"record", "-o", input, "--kind", "crc"}, tail)),
                     "writing " + input + " would overwrite the input " + input);
  // Two reports under one name would overwrite each other, so the clash is refused although each
  // path would be fine alone.
  ExpectOneLineError(RunFramesig(Join({"record", "-o", dir.File("r.yuvs"), "--json", dir.File("x"),
                                       "--junit", dir.File("x")},
                                      tail)),
                     dir.File("x") + " is named as two outputs");
  ExpectOneLineError(
      RunFramesig(Join({"check", "--ref", dir.File("r.yuvs"), "--json", input}, tail)),
      "would overwrite the input");
  // The same layout, count and seed give the same bytes again, so this compares the input with its
  // original content after the runs that named it as an output.
  EXPECT_EQ(ReadFile(input), RandomFrames(layout, 2, 3));
}

// "- < X" with X as an output: the output would empty X before it is read.
TEST(CliOutputTest, OutputBehindStandardInputIsRefused) {
  TempDir dir;
  const Layout layout;
  const std::string frames = RandomFrames(layout, 2, 5);
  const std::string input = dir.File("in.yuv");
  WriteFile(input, frames);
  const std::string ref = dir.File("ref.yuvs");
  // Fatal, because the two check cases need this reference; without it they would fail for another
  // reason than the one tested.
  ASSERT_EQ(RunFramesig(Join(Join({"record", "-o", ref}, layout.Args()), {input})).status,
            kExitPassed);
  const std::string link = dir.File("link.yuv");
  // The link gives the same file a second name. Standard input has no path to compare with, so the
  // program has to recognise the file itself, whatever it is called.
  ASSERT_EQ(symlink(input.c_str(), link.c_str()), 0);
  // The second member is the output as the user wrote it: for the link, the message must name the
  // link and not the file it points to.
  const struct {
    std::vector<std::string> outputs;
    std::string named;
  } kCases[] = {
      {{"record", "-o", input, "--kind", "crc"}, input},
      {{"record", "-o", link, "--kind", "crc"}, link},
      {{"check", "--ref", ref, "--json", input}, input},
      {{"check", "--ref", ref, "--junit", link}, link},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.outputs));
    std::string command = Framesig();
    for (const std::string &argument : Join(Join(c.outputs, layout.Args()), {"-"})) {
      command += " " + ShellQuote(argument);
    }
    // The shell opens the file for reading before framesig starts, and that does not change it, so
    // any loss of content would come from framesig opening its output.
    ExpectOneLineError(RunShell(command + " < " + ShellQuote(input)),
                       "writing " + c.named + " would overwrite standard input");
    // Checked after each case, since an emptied file would also be the input of the next one.
    EXPECT_EQ(ReadFile(input), frames);
  }
}

TEST(CliOutputTest, PathsTooLongForTheHandle) {
  TempDir dir;
  const Layout layout;
  const std::string input = dir.File("in.yuv");
  WriteFile(input, RandomFrames(layout, 1, 4));
  // 300 letters and the extension make a file name of 305 bytes, beyond the 255 that common Linux
  // file systems allow for one name.
  const std::string longName = dir.path() + std::string(300, 'n') + ".yuvs";
  // The system's own text, "File name too long", does not contain this fragment, so the program
  // has to report the length in its own words.
  ExpectOneLineError(RunFramesig(Join({"record", "-o", longName}, Join(layout.Args(), {input}))),
                     "is too long");
}

}  // namespace
}  // namespace framesig_test
