// A whole conversion, copy and six passes, run once for every file-system call it makes, with
// that call and only that one failing. Answered No, the journal must be untouched, the output
// must hold either its old content or the result of the steps that did complete, nothing else
// may be left in the folder, and success is never reported. Answered Yes, the conversion must
// end as if nothing had failed, even where a failed flush or close lost the data written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "conversion/early_flush_linux.hpp"
#include "conversion/os_file.hpp"
#include "tests/support/fault_injection.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "window/convert_command.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;
const std::string kOldOutput = "an earlier conversion\r";
// A new file that a killed run left beside the output, which the conversion removes first.
const std::string kLeftover = ".TabDelimJournal.txt.4711";

const std::map<std::string, int> kInjected = {
    {"open folder", EACCES},
    {"openat", EACCES},
    {"openat folder", EMFILE},
    {"openat O_PATH", EMFILE},
    {"fstat", EIO},
    {"fstatat", EACCES},
    {"stat", EACCES},
    {"pread", EIO},
    {"close", EIO},
    {"fchmod", EIO},
    {"pwrite", ENOSPC},
    {"sync_file_range", EIO},
    {"fsync", EIO},
    {"fsync folder", EIO},
    {"close folder", EIO},
    {"flock", ENOLCK},
    {"flock folder", EIO},
    {"readdir", EIO},
    {"renameat", EROFS},
    {"unlinkat", EIO},
    {"io_submit", EAGAIN},
    {"early flush", EIO},
};

struct RunResult {
  ConvertOutcome outcome;
  std::vector<faults::Call> calls;
  std::vector<test::ScriptedPlatform::Box> boxes;
  std::string journal;
  std::string output;  // "(none)" when there is no output file
  std::vector<std::string> listing;
  int leaked_descriptors;
};

RunResult Convert(std::size_t failing_call, int error, Module1::Answer answer,
                  const std::string& journal_text = kJournal) {
  test::TempDir folder;
  const std::string journal = folder / "journal.txt";
  test::WriteFile(journal, journal_text);
  test::WriteFile(folder / "TabDelimJournal.txt", kOldOutput);
  test::WriteFile(folder / kLeftover, "left by a killed run");
  test::ScriptedPlatform platform(journal);
  platform.answers = {answer};
  const int descriptors = test::OpenDescriptors();

  faults::Arm(failing_call, error);
  const ConvertOutcome outcome = RunConvertCommand(platform);
  std::vector<faults::Call> calls = faults::Disarm();

  const std::string output = folder / "TabDelimJournal.txt";
  return {outcome,
          std::move(calls),
          platform.boxes,
          test::ReadFile(journal),
          std::filesystem::exists(output) ? test::ReadFile(output) : "(none)",
          test::Listing(folder.path()),
          test::OpenDescriptors() - descriptors};
}

bool IsFolderCall(const faults::Call& call) { return call.name.ends_with(" folder"); }

bool IsOnTheLeftover(const faults::Call& call) {
  return std::filesystem::path(call.path).filename() == kLeftover;
}

std::string Label(const faults::Call& call) {
  std::string name = std::filesystem::path(call.path).filename().string();
  if (name == kLeftover) name = "(leftover)";
  if (name.rfind(".TabDelimJournal.txt.", 0) == 0) name = "(new file)";
  if (IsFolderCall(call)) return call.name;
  return call.name + " " + name;
}

// Which part of the conversion a call belongs to: 0 for the copy, 1 to 6 for the passes,
// each of which begins by opening the working copy.
std::vector<int> Phases(const std::vector<faults::Call>& calls) {
  std::vector<int> phases;
  int phase = 0;
  for (const faults::Call& call : calls) {
    if (call.name == "openat" &&
        std::filesystem::path(call.path).filename() == "TabDelimJournal.txt") {
      ++phase;
    }
    phases.push_back(phase);
  }
  return phases;
}

// Calls whose failure is no reason to stop: hints to start writing and flushing early, holding
// the replaced file so that it is freed later, the lock that marks a new file as a live one's
// (refused only where no lock is to be had), the journal's identity and the listing for the
// removal of earlier runs' leftovers and every call on the leftover, which are housekeeping,
// flushing the folder after the rename, when the new content is already in place, and letting go of
// the folder at the end. The folder's own opening and its lock are steps like any other.
bool MayFailUnnoticed(const std::vector<faults::Call>& calls, std::size_t k) {
  const faults::Call& call = calls[k];
  if (IsOnTheLeftover(call)) return true;
  if (call.name == "openat folder") return k + 1 < calls.size() && calls[k + 1].name == "readdir";
  return call.name == "sync_file_range" || call.name == "io_submit" ||
         call.name == "openat O_PATH" || call.name == "fsync folder" ||
         call.name == "close folder" || call.name == "flock" || call.name == "stat" ||
         call.name == "readdir";
}

std::string Shown(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) {
    shown += c == '\t'   ? "\\t"
             : c == '\r' ? "\\r"
             : c == '\n' ? "\\n"
             : c == '\0' ? "\\0"
                         : std::string(1, c);
  }
  return shown;
}

