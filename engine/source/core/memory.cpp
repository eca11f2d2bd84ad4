#include "core/memory.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/exit.h"
#include "core/thread.h"

namespace ZR {

/******************************************************************************/
// The live-block count. One shared counter changed with a locked instruction
// on every allocation and release made all threads queue for its cache line
// (four threads allocating at once ran 10 to 18 times slower than the heap).
// Instead each thread counts into a slot of its own, a cache line that no
// other thread writes, with a plain add; the count is the sum of the slots
// and of the shared counter. When a thread ends, its slot's count (blocks it
// allocated that others free, or the reverse, make it nonzero) moves into the
// shared counter and the slot is free for the next thread. A thread that
// finds no free slot, or still allocates after its slot was given back (in
// the last clean-up of its exit), counts into the shared counter directly.

namespace {
struct alignas(64) CountSlot {
  std::atomic<Int> count{0};  // written only by the owning thread
  CountSlot* next_free = nullptr;
  Bool used = false;
};

constexpr Int CountSlots = 256;  // threads alive at once that count without sharing
CountSlot Slot[CountSlots];
CountSlot* SlotFree = nullptr;     // released slots; never-used ones follow SlotUsedUpTo
Int SlotUsedUpTo = 0;
pthread_mutex_t SlotLock = PTHREAD_MUTEX_INITIALIZER;
pthread_key_t SlotKey;
pthread_once_t SlotKeyOnce = PTHREAD_ONCE_INIT;

enum : Byte { SLOT_NONE, SLOT_OWN, SLOT_SHARED };
constinit thread_local CountSlot* ThreadSlot = nullptr;
constinit thread_local Byte ThreadSlotState = SLOT_NONE;

// Runs at the thread's exit (a thread-specific key's destructor).
void SlotRelease(void* slot) {
  CountSlot* s = static_cast<CountSlot*>(slot);
  ThreadSlot = nullptr;
  ThreadSlotState = SLOT_SHARED;
  pthread_mutex_lock(&SlotLock);
  AtomicAdd(AppCore.live_allocations, s->count.exchange(0, std::memory_order_relaxed));
  s->used = false;
  s->next_free = SlotFree;
  SlotFree = s;
  pthread_mutex_unlock(&SlotLock);
}

void SlotKeyCreate() { pthread_key_create(&SlotKey, SlotRelease); }

[[gnu::noinline]] void CountShared(Int delta) {
  if (ThreadSlotState == SLOT_NONE) {
    ThreadSlotState = SLOT_SHARED;
    pthread_once(&SlotKeyOnce, SlotKeyCreate);
    pthread_mutex_lock(&SlotLock);
    CountSlot* s = SlotFree;
    if (s) SlotFree = s->next_free;
    else if (SlotUsedUpTo < CountSlots) s = &Slot[SlotUsedUpTo++];
    if (s) s->used = true;
    pthread_mutex_unlock(&SlotLock);
    if (s && pthread_setspecific(SlotKey, s) == 0) {
      ThreadSlot = s;
      ThreadSlotState = SLOT_OWN;
      s->count.store(delta, std::memory_order_relaxed);
      return;
    }
    if (s) SlotRelease(s);  // no way to learn of the thread's end: give it back
  }
  AtomicAdd(AppCore.live_allocations, delta);
}

inline void Count(Int delta) {
  if (CountSlot* s = ThreadSlot) [[likely]] {
    s->count.store(s->count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    return;
  }
  CountShared(delta);
}
}  // namespace

Int MemoryLiveCount() {
  pthread_mutex_lock(&SlotLock);
  Int live = AtomicGet(AppCore.live_allocations);
  for (Int i = 0; i < SlotUsedUpTo; i++)
    if (Slot[i].used) live += Slot[i].count.load(std::memory_order_relaxed);
  pthread_mutex_unlock(&SlotLock);
  return live;
}

static inline void Counted() { Count(1); }
static inline void Uncounted() { Count(-1); }

/******************************************************************************/
// The out-of-memory report. Everything here works in fixed buffers: it runs
// when the heap has nothing left.

namespace {
struct TextOut {
  Char* text;
  Int elms, length = 0;

