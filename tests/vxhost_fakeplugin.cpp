// A plug-in for the host's tests, built as ordinary code: an effect (or,
// built with FAKE_TRANSITION, a transition) whose "behaviour" option makes
// it keep or break the image contract, or take its process down, on purpose.
//
// When it behaves, the output is its stream 0 field (the effect) or its
// stream 1 field (the transition) with the first pixel replaced by a record
// of the request: Y = index, Cb = flags, Cr = count. The behaviour option has
// a label no effect uses, so the host names it param1.
//
// On Windows it builds as a DLL whose faults are real exceptions (an access
// violation for a crash), with two more: a stack overflow and an illegal
// instruction.
#include <signal.h>
#include <unistd.h>
#if defined(_WIN32)
#include <windows.h>
#endif

#include "host/opservices.h"
#include "host/vxhost/picture.h"

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#define FAKE_HIDDEN
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#define FAKE_HIDDEN __attribute__((visibility("hidden")))
#endif

namespace {

enum Behaviour : int32_t {
  Behave, FreeTwice, KeepInput, FreeUnknown, Fail, DeliverSmall, DeliverTwice, AskOtherField, Crash,
  Trap, Hang, Clobber, Exit, CrashAtFieldThree,
#if defined(_WIN32)
  Overflow, Illegal,
#endif
  BehaviourCount
};

uint32_t behaviours[BehaviourCount + 1] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
#if defined(_WIN32)
                                           15, 16,
#endif
                                           0};
uint32_t directions[5] = {2, 4, 6, 8, 0};
OptionDescriptor behaviour = {DescriptorOptions, 0x200, OptionsAreTexts, behaviours, 0};
OptionDescriptor direction = {DescriptorOptions, 0x55, OptionsAreDirections, directions, 0};
RangeDescriptor spin = {DescriptorRange, 0x0C, 0, 0x0E, 0, 0, 10, 2};
const char version[] = "fake plug-in 1";

#ifdef FAKE_TRANSITION
constexpr uintptr_t Kind = 0;
#else
constexpr uintptr_t Kind = 1;
#endif

}  // namespace

extern "C" int OperatorAction(const OpRequest* request);

namespace {

OpTag info[] = {
    {OPE0, 0}, {OPE1, Kind}, {OPE3, (uintptr_t)&OperatorAction}, {OPE16, (uintptr_t)version},
    {OPE13, 2}, {OPE4, (uintptr_t)&behaviour}, {OPE5, (uintptr_t)&direction},
    {OPE6, (uintptr_t)&spin}, {0, 0},
};

void mark(OpImage* image, const OpRequest* request) {
  image->pixels[image->y * image->stride + image->x] =
      vxhost::packPixel(request->index & 0xFF, request->flags & 0xFF, request->count & 0xFF);
}

int misbehave(OpImage* input, OpImage* output) {
  static OpImage stranger;
  switch (behaviour.value) {
    case FreeTwice: opFreeImage(input); break;
    case KeepInput: return opPutField(output);
    case FreeUnknown: opFreeImage(&stranger); break;
    case Fail:
      opFreeImage(output);
      opFreeImage(input);
      return -1;
    case DeliverSmall:
      opFreeImage(output);
      output = opAllocImage(1, 1, 1, 0);
      break;
    case DeliverTwice:
      opFreeImage(input);
      opPutField(output);
      return opPutField(output);
  }
  opFreeImage(input);
  return opPutField(output);
}

unsigned fieldToAsk(const OpRequest* request) {
  return behaviour.value == AskOtherField ? request->index + 1 : request->index;
}

int renderEffect(const OpRequest* request) {
  OpImage* input = opGetField(0, fieldToAsk(request));
  if (!input) return -1;
  OpImage* output = opAllocImage(-1, -1, 1, 0);
  if (!output) {
    opFreeImage(input);
    return -1;
  }
  for (int y = 0; y < input->height; ++y)
    for (int x = 0; x < input->width; ++x)
      output->pixels[(output->y + y) * output->stride + output->x + x] =
          input->pixels[(input->y + y) * input->stride + input->x + x];
  mark(output, request);
  return misbehave(input, output);
}

// As the shape transitions do: stream 1 first, a scratch image of half the
// size whose stride and rows are its width and height, and the stream 1
// field delivered in place.
int renderTransition(const OpRequest* request) {
  OpImage* incoming = opGetField(1, fieldToAsk(request));
  if (!incoming) return -1;
  OpImage* outgoing = opGetField(0, request->index);
  if (!outgoing) {
    opFreeImage(incoming);
    return -1;
  }
  OpImage* scratch = opAllocImage((outgoing->width + 1) / 2, (outgoing->height + 1) / 2, 1, 0);
  if (!scratch || scratch->stride != (outgoing->width + 1) / 2 ||
      scratch->rows != (outgoing->height + 1) / 2) {
    if (scratch) opFreeImage(scratch);
    opFreeImage(outgoing);
    opFreeImage(incoming);
    return -1;
  }
  scratch->pixels[scratch->stride * scratch->rows - 1] = 0;   // the last pixel is there
  opFreeImage(scratch);
  mark(incoming, request);
  return misbehave(outgoing, incoming);
}

#if defined(_WIN32)
// A write through a null pointer that the compiler cannot see coming.
void crash() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 0;
}
void hang() { Sleep(INFINITE); }
int overflow(int depth) {
  volatile char frame[4096];
  frame[0] = (char)depth;
  return overflow(depth + 1) + frame[0];
}
#else
void crash() { raise(SIGSEGV); }
void hang() { pause(); }
#endif

