// Stands in for ffmpeg.exe and ffprobe.exe in the Windows tests of vxhost's
// child processes: as an encoder it copies its standard input, byte for
// byte, into the file named by its last argument (given a file name holding
// "fail", it says so on standard error and exits with status 3 instead); as
// a prober (-show_entries) it finds one progressive 4:4:4 video stream.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  for (int k = 1; k < argc; ++k)
    if (strcmp(argv[k], "-show_entries") == 0) {
      printf("codec_type=video\npix_fmt=yuv444p\nfield_order=progressive\n");
      return 0;
    }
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