  void add(CChar* s) {
    for (; *s && length < elms - 1; ++s) text[length++] = *s;
    text[length] = 0;
  }
  // Decimal with the digits grouped in threes from the right: 1 048 576.
  void add(Long value) {
    Char digits[40];
    Int n = 0, count = 0;
    ULong v = (value < 0) ? ULong(0) - ULong(value) : ULong(value);
    do {
      if (count && count % 3 == 0) digits[n++] = u' ';
      digits[n++] = Char(u'0' + v % 10);
      v /= 10;
      count++;
    } while (v);
    if (value < 0) digits[n++] = u'-';
    Char out[41];
    for (Int i = 0; i < n; i++) out[i] = digits[n - 1 - i];
    out[n] = 0;
    add(out);
  }
  void add(ULong value) {
    if (value <= ULong(INT64_MAX)) { add(Long(value)); return; }
    // Beyond the signed range: print the top part, then the last three digits.
    add(Long(value / 1000));
    Char tail[5] = {u' ', Char(u'0' + value / 100 % 10), Char(u'0' + value / 10 % 10), Char(u'0' + value % 10), 0};
    add(tail);
  }
};
}  // namespace

Int OutOfMemoryText(Char* text, Int text_elms, Long size, const MemStats* stats) {
  if (!text || text_elms <= 0) return 0;
  TextOut out{text, text_elms};
  text[0] = 0;
  out.add(u"Can't allocate ");
  out.add(size);
  out.add(u" bytes of memory.\nApplication Type: ");
  out.add(Long(sizeof(Ptr) * 8));
  out.add(u"-bit");
  if (stats) {
    out.add(u"\nPhysical Available: "); out.add(stats->avail_phys);
    out.add(u" / ");                    out.add(stats->total_phys);
    out.add(u"\nVirtual Available: ");  out.add(stats->avail_virtual);
    out.add(u" / ");                    out.add(stats->total_virtual);
    if (stats->avail_page != stats->avail_virtual || stats->total_page != stats->total_virtual) {
      out.add(u"\nPaged Available: ");  out.add(stats->avail_page);
      out.add(u" / ");                  out.add(stats->total_page);
    }
  }
  return out.length;
}

[[noreturn]] static void OutOfMemoryBytes(Long size) {
  Char text[512];
  MemStats stats;
  Bool known = GetMemStats(stats);
  OutOfMemoryText(text, Elms(text), size, known ? &stats : nullptr);
  ExitNow(text);
}

void OutOfMemory(Int size) { OutOfMemoryBytes(size); }

// Reads a small file of /proc into buf (terminated); its length, -1 on failure.
static Int ReadProcFile(const char* name, char* buf, Int size) {
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  Int length = 0;
  while (length < size - 1) {
    ssize_t n = ::read(fd, buf + length, size_t(size - 1 - length));
    if (n <= 0) break;
    length += Int(n);
  }
  ::close(fd);
  buf[length] = 0;
  return length;
}

// Value of a "Key:   123 kB" line, in bytes; false when the key is absent.
static Bool ProcValue(const char* text, const char* key, ULong& bytes) {
  size_t key_length = std::strlen(key);
  for (const char* line = text; *line;) {
    if (!std::strncmp(line, key, key_length) && line[key_length] == ':') {
      const char* p = line + key_length + 1;
      while (*p == ' ' || *p == '\t') p++;
      ULong value = 0;
      if (*p < '0' || *p > '9') return false;
      for (; *p >= '0' && *p <= '9'; p++) value = value * 10 + ULong(*p - '0');
      while (*p == ' ') p++;
      if (p[0] == 'k' && p[1] == 'B') value *= 1024;
      bytes = value;
      return true;
    }
    const char* next = std::strchr(line, '\n');
    if (!next) break;
    line = next + 1;
  }
  return false;
}

Bool GetMemStats(MemStats& stats) {
  std::memset(&stats, 0, sizeof(stats));
  char buf[8192];
  ULong total = 0, avail = 0, swap_total = 0, swap_free = 0;
  Bool ok = ReadProcFile("/proc/meminfo", buf, Int(sizeof(buf))) > 0 && ProcValue(buf, "MemTotal", total);
  if (ok) {
    if (!ProcValue(buf, "MemAvailable", avail)) {
      ULong free = 0, buffers = 0, cached = 0;
      ProcValue(buf, "MemFree", free);
      ProcValue(buf, "Buffers", buffers);
      ProcValue(buf, "Cached", cached);
      avail = free + buffers + cached;
    }
    ProcValue(buf, "SwapTotal", swap_total);
    ProcValue(buf, "SwapFree", swap_free);
  } else {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return false;
    ULong unit = info.mem_unit ? info.mem_unit : 1;
    total = ULong(info.totalram) * unit;
    avail = ULong(info.freeram + info.bufferram) * unit;
    swap_total = ULong(info.totalswap) * unit;
    swap_free = ULong(info.freeswap) * unit;
  }
  if (!total) return false;
  avail = Min(avail, total);

  // The address space: its limit (the user half of a 48-bit space when
  // unlimited) and what this process has not mapped yet.
  ULong space = ULong(1) << 47, used = 0;
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) space = Min(space, ULong(limit.rlim_cur));
  if (ReadProcFile("/proc/self/status", buf, Int(sizeof(buf))) > 0) ProcValue(buf, "VmSize", used);

