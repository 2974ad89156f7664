// File systems that refuse a call outright, which the conversion can do without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fault_injection.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "window/convert_command.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;
const std::string kOldOutput = "an earlier conversion\r";

// A file system that refuses a call the conversion can do without: a shared Windows partition
// or a FAT drive keeps no modes of its own and refuses to change them (the copy of the old
// output's mode is a courtesy), and a network or other file system without locks refuses the
// folder's lock (the conversion goes on unguarded, as every program there does). Each still
// converts.
TEST(RefusingFileSystems, StillConvert) {
  struct Refusal {
    const char* call;
    std::vector<int> errors;
    // How often the call is made in one conversion: 0 where once or more is all that matters.
    long made;
  };
  const Refusal refusals[] = {
      {"fchmod", {EPERM, ENOSYS, EOPNOTSUPP}, 7},
      {"flock folder", {ENOLCK, EOPNOTSUPP}, 0},
  };
  for (const Refusal& refusal : refusals) {
    for (const int error : refusal.errors) {
      SCOPED_TRACE(std::string(refusal.call) + ": " + std::strerror(error));
      test::TempDir folder;
      test::WriteFile(folder / "journal.txt", kJournal);
      test::WriteFile(folder / "TabDelimJournal.txt", kOldOutput);
      test::ScriptedPlatform platform(folder / "journal.txt");
      faults::Arm();
      faults::FailEvery(refusal.call, error);
      const ConvertOutcome outcome = RunConvertCommand(platform);
      const std::vector<faults::Call> calls = faults::Disarm();

      const auto made = std::count_if(calls.begin(), calls.end(), [&](const faults::Call& call) {
        return call.name == refusal.call;
      });
      if (refusal.made > 0) {
        EXPECT_EQ(made, refusal.made);
      } else {
        EXPECT_GE(made, 1);
      }
      EXPECT_EQ(outcome, ConvertOutcome::Completed);
      ASSERT_EQ(platform.boxes.size(), 1u);
      EXPECT_EQ(platform.boxes[0].prompt, kCompletedNotice);
      EXPECT_TRUE(test::ReadFile(folder / "TabDelimJournal.txt") ==
                  test::ReferenceConversion(kJournal));
    }
  }
}

}  // namespace