int action(const OpRequest* request) {
  if (request->code != OpRender) return 0;
  switch (behaviour.value) {
    case Crash: crash(); break;
    case Trap: asm volatile("int3"); break;
    case Hang: for (;;) hang();
    case Exit: _exit(3);
    case CrashAtFieldThree: if (request->index == 3) crash(); break;
#if defined(_WIN32)
    case Overflow: return overflow(0);
    case Illegal: asm volatile("ud2"); break;
#endif
  }
  opChkAbort();
  return Kind == 1 ? renderEffect(request) : renderTransition(request);
}

}  // namespace

// The action's result in eax, and in edx whether to return with the
// callee-saved registers clobbered.
extern "C" FAKE_HIDDEN uint64_t fakeActionAndClobber(const OpRequest* request) {
  return (uint32_t)action(request) | (uint64_t)(behaviour.value == Clobber) << 32;
}

FAKE_EXPORT OpTag* GetOperatorInfo() { return info; }

#if defined(__i386__)
// OperatorAction(request): fakeActionAndClobber, then, when asked, ebx,
// esi, edi and ebp overwritten on the way out, as a broken module leaves them.
// Windows C names carry a leading underscore, and the export is a linker
// directive there.
#if defined(_WIN32)
#define FAKE_C_NAME(name) "_" name
#define FAKE_ELF_ONLY(text) ""
asm(".section .drectve\n .ascii \" -export:OperatorAction\"\n");
#else
#define FAKE_C_NAME(name) name
#define FAKE_ELF_ONLY(text) text
#endif
asm("        .text\n"
    "        .globl  " FAKE_C_NAME("OperatorAction") "\n"
    FAKE_ELF_ONLY("        .type   OperatorAction, @function\n")
    FAKE_C_NAME("OperatorAction") ":\n"
    "        pushl   4(%esp)\n"
    "        call    " FAKE_C_NAME("fakeActionAndClobber") "\n"
    "        addl    $4, %esp\n"
    "        testl   %edx, %edx\n"
    "        jz      1f\n"
    "        movl    $0x0BADF00D, %ebx\n"
    "        movl    %ebx, %esi\n"
    "        movl    %ebx, %edi\n"
    "        movl    %ebx, %ebp\n"
    "1:      ret\n"
    FAKE_ELF_ONLY("        .size   OperatorAction, .-OperatorAction\n"));
#else
FAKE_EXPORT int OperatorAction(const OpRequest* request) { return (int)fakeActionAndClobber(request); }
#endif
