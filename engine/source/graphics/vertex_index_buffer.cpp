/*
 * Gives the CPU access to vertex and index memory through one nested lock, and builds copying,
 * saving and loading on it. The outermost lock obtains the pointer, a mapping for a dynamic buffer
 * or a heap copy for a static one; inner locks share it, and the last unlock unmaps or uploads.
 * VertexBuffer and IndexBuffer add the element sizes that give the byte count. A create or load
 * that fails goes through del, which leaves an empty record with no lock open.
 */
#include "graphics/vertex_index_buffer.h"

#include <climits>
#include <cstring>

#include "core/memory.h"
#include "core/thread.h"
#include "graphics/display.h"
#include "graphics/vertex_format.h"

namespace ZR {

// The outermost mode stays in force for nested locks. A static Write copy was never read back, so
// a nested Read would see undefined bytes; a static Read copy is never uploaded, so a nested write
// would be lost.
Bool CompatibleLock(LockMode current, LockMode wanted) {
  switch (current) {
    case LockMode::Read: return wanted == LockMode::Read;
    case LockMode::Write:
    case LockMode::Append: return wanted == LockMode::Write || wanted == LockMode::Append;
    default: return true;
  }
}

/******************************************************************************/
// The shared lock protocol

Bool GpuBufferLock::make(Int bytes, Bool dynamic, UInt bind) {
  MutexLocker lock(DisplayLock);
  if (!Display.created()) return false;
  Gpu::BufferDesc d;
  d.bytes = bytes;
  d.usage = dynamic ? Gpu::Usage::Dynamic : Gpu::Usage::Default;
  d.bind = bind;
  d.cpu = dynamic ? UInt(Gpu::CPU_WRITE) : 0u;
  // The old pointer is overwritten without a release, so callers run del first. Setting _dynamic
  // is left to them too.
  _buffer = Gpu::createBuffer(d);
  return _buffer != nullptr;
}

// The buffer's bytes through a staging copy: the GPU never maps a buffer it
// draws from for reading.
static Bool ReadBack(Gpu::Buffer* buffer, Int bytes, Byte* dest) {
  Gpu::BufferDesc d;
  d.bytes = bytes;
  d.usage = Gpu::Usage::Staging;
  d.cpu = Gpu::CPU_READ;
  Gpu::Buffer* staging = Gpu::createBuffer(d);
  if (!staging) return false;
  Gpu::copy(staging, buffer);
  auto* mapped = static_cast<const Byte*>(Gpu::map(staging, Gpu::MapMode::Read));
  if (mapped) {
    std::memcpy(dest, mapped, bytes);
    Gpu::unmap(staging);
  }
  Gpu::release(staging);
  return mapped != nullptr;
}

Byte* GpuBufferLock::lock(LockMode mode, Int bytes) {
  if (mode == LockMode::None || !_buffer) return nullptr;
  MutexLocker lock(DisplayLock);
  // A nested lock ignores bytes and hands out the pointer of the first one.
  if (_lock_count > 0) {
    if (!CompatibleLock(_lock_mode, mode)) return nullptr;
    _lock_count++;
    return _data;
  }
  Byte* data = nullptr;
  if (!_dynamic) {
    // Write skips the read-back, yet the last unlock uploads the whole block, so the writer has to
    // fill all of it.
    data = static_cast<Byte*>(Alloc(bytes));
    // Append keeps the contents too: it writes without discarding, and a
    // static copy that started empty would replace the buffer with garbage.
    if (mode != LockMode::Write && data && !ReadBack(_buffer, bytes, data)) Free(data);
  } else if (mode == LockMode::Write || mode == LockMode::Append) {
    // Discard gives up the old contents; NoOverwrite keeps them, and the caller must not touch
    // ranges the GPU may still be reading.
    data = static_cast<Byte*>(Gpu::map(_buffer, mode == LockMode::Write ? Gpu::MapMode::WriteDiscard
                                                                          : Gpu::MapMode::WriteNoOverwrite));
  } else {
    // Reading a dynamic buffer: its old bytes, then the buffer mapped anew
    // with them, so that reading leaves the contents as they were.
    auto* old = static_cast<Byte*>(Alloc(bytes));
    // The read-back has to come before the mapping, because WriteDiscard drops the bytes it would
    // fetch.
    if (old && ReadBack(_buffer, bytes, old)) {
      data = static_cast<Byte*>(Gpu::map(_buffer, Gpu::MapMode::WriteDiscard));
      if (data) std::memcpy(data, old, bytes);
    }
    Free(old);
  }
  // The lock state is set only past this point, so a failed lock leaves the count at 0 and needs
  // no unlock.
  if (!data) return nullptr;
  _lock_mode = mode;
  _lock_count = 1;
  _data = data;
  return data;
}

void GpuBufferLock::unlock() {
  if (_lock_count <= 0) return;
  MutexLocker lock(DisplayLock);
  // Write followed by a nested Append gives a count of 2: the first unlock lowers it to 1 and
  // stops here, the second reaches 0 and uploads once.
  if (--_lock_count > 0) return;
  if (_dynamic) {
    if (Display.created()) Gpu::unmap(_buffer);
    _data = nullptr;
  } else {
    // The mode tested is that of the outermost lock; under Read nothing may have been written, so
    // the upload is skipped.
    if (_lock_mode != LockMode::Read && Display.created()) Gpu::update(_buffer, _data);
    Free(_data);
  }
  _lock_mode = LockMode::None;
}

// Writes to a static copy are dropped with it and the GPU buffer keeps its earlier contents, which
// is how a failed load avoids uploading partial data.
void GpuBufferLock::endLocks() {
  if (_lock_count <= 0) return;
  MutexLocker lock(DisplayLock);
  if (_dynamic)
    Gpu::unmap(_buffer);
  else
    Free(_data);
  _data = nullptr;
  _lock_count = 0;
  _lock_mode = LockMode::None;
}

// Every level ends here, not only one: a nested lock left behind would keep
// a static copy allocated or a dynamic buffer mapped.
void GpuBufferLock::release() {
  // Locks end first: unmapping needs the buffer, and endLocks reads _dynamic to choose between
  // unmapping and freeing.
  endLocks();
  if (_buffer) {
    MutexLocker lock(DisplayLock);
    Gpu::release(_buffer);
  }
  _dynamic = false;
}

Bool GpuBufferLock::copyData(GpuBufferLock& src, Int bytes) {
  // An empty record has no buffer and lock would return null, so zero bytes must succeed before
  // locking.
  if (!bytes) return true;
  Byte* dest = lock(LockMode::Write, bytes);
  const Byte* from = dest ? src.lock(LockMode::Read, bytes) : nullptr;
  if (from) {
    std::memcpy(dest, from, bytes);
    src.unlock();
  }
  if (dest) unlock();
  // Only the null test of from matters here; its lock has already ended.
  return from != nullptr;
}

Bool GpuBufferLock::saveData(File& f, Int bytes) {
  if (!bytes) return true;
  const Byte* data = lock(LockMode::Read, bytes);
  if (!data) return false;
  f.put(data, bytes);
  unlock();
  return true;
}

// Read straight into the locked memory; a short read ends the lock without
// uploading.
Bool GpuBufferLock::loadData(File& f, Int bytes) {
  if (!bytes) return true;
  Byte* data = lock(LockMode::Write, bytes);
  // On failure the lock stays open, so the caller must run del, as both load methods do.
  if (!data || !f.get(data, bytes)) return false;
  unlock();
  return true;
}

// Sizes of a record: both non-negative and the product within an Int.
static Bool SizeOk(Long a, Long b) { return a >= 0 && b >= 0 && a * b <= INT_MAX; }

/******************************************************************************/
// VertexBuffer

Bool VertexBuffer::create(Int vtx_size, Int vtxs, Bool dynamic) {
  Bool has_bytes = SizeOk(vtx_size, vtxs) && Long(vtx_size) * vtxs > 0;
  // An open lock forces a rebuild even when the sizes match. A kept buffer also keeps its
  // contents.
  if (_lock_count == 0 && vtx_size == _vtx_size && vtxs == _vtxs && dynamic == _dynamic &&
      (_buffer != nullptr) == has_bytes)
    return true;
  del();
  if (!SizeOk(vtx_size, vtxs)) return false;
  if (has_bytes && !make(vtx_size * vtxs, dynamic, Gpu::BIND_VERTEX)) {
    del();
    return false;
  }
  // Sizes are recorded even without a buffer: 16 x 0 succeeds and remembers a vertex size of 16.
  _vtx_size = vtx_size;
  _vtxs = vtxs;
  _dynamic = dynamic;
  return true;
}

Bool VertexBuffer::create(Int vtxs, MeshComponent flags, UInt compress, Bool dynamic) {
  return create(VertexSize(flags, compress), vtxs, dynamic);
}

Bool VertexBuffer::create(const VertexBuffer& src, Int dynamic) {
  if (&src == this) return true;
  auto& s = const_cast<VertexBuffer&>(src);  // locking for reading changes only the lock state
  if (!create(s._vtx_size, s._vtxs, dynamic < 0 ? s._dynamic : dynamic != 0)) return false;
  if (!copyData(s, bytes())) {
    del();
    return false;
  }
  return true;
}

Byte* VertexBuffer::lock(LockMode mode) { return GpuBufferLock::lock(mode, bytes()); }

void VertexBuffer::del() {
  release();
  _vtx_size = _vtxs = 0;
}

Bool VertexBuffer::save(File& f) {
  f.putByte(0);
  f.put(UInt(_vtx_size));
  f.put(UInt(_vtxs));
  return saveData(f, bytes()) && f.ok();
}

Bool VertexBuffer::load(File& f) {
  UInt version = f.getVarUInt();
  UInt size = 0, count = 0;
  f.get(size);
  f.get(count);
  // The sizes come from the file: multiplied in 64 bits and checked against
  // the bytes it still holds before anything is allocated.
  ULong bytes = ULong(size) * count;
  // Max stops a negative remainder from becoming a huge unsigned limit. With size 32 and count
  // 1000, at least 32000 bytes must remain.
  if (!f.ok() || version != 0 || size > INT_MAX || count > INT_MAX || bytes > ULong(Max<Long>(0, f.left())) ||
      bytes > INT_MAX) {
    del();
    return false;
  }
  if (Int(size) != _vtx_size || Int(count) != _vtxs || _dynamic || (_buffer != nullptr) != (bytes > 0) || _lock_count) {
    del();
    // _dynamic needs no assignment afterwards, since release inside del has set it to false.
    if (bytes && !make(Int(bytes), false, Gpu::BIND_VERTEX)) {
      del();
      return false;
    }
    _vtx_size = Int(size);
    _vtxs = Int(count);
  }
  if (!loadData(f, Int(bytes))) {
    del();
    return false;
  }
  return true;
}

/******************************************************************************/
// IndexBuffer

Bool IndexBuffer::create(Int indexes, Bool bit16, Bool dynamic) {
  // No buffer test is needed: a non-zero count is recorded only after make succeeded.
  if (_lock_count == 0 && indexes == _indexes && bit16 == _bit16 && dynamic == _dynamic) return true;
  del();
  if (indexes == 0) return true;
  // Also refuses negative counts. With 4-byte indexes the largest count accepted is 536870911.
  if (!SizeOk(indexes, bit16 ? 2 : 4)) return false;
  if (!make(indexes * (bit16 ? 2 : 4), dynamic, Gpu::BIND_INDEX)) {
    del();
    return false;
  }
  _indexes = indexes;
  _bit16 = bit16;
  _dynamic = dynamic;
  return true;
}

Bool IndexBuffer::create(const IndexBuffer& src, Int dynamic) {
  if (&src == this) return true;
  auto& s = const_cast<IndexBuffer&>(src);
  if (!create(s._indexes, s._bit16, dynamic < 0 ? s._dynamic : dynamic != 0)) return false;
  if (!copyData(s, bytes())) {
    del();
    return false;
  }
  return true;
}

Byte* IndexBuffer::lock(LockMode mode) { return GpuBufferLock::lock(mode, bytes()); }

void IndexBuffer::del() {
  release();
  _indexes = 0;
  _bit16 = false;
}

Bool IndexBuffer::save(File& f) {
  f.putByte(0);
  f.putByte(_bit16 ? 1 : 0);
  f.put(UInt(_indexes));
  return saveData(f, bytes()) && f.ok();
}

Bool IndexBuffer::load(File& f) {
  UInt version = f.getVarUInt();
  Bool bit16 = f.getByte() != 0;
  UInt count = 0;
  f.get(count);
  ULong bytes = ULong(count) * (bit16 ? 2 : 4);
  if (!f.ok() || version != 0 || count > INT_MAX || bytes > ULong(Max<Long>(0, f.left())) || bytes > INT_MAX) {
    del();
    return false;
  }
  // A static buffer of the same shape is reused here and its contents overwritten below.
  if (!create(Int(count), bit16, false)) {
    del();
    return false;
  }
  if (!loadData(f, Int(bytes))) {
    del();
    return false;
  }
  return true;
}

} // namespace ZR
