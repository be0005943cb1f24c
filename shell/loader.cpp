#include "shell/loader.h"

#include <string.h>

#include "shell/platform.h"
#include "shell/services.h"

using namespace aout;

namespace {

uint32_t wordAt(const uint8_t* p) {
  uint32_t value;
  memcpy(&value, p, 4);
  return value;
}

void putWord(uint8_t* p, uint32_t value) { memcpy(p, &value, 4); }

// The entry's image address; the last matching symbol wins.
bool findEntry(const ModuleLayout& layout, uint32_t* value) {
  bool found = false;
  ModuleSymbol symbol;
  for (uint32_t k = 0; k < layout.symbolCount; ++k)
    if (layout.symbol(k, &symbol) && symbol.type == SymbolText && symbol.name &&
        strcmp(symbol.name, EntrySymbol) == 0) {
      *value = symbol.value;
      found = true;
    }
  return found;
}

// What a relocation record asks for, decided once from its fields.
enum class RelocationKind {
  Skipped,               // a field of 1 or 2 bytes: left as the image holds it
  LocalText,             // absolute address in text
  LocalTextPcRelative,   // text to text: nothing moves
  LocalData,             // absolute address in data
  LocalDataPcRelative,   // text to data
  ExternalAbsolute,      // a service's address
  ExternalPcRelative,    // a call or jump to a service
  Refused,               // no rule: a field outside its segment, a segment other
                         // than text and data, or an external or pc-relative
                         // record among the data relocations
};

struct Relocation {
  RelocationKind kind;
  int32_t address;   // of the field, from the start of its own segment
  uint32_t symbol;   // symbol index of an external record
};

Relocation classify(const uint8_t* record, uint32_t segmentSize, bool inText) {
  int32_t address = (int32_t)wordAt(record);
  uint32_t info = wordAt(record + 4);
  uint32_t target = info & RelocSymbolMask;
  bool pcRelative = (info & RelocPcRelative) != 0, external = (info & RelocExternal) != 0;
  Relocation r = {RelocationKind::Refused, address, target};
  if (((info >> RelocLengthShift) & RelocLengthMask) != RelocLengthWord)
    r.kind = RelocationKind::Skipped;
  else if (address < 0 || (uint64_t)address + 4 > segmentSize || (!inText && (external || pcRelative)))
    r.kind = RelocationKind::Refused;
  else if (external)
    r.kind = pcRelative ? RelocationKind::ExternalPcRelative : RelocationKind::ExternalAbsolute;
  else if (target == SegmentText)
    r.kind = pcRelative ? RelocationKind::LocalTextPcRelative : RelocationKind::LocalText;
  else if (target == SegmentData)
    r.kind = pcRelative ? RelocationKind::LocalDataPcRelative : RelocationKind::LocalData;
  return r;
}

// Relocates the copy of one segment (text, or data) in its region, reading
// every field's stored value A from the pristine image. Image addresses of
// data start at the text size T; text and data are the regions' run-time
// addresses, P the field's, S the service bound to the record's symbol.
// False, with the refused record named, at the first record with no rule.
bool relocateSegment(const ModuleLayout& layout, const LoadedModule& m, bool inText,
                     RelocationRefusal* refusal) {
  const uint8_t* records = inText ? layout.textRelocations : layout.dataRelocations;
  uint32_t count = inText ? layout.textRelocationCount : layout.dataRelocationCount;
  uint32_t size = inText ? layout.textSize : layout.dataSize;
  const uint8_t* pristine = inText ? layout.text : layout.data;
  uint8_t* region = static_cast<uint8_t*>(inText ? m.textRegion : m.dataRegion);
  uint32_t text = (uint32_t)(uintptr_t)m.textRegion;
  uint32_t data = (uint32_t)(uintptr_t)m.dataRegion;
  for (uint32_t k = 0; k < count; ++k) {
    Relocation r = classify(records + k * RelocationSize, size, inText);
    uint32_t value = 0;
    switch (r.kind) {
      case RelocationKind::Skipped:
        continue;
      case RelocationKind::Refused:
        if (refusal) *refusal = RelocationRefusal{inText, k, r.address};
        return false;
      case RelocationKind::LocalText:   // A + text
        value = wordAt(pristine + r.address) + text;
        break;
      case RelocationKind::LocalTextPcRelative:   // A: the distance within text does not move
        value = wordAt(pristine + r.address);
        break;
      case RelocationKind::LocalData:   // A - T + data
        value = wordAt(pristine + r.address) - m.textSize + data;
        break;
      case RelocationKind::LocalDataPcRelative:   // A - T + data - text
        value = wordAt(pristine + r.address) - m.textSize + data - text;
        break;
      case RelocationKind::ExternalAbsolute:   // S
        value = (uint32_t)(uintptr_t)ServiceFor(layout, r.symbol);
        break;
      case RelocationKind::ExternalPcRelative:   // S - (P + 4)
        value = (uint32_t)(uintptr_t)ServiceFor(layout, r.symbol) - (text + (uint32_t)r.address + 4);
        break;
    }
    putWord(region + r.address, value);
  }
  return true;
}

}  // namespace

