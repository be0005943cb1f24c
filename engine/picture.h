// Pictures in and out of the engine: the finished frame blended over the
// output picture, and the 2:1 reduction that makes the fast render's
// texture. Both work in linear light.
#pragma once

#include "runtime/colour.h"

struct RenderFrame;

// Blends the frame over the picture whose top-left pixel is dst.
void composite(RenderFrame* frame, VideoPixel* dst, int dstStrideBytes);
// 2:1 reduction in linear light; dstWidth <= (srcWidth + 1)/2 and
// dstHeight <= (srcHeight + 1)/2.
void halveImage(VideoPixel* dst, int dstStrideBytes, int dstWidth, int dstHeight,
                const VideoPixel* src, int srcStrideBytes, int srcWidth,
                int srcHeight);
