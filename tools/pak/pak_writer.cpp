/*
 * Builds a tree of named folders, files and removal markers in memory and turns it into the bytes
 * of a pak archive. The add methods walk or extend the tree by path, and nothing is laid out until
 * a save. Saving flattens the tree breadth first into a list of entries, gathers names and data,
 * then writes the header with the names, the record table and the data. Positions are worked out
 * before the bytes are written, so the size arithmetic and the writing code have to change
 * together.
 */
#include "tools/pak/pak_writer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/char.h"
#include "core/cipher.h"
#include "core/compress.h"
#include "core/file.h"

namespace ZR {

// The parent owns its children through unique_ptr, so a node keeps its address while the list
// grows; by_name and path() rely on that for their plain pointers.
struct PakWriter::Node {
  std::u16string name;
  Bool folder = false, removal = false;
  Byte compress = 0;
  Int level = 9;
  std::vector<Byte> data;
  std::vector<std::unique_ptr<Node>> children;  // in the order added

  Node* child(const std::u16string& n) {
    auto it = by_name.find(n);
    return it == by_name.end() ? nullptr : it->second;
  }
  // The caller must have looked the name up first: emplace keeps an older entry of an equal name,
  // and the new child would not be found by child().
  Node* addChild(const std::u16string& n) {
    children.push_back(std::make_unique<Node>());
    Node* c = children.back().get();
    c->name = n;
    by_name.emplace(n, c);
    return c;
  }

 private:
  // The children by name as the reader compares them, so that folders of
  // tens of thousands of entries are written in n·log n.
  struct NameLess {
    Bool operator()(const std::u16string& a, const std::u16string& b) const { return Compare(a.c_str(), b.c_str()) < 0; }
  };
  std::map<std::u16string, Node*, NameLess> by_name;
};

PakWriter::PakWriter() : _root(new Node) { _root->folder = true; }
PakWriter::~PakWriter() { delete _root; }

void PakWriter::clear() {
  delete _root;
  _root = new Node;
  _root->folder = true;
}

// The sizes include bytes that save() leaves zero: a version 3 record is 49 bytes, of which the
// last field written ends at 33.
Int PakWriter::recordSize(Int version) const {
  static const Int sizes[4] = {36, 48, 52, 49};
  return (version >= 0 && version <= 3) ? sizes[version] : 0;
}

// Finds the node for a path and creates what is missing on the way. Null for an empty path, an
// empty part ("/a", "a//b") or a part that runs through a file; parts created before such a stop
// stay in the tree. An existing last node comes back unchanged, so the callers set its kind
// themselves.
PakWriter::Node* PakWriter::path(CChar* path, Bool last_folder) {
  if (!path || !path[0]) return nullptr;
  Node* at = _root;
  for (CChar* p = path; *p;) {
    std::u16string part;
    while (*p && *p != '/' && *p != '\\') part += *p++;
    // A single trailing separator does not count as another part, so "a/" ends at "a".
    Bool last = !*p || !p[1];
    if (*p) p++;
    if (part.empty()) return nullptr;
    Node* next = at->child(part);
    if (!next) {
      next = at->addChild(part);
      next->folder = !last || last_folder;
    } else if (!last) {
      if (!next->folder) return nullptr;  // a path through a file
    }
    at = next;
  }
  return at;
}

Bool PakWriter::addFile(CChar* p, CPtr data, Int size, Byte compress, Int level) {
  Node* n = path(p, false);
  // A folder with entries is not turned into a file, while an empty one is, and a second file of
  // the same path replaces the first.
  if (!n || !n->children.empty()) return false;
  n->folder = false;
  n->removal = false;
  n->compress = compress;
  n->level = level;
  n->data.assign(static_cast<const Byte*>(data), static_cast<const Byte*>(data) + (data ? Max(size, 0) : 0));
  return true;
}

Bool PakWriter::addFolder(CChar* p) {
  Node* n = path(p, true);
  if (!n) return false;
  n->folder = true;
  n->removal = false;
  return true;
}

Bool PakWriter::addRemoval(CChar* p) {
  Node* n = path(p, false);
  if (!n || !n->children.empty()) return false;
  n->folder = false;
  n->removal = true;
  n->data.clear();
  return true;
}

// Grown and copied into rather than vector::insert of the bytes, on which
// GCC 12 at -O2 warns falsely of a copy outside the blocks.
template <typename T> static void Put(std::vector<Byte>& out, T v) {
  size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &v, sizeof(T));
}

// Copied bytewise because fields may sit at odd offsets, such as 1 and 9 in version 3.
template <typename T> static void PutAt(Byte* rec, Int at, T v) { std::memcpy(rec + at, &v, sizeof(T)); }

