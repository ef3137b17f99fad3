// The run's folder: made by the run itself and marked as its own, never one that stood there
// before; folders of runs that were killed swept by later runs; a TEMP that is long or missing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>

#include "abnormal_termination.h"
#include "contract/run_marker_name.h"
#include "e2e_support.h"

namespace {

const std::wstring kMarker = L"" KORVEL_RUN_MARKER_NAME;

// Every folder (as "<folder>") and every file with its content below `root`, by relative path.
std::map<std::wstring, std::string> snapshot(const std::wstring& root, const std::wstring& relative = L"") {
  std::map<std::wstring, std::string> found;
  const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
  for (const std::wstring& name : folder_entries(folder)) {
    const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    if (is_directory(root + L"\\" + path)) {
      found[path] = "<folder>";
      found.merge(snapshot(root, path));
    } else {
      found[path] = read_file(root + L"\\" + path);
    }
  }
  return found;
}

std::vector<std::wstring> folders_starting_with(const std::wstring& folder, const std::wstring& start) {
  std::vector<std::wstring> names;
  for (const std::wstring& name : folder_entries(folder)) {
    if (name.rfind(start, 0) == 0) names.push_back(name);
  }
  return names;
}

bool end_process(DWORD process_id) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id);
  if (process == nullptr) return false;
  const bool ended =
      TerminateProcess(process, 0xDEAD) && WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

