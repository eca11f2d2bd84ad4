#pragma once
// File: the engine's single binary stream over a disk file, one block of
// memory or growable block memory. An optional cipher is applied to every
// byte by its stream position. Short reads and writes are not reported one by
// one: they clear the `ok` flag, which loaders test once at the end.

#include <cstring>
#include <type_traits>

#include "core/mem_b.h"
#include "core/str.h"
#include "core/types.h"

namespace ZR {

class Cipher;
struct Pak;
struct PakFile;
struct UID;

enum class FileKind : Byte {
  None,       // closed: reads and writes transfer nothing
  Std,        // disk file, through an owned buffer of at most 64 KB
  Mem,        // one fixed block: external memory read, or owned memory written
  MemBlocks,  // growable memory of equal power-of-two blocks; read and write
};

// Who may read a disk file the File creates.
enum class FileAccess : Byte {
  Shared,     // 0666 under the user's umask, as any program's new file
  OwnerOnly,  // 0600 from the first byte, an existing file made so before it is written: files about an account
};

class File {
public:
  File();  // closed
  File(CPtr data, Int size, Cipher* cipher = nullptr);  // readMem
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opening and closing. Every open first closes the File (keeping a buffer
  // that is large enough) and sets ok; on failure the File stays closed.
  Bool readStdTry(CChar* name, Cipher* cipher = nullptr, Int buffer_size = -1);
  Bool readTry(CChar* name, Cipher* cipher = nullptr);  // pak set entry, else disk
  Bool readTry(CChar* name, Cipher* cipher, Bool& processed);
  Bool readTry(const UID& id, Cipher* cipher = nullptr);
  // One entry of a pak (core/pak.cpp): deciphered, decompressed when flagged,
  // the caller's cipher applied from its start; processed: the content now
  // lies in memory. readTryRaw only opens the entry's bytes as they are stored.
  Bool readTry(const PakFile& file, const Pak& pak, Cipher* cipher, Bool& processed);
  Bool readTryRaw(const PakFile& file, const Pak& pak);
  Bool readMem(CPtr data, Int size, Cipher* cipher = nullptr);  // external memory; size < 0 fails
  Bool writeTry(CChar* name, Cipher* cipher = nullptr, FileAccess access = FileAccess::Shared);  // create or truncate
  Bool appendTry(CChar* name, Cipher* cipher = nullptr);         // create or open at its end
  File& writeMem(Int block_size = 65536, Cipher* cipher = nullptr);
  File& writeMemFixed(Int size, Cipher* cipher = nullptr);
  // For sizes that come from outside data: as writeMemFixed, but false (the
  // File closed) when the heap refuses the block. resizeMemFixed changes the
  // size of such a File's block, keeping its bytes and position; false, with
  // nothing changed, for another kind of File or when the heap refuses.
  Bool writeMemFixedTry(Int size, Cipher* cipher = nullptr);
  Bool resizeMemFixed(Int size);
  File& del();    // close and release everything
  // Block memory only: empty it for the next message. The blocks are kept
  // for it, up to 1 MB of them; one larger message does not pin its memory.
  // With keep_bytes, up to that many (at least the first block): a queue
  // that held much once gives the rest back when it empties.
  File& reset();
  File& reset(Int keep_bytes);

  // Core transfers. get and put are inline while the bytes lie in memory
  // next to the position (and, for a disk file, in its buffer); the rest of
  // the work goes through the out-of-line forms.
  Int getUpTo(Ptr data, Int size);   // returns bytes read; null data skips
  Bool get(Ptr data, Int size) {     // exact; missing bytes zeroed, ok cleared
    if (data) {
      if (const Byte* s = memSpan(size)) {
        std::memcpy(data, s, size_t(size));
        _pos += size;
        return true;
      }
      if (const Byte* s = readSpan(size)) {
        std::memcpy(data, s, size_t(size));
        skipSpan(size);
        return true;
      }
    }
    return getSlow(data, size);
  }
  Bool getNoFill(Ptr data, Int size);  // exact; missing bytes left untouched
  Bool getByte(Byte& b) {
    if (const Byte* s = readSpan(1)) {
      b = *s;
      skipSpan(1);
      return true;
    }
    return getSlow(&b, 1);
  }
  Byte getByte() { Byte b; getByte(b); return b; }
  Bool putByte(Byte b) { return put(&b, 1); }
  Bool getChars(Char* text, Int chars);
  Int putUpTo(CPtr data, Int size);  // returns bytes written; null data writes zeros
  Bool put(CPtr data, Int size) {    // exact; ok cleared when short
    if (data && size > 0) {
      if (Byte* d = writeSpan(size)) {
        std::memcpy(d, data, size_t(size));
        return true;
      }
    }
    return putSlow(data, size);
  }

  // The bytes at the position, read without a copy: the address of n bytes
  // (n > 0, as they will be read, deciphered) when they lie next to each
  // other in memory or in a disk file's buffer, else null. skipSpan(n) then
  // moves past them.
  const Byte* readSpan(Int n) const {
    if (_kind == FileKind::Mem) return memSpan(n);  // the position is never negative
    // A window (limit) may end inside a disk file's buffer.
    if (_kind == FileKind::Std)
      return (!_mode && n > 0 && n <= _buf_len && n <= _size - _pos) ? _buf + _buf_pos : nullptr;
    if (_kind == FileKind::MemBlocks && !_cipher && n > 0) {
      Long at = _offset + _pos;
      if (n > _size - _pos || at + n > _blocks.elms()) return nullptr;
      UInt mask = _blocks.blockElms() - 1;
      if ((UInt(at) & mask) + UInt(n) > mask + 1) return nullptr;
      return static_cast<const Byte*>(static_cast<const _Memb&>(_blocks)[Int(at)]);
    }
    return nullptr;
  }
  // readSpan for the commonest File, plain memory, tested in one step: the
  // inline reads try it first, and move past what it gives by the position
  // alone. Null for any other File.
  const Byte* memSpan(Int n) const {
    return (_kind == FileKind::Mem && !_cipher && n > 0 && n <= _size - _pos) ? _mem + _offset + _pos : nullptr;
  }
  void skipSpan(Int n) {
    _pos += n;
    if (_kind == FileKind::Std) {
      _buf_pos += n;
      _buf_len -= n;
    }
  }
  // The longest run of bytes at the position that readSpan can give (0 when
  // none); for a disk file the buffer is filled first when it is empty.
  Int spanLeft();

  // Plain values as their memory image.
  template <typename T> Bool get(T& v) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>, "plain values only");
    return get(&v, Int(sizeof(T)));
  }
  template <typename T> Bool put(const T& v) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>, "plain values only");
    return put(&v, Int(sizeof(T)));
  }
  template <typename T> T getT() { T v; get(v); return v; }

  // Position and state.
  Bool pos(Long p);  // seek
  Long pos() const { return _pos; }
  Long size() const { return _size; }
  Long left() const { return _size - _pos; }
  Bool end() const { return _pos >= _size; }
  Bool ok() const { return _ok; }
  File& clearOk() { _ok = false; return *this; }
  FileKind kind() const { return _kind; }
  Bool is() const { return _kind != FileKind::None; }
  Bool writing() const { return _mode != 0; }
  Bool underDataFolder() const { return _under_data_folder != 0; }
  Cipher* cipher() const { return _cipher; }
  File& cipher(Cipher* c) { _cipher = c; return *this; }
  Int cipherOffset() const { return _cipher_offset; }
  File& cipherOffset(Int offset) { _cipher_offset = offset; return *this; }
  Pak* pak() const { return _pak; }
  File& pak(Pak* p) { _pak = p; return *this; }

  Bool flush();        // writes out a disk file's waiting bytes; true for other Files
  Bool flushBuffer();  // the write-out itself
  // flush, then the disk file's data onto the device (fdatasync): it
  // survives a power loss once this returns true. True for other Files.
  Bool sync();
  Bool copy(File& dest, Long size = -1);  // from the current position; negative: to the end

  // Windows: make the current position the start of a window of new_size
  // bytes (cut to what the File holds); unlimit undoes it exactly.
  void limit(Long& total_size, Long& applied_offset, Long new_size);
  void unlimit(Long total_size, Long& applied_offset);
  // A disk file open for reading: the window becomes [offset, offset + size)
  // of the same file, keeping the descriptor (the next entry of one pak). The
  // buffer is emptied and grown to buffer_size (at most 64 KB) when smaller;
  // ok is set, the position is 0 and the cipher offset 0. False, with the
  // File unchanged, for any other File or a range outside the file.
  Bool rewindow(Long offset, Long size, Int buffer_size);
  // A disk file: the identity of the open file (device and inode); false for other Files.
  Bool diskId(ULong& device, ULong& inode) const;

  Ptr memFast();  // FileKind::Mem: address of the current position; else null
  Bool allocBuffer(Int size);

  // Two Files exchange their whole state (an entry taking over a processed copy).
  friend void Swap(File& a, File& b);

  // Typed encodings.
  File& putVarUInt(UInt v);
  File& getVarUInt(UInt& v) {  // decoded straight from memory when its five bytes lie there
    if (const Byte* s = memSpan(5)) {
      _pos += DecodeVarUInt(s, v);
      return *this;
    }
    if (const Byte* s = readSpan(5)) {
      skipSpan(DecodeVarUInt(s, v));
      return *this;
    }
    return getVarUIntSlow(v);
  }
  UInt getVarUInt() { UInt v; getVarUInt(v); return v; }
  File& putVarInt(Int v);
  File& getVarInt(Int& v);
  Int getVarInt() { Int v; getVarInt(v); return v; }
  File& putFixed24(Flt v);
  File& getFixed24(Flt& v);
  Flt getFixed24() { Flt v; getFixed24(v); return v; }
  File& putAngle8(Flt angle);
  File& getAngle8(Flt& angle);
  Flt getAngle8() { Flt v; getAngle8(v); return v; }
  File& putSat8(Flt v);
  File& getSat8(Flt& v);
  Flt getSat8() { Flt v; getSat8(v); return v; }
  File& putSat16(Flt v);
  File& getSat16(Flt& v);
  Flt getSat16() { Flt v; getSat16(v); return v; }
  File& putUID(const UID& id);
  File& getUID(UID& id);
  UID getUID();

  // Strings, current form: signed varint count (negative: UTF-16 units,
  // positive: 8-bit characters), then the characters, no terminator. A
  // count beyond the data fails the read: ok cleared, position at the end,
  // empty text. Whenever ok is false after the call the result is empty.
  File& putStr(const Str& text);
  File& putStr(CChar* text);
  File& getStr(Str& text);
  File& getStr(Str8& text);
  File& getStr(Char8* text, Int elms);  // at most elms - 1 characters, the rest skipped
  File& getStr(Char* text, Int elms);
  Str getStr() { Str s; getStr(s); return s; }
  File& skipStr();
  // 32-bit count form: bit 31 set for UTF-16 units. Into a Str or Str8 the
  // count is cut to what the File holds.
  File& putStr32(const Str& text);
  File& getStr32(Str& text);
  File& getStr32(Str8& text);
  File& getStr32(Char* text, Int elms);
  Str getStr32() { Str s; getStr32(s); return s; }
  // Older zero-terminated forms (read only): Int32 length n, then n + 1 units.
  File& getStrZ16(Str& text);
  File& getStrZ8(Str8& text);
  // Asset references. By tag: 0 none, 1 a name string, 2 a 16-byte id
  // (written for names that are exactly an id's file-name form).
  File& putAsset(CChar* name);
  File& putAsset(const Str& name) { return putAsset(name()); }
  File& getAsset(Str& name);
  Str getAsset() { Str s; getAsset(s); return s; }
  // By length: 1..16 id bytes, or 255 and a name string (the compact UID form).
  File& getAssetID(Str& name);
  Str getAssetID() { Str s; getAssetID(s); return s; }

