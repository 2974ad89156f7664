// Faults the kernel itself brings: a full file system, a read-only one and a folder the user may
// not write to, each made in a child process (a private mount namespace, or a dropped user) so
// that nothing outside the test changes. The child reports what the user was shown.
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/child_process_linux.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "window/convert_command.hpp"

namespace {

using Module1::Answer;

using test::EnterPrivateMounts;
using test::kSkip;
using test::Refused;

const std::string kOldOutput = "an earlier conversion\r";

std::string Shown(const std::string& text) {
  std::string shown;
  for (const char c : text) shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return shown;
}

// Every box the user saw, one a line, then how the command ended.
std::string Seen(const test::ScriptedPlatform& platform, ConvertOutcome outcome) {
  std::string seen;
  for (const test::ScriptedPlatform::Box& box : platform.boxes) {
    seen += (box.buttons == Buttons::Ok ? "OK: " : "Yes/No/Cancel: ") + Shown(box.prompt) + "\n";
  }
  return seen + (outcome == ConvertOutcome::Completed ? "completed\n" : "not completed\n");
}

std::string Box(const std::string& prompt) { return "Yes/No/Cancel: " + Shown(prompt) + "\n"; }
std::string Notice(const std::string& notice) { return "OK: " + notice + "\n"; }

// A 1 MiB file system holding a 300 KiB journal and a 500 KiB filler: the copy runs out of
// room part way.
TEST(RealFaults, AFullFileSystemKeepsTheOldOutputAndYesAfterFreeingSpaceCompletes) {
  std::string journal_text;
  while (journal_text.size() < 300 * 1024) journal_text += test::kSampleJournal;
  const std::string prompt =
      "Error 28 processing file TabDelimJournal.txt\r\nNo space left on device\r\nTry again?";
  const struct {
    Answer answer;
    std::string expected;
  } rows[] = {
      {Answer::No, Box(prompt) + Notice(kCopyFailedNotice) +
                       "not completed\njournal unchanged\nold output\n"
                       "TabDelimJournal.txt filler journal.txt\n"},
      {Answer::Yes,
       Box(prompt) + Notice(kCompletedNotice) +
           "completed\njournal unchanged\nconverted\nTabDelimJournal.txt journal.txt\n"},
  };
  for (const auto& row : rows) {
    test::TempDir mount_point;
    const std::string report = test::InAChild([&] {
      if (std::string refused = EnterPrivateMounts(); !refused.empty()) return refused;
      const std::string folder = mount_point.path().string();
      if (::mount("kjp-full", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
        return Refused("no tmpfs could be mounted");
      }
      const std::string journal = mount_point / "journal.txt";
      test::WriteFile(journal, journal_text);
      test::WriteFile(mount_point / "TabDelimJournal.txt", kOldOutput);
      test::WriteFile(mount_point / "filler", std::string(500 * 1024, 'f'));
      test::ScriptedPlatform platform(journal);
      // Yes comes from a user who has made room first.
      const std::string filler = mount_point / "filler";
      platform.answers = {{row.answer, [&] {
                             if (row.answer == Answer::Yes) std::filesystem::remove(filler);
                           }}};

      std::string seen = Seen(platform, RunConvertCommand(platform));
      seen += test::ReadFile(journal) == journal_text ? "journal unchanged\n" : "journal CHANGED\n";
      const std::string output = test::ReadFile(mount_point / "TabDelimJournal.txt");
      seen += output == kOldOutput                                ? "old output\n"
              : output == test::ReferenceConversion(journal_text) ? "converted\n"
                                                                  : "other output\n";
      for (const std::string& name : test::Listing(mount_point.path())) seen += name + " ";
      seen.back() = '\n';
      return seen;
    });
    if (report.rfind(kSkip, 0) == 0) GTEST_SKIP() << report.substr(kSkip.size());
    EXPECT_EQ(report, row.expected);
  }
}

// The journal's folder bound over itself read-only: the journal is read, the copy refused.
TEST(RealFaults, AReadOnlyFileSystemIsNamedAndNothingIsWritten) {
  test::TempDir folder;
  const std::string journal = folder / "journal.txt";
  test::WriteFile(journal, test::kSampleJournal);
  test::WriteFile(folder / "TabDelimJournal.txt", kOldOutput);

  const std::string report = test::InAChild([&] {
    if (std::string refused = EnterPrivateMounts(); !refused.empty()) return refused;
    const char* path = folder.path().c_str();
    if (::mount(path, path, nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, path, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return Refused("no read-only bind mount could be made");
    }
    test::ScriptedPlatform platform(journal);
    return Seen(platform, RunConvertCommand(platform));
  });
  if (report.rfind(kSkip, 0) == 0) GTEST_SKIP() << report.substr(kSkip.size());

  // The prompt names the output, which the copy reaches only once the journal has been read.
  EXPECT_EQ(report, Box("Error 30 processing file TabDelimJournal.txt\r\nRead-only file system\r\n"
                        "Try again?") +
                        Notice(kCopyFailedNotice) + "not completed\n");
  EXPECT_EQ(test::ReadFile(journal), test::kSampleJournal);
  EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), kOldOutput);
  EXPECT_EQ(test::Listing(folder.path()),
            (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));
}

// As a game folder of a system-wide install is: readable by everyone, writable by its owner.
TEST(RealFaults, AFolderTheUserMayNotWriteToIsNamedAndTheJournalIsUnchanged) {
  test::TempDir folder;
  ::chmod(folder.path().c_str(), 0755);
  const std::string journal = folder / "journal.txt";
  test::WriteFile(journal, test::kSampleJournal);
  ::chmod(journal.c_str(), 0644);

  const std::string report = test::InAChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      return Refused("could not become uid and gid 65534");
    }
    if (::access(journal.c_str(), R_OK) != 0) {
      return Refused("uid 65534 cannot reach the journal in " + folder.path().string());
    }
    test::ScriptedPlatform platform(journal);
    return Seen(platform, RunConvertCommand(platform));
  });
  if (report.rfind(kSkip, 0) == 0) GTEST_SKIP() << report.substr(kSkip.size());

  EXPECT_EQ(report,
            Box("Error 13 processing file TabDelimJournal.txt\r\nPermission denied\r\nTry again?") +
                Notice(kCopyFailedNotice) + "not completed\n");
  EXPECT_EQ(test::ReadFile(journal), test::kSampleJournal);
  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{"journal.txt"});
}

// A leftover new file made from an output its owner may only write: its owner, no root, can
// open it only for writing, and is to remove it all the same.
TEST(RealFaults, AWriteOnlyLeftoverGoesAtTheNextRun) {
  test::TempDir folder;
  const std::string journal = folder / "journal.txt";
  const std::string leftover = folder / ".TabDelimJournal.txt.77";
  test::WriteFile(journal, test::kSampleJournal);
  test::WriteFile(leftover, "left by a killed run");
  for (const std::string& path : {test::Utf8(folder.path()), journal, leftover}) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  ::chmod(leftover.c_str(), 0200);

  const std::string report = test::InAChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      return Refused("could not become uid and gid 65534");
    }
    if (::access(leftover.c_str(), R_OK) == 0) return Refused("uid 65534 may read the leftover");
    test::ScriptedPlatform platform(journal);
    return Seen(platform, ConvertChosenJournal(platform, journal));
  });
  if (report.rfind(kSkip, 0) == 0) GTEST_SKIP() << report.substr(kSkip.size());

  EXPECT_EQ(report, Notice(kCompletedNotice) + "completed\n");
  EXPECT_EQ(test::Listing(folder.path()),
            (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));
}

}  // namespace
