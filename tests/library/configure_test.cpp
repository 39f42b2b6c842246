// Binding a handle to its reference or output file.
#include <string.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "framesig.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace {

using framesig_test::FileExists;
using framesig_test::kWarn;
using framesig_test::Line;
using framesig_test::LogLines;
using framesig_test::LogTest;
using framesig_test::ReadFile;
using framesig_test::TempDir;
using framesig_test::WriteFile;

// Thirteen column names and a newline, 168 bytes in all. The stream positions expected below
// depend on that length.
const std::string kMisrTitle =
    "Displaying Order Frame No, DPB Luma Misr, DPB Chroma Misr, OPB Luma Misr, OPB Chroma Misr, "
    "width, height, crop_width, crop_height, crop_x, crop_y, bitdepthY, bitdepthC\n";

// Gives each test a fresh directory and a zeroed handle. The zeroing matters because TearDown
// destroys the handle even when a test never calls Init.
class ConfigureTest : public LogTest {
 protected:
  // Init empties the names, skipCheck and the file pointer, so call it while no stream is bound,
  // and set names and flags after it. A failed ASSERT here leaves only this helper, and the test
  // itself goes on.
  void Init(uint32_t generate, uint32_t kind) {
    ASSERT_EQ(VideoCRCCheckerInit(&handle_, generate, kind), VIDEO_CRC_OK);
  }
  void SetName(const std::string &fileName, const std::string &outputDir = "") {
    // Copies through snprintf, which cuts a name too long for the field and always terminates it.
    snprintf(handle_.fileName, sizeof handle_.fileName, "%s", fileName.c_str());
    snprintf(handle_.outputDir, sizeof handle_.outputDir, "%s", outputDir.c_str());
  }
  void TearDown() override {
    // Closes whatever stream the test left bound. Destroying an unbound handle does nothing, so
    // tests may also destroy it themselves.
    VideoCRCCheckerDestroy(&handle_);
    LogTest::TearDown();
  }

  TempDir dir_;
  VideoCRCCheckerHandle handle_ = {};
};

// Checking: refDir followed by the whole fileName, no separator inserted.
struct CheckPathCase {
  const char *refDirSuffix;  // appended to the temporary directory's path without its "/"
  const char *fileName;
  const char *opened;  // file created in the temporary directory that must be opened
};

class CheckPathTest : public ConfigureTest, public ::testing::WithParamInterface<CheckPathCase> {};

TEST_P(CheckPathTest, OpensRefDirFollowedByFileName) {
  const CheckPathCase &c = GetParam();
  // Made for every case, though only the nested name needs them.
  mkdir(dir_.File("streams").c_str(), 0755);
  mkdir(dir_.File("streams/a").c_str(), 0755);
  WriteFile(dir_.File(c.opened), "ABCD\n");
  Init(0, VIDEO_CRC_MODE_CRC);
  SetName(c.fileName);
  // The directory path ends in "/", which is cut off so that the suffix decides the join. With
  // "/refs" and "clip.yuvs" the path ends in "/refsclip.yuvs", which shows that no separator is
  // added.
  std::string refDir = dir_.path().substr(0, dir_.path().size() - 1) + c.refDirSuffix;
  ASSERT_EQ(handle_.ops.configure(&handle_, refDir.c_str()), VIDEO_CRC_OK);
  ASSERT_NE(handle_.file, nullptr);
  char text[16] = {};
  // Reading the first line through the bound stream proves both which file was opened and that
  // nothing was consumed: a CRC reference has no title line to skip.
  ASSERT_NE(fgets(text, sizeof text, handle_.file), nullptr) << "positioned at the start";
  EXPECT_STREQ(text, "ABCD\n");
  EXPECT_TRUE(LogLines().empty());
}

// The last case binds a .misr name to a CRC handle, so the extension does not affect which file is
// opened.
INSTANTIATE_TEST_SUITE_P(Paths, CheckPathTest,
                         ::testing::Values(CheckPathCase{"/", "clip.yuvs", "clip.yuvs"},
                                           CheckPathCase{"/refs", "clip.yuvs", "refsclip.yuvs"},
                                           CheckPathCase{"/", "streams/a/clip.misr",
                                                         "streams/a/clip.misr"}));

TEST_F(ConfigureTest, CheckingWithAnEmptyRefDirUsesTheNameAsItStands) {
  WriteFile(dir_.File("clip.yuvs"), "1\n");
  Init(0, VIDEO_CRC_MODE_CRC);
  // The name carries the full path here, because an empty directory adds nothing in front of it.
  SetName(dir_.File("clip.yuvs"));
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, ""), VIDEO_CRC_OK);
  EXPECT_NE(handle_.file, nullptr);
}

