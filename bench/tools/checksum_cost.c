/* What verifying a frame's content checksum costs: decodes a zstd frame (a file holding
 * only the frame) the way the launcher's stream reader does, into one 128 KiB buffer,
 * once with the checksum verified and once with it ignored, several rounds each, and
 * prints the fastest time of each in milliseconds:
 *   checksum_cost FRAME ROUNDS  ->  "verified_ms=... ignored_ms=..."
 */
#define ZSTD_STATIC_LINKING_ONLY /* ZSTD_d_forceIgnoreChecksum */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <zstd.h>

static double decode_ms(const void* frame, size_t size, int ignore_checksum, void* buffer,
                        size_t buffer_size) {
  LARGE_INTEGER frequency, begin, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&begin);
  ZSTD_DCtx* context = ZSTD_createDCtx();
  if (ignore_checksum) ZSTD_DCtx_setParameter(context, ZSTD_d_forceIgnoreChecksum, ZSTD_d_ignoreChecksum);
  ZSTD_inBuffer input = {frame, size, 0};
  size_t result = 1;
  while (result != 0) {
    ZSTD_outBuffer output = {buffer, buffer_size, 0};
    result = ZSTD_decompressStream(context, &output, &input);
    if (ZSTD_isError(result)) {
      fprintf(stderr, "checksum_cost: %s\n", ZSTD_getErrorName(result));
      exit(1);
    }
  }
  ZSTD_freeDCtx(context);
  QueryPerformanceCounter(&end);
  return 1e3 * (double)(end.QuadPart - begin.QuadPart) / (double)frequency.QuadPart;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: checksum_cost FRAME ROUNDS\n", stderr);
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (!file) return 1;
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  void* frame = malloc((size_t)size);
  if (fread(frame, 1, (size_t)size, file) != (size_t)size) return 1;
  fclose(file);
  size_t buffer_size = ZSTD_DStreamOutSize();
  void* buffer = malloc(buffer_size);
  double best[2] = {1e30, 1e30};
  for (int round = 0; round < atoi(argv[2]); ++round) {
    for (int ignore = 0; ignore < 2; ++ignore) { /* interleaved, so both see the same machine */
      double ms = decode_ms(frame, (size_t)size, ignore, buffer, buffer_size);
      if (ms < best[ignore]) best[ignore] = ms;
    }
  }
  printf("verified_ms=%.3f ignored_ms=%.3f\n", best[0], best[1]);
  return 0;
}
