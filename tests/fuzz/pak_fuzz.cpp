// Pak archives from memory, their entries (stored, compressed, any version),
// and the pak set's merge of several archives into one tree.
#include "fuzz/fuzz.h"

#include <vector>

#include "core/compress.h"
#include "core/file.h"
#include "core/pak.h"
#include "tools/pak/pak_writer.h"

using namespace ZR;

namespace {

// Reads an opened entry to its end, as a loader would.
void Drain(File& f) {
  Byte buf[4096];
  while (f.getUpTo(buf, Int(sizeof(buf))) > 0) {}
}

// The input holds up to three archives: a 16-bit length before each but the
// last, which takes the rest.
std::vector<std::pair<const Byte*, Int>> Split(const Byte* data, size_t size) {
  std::vector<std::pair<const Byte*, Int>> parts;
  while (parts.size() < 2 && size >= 2) {
    size_t n = size_t(data[0] | data[1] << 8);
    if (n > size - 2) break;
    parts.push_back({data + 2, Int(n)});
    data += 2 + n;
    size -= 2 + n;
  }
  parts.push_back({data, Int(size)});
  return parts;
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  // One archive alone: every entry, raw and processed.
  Pak pak;
  if (pak.loadMem(data, Int(size))) {
    for (Int i = 0; i < pak.entries(); i++) {
      File f;
      Bool processed;
      if (pak.open(f, pak.entry(i), nullptr, processed)) Drain(f);
      if (f.readTryRaw(pak.entry(i), pak)) Drain(f);
    }
  }

  // Several layered into one set: the merged tree, walked and read.
  PakSet set;
  for (auto [bytes, n] : Split(data, size)) set.addMemTry(bytes, n);
  for (const PakNode& node : set.nodes()) {
    File f;
    Bool processed;
    if (PakRead(f, node, nullptr, processed)) Drain(f);
    if (node.file && node.children == 0) set.find(node.file->name);
  }
  set.find(u"A/b/c.txt");
}

ZR_FUZZ_SEEDS(seeds) {
  auto save = [](const PakWriter& w, Int version) {
    Memc<Byte> out;
    w.save(out, version);
    return std::vector<Byte>(out.data(), out.data() + out.elms());
  };
  PakWriter first;
  first.addFile(u"A/b/c.txt", "first", 5);
  first.addFile(u"A/x.bin", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 40, COMPRESS_ZLIB);
  first.addFile(u"z.txt", "zz", 2, COMPRESS_LZMA);
  first.addFolder(u"Empty");
  PakWriter second;
  second.addFile(u"a/B/C.txt", "second", 6, COMPRESS_LZ4);
  second.addRemoval(u"z.txt");
  second.addFile(u"new.txt", "new", 3);

  for (Int version = 0; version <= 3; version++) {
    PakWriter plain;  // versions 0 and 1 can not compress
    plain.addFile(u"A/b/c.txt", "first", 5);
    plain.addFile(u"d.txt", "dd", 2);
    std::string name = "v" + std::to_string(version);
    seeds.add(name.c_str(), save(plain, version));
  }
  for (Int version = 2; version <= 3; version++) {
    std::vector<Byte> a = save(first, version), b = save(second, version), set;
    for (const std::vector<Byte>* part : {&a, &b}) {
      set.push_back(Byte(part->size()));
      set.push_back(Byte(part->size() >> 8));
      set.insert(set.end(), part->begin(), part->end());
    }
    set.insert(set.end(), a.begin(), a.end());
    seeds.add(("set_v" + std::to_string(version)).c_str(), set);
  }
}
