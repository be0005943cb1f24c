// aoutconv: turns the relocatable ELF32 i386 object that module.ld produces
// into the a.out OMAGIC image a plug-in carries.
//
// References to defined symbols become local relocations (segment 4 or 6)
// holding image addresses; references to undefined symbols stay external,
// by index into the a.out symbol table; pc-relative references inside one
// segment are resolved here and need no relocation. Every name gets the
// a.out leading underscore. Anything without a rule (another section, another
// relocation type, an undefined symbol no service binds, a reference to one
// with an addend) fails the build with a message naming it.
#include <elf.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/aout.h"
#include "shell/servicenames.h"

namespace {

struct Failure {
  std::string message;
};

// It always throws, so marking it noreturn lets segmentOf end without a return statement.
[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

#define VX_NAME(name, function) name,
// VX_SERVICE_BINDINGS expands VX_NAME once for each binding, and only the names are kept here.
const char* const serviceNames[] = {VX_SERVICE_BINDINGS(VX_NAME)};
#undef VX_NAME

// Linear search over the bound service names, compared by exact string.
bool isService(const std::string& name) {
  for (const char* known : serviceNames)
    if (name == known) return true;
  return false;
}

class ElfObject {
 public:
  explicit ElfObject(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() < sizeof(Elf32_Ehdr)) fail("not an ELF object: too short");
    const Elf32_Ehdr* h = header();
    // The object must start with the ELF magic and be 32-bit, little-endian, i386 and relocatable.
    // Anything else fails here, before any section is read.
    if (memcmp(h->e_ident, ELFMAG, SELFMAG) != 0 || h->e_ident[EI_CLASS] != ELFCLASS32 ||
        h->e_ident[EI_DATA] != ELFDATA2LSB || h->e_machine != EM_386 || h->e_type != ET_REL)
      fail("not a relocatable ELF32 i386 object");
    // The uint64_t arithmetic keeps a large e_shoff or e_shnum from wrapping around in 32 bits and
    // passing the check.
    if (h->e_shoff + (uint64_t)h->e_shnum * sizeof(Elf32_Shdr) > bytes_.size())
      fail("section headers reach past the end of the object");
  }

  const Elf32_Ehdr* header() const { return reinterpret_cast<const Elf32_Ehdr*>(bytes_.data()); }
  int sectionCount() const { return header()->e_shnum; }
  const Elf32_Shdr& section(int k) const {
    return reinterpret_cast<const Elf32_Shdr*>(bytes_.data() + header()->e_shoff)[k];
  }
  std::string sectionName(int k) const {
    return string(header()->e_shstrndx, section(k).sh_name);
  }
  std::string string(int table, uint32_t offset) const {
    const Elf32_Shdr& s = section(table);
    if (offset >= s.sh_size) fail("name outside its string table");
    const char* p = reinterpret_cast<const char*>(bytes_.data() + s.sh_offset + offset);
    // strnlen stops at the end of the string table, so a name with no terminator ends there.
    return std::string(p, strnlen(p, s.sh_size - offset));
  }
  template <class T>
  std::vector<T> table(int k) const {
    const Elf32_Shdr& s = section(k);
    if (s.sh_offset + (uint64_t)s.sh_size > bytes_.size()) fail("section past the end: " + sectionName(k));
    // Only whole entries are copied, and a trailing partial entry is dropped. memcpy also avoids
    // reading the file's bytes through a misaligned pointer.
    std::vector<T> items(s.sh_size / sizeof(T));
    memcpy(items.data(), bytes_.data() + s.sh_offset, items.size() * sizeof(T));
    return items;
  }
  std::vector<uint8_t> contents(int k) const {
    const Elf32_Shdr& s = section(k);
    // A NOBITS section has no bytes in the file, so it comes back zero-filled at its declared
    // size.
    if (s.sh_type == SHT_NOBITS) return std::vector<uint8_t>(s.sh_size, 0);
    if (s.sh_offset + (uint64_t)s.sh_size > bytes_.size()) fail("section past the end: " + sectionName(k));
    return std::vector<uint8_t>(bytes_.begin() + s.sh_offset, bytes_.begin() + s.sh_offset + s.sh_size);
  }

 private:
  std::vector<uint8_t> bytes_;
};

uint32_t readWord(const std::vector<uint8_t>& v, uint32_t at) {
  uint32_t w;
  // Reads through memcpy, because relocation offsets need not be 4-aligned.
  memcpy(&w, v.data() + at, 4);
  return w;
}
void writeWord(std::vector<uint8_t>& v, uint32_t at, uint32_t w) { memcpy(v.data() + at, &w, 4); }

struct AoutSymbol {
  std::string name;
  // type is one of aout's Symbol constants. value is an image address, or 0 for an undefined
  // symbol.
  uint8_t type;
  uint32_t value;
};

class Converter {
 public:
  explicit Converter(const ElfObject& elf) : elf_(elf) {}

