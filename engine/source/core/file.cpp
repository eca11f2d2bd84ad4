#include "core/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cipher.h"
#include "core/file_path.h"
#include "core/memory.h"
#include "core/uid.h"

namespace ZR {

FileHooks FileHook;

static constexpr Int StdBufferSize = 65536;
static constexpr Int CopyBufferSize = 131072;

File::File()
    : _kind(FileKind::None), _mode(0), _under_data_folder(0), _ok(true), _buf_pos(0), _buf_len(0), _buf_size(0),
      _handle(-1), _cipher_offset(0), _offset(0), _pos(0), _size(0), _pak(nullptr), _cipher(nullptr), _blocks(32),
      _buf(nullptr), _mem(nullptr) {}

File::File(CPtr data, Int size, Cipher* cipher) : File() { readMem(data, size, cipher); }

File::~File() { del(); }

void Swap(File& a, File& b) {
  // Every member moves as plain bytes; nothing points into the record itself.
  alignas(File) Byte tmp[sizeof(File)];
  std::memcpy(tmp, static_cast<void*>(&a), sizeof(File));
  std::memcpy(static_cast<void*>(&a), static_cast<void*>(&b), sizeof(File));
  std::memcpy(static_cast<void*>(&b), tmp, sizeof(File));
}

/******************************************************************************/
// Block memory.

Bool File::growBlocks(Long bytes) {
  if (bytes > 0x7FFFFFFF) return false;  // block memory holds at most 2 GB
  if (bytes > _blocks.elms()) _blocks.setNum(Int(bytes));
  return true;
}

Byte* File::blockAt(Long at, Int& room) {
  Int mask = Int(_blocks.blockElms()) - 1;
  room = mask + 1 - Int(at & mask);
  return &_blocks[Int(at)];
}

/******************************************************************************/
// Opening and closing.

void File::close(Bool keep_buffer) {
  if (_kind == FileKind::Std) {
    if (_mode && _buf_len > 0) flushBuffer();
    ::close(_handle);
  } else if (_kind == FileKind::Mem && _mode) {
    Free(_mem);
  }
  Byte* buf = _buf;
  Int buf_size = _buf_size;
  _buf = nullptr;
  if (!keep_buffer) {
    Free(buf);
    buf_size = 0;
  }
  _blocks.del();
  _kind = FileKind::None;
  _mode = 0;
  _under_data_folder = 0;
  _ok = true;
  _buf_pos = _buf_len = 0;
  _buf = keep_buffer ? buf : nullptr;
  _buf_size = keep_buffer ? buf_size : 0;
  _handle = -1;
  _cipher_offset = 0;
  _offset = _pos = _size = 0;
  _pak = nullptr;
  _cipher = nullptr;
  _mem = nullptr;
}

File& File::del() {
  close(false);
  return *this;
}

Bool File::allocBuffer(Int size) {
  if (size <= 0) return true;
  if (_buf_size >= size) return true;
  Free(_buf);
  _buf = static_cast<Byte*>(Alloc(size));
  _buf_size = size;
  return true;
}

Bool File::readStdTry(CChar* name, Cipher* cipher, Int buffer_size) {
  close(true);
  if (!name || !name[0]) return false;
  Int fd = DiskOpen(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && !IsFullPathDisk(name) && FileHook.dataPath) {
    CChar* data = FileHook.dataPath();
    if (data && data[0]) {
      // The data folder joined in front of the name, cut at 1024 characters.
      Char joined[1025];
      Int n = 0;
      for (CChar* p = data; *p && n < 1024; p++) joined[n++] = *p;
      if (n && n < 1024 && joined[n - 1] != u'/' && joined[n - 1] != u'\\') joined[n++] = u'\\';
      for (CChar* p = name; *p && n < 1024; p++) joined[n++] = *p;
      joined[n] = 0;
      fd = DiskOpen(joined, O_RDONLY | O_CLOEXEC);
      if (fd >= 0) _under_data_folder = 1;
    }
  }
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    _under_data_folder = 0;
    return false;
  }
  _kind = FileKind::Std;
  _mode = 0;
  _handle = fd;
  _size = Max<Long>(0, st.st_size);
  Long want = Min<Long>(Long(UInt(buffer_size)), Min<Long>(_size, StdBufferSize));
  allocBuffer(Int(want));
  _cipher = cipher;
  _pos = 0;
  return true;
}