  stats.usage = Int((total - avail) * 100 / total);
  stats.avail_phys = avail;
  stats.total_phys = total;
  stats.avail_page = avail + swap_free;
  stats.total_page = total + swap_total;
  stats.avail_virtual = (used < space) ? space - used : 0;
  stats.total_virtual = space;
  return true;
}

/******************************************************************************/
// Allocation. Nothing but the size test, the heap call and the counter.

Ptr Alloc(Int size) {
  if (size <= 0) return nullptr;
  Ptr p = std::malloc(size_t(size));
  if (!p) OutOfMemoryBytes(size);
  Counted();
  return p;
}

Ptr AllocTry(Int size) {
  if (size <= 0) return nullptr;
  Ptr p = std::malloc(size_t(size));
  if (p) Counted();
  return p;
}

Ptr AllocZero(Int size) {
  if (size <= 0) return nullptr;
  Ptr p = std::calloc(1, size_t(size));
  if (!p) OutOfMemoryBytes(size);
  Counted();
  return p;
}

Ptr AllocAlign(Int size) {
  if (size <= 0) return nullptr;
  Ptr p = nullptr;
  if (posix_memalign(&p, 16, size_t(size)) != 0) OutOfMemoryBytes(size);
  Counted();
  return p;
}

Ptr& Alloc(Ptr& data, Int size) {
  data = Alloc(size);
  return data;
}

void Free(Ptr& data) {
  if (!data) return;
  Uncounted();
  std::free(data);
  data = nullptr;
}

void FreeAlign(Ptr& data) { Free(data); }  // the aligned blocks come from the same heap

void Realloc(Ptr& data, Int new_size, Int old_size) {
  new_size = Max(new_size, 0);
  old_size = Max(old_size, 0);
  if (new_size == old_size) return;
  Ptr block = Alloc(new_size);
  Copy(block, data, Min(new_size, old_size));  // a null source gives zeros
  Free(data);
  data = block;
}

Bool ReallocTry(Ptr& data, Int new_size, Int old_size) {
  new_size = Max(new_size, 0);
  old_size = Max(old_size, 0);
  if (new_size == old_size) return true;
  if (!new_size) {
    Free(data);
    return true;
  }
  if (!data) {
    if (!(data = AllocTry(new_size))) return false;
    Zero(data, Min(new_size, old_size));
    return true;
  }
  // The heap's own resize: a large block grows in place or by remapping,
  // with no copy through a second block.
  Ptr block = std::realloc(data, size_t(new_size));
  if (!block) return false;
  data = block;
  return true;
}

/******************************************************************************/
// The global operators. They take size_t (a request may exceed Int) and give
// a unique block for 0 bytes.

static Ptr NewBlock(size_t size) {
  Ptr p = std::malloc(size ? size : 1);
  if (!p) OutOfMemoryBytes(Long(Min(size, size_t(INT64_MAX))));
  Counted();
  return p;
}

static Ptr NewBlock(size_t size, std::align_val_t align) {
  size_t alignment = Max(size_t(align), sizeof(Ptr));
  Ptr p = nullptr;
  if (posix_memalign(&p, alignment, size ? size : 1) != 0) OutOfMemoryBytes(Long(Min(size, size_t(INT64_MAX))));
  Counted();
  return p;
}

static void DeleteBlock(Ptr p) { Free(p); }

} // namespace ZR

