// An output that appears under its final name only when it is complete: it is written to a new
// temporary file beside the final one and renamed at the end, so a failed or interrupted pack
// leaves an existing output untouched and no partial file behind.
#pragma once
#include <memory>
#include <string>

#include "base/output_file.h"

class PendingOutput {
 public:
  // Creates the temporary file, final_path + ".tmp-" + pid (+ "-N" when that name is taken),
  // exclusively: an existing file or link of that name is never opened or followed.
  PendingOutput(std::string final_path, NewFileKind kind);
  ~PendingOutput();  // removes the temporary unless committed
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  OutputFile& file() { return *file_; }
  const std::string& temporary_path() const { return temporary_path_; }
  void commit();  // closes the file and renames it to the final name

 private:
  std::string final_path_;
  std::string temporary_path_;
  std::unique_ptr<OutputFile> file_;
  int interrupt_slot_ = -1;
  bool committed_ = false;
};
