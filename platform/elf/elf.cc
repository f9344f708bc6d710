/*
 * Finds the data section of an already loaded library and hands out private heap copies of it.
 * Opening a handle rereads the library's file, but only to learn the section's address and size;
 * the bytes themselves are later copied from the loaded image in memory. The library must
 * therefore stay loaded while a handle is in use, and each open handle is counted in the segment
 * list's elf_refs until it is closed.
 */
#include "platform/elf/elf.h"

#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/common/fault.h"
#include "platform/common/system_libs.h"

namespace {

const char kDataSection[] = "krvn_data";

const TagItem *find(const TagItem *t, Tag tag) {
  for (; t != nullptr && t->ti_Tag != TAG_END; ++t)
    if (t->ti_Tag == tag) return t;
  return nullptr;
}

// Loads the whole section header table, then the section name table, and compares names. On
// failure `addr` and `size` keep the caller's values, which open_elf() relies on.
template <class Ehdr, class Shdr>
bool find_section(FILE *f, QX_WORD *addr, size_t *size) {
  Ehdr eh;
  if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(&eh, sizeof eh, 1, f) != 1) return false;
  // The headers are read straight into an array of Shdr, so the file's entry size must match
  // exactly.
  if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum) return false;
  std::vector<Shdr> sh(eh.e_shnum);
  if (std::fseek(f, static_cast<long>(eh.e_shoff), SEEK_SET) != 0 ||
      std::fread(sh.data(), sizeof(Shdr), sh.size(), f) != sh.size())
    return false;
  const Shdr &strs = sh[eh.e_shstrndx];
  // The extra zero byte ends the last name even if the table does not, so strcmp() below stays
  // inside the buffer.
  std::vector<char> names(strs.sh_size + 1, 0);
  if (std::fseek(f, static_cast<long>(strs.sh_offset), SEEK_SET) != 0 ||
      std::fread(names.data(), 1, strs.sh_size, f) != strs.sh_size)
    return false;
  for (const Shdr &s : sh) {
    if (s.sh_name < strs.sh_size && std::strcmp(&names[s.sh_name], kDataSection) == 0) {
      *addr = static_cast<QX_WORD>(s.sh_addr);
      *size = static_cast<size_t>(s.sh_size);
      return true;
    }
  }
  return false;
}

// The image holds the guarded padding between the library's globals, which
// the address checker must not see as a bad read.
__attribute__((no_sanitize_address)) void copy_bytes(unsigned char *to, const unsigned char *from,
                                                     size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
}

struct Handle {
  QxSegList *seg;
  QX_WORD start;
  size_t size;
};

Elf32_Handle open_elf(ElfIFace *, const TagItem *tags) {
  const TagItem *t = find(tags, OET_ElfHandle);
  if (t == nullptr || t->ti_Data == 0 || qx_fault_hit("elf.OpenElf")) return nullptr;
  auto *seg = reinterpret_cast<QxSegList *>(t->ti_Data);
  FILE *f = std::fopen(seg->path, "rb");
  if (f == nullptr) return nullptr;
  unsigned char ident[EI_NIDENT] = {};
  QX_WORD addr = 0;
  size_t size = 0;
  // Only the identification decides whether opening succeeds. A file without the data section
  // still gets a handle, with size 0.
  bool ok = std::fread(ident, 1, sizeof ident, f) == sizeof ident &&
            std::memcmp(ident, ELFMAG, SELFMAG) == 0;
  if (ok && ident[EI_CLASS] == ELFCLASS32)
    find_section<Elf32_Ehdr, Elf32_Shdr>(f, &addr, &size);
  else if (ok && ident[EI_CLASS] == ELFCLASS64)
    find_section<Elf64_Ehdr, Elf64_Shdr>(f, &addr, &size);
  std::fclose(f);
  if (!ok) return nullptr;
  // The section address is relative to where the library was loaded, so the load bias turns it
  // into a memory address.
  auto *h = new Handle{seg, size != 0 ? seg->load_bias + addr : 0, size};
  ++seg->elf_refs;
  return h;
}

void close_elf(ElfIFace *, Elf32_Handle handle, const TagItem *) {
  auto *h = static_cast<Handle *>(handle);
  if (h == nullptr) return;
  --h->seg->elf_refs;
  delete h;
}

// The offset is minus the section's start. With the section at 0x5000 and the copy at 0x9000, the
// base is 0x4000, and the library's address 0x5010 resolves to 0x9010 in the copy.
APTR copy_data_segment(ElfIFace *, Elf32_Handle handle, QX_WORD *offset) {
  auto *h = static_cast<Handle *>(handle);
  if (h == nullptr || qx_fault_hit("elf.CopyDataSegment")) return nullptr;
  // malloc(0) may return null, which would look like a failure, so an empty section still gets one
  // byte.
  auto *copy = static_cast<unsigned char *>(std::malloc(h->size ? h->size : 1));
  if (copy == nullptr) return nullptr;
  copy_bytes(copy, reinterpret_cast<const unsigned char *>(h->start), h->size);
  *offset = static_cast<QX_WORD>(0) - h->start;
  return copy;
}

// The handle is not consulted, so a copy may be freed after its handle is closed.
void free_data_segment_copy(ElfIFace *, Elf32_Handle, APTR copy) { std::free(copy); }

// The functions are matched to the interface by position and must keep the order of ElfIFace's
// fields.
ElfIFace g_ielf = {QX_IFACE_STD_INIT(ElfIFace, "main"), open_elf, close_elf, copy_data_segment,
                   free_data_segment_copy};

}  // namespace

extern "C" struct Interface *qx_elf_main_iface(void) {
  return reinterpret_cast<Interface *>(&g_ielf);
}

extern "C" size_t qx_elf_data_size(Elf32_Handle handle) {
  return handle != nullptr ? static_cast<Handle *>(handle)->size : 0;
}