// Generating: outputDir followed by the last component of fileName.
struct GeneratePathCase {
  uint32_t kind;
  const char *fileName;
  const char *created;
  // What the file must hold before any frame: the title line for MISR, nothing for CRC.
  std::string contents;
};

class GeneratePathTest : public ConfigureTest,
                         public ::testing::WithParamInterface<GeneratePathCase> {};

TEST_P(GeneratePathTest, CreatesOutputDirFollowedByTheBaseName) {
  const GeneratePathCase &c = GetParam();
  // Configure does not create directories, so the target has to exist first.
  mkdir(dir_.File("out").c_str(), 0755);
  Init(1, c.kind);
  SetName(c.fileName, dir_.File("out/"));
  // A directory that does not exist is passed on purpose: generating requires the argument to be
  // non-null but takes the path from outputDir.
  ASSERT_EQ(handle_.ops.configure(&handle_, "ignored/"), VIDEO_CRC_OK);
  ASSERT_NE(handle_.file, nullptr);
  const std::string path = dir_.File(std::string("out/") + c.created);
  EXPECT_EQ(std::string(handle_.fileName), c.fileName) << "fileName is not changed";
  // Read while the stream is still open, so this passes only if configure has already flushed the
  // title.
  EXPECT_EQ(ReadFile(path), c.contents) << "the title line is on disc before the first frame";
  handle_.ops.destroy(&handle_);
  EXPECT_EQ(ReadFile(path), c.contents);

  // The whole log is compared in order. Both kinds write the first message with the same wording,
  // and only MISR adds the second.
  std::vector<framesig_test::LogLine> expected = {Line(kWarn, "generated MISR CRC file: " + path)};
  if (c.kind == VIDEO_CRC_MODE_MISR) {
    expected.push_back(Line(kWarn, "open successfully CRC file " + path));
  }
  EXPECT_EQ(LogLines(), expected);
}

// The last name ends in slashes, which are dropped before the last component is taken:
// "streams/a/clip.yuvs//" yields "clip.yuvs".
INSTANTIATE_TEST_SUITE_P(
    Paths, GeneratePathTest,
    ::testing::Values(
        GeneratePathCase{VIDEO_CRC_MODE_CRC, "clip.yuvs", "clip.yuvs", ""},
        GeneratePathCase{VIDEO_CRC_MODE_MISR, "streams/a/clip.misr", "clip.misr", kMisrTitle},
        GeneratePathCase{VIDEO_CRC_MODE_CRC, "streams/a/clip.yuvs//", "clip.yuvs", ""}));

// Ties the literal 168 used in the position checks to the title text, so a changed title fails
// here with a clear cause.
TEST_F(ConfigureTest, MisrTitleLineIs168Bytes) {
  EXPECT_EQ(kMisrTitle.size(), 168u);
}

TEST_F(ConfigureTest, GeneratingTruncatesAnExistingFile) {
  // Old contents longer than the new ones, which are empty, so any byte left over shows.
  WriteFile(dir_.File("clip.yuvs"), "OLD CONTENTS\n");
  Init(1, VIDEO_CRC_MODE_CRC);
  SetName("clip.yuvs", dir_.path());
  ASSERT_EQ(VideoCRCCheckerConfigure(&handle_, ""), VIDEO_CRC_OK);
  VideoCRCCheckerDestroy(&handle_);
  EXPECT_EQ(ReadFile(dir_.File("clip.yuvs")), "");
}

TEST_F(ConfigureTest, NullRefDirIsRefusedInEveryModeAndCreatesNothing) {
  for (uint32_t generate : {0u, 1u}) {
    framesig_test::ClearLog();
    Init(generate, VIDEO_CRC_MODE_MISR);
    SetName("clip.misr", dir_.path());
    // With skipCheck set, a checking handle would otherwise succeed without opening anything, so
    // the error shows that the null test comes first.
    handle_.skipCheck = 1;
    EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, nullptr), VIDEO_CRC_ERR_BAD_PARAM);
    EXPECT_EQ(handle_.file, nullptr);
    EXPECT_FALSE(FileExists(dir_.File("clip.misr")));
    // The path in the message is empty because none was built, and the wording is the same when
    // checking as when generating.
    EXPECT_EQ(LogLines(),
              std::vector<framesig_test::LogLine>{Line(kWarn, "Unable to open CRC file ")});
  }
}

