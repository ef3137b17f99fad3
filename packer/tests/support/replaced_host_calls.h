// A test's replacement of entries of the host's system-call table, undone when it goes out of
// scope, whatever the code under test did meanwhile.
#pragma once
#include "system/host_calls.h"

class ReplacedHostCalls {
 public:
  explicit ReplacedHostCalls(void (*replace)(HostCalls&)) : saved_(g_host_calls) { replace(g_host_calls); }
  ~ReplacedHostCalls() { g_host_calls = saved_; }
  ReplacedHostCalls(const ReplacedHostCalls&) = delete;
  ReplacedHostCalls& operator=(const ReplacedHostCalls&) = delete;

 private:
  HostCalls saved_;
};
