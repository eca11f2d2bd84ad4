#include "core/pak.h"
#include "core/global_order.h"

#include <cstring>

#include "core/char.h"
#include "core/compress.h"
#include "core/exit.h"
#include "core/file_path.h"
#include "core/fs.h"
#include "core/memory.h"
#include "core/uid.h"
#include "core/sort.h"
#include "core/util.h"

namespace ZR {

/******************************************************************************/
// Reading archives.

static constexpr Int RecordSize[4] = {36, 48, 52, 49};

template <typename T> static T Read(const Byte* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

Pak::Pak() {}

void Pak::del() {
  Free(_owned);
  _owned = nullptr;
  _root_count = 0;
  _data_start = 0;
  _names.del();
  _files.del();
  _cipher_per_entry = false;
  _source_kind = FileKind::None;
  _cipher_offset = 0;
  _cipher = nullptr;
  _path.del();
  _disk_device = _disk_inode = 0;
  _mem = nullptr;
  _mem_size = 0;
}

// Every child lies after the top folder and has exactly one parent. With
// that, what the top folder reaches is a tree: a folder can not contain
// itself, however deep the loop would be.
Bool Pak::checkTree() const {
  Int count = _files.elms();
  Memc<Byte> has_parent;
  has_parent.setNumZero(count);
  for (Int i = 0; i < count; i++) {
    const PakFile& e = _files[i];
    for (UInt c = e.first_child, end = e.first_child + e.children; c < end; c++) {
      if (Int(c) < _root_count || has_parent[Int(c)]) return false;
      has_parent[Int(c)] = 1;
    }
  }
  return true;
}

Bool Pak::loadHeader(File& f, Long window_offset) {
  Byte* owned = _owned;  // an archive copied into memory stays with the Pak
  _owned = nullptr;
  del();
  _owned = owned;
  _source_kind = f.kind();
  _cipher_offset = f.cipherOffset();
  _cipher = f.cipher();

  Byte magic[4];
  f.get(magic, 4);
  UInt version = f.getVarUInt();
  if (!f.ok() || magic[0] != 'P' || magic[1] != 'A' || magic[2] != 'K' || magic[3] > 1 || version > 3) {
    del();
    _owned = owned;
    return false;
  }

  UInt root = 0, count = 0, base = 0;
  auto readNames = [&]() -> Bool {
    Int units = f.getT<Int>();
    if (!f.ok() || units < 0 || Long(units) * 2 > f.left()) return false;
    _names.setNum(units);
    return f.get(_names.data(), units * 2);
  };
  Bool ok = true;
  switch (version) {
    case 0:
      f.get(root); f.get(count); f.get(base); f.get(nullptr, 4);
      ok = f.ok() && readNames();
      break;
    case 1:
      f.get(root); f.get(count);
      ok = f.ok() && readNames();
      break;
    default:
      f.get(root);
      ok = f.ok() && readNames() && f.get(count);
      break;
  }
  Int rec = RecordSize[version];
  Int units = _names.elms();
  // The counts come from the file: they must fit in what is left of it, and
  // every name must end inside the name block.
  if (!ok || root > count || ULong(count) * ULong(rec) > ULong(Max<Long>(0, f.left())) ||
      (count && (!units || _names[units - 1] != 0))) {
    del();
    _owned = owned;
    return false;
  }

  Memc<Byte> table;
  table.setNum(Int(count * UInt(rec)));
  f.get(table.data(), table.elms());
  _files.setNum(Int(count));
  _root_count = Int(root);
  for (UInt i = 0; i < count && ok; i++) {
    const Byte* r = table.data() + ULong(i) * UInt(rec);
    PakFile& e = _files[Int(i)];
    std::memset(&e, 0, sizeof(e));
    UInt name = 0;
    switch (version) {
      case 0:
        name = Read<UInt>(r);
        e.third = Read<UInt>(r + 4);
        e.first_child = Read<UInt>(r + 8);
        e.children = Read<UInt>(r + 12);
        e.data_offset = Long(Read<UInt>(r + 16)) - Long(base);
        e.data_size = e.stored_size = Read<UInt>(r + 20);
        e.field64 = Read<ULong>(r + 24);
        e.field32 = Read<UInt>(r + 32);
        break;
      case 1:
      case 2:
        e.flags = r[0];
        name = Read<UInt>(r + 4);
        e.third = Read<UInt>(r + 8);
        e.first_child = Read<UInt>(r + 12);
        e.children = Read<UInt>(r + 16);
        e.data_offset = Read<Long>(r + 20);
        e.data_size = Read<UInt>(r + 28);
        if (version == 1) {
          e.stored_size = e.data_size;
          e.field64 = Read<ULong>(r + 36);
          e.field32 = Read<UInt>(r + 44);
        } else {
          e.stored_size = Read<UInt>(r + 32);
          e.field64 = Read<ULong>(r + 40);
          e.field32 = Read<UInt>(r + 48);
        }
        break;
      default:
        e.flags = r[0];
        name = Read<UInt>(r + 1);
        e.third = Read<UInt>(r + 5);
        e.first_child = Read<UInt>(r + 9);
        e.children = Read<UInt>(r + 13);
        e.data_offset = Read<Long>(r + 17);
        e.data_size = Read<UInt>(r + 25);
        e.stored_size = Read<UInt>(r + 29);
        e.ninth = Read<UInt>(r + 33);
        e.field64 = Read<ULong>(r + 37);
        e.field32 = Read<UInt>(r + 45);
        break;
    }
    // Files leave the first child unused, and writers put anything there.
    if (name >= UInt(units) || (e.children && ULong(e.first_child) + e.children > count)) ok = false;
    else e.name = _names.data() + name;
  }
  _cipher_per_entry = (version == 3);
  _data_start = window_offset + f.pos();
  if (!ok || !f.ok() || !checkTree()) {
    del();
    _owned = owned;
    return false;
  }
  return true;
}

Bool Pak::loadMem(CPtr data, Int size, Cipher* cipher) {
  File f;
  if (!data || size < 0 || !f.readMem(data, size, cipher)) {
    del();
    return false;
  }
  if (!loadHeader(f)) return false;
  _mem = static_cast<const Byte*>(data);
  _mem_size = size;
  return true;
}

Bool Pak::load(CChar* name, Cipher* cipher, Long offset) {
  del();
  if (!name || !name[0] || offset < 0) return false;

  // An archive may itself be an entry of an archive already added.
  File f;
  Bool processed = false;
  PakNode node{};
  {
    MutexLocker lock(Paks.lock());
    if (const PakNode* n = Paks.find(name)) node = *n;
  }
  Long window = 0;
  const Pak* parent = nullptr;
  if (node.file && PakRead(f, node, cipher, processed)) {
    parent = node.pak;
    window = parent->_data_start + node.file->data_offset;  // it opened, so the sum fits
  } else if (!f.readStdTry(name, cipher)) {
    return false;
  }
  if (!f.pos(offset)) return false;

  if (processed) {
    // The content lies in memory already (decompressed or deciphered): the
    // Pak keeps its own copy and reads it as a memory archive.
    Long size = f.left();
    if (size < 0 || size > 0x7FFFFFFF) return false;
    Byte* copy = static_cast<Byte*>(AllocTry(Int(size)));
    if ((size && !copy) || !f.get(copy, Int(size)) || !loadMem(copy, Int(size), nullptr)) {
      Free(copy);
      del();
      return false;
    }
    _owned = copy;
    return true;
  }

  if (!loadHeader(f, window)) return false;
  if (_source_kind == FileKind::Mem && parent) {
    _mem = parent->_mem;  // a stored entry of a memory archive: the same memory
    _mem_size = parent->_mem_size;
  } else if (parent && parent->_source_kind == FileKind::Std) {
    _path = parent->_path;  // data start is already absolute in that file
    _disk_device = parent->_disk_device;
    _disk_inode = parent->_disk_inode;
  } else {
    if (!f.diskId(_disk_device, _disk_inode)) _disk_device = _disk_inode = 0;
    _path = SimplifyPath(MakeFullPath(Str(name), f.underDataFolder() ? 1 : 0, false));
    // Keep the disk's own spelling, so that opening each entry finds the file
    // at once instead of matching names without case again.
    Char8 disk[4096], again[4096];
    if (DiskPath(_path(), disk, Elms(disk))) {
      Str exact = FromUtf8(disk);
      if (PathToUtf8(exact(), again, Elms(again)) && !std::strcmp(disk, again)) _path = exact;
    }
  }
  return true;
}

Bool Pak::openRaw(File& f, const PakFile& e) const {
  // A damaged offset may lie anywhere up to 2^63: refuse one whose position
  // in the archive's file does not even fit before comparing it with the size.
  Long window;
  if (e.removed() || e.data_offset < 0 || __builtin_add_overflow(_data_start, e.data_offset, &window)) {
    f.del();
    return false;
  }
  if (_source_kind == FileKind::Mem) {
    if (!f.readMem(_mem, Int(_mem_size), _cipher)) return false;
  } else if (_source_kind == FileKind::Std) {
    // A File already reading this archive's file keeps its descriptor and
    // buffer: only its window moves to the entry.
    ULong device, inode;
    if (_disk_inode && f.diskId(device, inode) && device == _disk_device && inode == _disk_inode) {
      if (!f.rewindow(window, e.stored_size, Int(Min<UInt>(e.stored_size, 65536)))) {
        f.del();
        return false;
      }
      f.cipher(_cipher);
      f.cipherOffset(_cipher_per_entry ? 0 : _cipher_offset);
      f.pak(const_cast<Pak*>(this));
      return true;
    }
    if (!f.readStdTry(_path(), _cipher, Int(Min<UInt>(e.stored_size, 0x7FFFFFFF)))) return false;
  } else {
    f.del();
    return false;
  }
  // The data must lie inside the archive's memory or file.
  if (window > f.size() || Long(e.stored_size) > f.size() - window || !f.pos(window)) {
    f.del();
    return false;
  }
  Long total, applied;
  f.limit(total, applied, e.stored_size);
  f.cipherOffset(_cipher_per_entry ? 0 : _cipher_offset);
  f.pak(const_cast<Pak*>(this));
  return true;
}

Bool Pak::open(File& f, const PakFile& e, Cipher* cipher, Bool& processed) const {
  processed = false;
  if (!openRaw(f, e)) return false;
  if (e.compressed()) {
    File raw;
    if (!Decompress(f, raw, true)) {
      f.del();
      return false;
    }
    Swap(f, raw);
    f.pos(0);
    processed = true;
  }
  if (cipher) {
    if (f.cipher()) {
      // The archive's own cipher comes off first; the caller's then applies
      // from the start of the content.
      File plain;
      if (!plain.writeMemFixedTry(Int(Min<Long>(f.size(), 0x7FFFFFFF))) || !f.copy(plain)) {
        f.del();
        return false;
      }
      Swap(f, plain);
      f.pos(0);
      processed = true;
    }
    f.cipherOffset(0);
    f.cipher(cipher);
  }
  return true;
}

Bool File::readTryRaw(const PakFile& file, const Pak& pak) { return pak.openRaw(*this, file); }

Bool File::readTry(const PakFile& file, const Pak& pak, Cipher* cipher, Bool& processed) {
  return pak.open(*this, file, cipher, processed);
}

Bool PakRead(File& f, const PakNode& node, Cipher* cipher, Bool& processed) {
  processed = false;
  if (!node.pak || !node.file || node.file->folder()) return false;
  return node.pak->open(f, *node.file, cipher, processed);
}

/******************************************************************************/
// The set.

PakSet Paks ZR_GLOBAL(Paks);
ZR_GLOBAL_MARK(Paks);

static Bool PakHookRead(File& f, CChar* name, Cipher* cipher, Bool& processed) {
  PakNode node;
  {
    MutexLocker lock(Paks.lock());
    const PakNode* n = Paks.find(name);
    if (!n) return false;
    node = *n;  // the node array may be rebuilt once the lock is left
  }
  return PakRead(f, node, cipher, processed);
}

static Bool PakHookReadID(File& f, const UID& id, Cipher* cipher, Bool& processed) {
  PakNode node;
  {
    MutexLocker lock(Paks.lock());
    const PakNode* n = Paks.find(id);
    if (!n) return false;
    node = *n;
  }
  return PakRead(f, node, cipher, processed);
}

PakSet::PakSet() {
  FileHook.pakRead = PakHookRead;
  FileHook.pakReadID = PakHookReadID;
}

Bool PakSet::append(Pak* pak, Bool auto_rebuild) {
  MutexLocker lock(_lock);
  _paks.New() = pak;
  if (auto_rebuild) rebuild();
  return true;
}

Bool PakSet::addTry(CChar* name, Cipher* cipher, Bool auto_rebuild, Long offset) {
  Pak* pak = new Pak;
  if (!pak->load(name, cipher, offset)) {
    delete pak;
    return false;
  }
  return append(pak, auto_rebuild);
}

void PakSet::add(CChar* name, Cipher* cipher, Bool auto_rebuild, Long offset) {
  if (!addTry(name, cipher, auto_rebuild, offset)) Exit((Str("Can't load pak \"") + name + u'"')());
}

Bool PakSet::addMemTry(CPtr data, Int size, Cipher* cipher, Bool auto_rebuild) {
  Pak* pak = new Pak;
  if (!pak->loadMem(data, size, cipher)) {
    delete pak;
    return false;
  }
  return append(pak, auto_rebuild);
}

void PakSet::addMem(CPtr data, Int size, Cipher* cipher, Bool auto_rebuild) {
  if (!addMemTry(data, size, cipher, auto_rebuild)) Exit("Can't load pak from memory");
}

void PakSet::del() {
  MutexLocker lock(_lock);
  _root_count = 0;
  _nodes.del();
  for (Int i = 0; i < _paks.elms(); i++) delete _paks[i];
  _paks.del();
}

/******************************************************************************/
// Merging the paks into one tree.

namespace {

struct Source {  // a range of one pak's entries
  Int pak;
  UInt first, count;
};

struct SourceLink {
  Source source;
  Int next;  // -1 ends the list
};

struct LevelNode {
  Int pak;
  PakFile* file;
  Int head, tail;  // child sources in the level's link list, -1 for none
};

struct Work {  // one level still to merge
  Int parent;          // node index, -1 for the top folder
  Int first, count;    // sources in the work arena
};

Int CompareLevel(const LevelNode& a, const LevelNode& b) { return Compare(a.file->name, b.file->name); }
Int CompareLevelName(const LevelNode& a, CChar* const& name) { return Compare(a.file->name, name); }
Int CompareNodeName(const PakNode& a, CChar* const& name) { return Compare(a.file->name, name); }

} // namespace

void PakSet::rebuild() {
  MutexLocker lock(_lock);
  Memc<PakNode> nodes;
  Int root_count = 0;

  Memc<Source> arena;  // the sources of every pending level
  Memc<Work> stack;
  Work& top = stack.New();
  top.parent = -1;
  top.first = arena.elms();
  top.count = _paks.elms();
  for (Int p = 0; p < _paks.elms(); p++) arena.New() = Source{p, 0, UInt(_paks[p]->_root_count)};

  Memc<LevelNode> level, pending;
  Memc<SourceLink> links;
  while (stack.elms()) {
    Work work = stack.last();
    stack.removeLast();
    level.clear();
    links.clear();

    for (Int s = 0; s < work.count; s++) {
      Source src = arena[work.first + s];
      Pak& pak = *_paks[src.pak];
      pending.clear();
      for (UInt i = src.first, end = src.first + src.count; i < end; i++) {
        PakFile& e = pak._files[Int(i)];
        Int at;
        Bool found = level.binarySearch(e.name, at, CompareLevelName);
        if (e.removed()) {
          if (found) level.remove(at, true);
          continue;
        }
        LevelNode* node;
        if (found) node = &level[at];
        else {
          node = &pending.New();
          node->head = node->tail = -1;
        }
        node->pak = src.pak;
        node->file = &e;
        if (e.folder()) {
          Int l = links.elms();
          links.New() = SourceLink{Source{src.pak, e.first_child, e.children}, -1};
          if (node->tail >= 0) links[node->tail].next = l;
          else node->head = l;
          node->tail = l;
        }
      }
      // New names join the level only after the whole pak was seen.
      if (pending.elms()) {
        for (Int i = 0; i < pending.elms(); i++) level.New() = pending[i];
        level.sort(CompareLevel);
      }
    }

    Int first = nodes.elms();
    for (Int i = 0; i < level.elms(); i++) nodes.New() = PakNode{_paks[level[i].pak], level[i].file, 0, 0};
    if (work.parent < 0) root_count = level.elms();
    else {
      nodes[work.parent].first_child = first;
      nodes[work.parent].children = level.elms();
    }

    // Children levels, the first one merged next.
    for (Int i = level.elms() - 1; i >= 0; i--) {
      if (level[i].head < 0) continue;
      Work& child = stack.New();
      child.parent = first + i;
      child.first = arena.elms();
      for (Int l = level[i].head; l >= 0; l = links[l].next) {
        // One range per pak: a later range of the same pak replaces the earlier.
        const Source& src = links[l].source;
        Int k = child.first;
        while (k < arena.elms() && arena[k].pak != src.pak) k++;
        if (k < arena.elms()) arena[k] = src;
        else arena.New() = src;
      }
      child.count = arena.elms() - child.first;
    }
  }

  Swap(root_count, _root_count);
  _nodes.del();
  if (nodes.elms()) {
    _nodes.setNum(nodes.elms());
    std::memcpy(_nodes.data(), nodes.data(), size_t(nodes.elms()) * sizeof(PakNode));
  }
}

/******************************************************************************/
// Lookups.

// A node's name against the n characters of a path component (which need
// not end there), in the order of the case-insensitive Compare: the texts
// are walked once, and the order table read only where they differ.
static Int CompareComponent(CChar* name, CChar* part, Int n) {
  for (Int i = 0;; i++) {
    UInt a = name[i], b = (i < n) ? part[i] : 0;
    if (a == b) {
      if (!a) return 0;
      continue;
    }
    UInt x = CharOrder[a], y = CharOrder[b];
    if (x != y) return (x < y) ? -1 : 1;
    if (!x) return 0;
  }
}

const PakNode* PakSet::find(CChar* path) {
  if (!path || !path[0]) return nullptr;
  CharTablesCheck();
  MutexLocker lock(_lock);
  if (!_nodes.elms()) return nullptr;
  Int first = 0, count = _root_count;
  for (CChar* p = path;;) {
    Int n = 0;
    while (p[n] && !IsSlash(p[n])) {
      if (n >= 1023) return nullptr;  // no stored name is that long
      n++;
    }
    if (!n) return nullptr;  // leading, doubled or trailing separator
    Int at;
    if (!BinarySearch(_nodes.data() + first, count, p, at,
                      [n](const PakNode& node, CChar* part) { return CompareComponent(node.file->name, part, n); }))
      return nullptr;
    const PakNode* node = &_nodes[first + at];
    if (!p[n]) return node;
    p += n + 1;
    first = node->first_child;
    count = node->children;
  }
}

const PakNode* PakSet::find(const UID& id) {
  if (!id.valid()) return nullptr;
  Char name[25];
  EncodeFileName(id, name);
  MutexLocker lock(_lock);
  Int at;
  CChar* text = name;
  if (!_nodes.elms() || !BinarySearch(_nodes.data(), _root_count, text, at, CompareNodeName)) return nullptr;
  return &_nodes[at];
}

} // namespace ZR