Bool PakWriter::save(Memc<Byte>& result, Int version, Cipher* cipher) const {
  if (version < 0 || version > 3) return false;

  // Entries in breadth-first order: the top folder first, every folder's
  // children together and sorted by name.
  struct Entry {
    const Node* node;
    UInt name = 0, first_child = 0, children = 0, data_size = 0, stored_size = 0;
    Long offset = 0;
    std::vector<Byte> stored;
  };
  std::vector<Entry> entries;
  auto sorted = [](const Node* n) {
    std::vector<const Node*> kids;
    for (auto& c : n->children) kids.push_back(c.get());
    std::sort(kids.begin(), kids.end(), [](const Node* a, const Node* b) { return Compare(a->name.c_str(), b->name.c_str()) < 0; });
    return kids;
  };
  for (const Node* k : sorted(_root)) entries.push_back(Entry{k, 0, 0, 0, 0, 0, 0, {}});
  UInt root_count = UInt(entries.size());
  // The list grows while it is walked, hence the index and no reference held across the pushes.
  // With a folder a holding x and y beside a file b the order is a, b, x, y; a gets first_child 2
  // and children 2.
  for (size_t i = 0; i < entries.size(); i++) {
    std::vector<const Node*> kids = sorted(entries[i].node);
    entries[i].first_child = kids.empty() ? 0 : UInt(entries.size());
    entries[i].children = UInt(kids.size());
    for (const Node* k : kids) entries.push_back(Entry{k, 0, 0, 0, 0, 0, 0, {}});
  }

  std::u16string names;
  Long data_size = 0;
  for (Entry& e : entries) {
    const Node* n = e.node;
    if ((n->removal && version == 0) || (n->compress && version < 2)) return false;
    // Name positions count 16-bit units with the closing zero: after "a" the next name starts at
    // 2.
    e.name = UInt(names.size());
    names += n->name;
    names += char16_t(0);
    if (n->folder || n->removal) continue;
    if (n->compress) {
      File src, dest;
      src.readMem(n->data.data(), Int(n->data.size()));
      dest.writeMem();
      if (!Compress(src, dest, n->compress, n->level, false)) return false;
      e.stored.resize(size_t(dest.size()));
      dest.pos(0);
      if (!dest.get(e.stored.data(), Int(e.stored.size()))) return false;
    } else {
      e.stored = n->data;
    }
    e.data_size = UInt(n->data.size());
    e.stored_size = UInt(e.stored.size());
    e.offset = data_size;
    data_size += Long(e.stored.size());
  }

  std::vector<Byte> out = {'P', 'A', 'K', 0, Byte(version)};
  UInt count = UInt(entries.size());
  auto putNames = [&] {
    Put<Int>(out, Int(names.size()));
    const Byte* b = reinterpret_cast<const Byte*>(names.data());
    out.insert(out.end(), b, b + names.size() * 2);
  };
  Int rec = recordSize(version);
  // Version 0 stores absolute data positions; its base is the data area's start.
  Long header = Long(out.size()) + (version == 0 ? 16 : version == 1 ? 8 : 8) + 4 + Long(names.size()) * 2;
  // For version 3 with the one file "a" the header is 5 + 8 + 4 + 4 = 21 bytes, so the data starts
  // at 21 + 49 = 70.
  Long data_start = header + Long(count) * rec;
  switch (version) {
    case 0:
      Put<UInt>(out, root_count); Put<UInt>(out, count); Put<UInt>(out, UInt(data_start)); Put<UInt>(out, 0);
      putNames();
      break;
    case 1:
      Put<UInt>(out, root_count); Put<UInt>(out, count);
      putNames();
      break;
    default:
      Put<UInt>(out, root_count);
      putNames();
      Put<UInt>(out, count);
      break;
  }
  _table_offset = Long(out.size());
  for (const Entry& e : entries) {
    // Sized for the largest record and zeroed, so fields a version does not set are written as 0.
    Byte r[52] = {};
    Byte flags = Byte((e.node->compress ? 1 : 0) | (e.node->removal ? 2 : 0));
    switch (version) {
      case 0:
        PutAt<UInt>(r, 0, e.name);
        PutAt<UInt>(r, 8, e.first_child);
        PutAt<UInt>(r, 12, e.children);
        PutAt<UInt>(r, 16, UInt(data_start + e.offset));
        PutAt<UInt>(r, 20, e.data_size);
        break;
      case 1:
      case 2:
        r[0] = flags;
        PutAt<UInt>(r, 4, e.name);
        PutAt<UInt>(r, 12, e.first_child);
        PutAt<UInt>(r, 16, e.children);
        PutAt<Long>(r, 20, e.offset);
        PutAt<UInt>(r, 28, e.data_size);
        if (version == 2) PutAt<UInt>(r, 32, e.stored_size);
        break;
      default:
        r[0] = flags;
        PutAt<UInt>(r, 1, e.name);
        PutAt<UInt>(r, 9, e.first_child);
        PutAt<UInt>(r, 13, e.children);
        PutAt<Long>(r, 17, e.offset);
        PutAt<UInt>(r, 25, e.data_size);
        PutAt<UInt>(r, 29, e.stored_size);
        break;
    }
    out.insert(out.end(), r, r + rec);
  }
  if (Long(out.size()) != data_start) return false;  // the layout above must agree
  _data_start = data_start;
  if (cipher) cipher->encrypt(out.data(), out.data(), Int(out.size()), 0);
  for (Entry& e : entries) {
    if (e.stored.empty()) continue;
    if (cipher) cipher->encrypt(e.stored.data(), e.stored.data(), Int(e.stored.size()), 0);
    out.insert(out.end(), e.stored.begin(), e.stored.end());
  }

  result.setNum(Int(out.size()));
  if (!out.empty()) std::memcpy(result.data(), out.data(), out.size());
  return true;
}

Bool PakWriter::save(CChar* name, Int version, Cipher* cipher) const {
  Memc<Byte> data;
  // The archive is built in memory first, so a refused one leaves an existing file of that name
  // untouched.
  if (!save(data, version, cipher)) return false;
  File f;
  if (!f.writeTry(name)) return false;
  return f.put(data.data(), data.elms()) && f.flush();
}

} // namespace ZR
