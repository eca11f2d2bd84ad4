#pragma once
// Writes pak archives (versions 0 to 3) for tests and content. Entries are
// given by path ('/' or '\'); folders are created along the way. The reader
// merges names case-insensitively, so names that differ only in case are one
// entry here too.

#include "core/mem_c.h"
#include "core/str.h"

namespace ZR {

class Cipher;
class File;

class PakWriter {
 public:
  PakWriter();
  ~PakWriter();
  PakWriter(const PakWriter&) = delete;
  PakWriter& operator=(const PakWriter&) = delete;

  // A file with its data; compress picks a compression type (0: stored).
  // Returns false for an empty path or a path through an existing file.
  Bool addFile(CChar* path, CPtr data, Int size, Byte compress = 0, Int level = 9);
  Bool addFolder(CChar* path);
  // A removal marker: deletes the same name of paks added earlier.
  Bool addRemoval(CChar* path);
  void clear();

  // The archive bytes; false when an entry can not be written in that
  // version (version 0 has no flags; versions 0 and 1 can not compress) or
  // compression failed. With a cipher, the header and tables are enciphered
  // by their position in the archive and each entry's data from its own
  // start (the reader's position rules for an archive at position 0).
  Bool save(Memc<Byte>& out, Int version = 3, Cipher* cipher = nullptr) const;
  Bool save(CChar* name, Int version = 3, Cipher* cipher = nullptr) const;

  // Where the last save put things, for tests that damage archives.
  Long entryTableOffset() const { return _table_offset; }
  Long dataStart() const { return _data_start; }
  Int recordSize(Int version) const;

 private:
  struct Node;
  Node* _root;
  mutable Long _table_offset = 0, _data_start = 0;

  Node* path(CChar* path, Bool create_last_as_folder);
};

} // namespace ZR
