// Temporary outputs that disappear unless the pack succeeds.
#include "base/pending_output.h"

#include <cerrno>

#include "base/messages.h"
#include "system/interrupt_cleanup.h"

namespace {

constexpr int kTemporaryNameAttempts = 100;

}  // namespace

PendingOutput::PendingOutput(std::string final_path, NewFileKind kind) : final_path_(std::move(final_path)) {
  const std::string base = final_path_ + ".tmp-" + std::to_string(current_process_id());
  for (int attempt = 0;; ++attempt) {
    temporary_path_ = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    HostFile created;
    int error = 0;
    bool made = false;
    {
      // An interrupt between the two would leave the new file behind.
      const InterruptsHeldBack held_back;
      made = created.create_new(temporary_path_, &error, kind);
      if (made) interrupt_slot_ = remember_temporary(temporary_path_.c_str());
    }
    if (made) {
      file_ = std::make_unique<OutputFile>(temporary_path_, std::move(created));
      break;
    }
    // A name left over by an earlier run, or planted, is skipped, never opened.
    if (error != EEXIST || attempt + 1 == kTemporaryNameAttempts) fail_write(temporary_path_, error);
  }
}

PendingOutput::~PendingOutput() {
  if (!committed_) {
    file_.reset();
    remove_file(temporary_path_);
  }
  forget_temporary(interrupt_slot_);
}

void PendingOutput::commit() {
  file_->close();
  int error = 0;
  if (!rename_replacing(temporary_path_, final_path_, &error))
    fail_rename(temporary_path_, final_path_, error);
  committed_ = true;
}
