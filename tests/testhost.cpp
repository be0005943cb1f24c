/*
 * Implements a host over heap memory for tests: five static callbacks, installed through
 * services_, get the TestHost back from the context pointer, record each call and serve images
 * made by handOut. Construction installs services_ and keeps the services it replaced, which the
 * destructor puts back, so a TestHost must outlive any use of the callbacks. Every image handed
 * out is owned by held_ until the TestHost is destroyed; giveBack only marks it returned, so a
 * second return or an unknown pointer is counted in misuses rather than freed. putField copies the
 * active area out and counts words changed in the surrounding margin.
 */
#include "tests/testhost.h"

TestPicture TestPicture::filled(int width, int height, uint32_t pixel) {
  TestPicture p;
  p.width = width;
  p.height = height;
  // The count is widened to size_t before multiplying, so a large width times height is not
  // computed in int.
  p.pixels.assign((size_t)width * height, pixel);
  return p;
}

uint32_t videoWord(int y, int cb, int cr) {
  // Y, Cb and Cr fill the top three bytes and the low byte stays zero: videoWord(200, 30, 220) is
  // 0xC81EDC00.
  return (uint32_t)y << 24 | (uint32_t)cb << 16 | (uint32_t)cr << 8;
}

TestHost::TestHost()
    : services_{getField, putField, allocImage, freeImage, chkAbort, this},
      previous_(opInstallHost(&services_)) {}

TestHost::~TestHost() { opInstallHost(previous_); }

void TestHost::setStream(int stream, const TestPicture& picture, int margin) {
  streams_[stream] = Stream{picture, margin};
  // The first picture on stream 0 sets the size opAllocImage(-1, -1) uses, unless one was set
  // before.
  if (stream == 0 && outputWidth == 0) {
    outputWidth = picture.width;
    outputHeight = picture.height;
  }
}

void TestHost::clearStream(int stream) { streams_.erase(stream); }

int TestHost::outstanding() const {
  int count = 0;
  // An image counts until it is given back.
  for (const auto& held : held_) count += !held->returned;
  return count;
}

// An image whose active area sits `margin` pixels inside its buffer on every
// side, with a stride wider than the row, so that code which ignores the
// origin or the stride reads the wrong pixels. The margin is filled with a
// colour no test uses.
namespace {
const uint32_t MarginColour = videoWord(200, 30, 220);
}  // namespace

OpImage* TestHost::handOut(int width, int height, int margin,
                           const std::vector<uint32_t>* fill) {
  auto held = std::make_unique<Held>();
  // For width 8, height 6 and margin 3 the buffer is 14 words wide and 12 rows tall, with the
  // active area starting at (3, 3).
  int stride = width + 2 * margin, rows = height + 2 * margin;
  // Negative sizes give an empty buffer, while the record below still carries the negative width
  // and height.
  if (width < 0 || height < 0) stride = rows = 0;
  held->buffer.assign((size_t)stride * rows, MarginColour);
  // Only the active area is filled, so every word around it keeps the margin colour.
  if (fill)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        held->buffer[(y + margin) * stride + x + margin] = (*fill)[y * width + x];
  // The OpImage has its own allocation, so the pointer given out stays valid while held_ grows.
  held->image = std::make_unique<OpImage>(
      OpImage{held->buffer.data(), (int16_t)stride, (int16_t)rows, (int16_t)margin,
              (int16_t)margin, (int16_t)width, (int16_t)height});
  OpImage* image = held->image.get();
  held_.push_back(std::move(held));
  return image;
}

bool TestHost::giveBack(OpImage* image) {
  for (auto& held : held_)
    if (held->image.get() == image) {
      // Already returned: break out so the second return counts as a misuse.
      if (held->returned) break;
      held->returned = true;
      return true;
    }
  // Reached for an image given back twice or never handed out.
  ++misuses;
  return false;
}

OpImage* TestHost::getField(void* context, int stream, unsigned index) {
  TestHost* host = static_cast<TestHost*>(context);
  host->calls.push_back("get " + std::to_string(stream) + " " + std::to_string(index));
  host->fieldIndexes.push_back(index);
  auto found = host->streams_.find(stream);
  if (found == host->streams_.end()) return nullptr;
  const Stream& s = found->second;
  return host->handOut(s.picture.width, s.picture.height, s.margin, &s.picture.pixels);
}

int TestHost::putField(void* context, OpImage* image) {
  TestHost* host = static_cast<TestHost*>(context);
  host->calls.push_back("put");
  // A misused image is neither read nor recorded as delivered.
  if (!host->giveBack(image)) return host->putResult;
  host->delivered = true;
  host->deliveredImage = image;
  host->output.width = image->width;
  host->output.height = image->height;
  host->output.pixels.clear();
  // The active area is read through the image's origin and stride, as a plug-in must write it.
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      host->output.pixels.push_back(
          image->pixels[(y + image->y) * image->stride + x + image->x]);
  host->strayWrites = 0;
  // Every word outside the active rectangle that no longer holds the margin colour was written
  // past the image's edges.
  for (int y = 0; y < image->rows; ++y)
    for (int x = 0; x < image->stride; ++x) {
      bool inside = x >= image->x && x < image->x + image->width && y >= image->y &&
                    y < image->y + image->height;
      host->strayWrites += !inside && image->pixels[y * image->stride + x] != MarginColour;
    }
  return host->putResult;
}

OpImage* TestHost::allocImage(void* context, int width, int height, int kind, int flags) {
  TestHost* host = static_cast<TestHost*>(context);
  host->calls.push_back("alloc " + std::to_string(width) + " " + std::to_string(height) +
                        " " + std::to_string(kind) + " " + std::to_string(flags));
  if (host->failAllocation) return nullptr;
  // Both -1 asks for the output size.
  if (width == -1 && height == -1) {
    width = host->outputWidth;
    height = host->outputHeight;
  }
  // An allocated image has a margin of 3 and no fill, so it holds only the margin colour.
  return host->handOut(width, height, 3, nullptr);
}

void TestHost::freeImage(void* context, OpImage* image) {
  TestHost* host = static_cast<TestHost*>(context);
  host->calls.push_back("free");
  host->giveBack(image);
}

int TestHost::chkAbort(void* context) {
  TestHost* host = static_cast<TestHost*>(context);
  ++host->abortPolls;
  // Polls are counted, and the answer is never to abort.
  return 0;
}