private:
  FileKind _kind;
  Byte _mode;  // 0 reading, 1 writing
  Byte _under_data_folder;
  Bool _ok;
  Int _buf_pos, _buf_len, _buf_size;
  Int _handle;
  Int _cipher_offset;
  Long _offset, _pos, _size;
  Pak* _pak;
  Cipher* _cipher;
  Memb<Byte> _blocks;  // storage of FileKind::MemBlocks
  Byte* _buf;
  Byte* _mem;

  // Room for n > 0 plain bytes at the position, written without a cipher
  // into memory that is already there: fixed memory with room, or the end of
  // block memory within its last block. The position (and size) advance.
  Byte* writeSpan(Int n) {
    if (_cipher) return nullptr;
    if (_kind == FileKind::MemBlocks) {
      if (_offset + _pos != _blocks.elms()) return nullptr;
      Byte* d = static_cast<Byte*>(_blocks.addInBlock(n));
      if (d) {
        _pos += n;
        if (_pos > _size) _size = _pos;
      }
      return d;
    }
    if (_kind == FileKind::Mem && _mode && _pos >= 0 && n <= _size - _pos) {
      Byte* d = _mem + _offset + _pos;
      _pos += n;
      return d;
    }
    return nullptr;
  }
  Bool getSlow(Ptr data, Int size);
  File& getVarUIntSlow(UInt& v);
  // A variable-length integer at s (five bytes readable): the value, and the
  // bytes it took as the result.
  static Int DecodeVarUInt(const Byte* s, UInt& v) {
    UInt r = s[0] & 0x7Fu;
    Int n = 1;
    if (s[0] & 0x80) {
      r |= UInt(s[1] & 0x7F) << 7, n = 2;
      if (s[1] & 0x80) {
        r |= UInt(s[2] & 0x7F) << 14, n = 3;
        if (s[2] & 0x80) {
          r |= UInt(s[3] & 0x7F) << 21, n = 4;
          if (s[3] & 0x80) r |= UInt(s[4]) << 28, n = 5;  // the fifth byte is always the last
        }
      }
    }
    v = r;
    return n;
  }
  Bool putSlow(CPtr data, Int size);
  Int fillBuffer();  // a disk file read: refills the empty buffer; the bytes in it
  void close(Bool keep_buffer);
  Bool openStd(CChar* name, Bool truncate, Bool append, FileAccess access = FileAccess::Shared);
  Bool growBlocks(Long bytes);
  Byte* blockAt(Long at, Int& room);  // address of byte at and the bytes left in its block
  void decipher(Byte* data, Int size, Long at);
  Int readStd(Byte* data, Int size);
  Int writeStd(const Byte* data, Int size);
};

// Seams for the parts of the system that open Files by name but are built
// elsewhere: the pak set and the data folder. Unset hooks mean "no pak set"
// and "no data folder", so names go straight to the disk.
struct FileHooks {
  // Opens the pak set's entry of that name (or id) into f and returns true,
  // or returns false when the pak set holds no such entry. processed: the
  // entry's content now lies in memory after decompression or deciphering.
  Bool (*pakRead)(File& f, CChar* name, Cipher* cipher, Bool& processed) = nullptr;
  Bool (*pakReadID)(File& f, const UID& id, Cipher* cipher, Bool& processed) = nullptr;
  // The data folder, tried for relative names missing in the current folder;
  // null or empty when unset.
  CChar* (*dataPath)() = nullptr;
};
extern FileHooks FileHook;

} // namespace ZR