// A clean conversion of `journal`, and what a run with one failing call is checked against.
struct Baseline {
  std::string journal;
  std::string converted;
  RunResult clean;
  std::vector<int> phases;
  // The call of the clean run that removes the leftover.
  std::size_t leftover_removed = 0;
};

Baseline CleanRun(const std::string& journal) {
  Baseline base{journal,
                test::ReferenceConversion(journal),
                Convert(faults::kNone, 0, Module1::Answer::No, journal),
                {}};
  base.phases = Phases(base.clean.calls);
  const auto removal = std::find_if(
      base.clean.calls.begin(), base.clean.calls.end(),
      [](const faults::Call& call) { return call.name == "unlinkat" && IsOnTheLeftover(call); });
  base.leftover_removed = static_cast<std::size_t>(removal - base.clean.calls.begin());
  return base;
}

struct Answered {
  RunResult no;
  RunResult yes;
};

// Runs the conversion with call `k` of the clean run failing, answered No and then Yes. Either
// way the journal is untouched, nothing else is left in the folder (but the leftover, where one
// of its own calls failed) and no descriptor leaks.
// Answered No, a call that may fail unnoticed changes nothing; any other call is reported with
// its error and the file at fault, the conversion is not reported complete, and the output is
// what the steps before the failing one made of it. Answered Yes, the conversion completes.
Answered ExpectThePromiseKept(const Baseline& base, std::size_t k) {
  const faults::Call& call = base.clean.calls[k];
  const auto injected = kInjected.find(call.name);
  EXPECT_NE(injected, kInjected.end()) << "no error chosen for " << call.name;
  if (injected == kInjected.end()) return {};
  const int error = injected->second;
  const std::vector<std::string> two_files = {"TabDelimJournal.txt", "journal.txt"};
  // A call failing before the leftover is removed may leave it for a later run.
  const auto as_expected = [&](const std::vector<std::string>& listing) {
    return listing == two_files ||
           (k <= base.leftover_removed &&
            listing == std::vector<std::string>{kLeftover, "TabDelimJournal.txt", "journal.txt"});
  };
  const int phase = base.phases[k];

  Answered runs{Convert(k, error, Module1::Answer::No, base.journal),
                Convert(k, error, Module1::Answer::Yes, base.journal)};
  const RunResult& no = runs.no;
  EXPECT_TRUE(no.journal == base.journal);
  EXPECT_PRED1(as_expected, no.listing);
  EXPECT_EQ(no.leaked_descriptors, 0);
  if (MayFailUnnoticed(base.clean.calls, k)) {
    EXPECT_EQ(no.outcome, ConvertOutcome::Completed);
    EXPECT_TRUE(no.output == base.converted);
  } else if (no.boxes.size() < 2) {
    ADD_FAILURE() << "no prompt and notice, " << no.boxes.size() << " boxes";
  } else {
    EXPECT_EQ(no.boxes[0].buttons, Buttons::YesNoCancel);
    // The file at fault: the journal for its own calls, the folder for its own, else the output.
    const bool journal_at_fault = std::filesystem::path(call.path).filename() == "journal.txt";
    const std::string& prompt = no.boxes[0].prompt;
    const std::string start = "Error " + std::to_string(error) + " processing file ";
    const std::string end = std::string("\r\n") + std::strerror(error) + "\r\nTry again?";
    // Each run has a folder of its own: the journal and the folder are named by where they are
    // in the temporary folder.
    const std::string in_temporary = std::filesystem::path(call.path).parent_path().string() + "/";
    if (IsFolderCall(call) || journal_at_fault) {
      const std::string tail = journal_at_fault ? "/journal.txt" + end : end;
      EXPECT_TRUE(prompt.starts_with(start + (IsFolderCall(call) ? in_temporary : "/")) &&
                  prompt.ends_with(tail))
          << prompt;
    } else {
      EXPECT_EQ(prompt, start + "TabDelimJournal.txt" + end);
    }
    EXPECT_EQ(no.outcome, ConvertOutcome::Failed);
    EXPECT_EQ(no.boxes.back().prompt, phase == 0 ? kCopyFailedNotice : kPassFailedNotice);
    EXPECT_TRUE(no.output ==
                (phase == 0 ? kOldOutput : test::ReferenceConversion(base.journal, phase)));
  }

  const RunResult& yes = runs.yes;
  EXPECT_EQ(yes.outcome, ConvertOutcome::Completed);
  EXPECT_TRUE(yes.output == base.converted);
  EXPECT_TRUE(yes.journal == base.journal);
  EXPECT_PRED1(as_expected, yes.listing);
  EXPECT_EQ(yes.leaked_descriptors, 0);
  return runs;
}

// CTest runs the failing calls of the matrix and of the early flush in shares side by side, one
// process each, as KJP_FAULT_SHARE="INDEX/COUNT" tells: those whose number leaves INDEX divided
// by COUNT. Without it, one process fails them all.
struct Share {
  std::size_t index = 0;
  std::size_t count = 1;
};