bool wait_for_process_end(DWORD process_id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  if (process == nullptr) return true;  // gone already
  const bool ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// A run of the fixture's "wait" mode on a thread of its own, from start to release.
class LiveRun {
 public:
  LiveRun(const std::wstring& executable, const std::wstring& temp, const std::wstring& markers)
      : markers_(markers), thread_([=] {
          result_ = run_launcher(executable, {executable, L"wait", markers}, temp);
        }) {
    for (int waited = 0; !path_exists(markers + L"\\ready") && waited < 60000; waited += 20) Sleep(20);
    target_ = widen(read_file(markers + L"\\ready"));
    swscanf(widen(read_file(markers + L"\\pids")).c_str(), L"%lu %lu", &child_, &parent_);
  }
  ~LiveRun() { release(); }
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  bool ready() const { return !target_.empty() && child_ != 0 && parent_ != 0; }
  const std::wstring& target() const { return target_; }
  DWORD child() const { return child_; }
  DWORD parent() const { return parent_; }
  // Lets the application return and waits for the run to end; its result.
  const ProcessResult& release() {
    if (thread_.joinable()) {
      create_folders(markers_ + L"\\release");
      thread_.join();
    }
    return result_;
  }

 private:
  std::wstring markers_;
  std::wstring target_;
  DWORD child_ = 0, parent_ = 0;
  ProcessResult result_;
  std::thread thread_;
};

// A directory spec without a per-run key meets the same target directory in every run: only
// the folder of a run that has ended is taken over; anything else stays exactly as it was.
TEST(ExistingTargetDirectory, OnlyAnEndedRunsFolderIsTakenOverAndAnythingElseStaysUntouched) {
  enum class Before { user_folder, ended_run, live_run, default_spec };
  const struct {
    const char* name;
    Before before;
    const wchar_t* fixture;
    std::string out;
    uint32_t exit_code;
    bool left_as_it_was;  // else the Temp folder is empty after the run
  } rows[] = {
      {"a folder of the user's, no marker", Before::user_folder, L"app_fixed.exe",
       "Error, target directory already exists.\r\n", 2, true},
      {"an ended run's folder, its marker deletable", Before::ended_run, L"app_fixed.exe", "", 0, false},
      {"a live run's folder, its marker held", Before::live_run, L"app_fixed.exe",
       "Error, target directory is in use by another run.\r\n", 2, true},
      {"the default spec beside folders like its own", Before::default_spec, L"app.exe", "", 0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchFolder scratch;
    const std::wstring temp = scratch.make(L"temp");
    const std::wstring fixed = temp + L"\\korvel_fixed";
    const std::wstring app = packed_fixture(row.fixture);
    std::unique_ptr<LiveRun> live;
    if (row.before == Before::live_run) {
      live = std::make_unique<LiveRun>(app, temp, scratch.make(L"markers"));
      ASSERT_TRUE(live->ready());
      ASSERT_EQ(live->target(), fixed);
    } else {
      const std::wstring folder = row.before == Before::default_spec ? temp + L"\\onefile_1_2_3" : fixed;
      create_folders(folder + L"\\sub");
      ASSERT_TRUE(write_file(folder + L"\\precious.txt", "precious"));
      ASSERT_TRUE(write_file(folder + L"\\sub\\more.txt", "more"));
      if (row.before == Before::ended_run) {
        ASSERT_TRUE(write_file(folder + L"\\" + kMarker, ""));
      }
    }
    const auto before = snapshot(temp);

    ProcessResult result = run_launcher(app, {app, L"report"}, temp);
    EXPECT_EQ(result.exit_code, row.exit_code) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    if (row.exit_code == 0) {
      // The application found a fresh folder, the marker in it.
      const std::vector<std::wstring> entries = Report(result.out).values("entry");
      EXPECT_NE(std::find(entries.begin(), entries.end(), kMarker), entries.end());
      EXPECT_EQ(std::find(entries.begin(), entries.end(), L"precious.txt"), entries.end());
    } else {
      EXPECT_EQ(result.out, row.out);  // nothing of the application: no child ran
    }
    EXPECT_EQ(snapshot(temp), row.left_as_it_was ? before : decltype(before){});
    if (live) {
      EXPECT_EQ(live->release().exit_code, 0u);
      EXPECT_TRUE(folder_entries(temp).empty());
    }
  }
}

// The parent of one run is ended while its child runs, that of another while it unpacks: what
// they leave is removed by later runs, each once its run has ended, while a folder of the same
// start without a marker and the folder of a run that goes on stay.
TEST(EndedRunSweep, FoldersOfKilledParentsGoWithLaterRunsWhileUnmarkedAndLiveOnesStay) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  const std::wstring app = packed_fixture(L"app.exe");

  LiveRun orphaned(app, temp, scratch.make(L"orphaned"));
  ASSERT_TRUE(orphaned.ready());
  ASSERT_TRUE(end_process(orphaned.parent()));

  const std::wstring bulky = packed_fixture(L"bulky.exe");
  std::thread unpacking([&] { run_launcher(bulky, {bulky, L"exit", L"0"}, temp); });
  // Ended once it has written its main library and begun on the folder of bulk files.
  std::wstring killed_unpacking;
  for (int waited = 0; waited < 60000; ++waited) {
    for (const std::wstring& name : folders_starting_with(temp, L"onefile_")) {
      if (temp + L"\\" + name != orphaned.target()) killed_unpacking = temp + L"\\" + name;
    }
    if (!killed_unpacking.empty() && path_exists(killed_unpacking + L"\\bulk")) break;
    Sleep(1);
  }
  ASSERT_TRUE(path_exists(killed_unpacking + L"\\bulk")) << "the unpacking run wrote nothing";
  // onefile_PID_...: the parent's identifier.
  ASSERT_TRUE(end_process(wcstoul(killed_unpacking.c_str() + temp.size() + 9, nullptr, 10)));
  unpacking.join();
  ASSERT_TRUE(path_exists(killed_unpacking + L"\\" + kMarker));
  const size_t killed_entries = snapshot(killed_unpacking).size();

  const std::wstring unmarked = temp + L"\\onefile_x";
  ASSERT_TRUE(create_folders(unmarked));
  ASSERT_TRUE(write_file(unmarked + L"\\keep.txt", "keep"));
  LiveRun live(app, temp, scratch.make(L"live"));
  ASSERT_TRUE(live.ready());
  const auto unmarked_before = snapshot(unmarked);
  const auto live_before = snapshot(live.target());

  ProcessResult next = run_launcher(app, {app, L"exit", L"0"}, temp);
  EXPECT_EQ(next.exit_code, 0u) << next.out << next.err;
  EXPECT_FALSE(path_exists(killed_unpacking)) << "it held " << killed_entries << " entries";
  // Its child still runs and holds the marker through the handle it inherited.
  EXPECT_TRUE(path_exists(orphaned.target() + L"\\" + kMarker));
  EXPECT_TRUE(path_exists(orphaned.target() + L"\\data\\nested\\value.txt"));

  orphaned.release();
  ASSERT_TRUE(wait_for_process_end(orphaned.child()));
  ProcessResult later = run_launcher(app, {app, L"exit", L"0"}, temp);
  EXPECT_EQ(later.exit_code, 0u) << later.out << later.err;
  EXPECT_FALSE(path_exists(orphaned.target()));
  EXPECT_EQ(snapshot(unmarked), unmarked_before);
  EXPECT_EQ(snapshot(live.target()), live_before);

  EXPECT_EQ(live.release().exit_code, 0u);
  EXPECT_EQ(folder_entries(temp), std::vector<std::wstring>{L"onefile_x"});
}

// One run removes at most 16 ended runs' folders (fewer if its 50 ms run out first).
TEST(EndedRunSweep, OneRunRemovesAtMostSixteenFolders) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.make(L"temp");
  for (int i = 0; i < 20; ++i) {
    const std::wstring folder = temp + L"\\onefile_ended_" + std::to_wstring(i);
    ASSERT_TRUE(create_folders(folder));
    ASSERT_TRUE(write_file(folder + L"\\" + kMarker, ""));
    ASSERT_TRUE(write_file(folder + L"\\left.bin", "left"));
  }
  const std::wstring app = packed_fixture(L"app.exe");
  ProcessResult result = run_launcher(app, {app, L"exit", L"0"}, temp);
  EXPECT_EQ(result.exit_code, 0u) << result.out << result.err;
  const size_t left = folder_entries(temp).size();
  EXPECT_GE(left, 4u);
  EXPECT_LT(left, 20u);
}

