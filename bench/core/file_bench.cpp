// File against stdio on the same disk file and the same piece sizes (both
// open and close in every batch, stdio given File's 64 KB buffer, so both
// make one system call per 64 KB), the memory Files against a std::vector and
// a plain memcpy, and the typed decoding against a plain loop over the same
// bytes; in pairs (bench/pair.h: wall clock for the disk, this thread's CPU
// time for memory).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/cipher.h"
#include "core/file.h"
#include "pair.h"

namespace {

using namespace ZR;
using namespace ZR::Bench;

constexpr Int Total = 4 << 20;  // bytes per batch of the disk pairs
// The buffer a disk File reads and writes through: stdio gets the same, so
// that the pairs weigh the two libraries' calls, not their buffers' sizes
// (with its default 4 KB stdio made 16 times the system calls).
constexpr size_t FileBuffer = 65536;

std::string TempName() { return "/tmp/zr_file_bench_" + std::to_string(getpid()); }

FILE* OpenStdio(const std::string& name, const char* mode) {
  FILE* f = std::fopen(name.c_str(), mode);
  if (f) std::setvbuf(f, nullptr, _IOFBF, FileBuffer);
  return f;
}

// The share of bytes where the two sides' results agree, as the "same"
// counter; a pair below all of them measured two different jobs.
void RequireSameBytes(benchmark::State& state, const std::vector<Byte>& ours, const std::vector<Byte>& peer) {
  size_t same = 0, n = std::max(ours.size(), peer.size());
  for (size_t i = 0; i < std::min(ours.size(), peer.size()); i++) same += ours[i] == peer[i];
  state.counters["same"] = n ? double(same) / double(n) : 1.0;
  if (same != n) Fail(state, "the two sides' bytes differ");
}

std::vector<Byte> Contents(const std::string& name) {
  std::vector<Byte> d;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    Byte b[65536];
    for (size_t n; (n = std::fread(b, 1, sizeof(b), f)) > 0;) d.insert(d.end(), b, b + n);
    std::fclose(f);
  }
  return d;
}
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::vector<Byte> Data(Int n) {
  std::vector<Byte> d(static_cast<size_t>(n));
  for (Int i = 0; i < n; i++) d[size_t(i)] = Byte(i * 7);
  return d;
}

void MakeFile() {
  auto d = Data(Total);
  FILE* f = std::fopen(TempName().c_str(), "wb");
  std::fwrite(d.data(), 1, d.size(), f);
  std::fclose(f);
}

// Each side writes a file of its own; the two files must hold the same bytes.
void FileWrite(benchmark::State& state) {
  const Int piece = Int(state.range(0));
  auto d = Data(piece);
  const std::string ours_name = TempName() + ".ours", peer_name = TempName() + ".peer";
  auto name = Wide(ours_name);
  Pair(state, Total,
       [&] {
         File f;
         f.writeTry(name.c_str());
         for (Int at = 0; at < Total; at += piece) f.put(d.data(), piece);
         f.del();
       },
       [&] {
         FILE* f = OpenStdio(peer_name, "wb");
         for (Int at = 0; at < Total; at += piece) std::fwrite(d.data(), 1, size_t(piece), f);
         std::fclose(f);
       });
  RequireSameBytes(state, Contents(ours_name), Contents(peer_name));
  unlink(ours_name.c_str());
  unlink(peer_name.c_str());
}
ZR_PAIR(FileWrite)->Arg(16)->Arg(4096)->Arg(1 << 20);

// Each side reads into a buffer of its own; the last pieces must agree.
void FileRead(benchmark::State& state) {
  MakeFile();
  const Int piece = Int(state.range(0));
  std::vector<Byte> d(static_cast<size_t>(piece)), p(d.size());
  auto name = Wide(TempName());
  Pair(state, Total,
       [&] {
         File f;
         f.readStdTry(name.c_str());
         for (Int at = 0; at < Total; at += piece) f.get(d.data(), piece);
         benchmark::DoNotOptimize(d.data());
       },
       [&] {
         FILE* f = OpenStdio(TempName(), "rb");
         for (Int at = 0; at < Total; at += piece) benchmark::DoNotOptimize(std::fread(p.data(), 1, size_t(piece), f));
         std::fclose(f);
       });
  RequireSameBytes(state, d, p);
  unlink(TempName().c_str());
}
ZR_PAIR(FileRead)->Arg(16)->Arg(4096)->Arg(1 << 20);

