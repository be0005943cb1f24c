// What every effect module shares around a render: its identity in log
// records, the failure messages, progress, and the direction option list.
#pragma once

#include "runtime/oprecords.h"

// A module's name in its log records.
struct ModuleIdentity {
  const char* sourcePath;   // "../../src/ka..." of the module
  int operatorNumber;       // goes in the high 16 bits of the code word
};

enum : int { LogLevelFailure = 0x200 };

extern const char MessageNoStream0[];
extern const char MessageNoStream1[];
extern const char MessageNoImage[];
extern const char MessageNoScratch[];

// Writes one failure record through the logging services.
void logFailure(const ModuleIdentity& module, int line, const char* message);

// The failure message for a stream that could not be fetched.
const char* messageNoStream(int stream);

// (index + 0.5) / count, formed in extended precision, kept as a float; never
// 0 or 1.
float effectProgress(const OpRequest* request);

// Line scale that turns field rows into square-pixel units: 2.25 for
// 525-line video, 1.875 otherwise.
float lineScale(const OpRequest* request);

// The descriptor shared by every module with a direction: options are the
// codes 2, 4, 6, 8, and the first is the default.
extern uint32_t directionOptions[5];
constexpr OptionDescriptor directionDescriptor(uint16_t label) {
  return OptionDescriptor{DescriptorOptions, label, OptionsAreDirections,
                          directionOptions, 0};
}

// The parameter values of one render, in the order of the descriptors' tags
// (OPE4 first), as the value slots hold them between renders. Keeping them
// out of the slots lets one module render for several users at once.
enum : int { MaxParameters = 4 };
struct ParameterValues {
  int32_t at[MaxParameters];
};

// The value slot of every parameter descriptor (OPE4 onwards) of list.
ParameterValues readValueSlots(const OpTag* list);

// Every module's render core: one request rendered with the given values.
// The action function passes what the value slots hold; a host that runs
// several instances at once passes each its own values.
extern "C" int renderOperator(const OpRequest* request, const ParameterValues* values);

// The action function of every module (its OPE3 value): reads the value
// slots of the module's own descriptors and renders with them.
int slotAction(const OpRequest* request);

// A choice among three of the host's texts, numbered from firstText.
#define VX_TEXT_OPTIONS(firstText) {(firstText), (firstText) + 1, (firstText) + 2, 0}

// The operator list of a module: kind 1 for an effect on one clip, 0 for a
// transition; then the addresses of its two to four parameter descriptors,
// in the order the host shows them.
#define VX_OPERATOR_INFO(name, kind, version, ...)                                     \
  OperatorInfo<5 + VX_PICK_BY_COUNT(__VA_ARGS__, 4, 3, 2, )> name = {{                  \
      {OPE0, 0},                        /* always 0 */                                  \
      {OPE1, (kind)},                   /* 1: an effect on one clip; 0: a transition */ \
      {OPE3, VX_ADDRESS(slotAction)},   /* the action; the shell puts its own there */  \
      {OPE16, VX_ADDRESS(version)},     /* the version string */                        \
      {OPE13, 2},                       /* always 2 */                                  \
      VX_PICK_BY_COUNT(__VA_ARGS__, VX_PARAMETER_PAIRS4, VX_PARAMETER_PAIRS3,           \
                       VX_PARAMETER_PAIRS2, )(__VA_ARGS__)                              \
  }, 0}

// The descriptor pairs of VX_OPERATOR_INFO: OPE4 holds the first
// descriptor's address, OPE5 the second's, OPE6 the third's, OPE7 the fourth's.
#define VX_PARAMETER_PAIRS2(first, second) \
  {OPE4, VX_ADDRESS(first)}, {OPE5, VX_ADDRESS(second)}
#define VX_PARAMETER_PAIRS3(first, second, third) \
  VX_PARAMETER_PAIRS2(first, second), {OPE6, VX_ADDRESS(third)}
#define VX_PARAMETER_PAIRS4(first, second, third, fourth) \
  VX_PARAMETER_PAIRS3(first, second, third), {OPE7, VX_ADDRESS(fourth)}
// The argument after the first four of its arguments: with the descriptors
// followed by choices for four, three and two, the choice for their count.
#define VX_PICK_BY_COUNT(a, b, c, d, choice, ...) choice
