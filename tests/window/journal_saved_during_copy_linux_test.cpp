// The game saves its journal while the copy reads it: in place, cut short, renamed over, on a
// file system with fine times and on FAT and exFAT, whose times are coarse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process_linux.hpp"
#include "tests/support/fault_injection.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "window/convert_command.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;
const std::string kOldOutput = "an earlier conversion\r";

// A journal long enough that its copy reads it in several pieces.
std::string AMebibyteJournal() {
  std::string journal;
  while (journal.size() < 1 << 20) journal += kJournal;
  return journal;
}

// The journal as a save that changed one marker for another leaves it: as long, other bytes.
std::string SavedWithTheSameLength(std::string journal) {
  std::replace(journal.begin(), journal.end(), '@', '%');
  return journal;
}

// A copy that a save spoiled: the user is asked with the copy's own prompt; after Yes the whole
// save is converted, after No the old output beside the journal stays; the journal is only read.
void ExpectTheChangedPromptThen(Module1::Answer answer, ConvertOutcome outcome,
                                const test::ScriptedPlatform& platform, const std::string& path,
                                const std::string& saved) {
  ASSERT_GE(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[0].prompt,
            "Error 11 processing file " + path +
                "\r\nThe journal changed while it was read\r\nTry again?");
  const std::string output =
      test::ReadFile((std::filesystem::path(path).parent_path() / "TabDelimJournal.txt").string());
  if (answer == Module1::Answer::Yes) {
    EXPECT_EQ(outcome, ConvertOutcome::Completed);
    EXPECT_TRUE(output == test::ReferenceConversion(saved));
  } else {
    EXPECT_EQ(outcome, ConvertOutcome::Failed);
    EXPECT_EQ(platform.boxes.back().prompt, kCopyFailedNotice);
    EXPECT_EQ(output, kOldOutput);
  }
  EXPECT_TRUE(test::ReadFile(path) == saved);
}

// The game saves the journal while it is copied: cut to nothing and written anew, between two
// reads of the copy. The copy must not be taken for the journal, whatever the new text's length:
// the step fails with its own prompt, No leaves the old output as it was, and Yes copies the
// journal again from its start.
TEST(JournalSavedDuringTheCopy, IsACopyThatFailedAndYesCopiesAgain) {
  const std::string journal = AMebibyteJournal();
  const std::string same_length = SavedWithTheSameLength(journal);
  const struct {
    const char* what;
    std::string saved;
  } cases[] = {
      {"shorter than what was read", journal.substr(0, 1000)},
      {"shorter, but longer than what was read", journal.substr(0, 600 << 10) + "@"},
      {"as long, other bytes", same_length},
      {"longer", journal + kJournal},
  };
  for (const auto& c : cases) {
    for (const bool coarse_clock : {false, true}) {
      for (const Module1::Answer answer : {Module1::Answer::Yes, Module1::Answer::No}) {
        SCOPED_TRACE(std::string(c.what) + (coarse_clock ? ", the same times" : "") +
                     (answer == Module1::Answer::Yes ? ", Yes" : ", No"));
        if (coarse_clock && c.saved.size() != journal.size()) continue;
        test::TempDir folder;
        const std::string path = folder / "journal.txt";
        test::WriteFile(path, journal);
        test::WriteFile(folder / "TabDelimJournal.txt", kOldOutput);
        test::ScriptedPlatform platform(path);
        platform.answers = {answer};
        faults::Arm();
        // On FAT a save of the same length within two seconds leaves the length and the times as
        // they were: only the bytes tell.
        if (coarse_clock) faults::KeepStateOf("journal.txt");
        faults::RewriteAfterRead("journal.txt", 1, c.saved);
        const ConvertOutcome outcome = RunConvertCommand(platform);
        faults::Disarm();

        ExpectTheChangedPromptThen(answer, outcome, platform, path, c.saved);
        EXPECT_EQ(test::Listing(folder.path()),
                  (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));
      }
    }
  }
}

