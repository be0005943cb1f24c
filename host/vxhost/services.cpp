/*
 * Provides the image services a plug-in calls during a render. The constructor installs a table of
 * static entry points whose context is this FieldHost, and the destructor restores whatever table
 * was installed before. renderField records the field being rendered and calls the plug-in's
 * action, and finish turns the faults, return code and delivered image into a Status. Images
 * handed out sit in live_, keyed by their record's address. Once given back they move to returned_
 * until the action ends, so a repeated or foreign pointer is told apart without being
 * dereferenced.
 */
#include "host/vxhost/services.h"

#include <stdio.h>
#include <string.h>
#include <algorithm>

// Module code may call out on a stack that is only 4-byte aligned; the
// services realign before touching SSE spill slots.
#define VX_SERVICE __attribute__((force_align_arg_pointer))

namespace vxhost {

namespace {

std::string size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

// The static services recover the host from context, which is this.
FieldHost::FieldHost() {
  services_.getField = &FieldHost::getFieldService;
  services_.putField = &FieldHost::putFieldService;
  services_.allocImage = &FieldHost::allocImageService;
  services_.freeImage = &FieldHost::freeImageService;
  services_.chkAbort = &FieldHost::chkAbortService;
  services_.context = this;
  // Keeping the previous table lets the destructor restore it, so hosts nest in last-in, first-out
  // order.
  previous_ = opInstallHost(&services_);
}

FieldHost::~FieldHost() { opInstallHost(previous_); }

OpImage* FieldHost::handOut(int width, int height, const Picture* content) {
  // Held through unique_ptr, so the record's address, which is the handle, stays put as the block
  // moves between live_ and returned_.
  auto block = std::make_unique<Block>();
  if (content) block->pixels = content->pixels;
  else block->pixels.assign((size_t)width * height, 0);
  OpImage& image = block->image;
  image.pixels = block->pixels.data();
  // Sizes are stored as int16_t. Stride equals width, so rows are packed and finish can bound the
  // record against the block's pixel count.
  image.stride = (int16_t)width;
  image.rows = (int16_t)height;
  image.x = image.y = 0;
  image.width = (int16_t)width;
  image.height = (int16_t)height;
  OpImage* handle = &block->image;
  live_.emplace(handle, std::move(block));
  return handle;
}

// Only addresses are compared, so an unknown pointer is never dereferenced; returned_ is searched
// one by one.
FieldHost::Lookup FieldHost::find(OpImage* image) const {
  if (live_.count(image)) return Lookup::Live;
  for (const auto& block : returned_)
    if (&block->image == image) return Lookup::Returned;
  return Lookup::Unknown;
}

// image must be in live_, which callers check with find first. The block moves to returned_
// instead of being freed, so its address stays taken and a later give-back of it is recognised as
// a repeat.
void FieldHost::retire(OpImage* image) {
  auto entry = live_.find(image);
  returned_.push_back(std::move(entry->second));
  live_.erase(entry);
}

// Each distinct message is kept once, so a plug-in repeating a mistake produces one line.
void FieldHost::fault(const std::string& what) {
  if (std::find(faults_.begin(), faults_.end(), what) == faults_.end()) faults_.push_back(what);
}

VX_SERVICE OpImage* FieldHost::getFieldService(void* context, int stream, unsigned index) {
  auto* host = static_cast<FieldHost*>(context);
  // Outside renderField there is no request or input to answer from, so the call is a fault, not a
  // refusal.
  if (!host->active_) {
    host->fault("asked for a field outside a render");
    return nullptr;
  }
  // Refusals go to note_, not faults_: the plug-in may cope with the null, and note_ only shows if
  // the plug-in then returns non-zero.
  if (stream < 0 || stream >= host->streams_) {
    host->note_ = "it asked for stream " + std::to_string(stream) + ", and it has " +
                  std::to_string(host->streams_) + " input(s)";
    return nullptr;
  }
  if (index != host->request_->index) {
    host->note_ = "it asked for field " + std::to_string(index) + " while field " +
                  std::to_string(host->request_->index) + " was being rendered";
    return nullptr;
  }
  // Every call hands out a new image at the field size taken from the first input, and that image
  // must be given back.
  return host->handOut(host->width_, host->height_, host->inputs_[stream]);
}

VX_SERVICE OpImage* FieldHost::allocImageService(void* context, int width, int height, int, int) {
  auto* host = static_cast<FieldHost*>(context);
  if (!host->active_) {
    host->fault("asked for an image outside a render");
    return nullptr;
  }
  // -1 by -1 asks for an image of the current field's size; kind and flags are ignored.
  if (width == -1 && height == -1) {
    width = host->width_;
    height = host->height_;
  }
  if (width < 1 || height < 1 || width > MaxImageSide || height > MaxImageSide) {
    host->note_ = "it asked for an image of " + size(width, height);
    return nullptr;
  }
  return host->handOut(width, height, nullptr);
}

VX_SERVICE void FieldHost::freeImageService(void* context, OpImage* image) {
  auto* host = static_cast<FieldHost*>(context);
  // Any pointer that is not live is recorded as a fault, and none is dereferenced.
  switch (host->find(image)) {
    case Lookup::Live: host->retire(image); break;
    case Lookup::Returned: host->fault("gave back an image twice"); break;
    case Lookup::Unknown: host->fault("gave back an image that vxhost never handed out"); break;
  }
}

VX_SERVICE int FieldHost::putFieldService(void* context, OpImage* image) {
  auto* host = static_cast<FieldHost*>(context);
  switch (host->find(image)) {
    case Lookup::Live: break;
    case Lookup::Returned:
      // delivered_ tells apart delivering the output twice from delivering an image already freed.
      host->fault(image == host->delivered_ ? "delivered its output twice"
                                            : "delivered an image it had already given back");
      return -1;
    case Lookup::Unknown:
      host->fault("delivered an image that vxhost never handed out");
      return -1;
  }
  // A second delivery is still retired so it is not also reported as kept; the first output
  // remains the one used.
  if (host->delivered_) {
    host->fault("delivered a second output field");
    host->retire(image);
    return -1;
  }
  host->retire(image);
  host->delivered_ = image;
  return 0;
}

// Never asks the plug-in to stop.
VX_SERVICE int FieldHost::chkAbortService(void*) { return 0; }

Status FieldHost::renderField(const PluginLibrary& library, const OpRequest& request,
                              const Picture* const* inputs, Picture& output) {
  const Plugin& plugin = library.plugin();
  request_ = &request;
  inputs_ = inputs;
  streams_ = plugin.streams();
  width_ = inputs[0]->width;
  height_ = inputs[0]->height;
  // The previous field's state is cleared before the action runs, since the services read it
  // during the call.
  faults_.clear();
  note_.clear();
  delivered_ = nullptr;
  active_ = true;
  std::string clobbered;
  int result = library.action(request, clobbered);
  // Cleared straight after the action, so service calls outside it count as faults.
  active_ = false;
  // A non-empty clobbered from library.action becomes a fault naming it.
  if (!clobbered.empty()) fault("returned with " + clobbered + " changed");
  Status status = finish(result, output);
  // Cleared only after finish, which copies the delivered image out of its block in returned_;
  // this frees every block of the call.
  live_.clear();
  returned_.clear();
  delivered_ = nullptr;
  // The prefix names the plug-in and the field, e.g. field 7 of 500.
  return status.within(plugin.name() + " failed at field " + std::to_string(request.index) +
                       " of " + std::to_string(request.count));
}

Status FieldHost::finish(int result, Picture& output) {
  // Faults outrank the return code, so a plug-in that broke the contract fails even when it
  // returned 0.
  if (!live_.empty())
    fault("kept " + std::to_string(live_.size()) + " image(s) it should have given back");
  if (!faults_.empty()) {
    std::string all;
    for (const std::string& f : faults_) all += (all.empty() ? "it " : "; it ") + f;
    return Status::failure(all + " (a fault in the plug-in)");
  }
  if (result != 0)
    return Status::failure("it returned " + std::to_string(result) +
                           (note_.empty() ? std::string() : " after " + note_));
  if (!delivered_) return Status::failure("it returned 0 without delivering a field");

  // The record is the plug-in's to read only; check it before copying.
  const OpImage& image = *delivered_;
  // Valid because Block keeps image as its first member and delivered_ was found among the host's
  // own blocks.
  const auto* block = reinterpret_cast<const Block*>(delivered_);
  if (image.width != width_ || image.height != height_)
    return Status::failure("it delivered " + size(image.width, image.height) + " for a field of " +
                           size(width_, height_) + " (a fault in the plug-in)");
  // The plug-in could have altered the record, so the region to copy is bounded inside the block.
  // For example, stride 720, x and y 0 and a 720 by 288 field may read at most 288 × 720 pixels.
  if (image.pixels != block->pixels.data() || image.x < 0 || image.y < 0 ||
      image.x + image.width > image.stride ||
      (size_t)(image.y + image.height) * image.stride > block->pixels.size())
    return Status::failure("it delivered an image whose record it had changed (a fault in the plug-in)");
  output.resize(width_, height_);
  for (int y = 0; y < height_; ++y)
    memcpy(output.row(y), image.pixels + (size_t)(image.y + y) * image.stride + image.x,
           width_ * sizeof(uint32_t));
  return Status();
}

}  // namespace vxhost