  std::vector<uint8_t> convert() {
    findSections();
    // text_ must be loaded before readSymbols, because imageAddress adds text_.size() to data
    // symbols. If a section is absent, its index stays 0 and its segment stays empty.
    text_ = textIndex_ ? elf_.contents(textIndex_) : std::vector<uint8_t>();
    data_ = dataIndex_ ? elf_.contents(dataIndex_) : std::vector<uint8_t>();
    readSymbols();
    // Section 0 is ELF's null section. A REL section's sh_info names the section that it patches.
    for (int k = 1; k < elf_.sectionCount(); ++k) {
      const Elf32_Shdr& s = elf_.section(k);
      if (s.sh_type == SHT_RELA) fail("relocations with addends have no rule: " + elf_.sectionName(k));
      if (s.sh_type != SHT_REL) continue;
      if ((int)s.sh_info == textIndex_) convertRelocations(k, true);
      else if ((int)s.sh_info == dataIndex_) convertRelocations(k, false);
      else fail("relocations for a section with no rule: " + elf_.sectionName(s.sh_info));
    }
    return write();
  }

 private:
  void findSections() {
    for (int k = 1; k < elf_.sectionCount(); ++k) {
      const Elf32_Shdr& s = elf_.section(k);
      std::string name = elf_.sectionName(k);
      // The symbol table is found by type, and .text and .data by name. Other sections pass only
      // if they take no memory or are empty. If a name repeats, the last one wins.
      if (s.sh_type == SHT_SYMTAB) {
        symtabIndex_ = k;
      } else if (name == ".text") {
        textIndex_ = k;
      } else if (name == ".data") {
        dataIndex_ = k;
      } else if ((s.sh_flags & SHF_ALLOC) && s.sh_size > 0) {
        fail("section with no rule: " + name);
      }
    }
    if (!symtabIndex_) fail("the object has no symbol table");
  }

  // Defined global symbols keep their place; undefined ones are listed as
  // they are first referenced. The entry comes first.
  void readSymbols() {
    elfSymbols_ = elf_.table<Elf32_Sym>(symtabIndex_);
    int strings = elf_.section(symtabIndex_).sh_link;
    aoutIndex_.assign(elfSymbols_.size(), -1);
    bool entry = false;
    // Pass 0 takes only the entry symbol and pass 1 the other globals, so the entry always gets
    // a.out index 0. For example, defined globals [a, entry, b] become [entry, a, b]. Local and
    // undefined symbols are skipped here.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t k = 1; k < elfSymbols_.size(); ++k) {
        const Elf32_Sym& s = elfSymbols_[k];
        if (ELF32_ST_BIND(s.st_info) == STB_LOCAL || s.st_shndx == SHN_UNDEF) continue;
        std::string name = "_" + elf_.string(strings, s.st_name);
        bool isEntry = name == aout::EntrySymbol;
        if (isEntry != (pass == 0)) continue;
        entry |= isEntry;
        aoutIndex_[k] = (int)symbols_.size();
        symbols_.push_back(AoutSymbol{name, segmentOf(s.st_shndx, name) == aout::SegmentText
                                                 ? aout::SymbolText : aout::SymbolData,
                                      imageAddress(s)});
      }
    if (!entry) fail(std::string("no entry symbol ") + aout::EntrySymbol);
  }

