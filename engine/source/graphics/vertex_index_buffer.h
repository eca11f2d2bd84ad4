#pragma once
// Vertex and index buffers: a GPU buffer with the sizes needed to walk it,
// and a lock that hands the CPU a plain pointer to its bytes.
//
// A dynamic buffer is made for frequent CPU writes and is written by mapping
// it. A static buffer lives on the GPU only; a lock gives a temporary CPU
// copy (read back first unless the lock only writes), and the last unlock
// uploads it in one call and frees it. Locks nest: a compatible lock returns
// the same pointer and needs its own unlock.
//
// Without a device, creation fails quietly and releases only forget the
// buffer. Every device call and lock-state change happens under DisplayLock,
// so loader threads may fill buffers while the main thread draws.
//
// Records inside mesh files (little-endian):
//
//   vertex buffer              index buffer
//   Byte  version (0)          Byte  version (0)
//   UInt  vertex size          Byte  bit16 (1: 16-bit indexes)
//   UInt  vertex count         UInt  index count
//   size x count bytes         count x 2 or x 4 bytes
//   (only when both are        (only when the count is
//    non-zero)                  non-zero)

#include "core/file.h"
#include "core/types.h"
#include "graphics/mesh_component.h"
#include "platform/gpu/gpu.h"

namespace ZR {

enum class LockMode : Byte {
  None,       // not locked
  Read,
  Write,      // the previous contents are not kept
  ReadWrite,
  Append,     // write without discarding what the GPU may still use
};

// Whether a lock of kind wanted may nest inside one of kind current: Read
// only in Read, Write and Append in each other, anything in ReadWrite.
Bool CompatibleLock(LockMode current, LockMode wanted);

// The lock protocol both buffer kinds share.
class GpuBufferLock {
 public:
  Bool dynamic() const { return _dynamic; }
  LockMode lockMode() const { return _lock_mode; }
  Int lockCount() const { return _lock_count; }
  Gpu::Buffer* buffer() const { return _buffer; }
  const Byte* data() const { return _data; }  // while locked

 protected:
  Byte* lock(LockMode mode, Int bytes);
  void unlock();
  void endLocks();  // every level, without uploading
  Bool make(Int bytes, Bool dynamic, UInt bind);
  void release();   // endLocks, then the buffer; the record is zeroed by the owner
  // The data halves of copies and records, bytes long; false when a lock
  // failed or the file was short (the owner then empties the record).
  Bool copyData(GpuBufferLock& src, Int bytes);
  Bool saveData(File& f, Int bytes);
  Bool loadData(File& f, Int bytes);

  Bool _dynamic = false;
  LockMode _lock_mode = LockMode::None;
  Int _lock_count = 0;
  Byte* _data = nullptr;
  Gpu::Buffer* _buffer = nullptr;
};

class VertexBuffer : public GpuBufferLock {
 public:
  VertexBuffer() = default;
  ~VertexBuffer() { del(); }
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;

  // Keeps the record (true) when nothing changes; otherwise a new buffer of
  // vtx_size x vtxs bytes (none for 0, which succeeds). False without a
  // device or when the GPU refuses; the record is then empty.
  Bool create(Int vtx_size, Int vtxs, Bool dynamic = false);
  // The vertex size of a packing of mesh components (`VertexSize`; compress
  // holds the VTX_COMPRESS bits).
  Bool create(Int vtxs, MeshComponent flags, UInt compress, Bool dynamic = false);
  // A copy of src; dynamic < 0 takes src's kind.
  Bool create(const VertexBuffer& src, Int dynamic = -1);

  Byte* lock(LockMode mode);
  const Byte* lockRead() { return lock(LockMode::Read); }
  void unlock() { GpuBufferLock::unlock(); }
  void del();  // ends every lock level, releases the buffer, zeroes the record

  Bool save(File& f);  // the file's ok flag; false when the buffer cannot be read
  Bool load(File& f);  // always a static buffer; false (and empty) on a damaged record

  Int vtxSize() const { return _vtx_size; }
  Int vtxs() const { return _vtxs; }
  // The same bytes walked as vtxs vertexes of vtx_size: a dynamic buffer
  // that takes vertexes of several kinds. The caller keeps vtx_size x vtxs
  // within the bytes the buffer was made with.
  void reinterpret(Int vtx_size, Int vtxs) { _vtx_size = vtx_size, _vtxs = vtxs; }
  Int bytes() const { return _vtx_size * _vtxs; }

 private:
  Int _vtx_size = 0;
  Int _vtxs = 0;
};

class IndexBuffer : public GpuBufferLock {
 public:
  IndexBuffer() = default;
  ~IndexBuffer() { del(); }
  IndexBuffer(const IndexBuffer&) = delete;
  IndexBuffer& operator=(const IndexBuffer&) = delete;

  // Keeps the record when nothing changes; a count of 0 gives an empty record.
  Bool create(Int indexes, Bool bit16, Bool dynamic = false);
  Bool create(const IndexBuffer& src, Int dynamic = -1);

  Byte* lock(LockMode mode);
  const Byte* lockRead() { return lock(LockMode::Read); }
  void unlock() { GpuBufferLock::unlock(); }
  void del();

  Bool save(File& f);
  Bool load(File& f);

  Bool bit16() const { return _bit16; }
  Int indexes() const { return _indexes; }
  Int bytes() const { return _indexes * (_bit16 ? 2 : 4); }

 private:
  Bool _bit16 = false;
  Int _indexes = 0;
};

} // namespace ZR
