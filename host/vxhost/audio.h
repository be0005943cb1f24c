// The sound of an output. vxhost renders pictures itself; the sound goes
// straight from the input files into the encoding ffmpeg, through a filter
// graph that cuts each clip's track to the pictures used, fills a clip
// without sound with silence, and crossfades from one clip to the next.
#pragma once

#include <string>
#include <vector>

#include "host/vxhost/status.h"

namespace vxhost {

enum class AudioMode { Keep, Mix, None };

Status parseAudioMode(const std::string& text, AudioMode& mode);

// One clip's part in the sound track.
struct AudioSource {
  std::string file;       // empty: silence (a built-in clip, a still, a file without sound)
  double start = 0;       // seconds into the file
  double duration = 0;    // seconds used; a shorter track is padded with silence
};

// The first source plays from the start of the output; a second one starts
// at fadeStart and fades in over fadeLength seconds while the first fades
// out, as FFmpeg's xfade does with pictures.
struct AudioPlan {
  std::vector<AudioSource> sources;   // none, one (kept) or two (crossfaded)
  double fadeStart = 0;
  double fadeLength = 0;
  bool hasSound() const;
};

// ffmpeg arguments for an encoder whose input 0 is the pictures: the sound
// files as further inputs, the filter graph and the maps. Empty when no
// source has sound.
std::vector<std::string> audioArguments(const AudioPlan& plan);

}  // namespace vxhost