// On FAT and exFAT, through their FUSE drivers, as a USB stick or a shared partition, the game
// saves in place with the same length. FAT keeps times in whole seconds or coarser, so such a
// save moves neither the length nor the times, and only the second read of the copy can tell.
// Answered No, the old output stays.
TEST(JournalSavedDuringTheCopy, OnFatAndExfatASaveOfTheSameLengthIsCaught) {
  const std::string journal = AMebibyteJournal();
  const std::string same_length = SavedWithTheSameLength(journal);
  // exFAT's driver, run by root, takes a block device only: the image is given one of the
  // system's loop devices for the while.
  const struct {
    const char* name;
    const char* make;
    const char* mount;
    bool on_a_loop_device;
  } file_systems[] = {
      {"FAT", "mkfs.vfat -F 32 IMAGE", "fusefat -o rw+ IMAGE MOUNT", false},
      {"exFAT", "mkfs.exfat IMAGE", "mount.exfat-fuse DEVICE MOUNT", true},
  };
  for (const auto& file_system : file_systems) {
    SCOPED_TRACE(file_system.name);
    test::TempDir place;
    const std::string image = place / "disk.img";
    const std::string mount = place / "mounted";
    std::filesystem::create_directory(test::PathOf(mount));
    std::string device;
    const auto command = [&](std::string text) {
      for (const auto& [word, value] :
           {std::pair{"IMAGE", image}, std::pair{"MOUNT", mount}, std::pair{"DEVICE", device}}) {
        for (std::size_t at; (at = text.find(word)) != std::string::npos;) {
          text.replace(at, std::strlen(word), "'" + value + "'");
        }
      }
      return text + " >/dev/null 2>&1";
    };
    const std::string path = mount + "/journal.txt";
    const std::string report = test::InAChild([&]() -> std::string {
      if (std::string refused = test::EnterPrivateMounts(); !refused.empty()) return refused;
      std::filesystem::resize_file((std::ofstream(test::PathOf(image)), test::PathOf(image)),
                                   std::uintmax_t{64} << 20);
      if (std::system(command(file_system.make).c_str()) != 0) {
        return test::Refused(std::string("no ") + file_system.name + " could be made");
      }
      if (file_system.on_a_loop_device) {
        const std::string attach = "losetup --find --show '" + image + "' 2>/dev/null";
        if (FILE* const found = ::popen(attach.c_str(), "r")) {
          char name[64] = {};
          if (std::fgets(name, sizeof name, found) != nullptr) device = name;
          ::pclose(found);
        }
        if (!device.empty() && device.back() == '\n') device.pop_back();
        if (device.empty()) return test::Refused("no loop device to be had");
      }
      const auto detach = [&] {
        return device.empty() || std::system(("losetup -d '" + device + "'").c_str()) == 0;
      };
      if (std::system(command(file_system.mount).c_str()) != 0) {
        const bool detached = detach();
        return test::Refused(std::string("no ") + file_system.name + " could be mounted" +
                             (detached ? "" : ", and its loop device is left attached"));
      }
      test::WriteFile(path, journal);
      test::WriteFile(mount + "/TabDelimJournal.txt", kOldOutput);
      test::ScriptedPlatform platform(path);
      faults::Arm();
      faults::RewriteAfterRead("journal.txt", 1, same_length, true);
      const ConvertOutcome outcome = RunConvertCommand(platform);
      faults::Disarm();
      std::string seen = platform.boxes.empty() ? "no box\n" : platform.boxes[0].prompt + "\n";
      seen += outcome == ConvertOutcome::Failed ? "failed\n" : "completed\n";
      seen += test::ReadFile(mount + "/TabDelimJournal.txt") == kOldOutput ? "old output\n"
                                                                           : "other output\n";
      seen += test::ReadFile(path) == same_length ? "journal as saved\n" : "journal changed\n";
      ::umount(mount.c_str());
      return detach() ? seen : seen + "its loop device is left attached\n";
    });
    if (report.rfind(test::kSkip, 0) == 0) GTEST_SKIP() << report.substr(test::kSkip.size());
    EXPECT_EQ(report, "Error 11 processing file " + path +
                          "\r\nThe journal changed while it was read\r\nTry again?\nfailed\n"
                          "old output\njournal as saved\n");
  }
}

