// Stands in for ffmpeg.exe in the Windows tests of vxhost's child process:
// as an encoder it copies its standard input, byte for byte, into the file
// named by its last argument. Given a file name holding "fail", it says so on
// standard error and exits with status 3 instead.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* output = argv[argc - 1];
  if (strstr(output, "fail")) {
    fprintf(stderr, "fake ffmpeg: cannot encode\n");
    return 3;
  }
  _setmode(0, _O_BINARY);
  FILE* out = fopen(output, "wb");
  if (!out) return 1;
  char buffer[1 << 16];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, stdin)) > 0) fwrite(buffer, 1, n, out);
  return fclose(out) == 0 ? 0 : 1;
}
