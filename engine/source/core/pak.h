#pragma once
// Pak archives and the pak set.
//
// A `Pak` is one archive: a header, a table of entries forming a tree of
// folders and files, and the entries' data. The global `Paks` layers every
// added archive into one merged, sorted tree of names: a pak added later
// replaces by name what earlier ones hold, and can delete their entries with
// removal markers. Every open by name (`File::readTry`) looks here first and
// falls back to the disk.

#include "core/file.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "core/thread.h"

namespace ZR {

class Cipher;
struct UID;

enum PAK_FILE_FLAG : Byte {
  PAK_FILE_COMPRESSED = 1 << 0,  // the data is a compression container
  PAK_FILE_REMOVED = 1 << 1,     // removal marker: deletes the same name of earlier paks
};

// One entry, every archive version converted into this record.
struct PakFile {
  CChar* name;        // into the pak's name block
  Byte flags;         // PAK_FILE_FLAG
  UInt third;         // not used by the reader
  UInt first_child;   // children are entries [first_child, first_child + children)
  UInt children;      // non-zero: a folder
  Long data_offset;   // relative to the pak's data area
  UInt data_size;     // after decompression
  UInt stored_size;   // bytes in the archive
  UInt ninth;         // not used by the reader (0 before version 3)
  ULong field64;      // not used by the reader
  UInt field32;       // not used by the reader

  Bool folder() const { return children != 0; }
  Bool compressed() const { return (flags & PAK_FILE_COMPRESSED) != 0; }
  Bool removed() const { return (flags & PAK_FILE_REMOVED) != 0; }
};

struct Pak {
  Pak();
  ~Pak() { del(); }
  Pak(const Pak&) = delete;
  Pak& operator=(const Pak&) = delete;

  // Opens name through the pak set and the disk (an archive may itself be an
  // entry of another archive) and reads the archive starting at offset.
  Bool load(CChar* name, Cipher* cipher = nullptr, Long offset = 0);
  // An archive in memory; the memory is not copied and must outlive the Pak.
  Bool loadMem(CPtr data, Int size, Cipher* cipher = nullptr);
  // Reads header and tables from f positioned at the archive. window_offset
  // is where f's position 0 lies in the underlying disk file or memory.
  Bool loadHeader(File& f, Long window_offset = 0);
  void del();

  Int rootCount() const { return _root_count; }
  Int entries() const { return _files.elms(); }
  const PakFile& entry(Int i) const { return _files[i]; }
  Long dataStart() const { return _data_start; }
  FileKind sourceKind() const { return _source_kind; }
  const Str& path() const { return _path; }  // the disk archive's absolute path
  CPtr memory() const { return _mem; }

  // Opens entry e of this pak into f: deciphered, decompressed when flagged,
  // and with the caller's cipher applied from the entry's start. processed:
  // the content now lies in memory. A failure leaves f closed.
  Bool open(File& f, const PakFile& e, Cipher* cipher, Bool& processed) const;

 private:
  friend struct PakSet;
  Int _root_count = 0;
  Long _data_start = 0;
  Byte* _owned = nullptr;        // the archive copied into memory (compressed or deciphered entry)
  Memc<Char> _names;
  Memc<PakFile> _files;
  Bool _cipher_per_entry = false;
  FileKind _source_kind = FileKind::None;
  Int _cipher_offset = 0;
  Cipher* _cipher = nullptr;
  Str _path;                     // engine form of the absolute disk path
  const Byte* _mem = nullptr;    // memory archives
  Long _mem_size = 0;

  Bool openRaw(File& f, const PakFile& e) const;
  Bool checkTree() const;
};

// One node of the merged tree.
struct PakNode {
  Pak* pak;
  PakFile* file;
  Int first_child;  // into `PakSet::nodes`
  Int children;
};

struct PakSet {
  PakSet();
  ~PakSet() { del(); }
  PakSet(const PakSet&) = delete;
  PakSet& operator=(const PakSet&) = delete;

  // A pak that cannot be loaded is fatal ("Can't load pak").
  void add(CChar* name, Cipher* cipher = nullptr, Bool auto_rebuild = true, Long offset = 0);
  Bool addTry(CChar* name, Cipher* cipher = nullptr, Bool auto_rebuild = true, Long offset = 0);
  // The memory is not copied and must outlive the set.
  void addMem(CPtr data, Int size, Cipher* cipher = nullptr, Bool auto_rebuild = true);
  Bool addMemTry(CPtr data, Int size, Cipher* cipher = nullptr, Bool auto_rebuild = true);
  void rebuild();
  void del();

  // Paths split at '/' and '\', compared without case. The node lives in the
  // node array until the next rebuild: hold `lock` while using it when other
  // threads may add paks. The Pak and PakFile it points at stay valid until
  // `del`, since archives are never removed alone.
  const PakNode* find(CChar* path);
  const PakNode* find(const UID& id);  // top-level node named by the id's file-name form

  // The merged tree: the top folder is nodes [0, rootCount()); each folder's
  // children are contiguous and sorted by name. Walk it under `lock`.
  Int rootCount() const { return _root_count; }
  const Memc<PakNode>& nodes() const { return _nodes; }
  Int paks() const { return _paks.elms(); }
  Mutex& lock() { return _lock; }

 private:
  Int _root_count = 0;
  Mutex _lock;
  Memc<Pak*> _paks;  // owned, in add order
  Memc<PakNode> _nodes;

  Bool append(Pak* pak, Bool auto_rebuild);
};

extern PakSet Paks;

// Opens the node's entry (a folder node has no content and fails).
Bool PakRead(File& f, const PakNode& node, Cipher* cipher, Bool& processed);

} // namespace ZR