// Reading through the cipher against fread and the same cipher applied to
// each piece by hand.
void FileReadCiphered(benchmark::State& state) {
  MakeFile();
  Cipher1 c;
  c.randomize();
  std::vector<Byte> d(4096), p(d.size());
  auto name = Wide(TempName());
  Pair(state, Total,
       [&] {
         File f;
         f.readStdTry(name.c_str(), &c);
         for (Int at = 0; at < Total; at += 4096) f.get(d.data(), 4096);
         benchmark::DoNotOptimize(d.data());
       },
       [&] {
         FILE* f = OpenStdio(TempName(), "rb");
         for (Int at = 0; at < Total; at += 4096) {
           benchmark::DoNotOptimize(std::fread(p.data(), 1, 4096, f));
           c.decrypt(p.data(), p.data(), 4096, at);
         }
         std::fclose(f);
       });
  RequireSameBytes(state, d, p);
  unlink(TempName().c_str());
}
ZR_PAIR(FileReadCiphered);

// Building a 1 MiB message in block memory in 64-byte pieces against
// appending to a std::vector; both are emptied and reused for every batch.
void FileMemBlocksWrite(benchmark::State& state) {
  auto d = Data(64);
  File f;
  f.writeMem();
  std::vector<Byte> v;
  Pair(state, 1 << 20,
       [&] {
         f.reset();
         for (Int at = 0; at < (1 << 20); at += 64) f.put(d.data(), 64);
         benchmark::DoNotOptimize(f.size());
       },
       [&] {
         v.clear();
         for (Int at = 0; at < (1 << 20); at += 64) v.insert(v.end(), d.begin(), d.end());
         benchmark::DoNotOptimize(v.data());
       }, Timer::Thread);
}
ZR_PAIR(FileMemBlocksWrite);

// Plain values read one by one from a memory File against the least reader
// object of the same bytes: a position and an end, the end tested before
// each value. Both keep their position in memory (the File is reached
// through out-of-line calls, so the reader's address is given away too).
void FileMemReadValues(benchmark::State& state) {
  constexpr Int Count = 1 << 16;
  std::vector<Byte> bytes(size_t(Count) * 4);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = Byte(i * 13);
  Pair(state, Count,
       [&] {
         File r(bytes.data(), Int(bytes.size()));
         UInt sum = 0;
         for (Int i = 0; i < Count; i++) sum += r.getT<UInt>();
         benchmark::DoNotOptimize(sum);
       },
       [&] {
         struct Reader {
           const Byte *p, *end;
         } r{bytes.data(), bytes.data() + bytes.size()};
         Reader* reader = &r;
         benchmark::DoNotOptimize(reader);
         UInt sum = 0;
         for (Int i = 0; i < Count; i++) {
           UInt v = 0;
           if (reader->end - reader->p >= 4) {
             std::memcpy(&v, reader->p, 4);
             reader->p += 4;
           }
           sum += v;
         }
         benchmark::DoNotOptimize(sum);
       }, Timer::Thread);
}
ZR_PAIR(FileMemReadValues);

// Variable-length integers from a memory File against the same decoding
// written as a plain loop over the bytes.
void FileVarUIntRead(benchmark::State& state) {
  constexpr Int Count = 100000;
  File w;
  w.writeMem();
  for (UInt i = 0; i < UInt(Count); i++) w.putVarUInt(i * 37);
  std::vector<Byte> bytes(static_cast<size_t>(w.size()));
  w.pos(0);
  w.get(bytes.data(), Int(bytes.size()));
  Pair(state, Count,
       [&] {
         File r(bytes.data(), Int(bytes.size()));
         UInt sum = 0;
         for (Int i = 0; i < Count; i++) sum += r.getVarUInt();
         benchmark::DoNotOptimize(sum);
       },
       [&] {
         const Byte *p = bytes.data(), *end = p + bytes.size();
         UInt sum = 0;
         for (Int i = 0; i < Count; i++) {
           UInt v = 0;
           for (Int shift = 0; p < end; shift += 7) {
             Byte b = *p++;
             v |= UInt(b & 0x7F) << shift;
             if (!(b & 0x80) || shift == 28) break;
           }
           sum += v;
         }
         benchmark::DoNotOptimize(sum);
       }, Timer::Thread);
}
ZR_PAIR(FileVarUIntRead);

} // namespace
