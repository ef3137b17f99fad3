// An output that appears under its final name only when it is complete: it is written under a
// temporary name beside the final one and renamed at the end, so a failed pack leaves an existing
// output untouched and no partial file behind.
#pragma once
#include <string>
#include <vector>

// Fails unless the folder that is to hold `final_path` exists, so that a missing folder shows
// before anything is compressed.
void check_output_folder(const std::string& final_path);

class PendingOutput {
 public:
  explicit PendingOutput(std::string final_path);  // temporary name: final_path + ".tmp-" + pid
  ~PendingOutput();                                // removes the temporary unless committed
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::string& temporary_path() const { return temporary_path_; }
  void commit();  // renames the temporary to the final name

 private:
  std::string final_path_;
  std::string temporary_path_;
  int interrupt_slot_;
  bool committed_ = false;
};

// A private folder for intermediate files, removed with everything in it at the end.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder; removed with the folder, also on interrupt.
  std::string file(const std::string& name);

 private:
  std::string path_;
  std::vector<int> interrupt_slots_;
};