TEST_F(ConfigureTest, GeneratingIntoAMissingDirectoryFails) {
  Init(1, VIDEO_CRC_MODE_CRC);
  SetName("clip.yuvs", dir_.File("missing/"));
  const std::string path = dir_.File("missing/clip.yuvs");
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, ""), VIDEO_CRC_ERR_BAD_PARAM);
  EXPECT_EQ(handle_.file, nullptr);
  // The "generated" message is written before the open is tried, so it appears even though no file
  // results.
  EXPECT_EQ(LogLines(),
            (std::vector<framesig_test::LogLine>{Line(kWarn, "generated MISR CRC file: " + path),
                                                 Line(kWarn, "Unable to open CRC file " + path)}));
}

TEST_F(ConfigureTest, CheckingAMissingReferenceFails) {
  Init(0, VIDEO_CRC_MODE_MISR);
  SetName("clip.misr");
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, dir_.path().c_str()), VIDEO_CRC_ERR_BAD_PARAM);
  EXPECT_EQ(handle_.file, nullptr);
  // The message gives the joined path, then the directory and the file name separately in
  // parentheses.
  EXPECT_EQ(LogLines(), std::vector<framesig_test::LogLine>{
                            Line(kWarn, "Unable to open ref CRC file " + dir_.File("clip.misr") +
                                            " (" + dir_.path() + ") (clip.misr)")});
}

// This error differs from the others in that the stream stays open, so the caller still has to
// destroy the handle.
TEST_F(ConfigureTest, EmptyCrcReferenceIsReportedAndStaysBound) {
  WriteFile(dir_.File("clip.yuvs"), "");
  Init(0, VIDEO_CRC_MODE_CRC);
  SetName("clip.yuvs");
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, dir_.path().c_str()), VIDEO_CRC_ERR_EMPTY_REF);
  ASSERT_NE(handle_.file, nullptr);
  EXPECT_EQ(ftell(handle_.file), 0);
  EXPECT_EQ(LogLines(), std::vector<framesig_test::LogLine>{Line(kWarn, "Zero length CRC file")});
}

TEST_F(ConfigureTest, MisrReferenceIsPositionedAfterItsFirstLine) {
  // One title line and one data row of thirteen values. Position 168 is the first byte of that
  // row.
  WriteFile(dir_.File("clip.misr"), kMisrTitle + "0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 8, 8\n");
  Init(0, VIDEO_CRC_MODE_MISR);
  SetName("clip.misr");
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, dir_.path().c_str()), VIDEO_CRC_OK);
  ASSERT_NE(handle_.file, nullptr);
  EXPECT_EQ(ftell(handle_.file), 168);
}

// Skipping the first line takes at most 255 characters, as one fgets into a 256-byte buffer does.
// With 300 characters the next read starts inside the same line, at offset 255.
TEST_F(ConfigureTest, LongMisrFirstLineIsSkippedUpTo255Characters) {
  WriteFile(dir_.File("clip.misr"), std::string(300, 'x') + "\n");
  Init(0, VIDEO_CRC_MODE_MISR);
  SetName("clip.misr");
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, dir_.path().c_str()), VIDEO_CRC_OK);
  EXPECT_EQ(ftell(handle_.file), 255);
}

// Unlike an empty CRC reference, an empty MISR one is accepted and logs nothing.
TEST_F(ConfigureTest, EmptyMisrReferenceBindsWithoutComplaint) {
  WriteFile(dir_.File("clip.misr"), "");
  Init(0, VIDEO_CRC_MODE_MISR);
  SetName("clip.misr");
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, dir_.path().c_str()), VIDEO_CRC_OK);
  EXPECT_NE(handle_.file, nullptr);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ConfigureTest, SkipCheckBindsNothingWhenCheckingOnly) {
  Init(0, VIDEO_CRC_MODE_CRC);
  // No such file exists, so the OK below shows that no open was attempted.
  SetName("missing.yuvs");
  handle_.skipCheck = 1;
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, dir_.path().c_str()), VIDEO_CRC_OK);
  EXPECT_EQ(handle_.file, nullptr);
  EXPECT_TRUE(LogLines().empty());

  Init(1, VIDEO_CRC_MODE_CRC);
  SetName("made.yuvs", dir_.path());
  // Set again because the second Init reset it to zero.
  handle_.skipCheck = 1;
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, ""), VIDEO_CRC_OK);
  EXPECT_NE(handle_.file, nullptr) << "skipCheck has no effect on a generating checker";
  EXPECT_TRUE(FileExists(dir_.File("made.yuvs")));
}

