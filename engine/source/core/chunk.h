#pragma once
// Chunked files: "CHNK", then named, versioned, length-prefixed sections, so
// that readers skip what they do not know and each section's reader sees
// only its own bytes.

#include "core/str.h"
#include "core/types.h"

namespace ZR {

class File;

class ChunkedFileWriter {
public:
  ChunkedFileWriter() {}
  explicit ChunkedFileWriter(File& f) { begin(f); }
  ~ChunkedFileWriter();  // ends the open chunk and detaches, without the end marker
  ChunkedFileWriter(const ChunkedFileWriter&) = delete;
  ChunkedFileWriter& operator=(const ChunkedFileWriter&) = delete;

  // Attaches f; the magic is written only when f is at position 0.
  void begin(File& f);
  // Ends the open chunk and starts another; returns the File to write its content into.
  File* beginChunk(const Str& name, UInt version);
  void endChunk();  // patches the open chunk's size
  void finish();    // ends the open chunk, writes the end marker and detaches

private:
  Long _size_pos = 0;  // position of the open chunk's size field; 0: none
  File* _file = nullptr;
};

class ChunkedFileReader {
public:
  ChunkedFileReader() {}
  explicit ChunkedFileReader(File& f) { open(f); }
  ~ChunkedFileReader();  // gives the File its full window back
  ChunkedFileReader(const ChunkedFileReader&) = delete;
  ChunkedFileReader& operator=(const ChunkedFileReader&) = delete;

  Bool open(File& f);  // reads and checks the magic
  // Moves to the next chunk and returns the File windowed to its content,
  // or null at the end (or on a damaged chunk header).
  File* next();

  const Str& name() const { return _name; }
  UInt version() const { return _version; }

private:
  UInt _version = 0;
  Long _next = 0;
  Long _total = 0, _applied = 0;
  Bool _limited = false;
  Str _name;
  File* _file = nullptr;

  void restore();
  File* stop();
};

} // namespace ZR