// After the copy saw the journal change and before the user's Yes, the game saves again, by
// renaming a new file over the journal: Yes copies the journal that is there now.
TEST(JournalSavedDuringTheCopy, YesCopiesTheJournalNowThere) {
  const std::string journal = AMebibyteJournal();
  const std::string renamed_over = "<P>the journal saved last#<P>";
  test::TempDir folder;
  const std::string path = folder / "journal.txt";
  test::WriteFile(path, journal);
  test::ScriptedPlatform platform(path);
  platform.answers = {{Module1::Answer::Yes, [&] {
                         test::WriteFile(folder / "journal.new", renamed_over);
                         std::filesystem::rename(test::PathOf(folder / "journal.new"),
                                                 test::PathOf(path));
                       }}};
  faults::Arm();
  faults::RewriteAfterRead("journal.txt", 1, journal.substr(0, 1000));
  const ConvertOutcome outcome = RunConvertCommand(platform);
  faults::Disarm();

  EXPECT_EQ(outcome, ConvertOutcome::Completed);
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[0].prompt,
            "Error 11 processing file " + path +
                "\r\nThe journal changed while it was read\r\nTry again?");
  EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"),
            test::ReferenceConversion(renamed_over));
}

// The game saves in two writes and the copy lands between them: the first is on the disk when the
// copy opens the journal, the rest comes as the copy looks at the journal again. Both reads of
// the copy may see the half-saved journal hold still; the copy must still not be called complete:
// the journal was not written long enough ago. Yes copies the whole save.
TEST(JournalSavedDuringTheCopy, ASaveCaughtHalfWayIsNotCalledComplete) {
  const std::string journal = AMebibyteJournal();
  constexpr std::size_t kFirstWrite = 64 << 10;
  const struct {
    const char* what;
    std::string saved;
    bool cut_first;
  } cases[] = {
      {"in place, as long", SavedWithTheSameLength(journal), false},
      {"cut to nothing, then written", journal + kJournal, true},
  };
  for (const auto& c : cases) {
    for (const Module1::Answer answer : {Module1::Answer::Yes, Module1::Answer::No}) {
      SCOPED_TRACE(std::string(c.what) + (answer == Module1::Answer::Yes ? ", Yes" : ", No"));
      test::TempDir folder;
      const std::string path = folder / "journal.txt";
      test::WriteFile(path, journal);
      test::WriteFile(folder / "TabDelimJournal.txt", kOldOutput);
      test::ScriptedPlatform platform(path);
      platform.answers = {answer};
      const auto write = [&](std::size_t from, std::size_t length, int flags) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, c.saved.data() + from, length, static_cast<off_t>(from)),
                  static_cast<ssize_t>(length));
        ::close(fd);
      };
      faults::Arm();
      // The first write's time is set ahead, so that however long the copy takes, the journal
      // is not yet old when the copy looks at it again.
      faults::AfterOpening("journal.txt", [&] {
        write(0, kFirstWrite, c.cut_first ? O_TRUNC : 0);
        std::filesystem::last_write_time(
            test::PathOf(path),
            std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
      });
      faults::AfterStating("journal.txt", 2,
                           [&] { write(kFirstWrite, c.saved.size() - kFirstWrite, 0); });
      const ConvertOutcome outcome = RunConvertCommand(platform);
      faults::Disarm();

      ExpectTheChangedPromptThen(answer, outcome, platform, path, c.saved);
    }
  }
}

// A save that cuts the journal to nothing, caught in the middle of the cut: Linux has set the new
// length but not yet the new times, so the journal looks empty and long unchanged, and holds still
// through both reads of the empty copy. The empty copy must not be called complete.
TEST(JournalSavedDuringTheCopy, AJournalCaughtInTheMiddleOfItsCutIsNotCalledComplete) {
  const std::string journal = AMebibyteJournal();
  const std::string saved = SavedWithTheSameLength(journal);
  test::TempDir folder;
  const std::string path = folder / "journal.txt";
  test::WriteFile(path, journal);
  test::WriteFile(folder / "TabDelimJournal.txt", kOldOutput);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  test::ScriptedPlatform platform(path);
  platform.answers = {Module1::Answer::Yes};
  faults::Arm();
  faults::AfterOpening("journal.txt", [&] {
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    const timespec times[] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  });
  faults::AfterStating("journal.txt", 2, [&] { test::WriteFreshFile(path, saved); });
  const ConvertOutcome outcome = RunConvertCommand(platform);
  faults::Disarm();

  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[0].prompt,
            "Error 11 processing file " + path +
                "\r\nThe journal changed while it was read\r\nTry again?");
  EXPECT_EQ(outcome, ConvertOutcome::Completed);
  EXPECT_TRUE(test::ReadFile(folder / "TabDelimJournal.txt") == test::ReferenceConversion(saved));
}

}  // namespace
