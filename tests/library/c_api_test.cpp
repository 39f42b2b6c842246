/*
 * Runs the C-compiled lifecycle against a fresh temporary directory and checks the size of the
 * file it leaves.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "temp_dir.h"

extern "C" int FramesigCApiRun(const char *dir);

namespace {

TEST(CApiTest, LifecycleFromC) {
  framesig_test::TempDir dir;
  EXPECT_EQ(FramesigCApiRun(dir.path().c_str()), 0);
  // The title line alone, since no frame is recorded.
  EXPECT_EQ(framesig_test::ReadFile(dir.File("clip.misr")).size(), 168u);
}

}  // namespace
