/*
 * Serves the host calls a module makes while one field renders. renderField points a thread-local
 * FieldHost at the job and runs renderOperator; the opGetField, opAllocImage, opFreeImage and
 * opPutField calls made meanwhile on that thread all go through it. Each image handed out owns its
 * own pixels, zero-filled or copied from an input, and stays in held until renderField returns,
 * even after it has gone back. opPutField copies a job-sized image into the job's output and marks
 * the render delivered.
 */
#include "frei0r/fieldhost.h"

#include <string.h>

#include <memory>
#include <vector>

namespace {

// An image handed to the module, with its own pixels; it goes back once,
// by opFreeImage or opPutField.
struct HeldImage {
  OpImage image;
  std::vector<uint32_t> pixels;
  bool returned = false;
};

struct FieldHost {
  const FieldJob* job;
  std::vector<std::unique_ptr<HeldImage>> held;
  bool delivered = false;

  // The image is heap-allocated, so the returned pointer stays valid while held grows. Its sides
  // are cast to 16 bits, so callers keep them within 0..MaxImageSide.
  OpImage* handOut(int width, int height, const uint32_t* fill) {
    auto held = std::make_unique<HeldImage>();
    held->pixels.assign((size_t)width * height, 0);
    if (fill) memcpy(held->pixels.data(), fill, held->pixels.size() * sizeof(uint32_t));
    held->image = OpImage{held->pixels.data(), (int16_t)width, (int16_t)height, 0, 0,
                          (int16_t)width, (int16_t)height};
    this->held.push_back(std::move(held));
    return &this->held.back()->image;
  }

  // The held image at address, if it has not gone back yet.
  HeldImage* find(OpImage* image) {
    for (auto& h : held)
      if (&h->image == image && !h->returned) return h.get();
    return nullptr;
  }
};

// Thread-local, so concurrent renders never see each other's host; it is null outside renderField,
// and every host call then gets null or -1.
thread_local FieldHost* current = nullptr;

}  // namespace

bool renderField(const FieldJob& job, const OpRequest& request, const ParameterValues& values) {
  FieldHost host;
  host.job = &job;
  current = &host;
  int result = renderOperator(&request, &values);
  current = nullptr;
  // A zero result is not enough: the module must also have put a job-sized field.
  return result == 0 && host.delivered;
}

extern "C" {

OpImage* opGetField(int stream, unsigned) {
  // Returns a copy of the input, so the module's writes never reach the caller's picture.
  if (!current || stream < 0 || stream >= current->job->streams) return nullptr;
  const FieldJob& job = *current->job;
  return current->handOut(job.width, job.height, job.input[stream]);
}

OpImage* opAllocImage(int width, int height, int, int) {
  if (!current) return nullptr;
  if (width == -1 && height == -1) {
    width = current->job->width;
    height = current->job->height;
  }
  // These bounds keep the 16-bit casts in handOut exact.
  if (width < 0 || height < 0 || width > MaxImageSide || height > MaxImageSide) return nullptr;
  return current->handOut(width, height, nullptr);
}

void opFreeImage(OpImage* image) {
  HeldImage* held = current ? current->find(image) : nullptr;
  if (held) held->returned = true;
}

// Only a field of the job's size counts as delivered.
int opPutField(OpImage* image) {
  HeldImage* held = current ? current->find(image) : nullptr;
  if (!held) return -1;
  held->returned = true;
  const FieldJob& job = *current->job;
  const OpImage& i = held->image;
  // A wrong-size image has still gone back, so it cannot be put a second time.
  if (i.width != job.width || i.height != job.height) return -1;
  for (int y = 0; y < job.height; ++y)
    memcpy(job.output + (size_t)y * job.width, i.pixels + (y + i.y) * i.stride + i.x,
           (size_t)job.width * sizeof(uint32_t));
  current->delivered = true;
  return 0;
}

int opChkAbort(void) { return 0; }

// No one reads the modules' failure records here.
int loggerPrepMessage(const char*) { return 0; }
int loggerMessageString(int, int, const char*, int, int) { return 0; }
}
