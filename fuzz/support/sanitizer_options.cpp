// AddressSanitizer's defaults for the fuzz targets. libFuzzer's -rss_limit_mb counts the freed
// memory that ASan holds back to catch uses after free, 256 MiB by default, which would leave a
// 512 MiB limit half spent before a reader allocates anything; 32 MiB still covers each input's
// allocations many times over.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }
