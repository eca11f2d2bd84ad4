// Buffers: creation by usage, maps, uploads and copies.

#include <cstring>

#include "platform/gpu/gpu_gl.h"

namespace ZR::Gpu {

// Each buffer is a GL name plus a CPU record of its description, map state and the device
// generation that made it, and its usage decides which calls it accepts. Creation turns the usage
// into a storage hint, while maps turn it into access bits, and a combination it does not allow
// yields none. The functions that reach GL hold DisplayLock, which makes the context current, and
// a generation test keeps names from a deleted device out of GL. A mapped buffer refuses updates,
// copies and a second map until it is unmapped.
static GLenum UsageHint(const BufferDesc& d) {
  switch (d.usage) {
    case Usage::Dynamic: return GL_STREAM_DRAW;
    case Usage::Staging: return (d.cpu & CPU_READ) ? GL_STREAM_READ : GL_STREAM_COPY;
    default: return GL_STATIC_DRAW;
  }
}

Buffer* createBuffer(const BufferDesc& desc, CPtr initial) {
  MutexLocker lock(DisplayLock);
  if (!created()) return nullptr;
  if (desc.bytes <= 0 || (desc.usage == Usage::Immutable && !initial)) {
    SetError("Buffer creation: no size, or an immutable buffer without data");
    return nullptr;
  }
  GLuint name = 0;
  gl.CreateBuffers(1, &name);
  gl.NamedBufferData(name, desc.bytes, initial, UsageHint(desc));
  // Storage allocation can fail after the name exists, so the name is deleted here before null is
  // returned.
  if (!CheckGl("Buffer creation")) {
    gl.DeleteBuffers(1, &name);
    return nullptr;
  }
  return new Buffer{Generation, name, desc, MapMode(0), nullptr};
}

void release(Buffer*& buffer) {
  if (!buffer) return;
  MutexLocker lock(DisplayLock);
  // Names of an earlier device died with its context, so a stale buffer only loses its CPU record.
  // For a live one, Unbind runs before the delete because the cache compares buffers by address.
  if (Live(buffer->gen)) {
    if (Byte(buffer->mapped)) gl.UnmapNamedBuffer(buffer->name);
    Unbind(buffer);
    gl.DeleteBuffers(1, &buffer->name);
  }
  delete buffer;
  buffer = nullptr;
}

const BufferDesc* bufferDesc(const Buffer* buffer) { return buffer ? &buffer->desc : nullptr; }

static GLbitfield MapAccess(const BufferDesc& d, MapMode mode) {
  if (d.usage == Usage::Dynamic) {
    // Discarding lets the driver hand out fresh storage instead of waiting for draws that still
    // read the old contents.
    if (mode == MapMode::WriteDiscard) return GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    // Unsynchronized means no wait at all: the caller must write only ranges the GPU is not using.
    if (mode == MapMode::WriteNoOverwrite) return GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    return 0;
  }
  if (d.usage == Usage::Staging) {
    GLbitfield access = 0;
    if (mode == MapMode::Read || mode == MapMode::ReadWrite) {
      if (!(d.cpu & CPU_READ)) return 0;
      access |= GL_MAP_READ_BIT;
    }
    if (mode == MapMode::Write || mode == MapMode::ReadWrite) {
      if (!(d.cpu & CPU_WRITE)) return 0;
      access |= GL_MAP_WRITE_BIT;
    }
    return access;
  }
  return 0;
}

Ptr map(Buffer* buffer, MapMode mode) {
  MutexLocker lock(DisplayLock);
  if (!buffer || !Live(buffer->gen) || Byte(buffer->mapped)) return nullptr;
  GLbitfield access = MapAccess(buffer->desc, mode);
  if (!access) {
    SetError("Buffer map: the buffer's usage does not allow this mode");
    return nullptr;
  }
  Ptr data = gl.MapNamedBufferRange(buffer->name, 0, buffer->desc.bytes, access);
  if (!data) {
    CheckGl("Buffer map");
    return nullptr;
  }
  buffer->mapped = mode;
  buffer->map_data = data;
  return data;
}

void unmap(Buffer* buffer) {
  MutexLocker lock(DisplayLock);
  if (!buffer || !Byte(buffer->mapped)) return;
  // After a device change there is nothing to unmap in GL, but the record is still cleared.
  if (Live(buffer->gen)) gl.UnmapNamedBuffer(buffer->name);
  buffer->mapped = MapMode(0);
  buffer->map_data = nullptr;
}

void update(Buffer* buffer, CPtr data, Int offset, Int bytes) {
  MutexLocker lock(DisplayLock);
  if (!buffer || !Live(buffer->gen) || !data || buffer->desc.usage == Usage::Immutable || Byte(buffer->mapped)) return;
  Int size = buffer->desc.bytes;
  // A negative count means the rest of the buffer: size 256 and offset 64 give 192 bytes.
  if (bytes < 0) bytes = size - offset;
  if (offset < 0 || bytes <= 0 || bytes > size - offset) return;
  gl.NamedBufferSubData(buffer->name, offset, bytes, data);
}

void copy(Buffer* dest, Buffer* src) {
  if (dest && src && dest->desc.bytes == src->desc.bytes) copy(dest, 0, src, 0, src->desc.bytes);
}

void copy(Buffer* dest, Int dest_offset, Buffer* src, Int src_offset, Int bytes) {
  MutexLocker lock(DisplayLock);
  if (!dest || !src || !Live(dest->gen) || !Live(src->gen) || bytes <= 0) return;
  // Subtracting the offset instead of adding it to bytes avoids integer overflow. An offset past
  // the end leaves a negative remainder, which any positive count exceeds.
  if (dest_offset < 0 || src_offset < 0 || bytes > dest->desc.bytes - dest_offset || bytes > src->desc.bytes - src_offset)
    return;
  if (dest->desc.usage == Usage::Immutable || Byte(dest->mapped) || Byte(src->mapped)) return;
  gl.CopyNamedBufferSubData(src->name, dest->name, src_offset, dest_offset, bytes);
}

} // namespace ZR::Gpu