  // Symbols under special section indices such as SHN_ABS or SHN_COMMON match neither segment, so
  // they fail.
  uint32_t segmentOf(uint32_t shndx, const std::string& what) const {
    if ((int)shndx == textIndex_) return aout::SegmentText;
    if ((int)shndx == dataIndex_) return aout::SegmentData;
    fail("symbol in a section with no rule: " + what);
  }

  uint32_t imageAddress(const Elf32_Sym& s) const {
    // Data follows text in the image. For example, with 0x100 bytes of text, a data symbol at 8
    // has image address 0x108.
    return s.st_value + (segmentOf(s.st_shndx, "symbol") == aout::SegmentData ? text_.size() : 0);
  }

  int undefinedIndex(size_t k, const std::string& name) {
    // The first reference appends the symbol. Later references reuse its index. A name that no
    // service binds fails here.
    if (aoutIndex_[k] < 0) {
      if (!isService(name)) fail("undefined symbol no service binds: " + name);
      aoutIndex_[k] = (int)symbols_.size();
      symbols_.push_back(AoutSymbol{name, aout::SymbolUndefined, 0});
    }
    return aoutIndex_[k];
  }

  void convertRelocations(int section, bool inText) {
    std::vector<uint8_t>& segment = inText ? text_ : data_;
    uint32_t segmentBase = inText ? 0 : (uint32_t)text_.size();
    std::vector<uint8_t>& out = inText ? textRelocations_ : dataRelocations_;
    int strings = elf_.section(symtabIndex_).sh_link;
    for (const Elf32_Rel& r : elf_.table<Elf32_Rel>(section)) {
      uint32_t type = ELF32_R_TYPE(r.r_info);
      size_t symbolIndex = ELF32_R_SYM(r.r_info);
      if (symbolIndex >= elfSymbols_.size()) fail("relocation names no symbol");
      const Elf32_Sym& s = elfSymbols_[symbolIndex];
      std::string name = ELF32_ST_TYPE(s.st_info) == STT_SECTION
                             ? elf_.sectionName(s.st_shndx)
                             : "_" + elf_.string(strings, s.st_name);
      if (type != R_386_32 && type != R_386_PC32)
        fail("relocation type " + std::to_string(type) + " has no rule, against " + name);
      // The 4ull keeps r_offset + 4 from wrapping.
      if (r.r_offset + 4ull > segment.size()) fail("relocation outside its section, against " + name);
      bool pcRelative = type == R_386_PC32;
      uint32_t place = segmentBase + r.r_offset;   // P, as an image address
      // REL entries keep their addend in the word being patched.
      uint32_t addend = readWord(segment, r.r_offset);

      if (s.st_shndx == SHN_UNDEF) {
        // External: the field holds what the format stores, 0 or -(address + 4).
        // The loader does not read it, so an addend beyond a call's own -4
        // would be lost.
        if (!inText) fail("a data reference to an undefined symbol has no rule: " + name);
        // A pc-relative call must hold -4, and an absolute reference must hold 0. Any other value
        // would be the addend that the loader drops.
        if (addend != (pcRelative ? (uint32_t)-4 : 0u))
          fail("an external reference with an addend has no rule: " + name + "+" +
               std::to_string((int32_t)(addend + (pcRelative ? 4 : 0))));
        int index = undefinedIndex(symbolIndex, name);
        // For example, a call field at offset 0x10 becomes -(0x14), which is 0xFFFFFFEC.
        writeWord(segment, r.r_offset, pcRelative ? -(r.r_offset + 4) : 0);
        emit(out, r.r_offset, aout::relocationWord(index, pcRelative, true));
        continue;
      }
      uint32_t targetSegment = segmentOf(s.st_shndx, name);
      uint32_t target = imageAddress(s) + addend;   // S + A
      if (!pcRelative) {
        // Stores the full image address and emits a local relocation for the target's segment.
        writeWord(segment, r.r_offset, target);
        emit(out, r.r_offset, aout::relocationWord(targetSegment, false, false));
      } else if ((targetSegment == aout::SegmentText) == inText) {
        // The distance inside one segment does not change at load, so no record is needed. For
        // example, S = 0x40, A = -4 and P = 0x10 store 0x2C.
        writeWord(segment, r.r_offset, target - place);   // resolved here: S + A - P
      } else if (inText) {
        writeWord(segment, r.r_offset, target - place);   // text to data moves at load
        // The record names the data segment as pc-relative, so the loader can correct a distance
        // that changes when data moves apart from text.
        emit(out, r.r_offset, aout::relocationWord(aout::SegmentData, true, false));
      } else {
        fail("a pc-relative reference from data to text has no rule: " + name);
      }
    }
  }