bool ModuleLayout::symbol(uint32_t index, ModuleSymbol* out) const {
  if (index >= symbolCount) return false;
  const uint8_t* record = symbols + index * SymbolSize;
  uint32_t nameOffset = wordAt(record + SymbolNameOffset);
  out->type = record[SymbolTypeOffset];
  out->value = wordAt(record + SymbolValueOffset);
  out->name = nullptr;
  if (nameOffset < stringsLength &&
      memchr(strings + nameOffset, 0, stringsLength - nameOffset))
    out->name = reinterpret_cast<const char*>(strings + nameOffset);
  return true;
}

LoadResult readLayout(const uint8_t* image, size_t length, ModuleLayout* layout) {
  if (length < 4 || wordAt(image) != Omagic) return LoadResult::BadMagic;
  if (length < HeaderSize) return LoadResult::Truncated;
  uint32_t header[8];
  for (int k = 0; k < 8; ++k) header[k] = wordAt(image + 4 * k);

  // Every part in turn; the sum is formed in 64 bits so it cannot wrap.
  uint64_t sizes[5] = {header[WordTextSize], header[WordDataSize],
                       header[WordTextRelocationsSize], header[WordDataRelocationsSize],
                       header[WordSymbolsSize]};
  uint64_t start[6];
  start[0] = HeaderSize;
  for (int k = 0; k < 5; ++k) start[k + 1] = start[k] + sizes[k];
  if (start[5] > length) return LoadResult::Truncated;

  layout->textSize = header[WordTextSize];
  layout->dataSize = header[WordDataSize];
  layout->text = image + start[0];
  layout->data = image + start[1];
  layout->textRelocations = image + start[2];
  layout->dataRelocations = image + start[3];
  layout->symbols = image + start[4];
  layout->strings = image + start[5];
  layout->stringsLength = length - start[5];
  // Trailing bytes of a table that do not make a whole record are ignored.
  layout->textRelocationCount = header[WordTextRelocationsSize] / RelocationSize;
  layout->dataRelocationCount = header[WordDataRelocationsSize] / RelocationSize;
  layout->symbolCount = header[WordSymbolsSize] / SymbolSize;

  return LoadResult::Loaded;
}

LoadResult LoadModule(const uint8_t* image, size_t length, LoadedModule* module,
                      RelocationRefusal* refusal) {
  ModuleLayout layout;
  LoadResult result = readLayout(image, length, &layout);
  if (result != LoadResult::Loaded) return result;
  uint32_t entry = 0;
  if (!findEntry(layout, &entry) || entry >= layout.textSize) return LoadResult::NoEntry;

  LoadedModule m = {};
  m.textSize = layout.textSize;
  m.dataSize = layout.dataSize;
  m.textRegion = platformAllocate(m.textSize, Protection::ReadWriteExecute);
  m.dataRegion = platformAllocate(m.dataSize, Protection::ReadWrite);
  if (!m.textRegion || !m.dataRegion) {
    (void)platformLastError();   // nothing to report it to; the load just fails
    unloadModule(&m);
    return LoadResult::NoMemory;
  }
  memcpy(m.textRegion, layout.text, m.textSize);
  memcpy(m.dataRegion, layout.data, m.dataSize);
  // Text is relocated while still writable, data after text is sealed.
  bool relocated = relocateSegment(layout, m, true, refusal);
  if (relocated) {
    platformProtect(m.textRegion, m.textSize, Protection::ReadExecute);
    relocated = relocateSegment(layout, m, false, refusal);
  }
  if (!relocated) {
    unloadModule(&m);
    return LoadResult::BadRelocation;
  }

  m.entry = reinterpret_cast<ModuleEntry>(static_cast<uint8_t*>(m.textRegion) + entry);
  platformLock(m.textRegion, m.textSize);
  platformLock(m.dataRegion, m.dataSize);
  platformFlushInstructions(m.textRegion, m.textSize);
  *module = m;
  return LoadResult::Loaded;
}

void unloadModule(LoadedModule* module) {
  if (module->textRegion) platformRelease(module->textRegion, module->textSize);
  if (module->dataRegion) platformRelease(module->dataRegion, module->dataSize);
  module->textRegion = module->dataRegion = nullptr;
}
