// A test's replacement of entries of one of the packer's call tables (the host's system calls, the
// compressor's zstd calls), undone when it goes out of scope, whatever the code under test did meanwhile.
#pragma once
#include "payload/zstd_calls.h"
#include "system/host_calls.h"

template <class Calls, Calls& table>
class ReplacedCalls {
 public:
  explicit ReplacedCalls(void (*replace)(Calls&)) : saved_(table) { replace(table); }
  ~ReplacedCalls() { table = saved_; }
  ReplacedCalls(const ReplacedCalls&) = delete;
  ReplacedCalls& operator=(const ReplacedCalls&) = delete;

 private:
  Calls saved_;
};

using ReplacedHostCalls = ReplacedCalls<HostCalls, g_host_calls>;
using ReplacedZstdCalls = ReplacedCalls<ZstdCalls, g_zstd_calls>;
