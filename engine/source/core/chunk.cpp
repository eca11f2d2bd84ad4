/*
 * Writes and reads a file as a row of chunks, each a kind number, name, version and 4-byte content
 * size. The writer reserves the size and patches it when the chunk ends, so its File must be able
 * to seek back. The reader takes the next chunk's position from that size, so callers may leave
 * content unread.
 */
#include "core/chunk.h"

#include <cstring>

#include "core/file.h"

namespace ZR {

static const Byte ChunkMagic[4] = {'C', 'H', 'N', 'K'};

ChunkedFileWriter::~ChunkedFileWriter() {
  endChunk();
  _file = nullptr;
}

void ChunkedFileWriter::begin(File& f) {
  endChunk();
  _file = &f;
  if (f.pos() == 0) f.put(ChunkMagic, 4);
}

File* ChunkedFileWriter::beginChunk(const Str& name, UInt version) {
  endChunk();
  if (!_file) return nullptr;
  _file->putVarUInt(2);
  _file->putStr(name);
  _file->putVarUInt(version);
  _size_pos = _file->pos();
  UInt placeholder = 0;
  _file->put(&placeholder, 4);
  return _file;
}

void ChunkedFileWriter::endChunk() {
  if (!_file || !_size_pos) return;
  Long end = _file->pos();
  // The 4 bytes of the size field don't count: field at 10, end at 34 gives 20.
  Long size = end - _size_pos - 4;
  UInt size32 = UInt(Mid<Long>(size, 0, 0xFFFFFFFFll));
  if (size != Long(size32)) _file->clearOk();  // a chunk over 4 GB cannot be described
  _file->pos(_size_pos);
  _file->put(&size32, 4);
  // Back to the end, or the next write would overwrite the content.
  _file->pos(end);
  _size_pos = 0;
}

void ChunkedFileWriter::finish() {
  endChunk();
  // Kind 0, at which next() stops.
  if (_file) _file->putVarUInt(0);
  _file = nullptr;
}

ChunkedFileReader::~ChunkedFileReader() { restore(); }

void ChunkedFileReader::restore() {
  if (_file && _limited) {
    _file->unlimit(_total, _applied);
    _limited = false;
  }
}

File* ChunkedFileReader::stop() {
  _name.clear();
  _version = 0;
  return nullptr;
}

Bool ChunkedFileReader::open(File& f) {
  restore();
  _file = nullptr;
  _name.clear();
  _version = 0;
  Byte magic[4];
  if (!f.get(magic, 4) || std::memcmp(magic, ChunkMagic, 4)) return false;
  _file = &f;
  _next = f.pos();
  return true;
}

File* ChunkedFileReader::next() {
  if (!_file) return stop();
  // The old window must go first, as _next lies at or beyond its end.
  restore();
  File& f = *_file;
  if (_next >= f.size() || !f.pos(_next)) return stop();
  UInt kind;
  f.getVarUInt(kind);
  if (kind == 2) {
    f.getStr(_name);
    f.getVarUInt(_version);
  } else if (kind == 1) {
    f.getStr32(_name);
    f.get(&_version, 4);
  } else {
    return stop();
  }
  UInt size;
  f.get(&size, 4);
  if (!f.ok()) return stop();
  // Taken before the window is set: content at 14 with size 20 gives 34.
  _next = f.pos() + size;
  f.limit(_total, _applied, size);  // content beyond the File's end is cut by the window
  _limited = true;
  return &f;
}

} // namespace ZR