Bool File::openStd(CChar* name, Bool truncate, Bool append, FileAccess access) {
  close(true);
  if (!name || !name[0]) return false;
  // Truncated only once the lock is held, so a refused open leaves the other writer's file alone.
  // Shared: 0666 under the user's umask, as any program's new file: exports and
  // built data must be readable where the user's other files are.
  Bool owner_only = access == FileAccess::OwnerOnly;
  Int fd = DiskOpen(name, O_WRONLY | O_CREAT | O_CLOEXEC, owner_only ? 0600 : 0666);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // A file that was there (a temporary left by a killed save) is made
  // owner-only before a byte of it is written.
  if (owner_only && (st.st_mode & 077) && fchmod(fd, st.st_mode & 0700) != 0) {
    ::close(fd);
    return false;
  }
  // Writers exclude each other (advisory, as the platform offers no sharing modes).
  if ((flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) || (truncate && ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  _kind = FileKind::Std;
  _mode = 1;
  _handle = fd;
  allocBuffer(StdBufferSize);
  if (append) _size = _pos = Max<Long>(0, st.st_size);
  return true;
}

Bool File::writeTry(CChar* name, Cipher* cipher, FileAccess access) {
  if (!openStd(name, true, false, access)) return false;
  _cipher = cipher;
  return true;
}

Bool File::appendTry(CChar* name, Cipher* cipher) {
  if (!openStd(name, false, true)) return false;
  _cipher = cipher;
  return true;
}

Bool File::readTry(CChar* name, Cipher* cipher, Bool& processed) {
  processed = false;
  if (!name || !name[0]) {
    close(true);
    return false;
  }
  if (FileHook.pakRead && FileHook.pakRead(*this, name, cipher, processed)) return true;
  processed = false;
  return readStdTry(name, cipher);
}

Bool File::readTry(CChar* name, Cipher* cipher) {
  Bool processed;
  return readTry(name, cipher, processed);
}

Bool File::readTry(const UID& id, Cipher* cipher) {
  Bool processed = false;
  if (FileHook.pakReadID && FileHook.pakReadID(*this, id, cipher, processed)) return true;
  Char name[25];
  return readStdTry(EncodeFileName(id, name), cipher);
}

Bool File::readMem(CPtr data, Int size, Cipher* cipher) {
  close(true);
  if (size < 0 || (!data && size > 0)) return false;
  _kind = FileKind::Mem;
  _mode = 0;
  _mem = static_cast<Byte*>(const_cast<void*>(data));
  _size = size;
  _cipher = cipher;
  return true;
}

File& File::writeMem(Int block_size, Cipher* cipher) {
  close(true);
  _blocks.replaceClass(1, Mid(block_size, 16, 1 << 30), nullptr, nullptr);  // rounded up to a power of two
  _kind = FileKind::MemBlocks;
  _mode = 1;
  _cipher = cipher;
  return *this;
}

File& File::writeMemFixed(Int size, Cipher* cipher) {
  if (!writeMemFixedTry(size, cipher)) OutOfMemory(size);
  return *this;
}

Bool File::writeMemFixedTry(Int size, Cipher* cipher) {
  close(true);
  size = Max(0, size);
  Byte* mem = static_cast<Byte*>(AllocTry(size));
  if (size && !mem) return false;
  _kind = FileKind::Mem;
  _mode = 1;
  _mem = mem;
  _size = size;
  _cipher = cipher;
  return true;
}

Bool File::resizeMemFixed(Int size) {
  if (_kind != FileKind::Mem || !_mode || _offset || size < 0) return false;
  Ptr mem = _mem;
  if (!ReallocTry(mem, size, Int(_size))) return false;
  _mem = static_cast<Byte*>(mem);
  _size = size;
  _pos = Min<Long>(_pos, size);
  return true;
}

// What reset keeps of block memory for the next message.
static constexpr Int ResetKeepBytes = 1 << 20;

File& File::reset() { return reset(ResetKeepBytes); }

File& File::reset(Int keep_bytes) {
  if (_kind == FileKind::MemBlocks) {
    _blocks.reset(UInt(Max(1, keep_bytes / Int(_blocks.blockElms()))));
    _ok = true;
    _buf_pos = _buf_len = 0;
    _cipher_offset = 0;
    _offset = _pos = _size = 0;
  }
  return *this;
}

/******************************************************************************/
// Reading.

void File::decipher(Byte* data, Int size, Long at) {
  if (_cipher) _cipher->decrypt(data, data, size, Int(UInt(ULong(_cipher_offset + at))));
}

Int File::readStd(Byte* data, Int size) {
  Int done = 0;
  while (done < size) {
    // 1. What the buffer holds.
    if (_buf_len > 0) {
      Int take = Min(_buf_len, size - done);
      std::memcpy(data + done, _buf + _buf_pos, size_t(take));
      _buf_pos += take;
      _buf_len -= take;
      _pos += take;
      done += take;
      continue;
    }
    Int rest = size - done;
    if (rest >= _buf_size / 2) {
      // 2. Large reads go straight to the destination. The buffer's bytes
      // no longer lie just before pos, so none may be found by a seek back.
      _buf_pos = 0;
      ssize_t got = pread(_handle, data + done, size_t(rest), _offset + _pos);
      if (got <= 0) break;
      decipher(data + done, Int(got), _pos);
      _pos += got;
      done += Int(got);  // a short delivery goes round again for the rest
      continue;
    }
    // 3. Refill the buffer.
    if (fillBuffer() <= 0) break;
  }
  return done;
}

Int File::fillBuffer() {
  Int want = Int(Min<Long>(_buf_size, _size - _pos));
  if (want <= 0) return 0;
  ssize_t got = pread(_handle, _buf, size_t(want), _offset + _pos);
  if (got <= 0) return 0;
  decipher(_buf, Int(got), _pos);
  _buf_pos = 0;
  _buf_len = Int(got);
  return _buf_len;
}

Int File::spanLeft() {
  // A disk file's buffer holds deciphered bytes; memory read through a
  // cipher is deciphered only as it is copied out.
  if (_cipher && _kind != FileKind::Std) return 0;
  switch (_kind) {
    case FileKind::Mem: return Int(Max<Long>(0, _size - _pos));
    case FileKind::Std:
      if (_mode) return 0;
      return Int(Min<Long>(_buf_len > 0 ? _buf_len : fillBuffer(), Max<Long>(0, _size - _pos)));
    case FileKind::MemBlocks: {
      Long at = _offset + _pos;
      if (at >= _blocks.elms() || _pos >= _size) return 0;
      Long room = Long(_blocks.blockElms()) - (at & (Long(_blocks.blockElms()) - 1));
      return Int(Min(room, _blocks.elms() - at, _size - _pos));
    }
    default: return 0;
  }
}

Int File::getUpTo(Ptr data, Int size) {
  if (size <= 0) return 0;
  if (!data) {
    Long before = _pos;
    if (!pos(_pos + size)) return Int(Max<Long>(0, _pos - before));
    return Int(_pos - before);
  }
  Long avail = _size - _pos;
  if (avail <= 0) return 0;
  Int count = Int(Min<Long>(size, avail));
  Byte* d = static_cast<Byte*>(data);
  switch (_kind) {
    case FileKind::Mem: {
      const Byte* s = _mem + _offset + _pos;
      if (_cipher) _cipher->decrypt(d, s, count, Int(UInt(ULong(_cipher_offset + _pos))));
      else std::memcpy(d, s, size_t(count));
      _pos += count;
      return count;
    }
    case FileKind::MemBlocks: {
      Int done = 0;
      while (done < count) {
        Long at = _offset + _pos;
        Int room, take;
        if (at >= _blocks.elms()) {
          // Past the stored bytes (a window or a seek beyond them): zeros.
          take = count - done;
          std::memset(d + done, 0, size_t(take));
          decipher(d + done, take, _pos);
        } else {
          Byte* s = blockAt(at, room);
          take = Min(count - done, room, Int(Min<Long>(_blocks.elms() - at, 0x7FFFFFFF)));
          if (_cipher) _cipher->decrypt(d + done, s, take, Int(UInt(ULong(_cipher_offset + _pos))));
          else std::memcpy(d + done, s, size_t(take));
        }
        done += take;
        _pos += take;
      }
      return count;
    }
    case FileKind::Std:
      if (_mode) return 0;
      return readStd(d, count);
    default: return 0;
  }
}

Bool File::getSlow(Ptr data, Int size) {
  if (size <= 0) return true;
  Int got = getUpTo(data, size);
  if (got == size) return true;
  if (data) std::memset(static_cast<Byte*>(data) + got, 0, size_t(size - got));
  _ok = false;
  return false;
}

Bool File::getNoFill(Ptr data, Int size) {
  if (size <= 0) return true;
  if (getUpTo(data, size) == size) return true;
  _ok = false;
  return false;
}

Bool File::getChars(Char* text, Int chars) {
  if (chars <= 0) return true;
  return get(text, Int(Min<Long>(Long(chars) * 2, 0x7FFFFFFF)));
}

/******************************************************************************/
// Writing.

Bool File::flushBuffer() {
  if (_buf_len <= 0) return true;
  // GCC 12 at -O2 follows close() into the memory-file constructor, where the
  // buffer is still null, and cannot rule out the disk-file branch there (the
  // out-of-line block-list constructor runs in between), so it warns. A memory
  // file never gets here, and a filled buffer is never null.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnonnull"
  ssize_t put = pwrite(_handle, _buf, size_t(_buf_len), _offset + _pos - _buf_len);
#pragma GCC diagnostic pop
  if (put == _buf_len) {
    _buf_len = 0;
    return true;
  }
  if (put > 0) {
    std::memmove(_buf, _buf + put, size_t(_buf_len - put));
    _buf_len -= Int(put);
  }
  return false;
}

Bool File::flush() {
  if (_kind == FileKind::Std && _mode) return flushBuffer();
  return true;
}

Bool File::sync() {
  if (!flush()) return false;
  if (_kind != FileKind::Std || !_mode) return true;
  while (fdatasync(_handle) != 0)
    if (errno != EINTR) return false;
  return true;
}

Int File::writeStd(const Byte* data, Int size) {
  Int done = 0;
  if (_cipher || !data) {
    // Everything goes through the buffer, enciphered (or zeroed) on the way in.
    while (done < size) {
      Int take = Min(size - done, _buf_size - _buf_len);
      Byte* b = _buf + _buf_len;
      if (_cipher) _cipher->encrypt(b, data ? data + done : nullptr, take, Int(UInt(ULong(_cipher_offset + _pos))));
      else std::memset(b, 0, size_t(take));
      _buf_len += take;
      _pos += take;
      done += take;
      if (_buf_len == _buf_size && !flushBuffer()) break;
    }
    return done;
  }
  while (done < size) {
    Int rest = size - done;
    if (_buf_len == 0 && rest >= _buf_size) {
      ssize_t put = pwrite(_handle, data + done, size_t(rest), _offset + _pos);
      if (put <= 0) break;
      _pos += put;
      done += Int(put);
      continue;
    }
    Int take = Min(rest, _buf_size - _buf_len);
    std::memcpy(_buf + _buf_len, data + done, size_t(take));
    _buf_len += take;
    _pos += take;
    done += take;
    if (_buf_len == _buf_size && !flushBuffer()) break;
  }
  return done;
}

Int File::putUpTo(CPtr data, Int size) {
  if (size <= 0 || !_mode) return 0;
  const Byte* s = static_cast<const Byte*>(data);
  Long before = _pos;
  switch (_kind) {
    case FileKind::Std: writeStd(s, size); break;
    case FileKind::Mem: {
      Long avail = _size - _pos;
      if (avail <= 0) return 0;
      Int count = Int(Min<Long>(size, avail));
      Byte* d = _mem + _offset + _pos;
      if (_cipher) _cipher->encrypt(d, s, count, Int(UInt(ULong(_cipher_offset + _pos))));
      else if (s) std::memcpy(d, s, size_t(count));
      else std::memset(d, 0, size_t(count));
      _pos += count;
      break;
    }
    case FileKind::MemBlocks: {
      Long start = _offset + _pos, old = _blocks.elms();
      if (!growBlocks(start + size)) return 0;
      // A write after a seek past the content leaves a gap; zero it so that
      // no stale heap bytes end up in a message.
      for (Long at = old; at < start;) {
        Int room;
        Byte* d = blockAt(at, room);
        Int take = Int(Min<Long>(room, start - at));
        std::memset(d, 0, size_t(take));
        at += take;
      }
      Int done = 0;
      while (done < size) {
        Int room;
        Byte* d = blockAt(_offset + _pos, room);
        Int take = Min(size - done, room);
        if (_cipher) _cipher->encrypt(d, s ? s + done : nullptr, take, Int(UInt(ULong(_cipher_offset + _pos))));
        else if (s) std::memcpy(d, s + done, size_t(take));
        else std::memset(d, 0, size_t(take));
        done += take;
        _pos += take;
      }
      break;
    }
    default: return 0;
  }
  if (_pos > _size) _size = _pos;
  return Int(_pos - before);
}

Bool File::putSlow(CPtr data, Int size) {
  if (size <= 0) return true;
  if (putUpTo(data, size) == size) return true;
  _ok = false;
  return false;
}

/******************************************************************************/
// Position, copying and windows.

Bool File::pos(Long p) {
  if (p == _pos) return true;
  if (p < 0) return false;
  switch (_kind) {
    case FileKind::Std:
      if (!_mode) {
        Long delta = p - _pos;
        if (delta >= -Long(_buf_pos) && delta <= Long(_buf_len)) {
          _buf_pos += Int(delta);
          _buf_len -= Int(delta);
          _pos = p;
          return true;
        }
        _buf_pos = _buf_len = 0;
      } else if (_buf_len > 0 && !flushBuffer()) {
        _ok = false;
        _buf_len = 0;
      }
      _pos = p;  // reads and writes address the disk by position
      return true;
    case FileKind::Mem:
    case FileKind::MemBlocks: _pos = p; return true;
    default: return false;
  }
}

Bool File::copy(File& dest, Long size) {
  if (size < 0) size = Max<Long>(0, _size - _pos);
  if (size == 0) return true;
  // A source in memory (or a disk file's buffer) is written from where its
  // bytes lie; a destination in memory is read into where its bytes go.
  // Only between two disk files do they pass through a buffer of their own.
  // A source too short for the copy takes the plain path, which reads each
  // piece before it writes it: the short piece is never written.
  const Bool whole = _size - _pos >= size;
  if ((_kind == FileKind::Mem || _kind == FileKind::MemBlocks) && whole) {
    while (size > 0) {
      Int n = Int(Min<Long>(spanLeft(), size));
      if (n <= 0) break;
      if (!dest.put(readSpan(n), n)) return false;
      skipSpan(n);
      size -= n;
    }
  }
  if (size > 0 && whole && !dest._cipher && (dest._kind == FileKind::MemBlocks || (dest._kind == FileKind::Mem && dest._mode))) {
    while (size > 0) {
      Long at = dest._offset + dest._pos;
      Int room;
      Byte* d;
      if (dest._kind == FileKind::Mem) {
        room = Int(Min<Long>(Max<Long>(0, dest._size - dest._pos), 0x7FFFFFFF));
        d = dest._mem + at;
      } else {
        // Only at the end of the content: a gap or an overwrite takes the plain path.
        if (at != dest._blocks.elms() || !dest.growBlocks(at + 1)) break;
        d = dest.blockAt(at, room);
      }
      Int want = Int(Min<Long>(size, room));
      if (want <= 0) break;
      if (dest._kind == FileKind::MemBlocks) dest.growBlocks(at + want);  // within the block just made
      Int got = getUpTo(d, want);
      if (got < want) {  // the disk gave less than its size: as in the plain path, the short piece is not written
        if (dest._kind == FileKind::MemBlocks) dest._blocks.setNum(Int(at));
        _ok = false;
        return false;
      }
      dest._pos += got;
      if (dest._pos > dest._size) dest._size = dest._pos;
      size -= got;
    }
  }
  if (size <= 0) return true;
  Byte* temp = static_cast<Byte*>(Alloc(Int(Min<Long>(size, CopyBufferSize))));
  Bool result = true;
  while (size > 0) {
    Int piece = Int(Min<Long>(size, CopyBufferSize));
    if (getUpTo(temp, piece) != piece) { _ok = false; result = false; break; }
    if (!dest.put(temp, piece)) { result = false; break; }
    size -= piece;
  }
  Free(temp);
  return result;
}

void File::limit(Long& total_size, Long& applied_offset, Long new_size) {
  total_size = _size;
  applied_offset = _pos;
  _offset += _pos;
  _cipher_offset = Int(UInt(ULong(_cipher_offset + _pos)));
  _size = Mid<Long>(new_size, 0, Max<Long>(0, _size - _pos));
  _pos = 0;
}

void File::unlimit(Long total_size, Long& applied_offset) {
  _size = total_size;
  _offset -= applied_offset;
  _cipher_offset = Int(UInt(ULong(_cipher_offset - applied_offset)));
  _pos += applied_offset;
  applied_offset = 0;
}

Bool File::rewindow(Long offset, Long size, Int buffer_size) {
  if (_kind != FileKind::Std || _mode || offset < 0 || size < 0) return false;
  struct stat st;
  if (fstat(_handle, &st) != 0 || offset > st.st_size || size > st.st_size - offset) return false;
  allocBuffer(Int(Min<Long>(Long(UInt(buffer_size)), StdBufferSize)));
  _buf_pos = _buf_len = 0;
  _offset = offset;
  _size = size;
  _pos = 0;
  _cipher_offset = 0;
  _ok = true;
  return true;
}

Bool File::diskId(ULong& device, ULong& inode) const {
  struct stat st;
  if (_kind != FileKind::Std || fstat(_handle, &st) != 0) return false;
  device = ULong(st.st_dev);
  inode = ULong(st.st_ino);
  return true;
}

Ptr File::memFast() { return (_kind == FileKind::Mem) ? _mem + _offset + _pos : nullptr; }

} // namespace ZR