TEST_F(ConfigureTest, RebindingClosesTheBoundStreamFirst) {
  Init(1, VIDEO_CRC_MODE_CRC);
  SetName("first.yuvs", dir_.path());
  ASSERT_EQ(VideoCRCCheckerConfigure(&handle_, ""), VIDEO_CRC_OK);
  // Written straight to the stream to stand for a recorded line. The handle is then bound again
  // without a destroy in between, so only configure itself can close the first file.
  fputs("0000ABCD\n", handle_.file);  // still in the stream's buffer
  SetName("second.yuvs", dir_.path());
  ASSERT_EQ(VideoCRCCheckerConfigure(&handle_, ""), VIDEO_CRC_OK);
  EXPECT_EQ(ReadFile(dir_.File("first.yuvs")), "0000ABCD\n")
      << "the first stream was closed, so its buffered line reached the file";
}

TEST_F(ConfigureTest, OverlongCheckingPathIsRefusedAndNothingIsOpened) {
  // refDir + fileName is longer than 599 characters. The name shortened to
  // 599 characters exists, and must not be opened in its place.
  const std::string outer = dir_.path() + std::string(200, 'd') + "/";
  // Two nested directories are needed because common file systems limit one path component to 255
  // bytes. Together with the 250-character name they add 652 characters to the temporary path,
  // well past 599.
  const std::string refDir = outer + std::string(200, 'e') + "/";
  const std::string fileName(250, 'f');
  // The cut falls inside the file name as long as the temporary path is shorter than 197
  // characters. With 20 characters, for example, 177 of the 250 letters remain.
  const std::string shortened = (refDir + fileName).substr(0, 599);
  mkdir(outer.c_str(), 0755);
  mkdir(refDir.c_str(), 0755);
  WriteFile(shortened, "1\n");
  // Confirms the decoy is really there. Without it the open would fail anyway and the test would
  // prove nothing about shortening.
  ASSERT_TRUE(FileExists(shortened));
  Init(0, VIDEO_CRC_MODE_CRC);
  SetName(fileName);
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, refDir.c_str()), VIDEO_CRC_ERR_BAD_PARAM);
  EXPECT_EQ(handle_.file, nullptr);
  // The log shows the path cut to 599 characters, while the directory and the name in parentheses
  // appear in full.
  EXPECT_EQ(LogLines(), std::vector<framesig_test::LogLine>{
                            Line(kWarn, "Unable to open ref CRC file " + shortened + " (" + refDir +
                                            ") (" + fileName + ")")});
}

TEST_F(ConfigureTest, UnterminatedNameFieldsAreReadAsAtMost299Characters) {
  Init(1, VIDEO_CRC_MODE_CRC);
  // Filled after Init, which would otherwise empty both fields. Reading has to stop by itself at
  // 299 characters, or it would run on into the members that follow.
  memset(handle_.outputDir, 'o', sizeof handle_.outputDir);  // no NUL anywhere
  memset(handle_.fileName, 'f', sizeof handle_.fileName);
  EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, ""), VIDEO_CRC_ERR_BAD_PARAM)
      << "a 299 + 299 character path fits, but no such directory exists";
  // 299 + 299 is 598 characters, within the 599 limit, so the message must show the path uncut.
  const std::string path = std::string(299, 'o') + std::string(299, 'f');
  // Only the last message is compared, because the "generated" one comes before it.
  EXPECT_EQ(LogLines().back(), Line(kWarn, "Unable to open CRC file " + path));
}

TEST_F(ConfigureTest, LogMaskGatesEveryMessage) {
  struct MaskCase {
    int32_t mask;
    bool logged;
  };
  // The warning depends on bit 0 alone: 1 and 15 contain it, while 2, 4 and 8 do not.
  for (const MaskCase c : {MaskCase{0, false}, MaskCase{1, true}, MaskCase{2, false},
                           MaskCase{4, false}, MaskCase{8, false}, MaskCase{15, true}}) {
    framesig_test::ClearLog();
    // Set before Init on purpose: the silent cases pass only if Init leaves the mask as it is.
    VideoCRCCheckerSetLogMask(c.mask);
    Init(0, VIDEO_CRC_MODE_CRC);
    SetName("missing.yuvs");
    EXPECT_EQ(VideoCRCCheckerConfigure(&handle_, dir_.path().c_str()), VIDEO_CRC_ERR_BAD_PARAM)
        << "the mask never changes the status";
    EXPECT_EQ(LogLines().size(), c.logged ? 1u : 0u) << "mask " << c.mask;
  }
}

}  // namespace