  static void emit(std::vector<uint8_t>& out, uint32_t address, uint32_t info) {
    // The two words are the field's offset and the info word, in host byte order.
    uint32_t words[2] = {address, info};
    static_assert(sizeof words == aout::RelocationSize, "a relocation record is two words");
    const uint8_t* p = reinterpret_cast<const uint8_t*>(words);
    out.insert(out.end(), p, p + aout::RelocationSize);
  }

  std::vector<uint8_t> write() const {
    // The string table starts with a 4-byte size word that counts itself. Each name's offset is
    // the table's size before that name is appended, so the first name sits at 4. For example, one
    // symbol "_x" makes a 7-byte table whose size word is 7.
    std::vector<uint8_t> strings(4, 0), symbols;
    // The const references let all six parts sit in one list of const pointers.
    const std::vector<uint8_t>& symbolTable = symbols;
    const std::vector<uint8_t>& stringTable = strings;
    for (const AoutSymbol& s : symbols_) {
      uint32_t record[3] = {(uint32_t)strings.size(), s.type, s.value};
      static_assert(sizeof record == aout::SymbolSize, "a symbol record is three words");
      const uint8_t* p = reinterpret_cast<const uint8_t*>(record);
      symbols.insert(symbols.end(), p, p + aout::SymbolSize);
      strings.insert(strings.end(), s.name.begin(), s.name.end());
      strings.push_back(0);
    }
    writeWord(strings, 0, (uint32_t)strings.size());
    uint32_t header[aout::HeaderSize / 4] = {};   // no bss, no entry address
    header[aout::WordMagic] = aout::Omagic;
    header[aout::WordTextSize] = (uint32_t)text_.size();
    header[aout::WordDataSize] = (uint32_t)data_.size();
    header[aout::WordSymbolsSize] = (uint32_t)symbols.size();
    header[aout::WordTextRelocationsSize] = (uint32_t)textRelocations_.size();
    header[aout::WordDataRelocationsSize] = (uint32_t)dataRelocations_.size();
    std::vector<uint8_t> image(reinterpret_cast<const uint8_t*>(header),
                               reinterpret_cast<const uint8_t*>(header) + sizeof header);
    // The parts follow the header in a fixed order: text, data, text relocations, data
    // relocations, symbols, then strings.
    for (const std::vector<uint8_t>* part :
         {&text_, &data_, &textRelocations_, &dataRelocations_, &symbolTable, &stringTable})
      image.insert(image.end(), part->begin(), part->end());
    return image;
  }

  const ElfObject& elf_;
  int textIndex_ = 0, dataIndex_ = 0, symtabIndex_ = 0;
  std::vector<uint8_t> text_, data_, textRelocations_, dataRelocations_;
  std::vector<Elf32_Sym> elfSymbols_;
  std::vector<int> aoutIndex_;   // a.out index of each ELF symbol, or -1
  std::vector<AoutSymbol> symbols_;
};

std::vector<uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(std::string("cannot read ") + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string s = buffer.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2, apart from the 1 used for conversion failures.
  if (argc != 3) {
    fprintf(stderr, "usage: aoutconv MODULE.o IMAGE.aout\n");
    return 2;
  }
  try {
    std::vector<uint8_t> image = Converter(ElfObject(readFile(argv[1]))).convert();
    // The image is written to a temporary file, then renamed over the target. Because ||
    // short-circuits, a failed write skips the rename and never replaces the output.
    std::string temporary = std::string(argv[2]) + ".tmp";
    std::ofstream out(temporary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), (std::streamsize)image.size());
    out.close();
    if (!out || rename(temporary.c_str(), argv[2]) != 0) fail(std::string("cannot write ") + argv[2]);
  } catch (const Failure& failure) {
    fprintf(stderr, "aoutconv: %s: %s\n", argv[1], failure.message.c_str());
    return 1;
  }
  return 0;
}
