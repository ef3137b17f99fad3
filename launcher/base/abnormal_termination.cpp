// The abnormal termination: fail-fast where the processor has it, else the runtime's abort.
#include "base/abnormal_termination.h"

#include <windows.h>

#include <cstdlib>

namespace {

constexpr unsigned long kStatusFatalAppExit = 0x40000015UL;
constexpr unsigned int kFastFailFatalAppExit = 7;  // FAST_FAIL_FATAL_APP_EXIT
constexpr DWORD kProcessorFeatureFastFail = 23;    // PF_FASTFAIL_AVAILABLE

}  // namespace

void terminate_abnormally() {
  if (IsProcessorFeaturePresent(kProcessorFeatureFastFail)) {
    __asm__ volatile("int $0x29" : : "c"(kFastFailFatalAppExit) : "memory");
  }
  // Without fail-fast: report the fault the way the runtime's abort does, then leave
  // without flushing or exit processing.
  EXCEPTION_RECORD record{};
  record.ExceptionCode = kStatusFatalAppExit;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  CONTEXT context{};
  RtlCaptureContext(&context);
  EXCEPTION_POINTERS pointers{&record, &context};
  SetUnhandledExceptionFilter(nullptr);
  UnhandledExceptionFilter(&pointers);
  _exit(3);
}
