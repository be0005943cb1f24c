// Conversion between the editors' RGBA pixels (full-range 8-bit R'G'B') and
// the effects' studio-range Y'CbCr words, with the matrix editors expect for
// the picture size: BT.601 for standard definition, BT.709 above 576 lines.
//
// Every Y'CbCr value whose R'G'B' lies inside 0..255 comes back exactly
// from R'G'B': the forward weights add up to less than one code, so the
// rounding of R'G'B' never moves Y', Cb or Cr by half a code.
#pragma once

#include <stdint.h>

enum class Matrix { Bt601, Bt709 };

// The matrix for frames of the given height.
Matrix matrixForHeight(int frameHeight);

// RGBA8888 word (bytes R, G, B, A in memory) to the effects' pixel word
// (bytes 0, Cr, Cb, Y'); alpha is ignored.
uint32_t rgbaToVideo(uint32_t rgba, Matrix matrix);

// Back, with alpha opaque; R'G'B' beyond 0..255 is clipped.
uint32_t videoToRgba(uint32_t video, Matrix matrix);

// Whole rows.
void rgbaRowToVideo(const uint32_t* rgba, uint32_t* video, int width, Matrix matrix);
void videoRowToRgba(const uint32_t* video, uint32_t* rgba, int width, Matrix matrix);