// GetTempPathW gives nothing for a TEMP of 259 characters, which is then found where that call
// looks; a TEMP that does not exist is made for the run and taken away again with its target
// directory; one longer than the launcher's paths can hold ends the run with the message.
TEST(TempFolder, LongOrMissingTempRunsAndLeavesOnlyWhatWasThere) {
  ScratchFolder scratch;
  const std::wstring base = scratch.make(L"temp");
  std::wstring long_temp = base + L"\\";
  while (long_temp.size() < 259) long_temp += (long_temp.size() - base.size()) % 100 == 0 ? L'\\' : L'a';
  if (long_temp.back() == L'\\') long_temp.back() = L'b';
  ASSERT_EQ(long_temp.size(), 259u);
  const struct {
    const char* name;
    std::wstring temp;
    bool made_by_test;
    uint32_t exit_code;
    std::string err;
  } rows[] = {
      {"259 characters", long_temp, true, 0, ""},
      {"missing, two levels", base + L"\\missing\\deeper", false, 0, ""},
      {"longer than a path the launcher holds", base + L"\\" + std::wstring(4100, L'c'), false,
       abnormal_termination_status(),
       "Error, couldn't runtime expand spec '{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}'.\r\n"},
  };
  const std::wstring app = packed_fixture(L"app.exe");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.made_by_test) {
      ASSERT_TRUE(create_folders(row.temp));
    }
    const auto before = snapshot(base);
    ProcessResult result = run_launcher(app, {app, L"report"}, row.temp);
    ASSERT_EQ(result.exit_code, row.exit_code) << std::hex << result.exit_code << result.out << result.err;
    EXPECT_EQ(result.err, row.err);
    if (row.exit_code == 0) {
      Report report(result.out);
      EXPECT_EQ(directory_part(directory_part(report.value("library"))), row.temp);
      EXPECT_EQ(report.value("data"), L"unpacked value\n");
    }
    EXPECT_EQ(snapshot(base), before);
    for (const std::wstring& name : folder_entries(base)) remove_tree(base + L"\\" + name);
  }
}

}  // namespace
