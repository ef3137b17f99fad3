// Temporary outputs and folders that disappear unless the pack succeeds.
#include "pending_output.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "failure.h"
#include "interrupt_cleanup.h"

void check_output_folder(const std::string& final_path) {
  std::filesystem::path folder = std::filesystem::path(final_path).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ignored;
  if (!std::filesystem::is_directory(folder, ignored)) fail_output_folder_missing(folder.string());
}

PendingOutput::PendingOutput(std::string final_path)
    : final_path_(std::move(final_path)),
      temporary_path_(final_path_ + ".tmp-" + std::to_string(getpid())),
      interrupt_slot_(remember_temporary(temporary_path_.c_str())) {}

PendingOutput::~PendingOutput() {
  if (!committed_) std::remove(temporary_path_.c_str());
  forget_temporary(interrupt_slot_);
}

void PendingOutput::commit() {
  if (std::rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
    fail_rename(temporary_path_, final_path_, errno);
  }
  committed_ = true;
}

TemporaryFolder::TemporaryFolder() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvel-pack-XXXXXX";
  if (!mkdtemp(pattern.data())) fail_temporary_folder(pattern, errno);
  path_ = std::filesystem::absolute(pattern).string();
  interrupt_slots_.push_back(remember_temporary(path_.c_str()));
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  for (int slot : interrupt_slots_) forget_temporary(slot);
}

std::string TemporaryFolder::file(const std::string& name) {
  std::string path = path_ + "/" + name;
  interrupt_slots_.push_back(remember_temporary(path.c_str()));
  return path;
}
