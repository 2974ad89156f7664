// What other programs do to the files while a conversion runs, done by other processes: an
// antivirus scanner that opens a file just written for a moment, and the benchmark run with a
// journal whose name is in no code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion/os_file.hpp"
#include "conversion/win32_text.hpp"
#include "tests/support/child_program.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/test_support_windows.hpp"
#include "window/convert_command.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;

using Handle = std::unique_ptr<void, decltype(&::CloseHandle)>;

// A scanner's hold on a file: another process holds it open, sharing nothing, for a while.
class ScannerHold {
 public:
  ScannerHold(const std::string& path, int milliseconds)
      : event_name_(EventName()),
        held_(::CreateEventW(nullptr, TRUE, FALSE, event_name_.c_str()), &::CloseHandle),
        holder_("hold_file", {path, std::to_string(milliseconds), Narrow(event_name_)}) {}

  // Whether the holder has the file; false if it could not take it.
  bool Holding() {
    const HANDLE either[] = {held_.get(), reinterpret_cast<HANDLE>(holder_.handle())};
    return holder_.started() && ::WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0;
  }

  void WaitForRelease() { EXPECT_EQ(holder_.Finish(), 0); }

 private:
  // One of its own for each hold, so that two holds at once are told apart.
  static std::wstring EventName() {
    static int holds = 0;
    return L"Local\\kjp-scanner-hold-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(++holds);
  }

  std::wstring event_name_;
  Handle held_;
  test::ChildProgram holder_;
};

class OtherProcessesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::current_path(start.path());
    test::WriteFile(journal, kJournal);
    test::WriteFile(output, "an earlier conversion");
  }

  test::TempDir start;
  test::TempDir folder;
  // Last, so that it is restored first: Windows cannot remove a current directory.
  test::KeepCurrentDirectory keep_directory;
  const std::string journal = folder / "journal.txt";
  const std::string output = folder / "TabDelimJournal.txt";
};

// A scanner holds the journal as it is opened, or the output as it is replaced.
TEST_F(OtherProcessesTest, AScannersBriefHoldIsWaitedOutWithoutAQuestion) {
  for (const std::string* held : {&journal, &output}) {
    SCOPED_TRACE(*held);
    ScannerHold scanner(*held, 300);
    ASSERT_TRUE(scanner.Holding());
    test::ScriptedPlatform platform(journal);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].prompt, kCompletedNotice);
    EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
    scanner.WaitForRelease();
  }
}

// A hold longer than a scanner's is the user's to know of: the prompt is the usual one, and Yes
// once the other program lets go completes the conversion.
TEST_F(OtherProcessesTest, ALongerHoldIsAskedAboutAndYesAfterItsReleaseCompletes) {
  const struct {
    const std::string& held;
    std::string named;
  } rows[] = {{journal, journal}, {output, "TabDelimJournal.txt"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.held);
    ScannerHold other(row.held, 5000);
    ASSERT_TRUE(other.Holding());
    test::ScriptedPlatform platform(journal);
    platform.answers = {{Module1::Answer::Yes, [&] { other.WaitForRelease(); }}};

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
    ASSERT_EQ(platform.boxes.size(), 2u);
    // Windows and Wine may refuse a file held without sharing as a sharing violation or as
    // access denied, depending on the call.
    const std::string& prompt = platform.boxes[0].prompt;
    EXPECT_TRUE(prompt == test::PromptFor(row.named, ERROR_SHARING_VIOLATION) ||
                prompt == test::PromptFor(row.named, ERROR_ACCESS_DENIED))
        << prompt;
    EXPECT_EQ(platform.boxes[1].prompt, kCompletedNotice);
    EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
  }
}

// A new file that another program (a scanner) holds when its step fails and the user answers
// No cannot be deleted then; it is left hidden, and the next conversion removes it.
TEST_F(OtherProcessesTest, ANewFileHeldWhenItsStepFailedGoesAtTheNextRun) {
  ScannerHold output_held(output, 5000);
  ASSERT_TRUE(output_held.Holding());
  std::string pending;
  std::unique_ptr<ScannerHold> pending_held;
  test::ScriptedPlatform platform(journal);
  platform.answers = {{Module1::Answer::No, [&] {
                         for (const std::string& name : test::Listing(folder.path())) {
                           if (name.starts_with(".TabDelimJournal.txt.") &&
                               name != ".TabDelimJournal.txt.lock") {
                             pending = name;
                           }
                         }
                         ASSERT_FALSE(pending.empty());
                         pending_held = std::make_unique<ScannerHold>(folder / pending, 3000);
                         ASSERT_TRUE(pending_held->Holding());
                       }}};

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
  ASSERT_TRUE(pending_held);
  pending_held->WaitForRelease();
  output_held.WaitForRelease();
  EXPECT_EQ(test::Listing(folder.path()),
            (std::vector<std::string>{pending, "TabDelimJournal.txt", "journal.txt"}));

  test::ScriptedPlatform again(journal);
  EXPECT_EQ(RunConvertCommand(again), ConvertOutcome::Completed);
  EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
  EXPECT_EQ(test::Listing(folder.path()),
            (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));
}

// The benchmark takes its journal from the command line, which Windows gives in UTF-16.
TEST_F(OtherProcessesTest, TheBenchmarkTakesAJournalNamedInNoCodePage) {
  const std::filesystem::path journals =
      folder.path() / L"\u0414\u043d\u0435\u0432\u043d\u0438\u043a \u65e5\u8a18";
  std::filesystem::create_directory(journals);
  const std::filesystem::path chosen = journals / L"\u0436\u0443\u0440\u043d\u0430\u043b.txt";
  test::WriteFile(test::Utf8(chosen), kJournal);

  test::ChildProgram bench("convert_bench", {test::Utf8(chosen)});
  ASSERT_TRUE(bench.started()) << ::GetLastError();
  EXPECT_EQ(bench.Finish(), 0);
  EXPECT_EQ(test::ReadFile(test::Utf8(journals / L"TabDelimJournal.txt")),
            test::ReferenceConversion(kJournal));
}

}  // namespace
