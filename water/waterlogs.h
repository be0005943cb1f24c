// How each water module signs its log records: the module's source path and
// operator number, and the line number each failure reports. The line
// numbers are fixed per module, not the lines of this code.
#pragma once

#include "runtime/operator.h"

struct WaterLog {
  ModuleIdentity identity;
  int lineNoStream0;   // the source field could not be fetched
  int lineNoStream1;   // the incoming field could not be fetched (transitions)
  int lineNoImage;     // the output image could not be allocated
};

inline constexpr WaterLog Ripple1Log = {{"../../src/karipple1", 3501}, 31, 31, 38};
inline constexpr WaterLog Drop1Log = {{"../../src/kadrop1", 3500}, 31, 31, 38};
inline constexpr WaterLog Ripple2Log = {{"../../src/karipple2", 3408}, 31, 31, 38};
inline constexpr WaterLog Drop2Log = {{"../../src/kadrop2", 3404}, 31, 31, 38};