using ZR::NewBlock;
using ZR::DeleteBlock;

void* operator new(size_t size) { return NewBlock(size); }
void* operator new[](size_t size) { return NewBlock(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewBlock(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewBlock(size); }
void* operator new(size_t size, std::align_val_t align) { return NewBlock(size, align); }
void* operator new[](size_t size, std::align_val_t align) { return NewBlock(size, align); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept { return NewBlock(size, align); }
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept { return NewBlock(size, align); }

void operator delete(void* p) noexcept { DeleteBlock(p); }
void operator delete[](void* p) noexcept { DeleteBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete(void* p, size_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, size_t) noexcept { DeleteBlock(p); }
void operator delete(void* p, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { DeleteBlock(p); }

namespace ZR {

/******************************************************************************/
// Block functions.

void Copy(Ptr dest, CPtr src, Int size) {
  if (!dest || size <= 0) return;
  if (src) std::memmove(dest, src, size_t(size));
  else std::memset(dest, 0, size_t(size));
}

void SetMem(Ptr dest, Byte value, Int size) {
  if (dest && size > 0) std::memset(dest, value, size_t(size));
}

void Zero(Ptr dest, Int size) {
  if (dest && size > 0) std::memset(dest, 0, size_t(size));
}

Bool EqualMem(CPtr a, CPtr b, Int size) {
  if (size <= 0 || a == b) return true;
  if (!a || !b) return false;
  return std::memcmp(a, b, size_t(size)) == 0;
}

void Swap(Ptr a, Ptr b, Int size) {
  Byte* x = static_cast<Byte*>(a);
  Byte* y = static_cast<Byte*>(b);
  for (; size >= 4; size -= 4, x += 4, y += 4) {
    UInt t, u;
    std::memcpy(&t, x, 4);
    std::memcpy(&u, y, 4);
    std::memcpy(x, &u, 4);
    std::memcpy(y, &t, 4);
  }
  for (; size > 0; size--, x++, y++) { Byte t = *x; *x = *y; *y = t; }
}

void SwapChecked(Ptr a, Ptr b, Int size) {
  if (a && b && a != b && size > 0) Swap(a, b, size);
}

void MoveElm(Ptr data, Int elms, Int elm_size, Int elm, Int new_index) {
  if (!InRange(elm, elms) || !data || elm_size <= 0) return;
  new_index = Mid(new_index, 0, elms - 1);
  if (new_index == elm) return;
  Byte* base = static_cast<Byte*>(data);
  Long size = elm_size;
  // The moved element waits in a temporary: on the stack when it fits, else on the heap.
  Byte local[65536];
  Ptr heap = (elm_size > Int(sizeof(local))) ? Alloc(elm_size) : nullptr;
  Byte* temp = heap ? static_cast<Byte*>(heap) : local;
  std::memcpy(temp, base + elm * size, size_t(size));
  if (elm > new_index)
    std::memmove(base + (new_index + 1) * size, base + new_index * size, size_t((elm - new_index) * size));
  else
    std::memmove(base + elm * size, base + (elm + 1) * size, size_t((new_index - elm) * size));
  std::memcpy(base + new_index * size, temp, size_t(size));
  Free(heap);
}

void ReverseOrder(Ptr data, Int elms, Int elm_size) {
  if (!data || elms <= 0 || elm_size <= 0) return;
  Byte* base = static_cast<Byte*>(data);
  Long size = elm_size;
  for (Int i = 0, j = elms - 1; i < j; i++, j--) {
    Byte* a = base + i * size;
    Byte* b = base + j * size;
    switch (elm_size) {
      case 1: { Byte t = *a; *a = *b; *b = t; } break;
      case 4: { UInt t, u; std::memcpy(&t, a, 4); std::memcpy(&u, b, 4); std::memcpy(a, &u, 4); std::memcpy(b, &t, 4); } break;
      case 8: { ULong t, u; std::memcpy(&t, a, 8); std::memcpy(&u, b, 8); std::memcpy(a, &u, 8); std::memcpy(b, &t, 8); } break;
      default: SwapChecked(a, b, elm_size); break;
    }
  }
}

void CopySelected(Ptr dest, CPtr src, const Bool* is, Int is_elms, Int elm_size) {
  if (!dest || !src || !is || elm_size <= 0) return;
  Byte* d = static_cast<Byte*>(dest);
  const Byte* s = static_cast<const Byte*>(src);
  for (Int i = 0; i < is_elms; i++, s += elm_size)
    if (is[i]) {
      switch (elm_size) {
        case 1: *d = *s; break;
        case 4: std::memcpy(d, s, 4); break;
        default: std::memcpy(d, s, size_t(elm_size)); break;
      }
      d += elm_size;
    }
}

// Each unsigned element of From bytes widened or narrowed to To bytes; both
// sides may be unaligned.
template <typename From, typename To> static void CopyConverted(Ptr dest, CPtr src, Int count) {
  if (!dest || !src || count <= 0) return;
  const Byte* s = static_cast<const Byte*>(src);
  Byte* d = static_cast<Byte*>(dest);
  for (Int i = 0; i < count; i++) {
    From v;
    std::memcpy(&v, s + Long(i) * Long(sizeof(From)), sizeof(From));
    To w = To(v);
    std::memcpy(d + Long(i) * Long(sizeof(To)), &w, sizeof(To));
  }
}

void Copy8To32(Ptr dest, CPtr src, Int count) { CopyConverted<Byte, UInt>(dest, src, count); }
void Copy16To32(Ptr dest, CPtr src, Int count) { CopyConverted<UShort, UInt>(dest, src, count); }
void Copy32To8(Ptr dest, CPtr src, Int count) { CopyConverted<UInt, Byte>(dest, src, count); }
void Copy32To16(Ptr dest, CPtr src, Int count) { CopyConverted<UInt, UShort>(dest, src, count); }

// All but the last element are read four bytes at a time (the extra byte
// belongs to the next element); the last one is read as two bytes and one,
// so nothing past the source is touched.
void Copy24To32(Ptr dest, CPtr src, Int count) {
  if (!dest || !src || count <= 0) return;
  const Byte* s = static_cast<const Byte*>(src);
  Byte* d = static_cast<Byte*>(dest);
  Int last = count - 1;
  for (Int i = 0; i < last; i++) {
    UInt v;
    std::memcpy(&v, s + Long(i) * 3, 4);
    v &= 0xFFFFFF;
    std::memcpy(d + Long(i) * 4, &v, 4);
  }
  const Byte* p = s + Long(last) * 3;
  UShort low;
  std::memcpy(&low, p, 2);
  UInt v = UInt(low) | (UInt(p[2]) << 16);
  std::memcpy(d + Long(last) * 4, &v, 4);
}

// All but the last element are written four bytes at a time (the extra byte
// is overwritten by the next element); the last one as two bytes and one.
void Copy32To24(Ptr dest, CPtr src, Int count) {
  if (!dest || !src || count <= 0) return;
  const Byte* s = static_cast<const Byte*>(src);
  Byte* d = static_cast<Byte*>(dest);
  Int last = count - 1;
  for (Int i = 0; i < last; i++) {
    UInt v;
    std::memcpy(&v, s + Long(i) * 4, 4);
    std::memcpy(d + Long(i) * 3, &v, 4);
  }
  UInt v;
  std::memcpy(&v, s + Long(last) * 4, 4);
  Byte* p = d + Long(last) * 3;
  UShort low = UShort(v);
  std::memcpy(p, &low, 2);
  p[2] = Byte(v >> 16);
}

} // namespace ZR
