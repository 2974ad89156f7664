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

// A shared Windows partition or a FAT drive keeps no modes of its own and refuses to change them:
// the copy of the old output's mode is a courtesy, and the conversion completes without it.
TEST(ModeCopy, AFileSystemThatRefusesModesStillConverts) {
  for (const int error : {EPERM, ENOSYS, EOPNOTSUPP}) {
    SCOPED_TRACE(std::strerror(error));
    test::TempDir folder;
    test::WriteFile(folder / "journal.txt", kJournal);
    test::WriteFile(folder / "TabDelimJournal.txt", kOldOutput);
    test::ScriptedPlatform platform(folder / "journal.txt");
    faults::Arm();
    faults::FailEvery("fchmod", error);
    const ConvertOutcome outcome = RunConvertCommand(platform);
    const std::vector<faults::Call> calls = faults::Disarm();

    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const faults::Call& call) { return call.name == "fchmod"; }),
              7);
    EXPECT_EQ(outcome, ConvertOutcome::Completed);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].prompt, kCompletedNotice);
    EXPECT_TRUE(test::ReadFile(folder / "TabDelimJournal.txt") ==
                test::ReferenceConversion(kJournal));
  }
}

// A network or other file system without locks refuses the folder's lock: the conversion goes on
// unguarded, as every program there does, and completes.
TEST(FolderLock, AFileSystemWithoutLocksStillConverts) {
  for (const int error : {ENOLCK, EOPNOTSUPP}) {
    SCOPED_TRACE(std::strerror(error));
    test::TempDir folder;
    test::WriteFile(folder / "journal.txt", kJournal);
    test::WriteFile(folder / "TabDelimJournal.txt", kOldOutput);
    test::ScriptedPlatform platform(folder / "journal.txt");
    faults::Arm();
    faults::FailEvery("flock folder", error);
    const ConvertOutcome outcome = RunConvertCommand(platform);
    const std::vector<faults::Call> calls = faults::Disarm();

    EXPECT_GE(std::count_if(calls.begin(), calls.end(),
                            [](const faults::Call& call) { return call.name == "flock folder"; }),
              1);
    EXPECT_EQ(outcome, ConvertOutcome::Completed);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].prompt, kCompletedNotice);
    EXPECT_TRUE(test::ReadFile(folder / "TabDelimJournal.txt") ==
                test::ReferenceConversion(kJournal));
  }
}

}  // namespace