Share ThisShare() {
  Share share;
  const char* given = std::getenv("KJP_FAULT_SHARE");
  if (!given) return share;
  char end = 0;
  if (std::sscanf(given, "%zu/%zu%c", &share.index, &share.count, &end) != 2 || share.count == 0 ||
      share.index >= share.count) {
    ADD_FAILURE() << "KJP_FAULT_SHARE is not INDEX/COUNT: " << given;
    return {0, 0};
  }
  return share;
}

TEST(FaultMatrix, EveryFailingCallKeepsThePromise) {
  const Share share = ThisShare();
  ASSERT_GT(share.count, 0u);
  const Baseline base = CleanRun(kJournal);
  ASSERT_EQ(base.clean.outcome, ConvertOutcome::Completed);
  ASSERT_EQ(base.clean.output, base.converted);
  ASSERT_EQ(base.phases.back(), 6);

  std::cout << "call | error | answer | journal | TabDelimJournal.txt | folder | answer | "
               "TabDelimJournal.txt\n";
  std::size_t failed = 0;
  for (std::size_t k = share.index; k < base.clean.calls.size(); k += share.count) {
    const faults::Call& call = base.clean.calls[k];
    SCOPED_TRACE("call " + std::to_string(k) + ": " + Label(call));
    const auto [no, yes] = ExpectThePromiseKept(base, k);
    ++failed;
    const auto injected = kInjected.find(call.name);
    std::cout << Label(call) << " | "
              << (injected == kInjected.end() ? "?" : std::strerror(injected->second)) << " | No | "
              << (no.journal == kJournal ? "unchanged" : "CHANGED") << " | \"" << Shown(no.output)
              << "\" | " << no.listing.size() << " files | Yes | "
              << (yes.output == base.converted ? "converted" : "\"" + Shown(yes.output) + "\"")
              << (yes.outcome == ConvertOutcome::Completed ? ", complete" : ", not complete")
              << "\n";
  }
  if (!HasFailure()) {
    std::cout << failed << " of " << base.clean.calls.size() << " calls, each failed once; "
              << "answered Yes, every run ended with the complete conversion\n";
  }
}

// A journal large enough that every new file, the last one too, grows past the stretch after
// which it is flushed early, while it is still being written: failing to start that flush
// changes nothing, and its failure is the failure of the flush. No file grows past two stretches:
// a second early flush of a file starts only if the first is done by then, and the calls of one
// run would no longer be those of the next.
TEST(EarlyFlush, FailingKeepsThePromise) {
  const Share share = ThisShare();
  ASSERT_GT(share.count, 0u);
  const std::uint64_t stretch = Module1::os::kFlushEarlyEvery;
  const std::uint64_t past_the_stretch = stretch + (4 << 20);
  // Text that the conversion keeps, so that the files shrink little from pass to pass.
  const std::string record = kJournal + std::string(400, '.');
  std::string journal;
  const std::size_t copies = past_the_stretch / test::ReferenceConversion(record).size() + 1;
  for (std::size_t i = 0; i < copies; ++i) journal += record;
  ASSERT_LT(journal.size(), 2 * stretch);
  const Baseline base = CleanRun(journal);
  ASSERT_GE(base.converted.size(), past_the_stretch);
  ASSERT_TRUE(base.clean.output == base.converted);
  const struct {
    const char* name;
    int phase;
  } cases[] = {{"sync_file_range", 0},
               {"io_submit", 0},
               {"early flush", 0},
               {"early flush", 1},
               {"early flush", 6}};
  for (std::size_t i = share.index; i < std::size(cases); i += share.count) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::string(c.name) + " in phase " + std::to_string(c.phase));
    std::size_t k = 0;
    while (k < base.clean.calls.size() &&
           (base.clean.calls[k].name != c.name || base.phases[k] != c.phase)) {
      ++k;
    }
    ASSERT_LT(k, base.clean.calls.size()) << "no such call";
    ASSERT_EQ(Label(base.clean.calls[k]), std::string(c.name) + " (new file)");
    ExpectThePromiseKept(base, k);
  }
}

// The journal the early flush needs, and a clean conversion of it.
Baseline EarlyFlushBaseline() {
  const std::string record = kJournal + std::string(400, '.');
  std::string journal;
  while (journal.size() < Module1::os::kFlushEarlyEvery + (4 << 20)) journal += record;
  return CleanRun(journal);
}

// Every call the table chooses an error for is made, and so failed, by the runs above: a call
// the fault layer stopped standing in for, or that the conversion stopped making, would leave a
// row of the table untried.
TEST(FaultTable, EveryCallItNamesIsReached) {
  std::set<std::string> reached;
  for (const Baseline& base : {CleanRun(kJournal), EarlyFlushBaseline()}) {
    for (const faults::Call& call : base.clean.calls) reached.insert(call.name);
  }
  for (const auto& [name, error] : kInjected) EXPECT_TRUE(reached.contains(name)) << name;
}

}  // namespace
