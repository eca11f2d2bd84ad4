/*
 * Reads processor features through cpuid, starts, waits for and lists processes through POSIX
 * calls and /proc, and loads shared libraries through the dynamic loader. The processor record is
 * filled by its constructor, which also sets the floating-point mode of the thread running it.
 * Process functions keep no state between calls: they take plain ids, and both listing forms copy
 * from one sorted heap block that they free themselves. A library object owns one loader
 * reference, so loading again releases the previous one first.
 */
#include "core/process.h"
#include "core/global_order.h"

#include <cpuid.h>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/mem_p.h"
#include "core/memory.h"
#include "core/str.h"

extern char** environ;

namespace ZR {

/******************************************************************************/
// Processor

CPUClass CPU ZR_GLOBAL(CPU);
ZR_GLOBAL_MARK(CPU);

// Or-ing in the one bit keeps the thread's rounding mode and exception masks as they were.
void SetFPUMode() { _mm_setcsr(_mm_getcsr() | _MM_FLUSH_ZERO_ON); }

void CPUClass::create() {
  if (LogInit) LogLine("CPU.create");
  flags_ = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts only processors this process may use; the call fails when the
  // kernel's mask is larger than cpu_set_t, and the online count then stands in.
  cores_ = (sched_getaffinity(0, sizeof(set), &set) == 0) ? CPU_COUNT(&set) : 0;
  if (cores_ <= 0) cores_ = Int(sysconf(_SC_NPROCESSORS_ONLN));

  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    if (d & (1u << 23)) flags_ |= CPUF_MMX;
    if (d & (1u << 25)) flags_ |= CPUF_SSE;
    if (d & (1u << 26)) flags_ |= CPUF_SSE2;
    if (c & (1u << 0)) flags_ |= CPUF_SSE3;
    if (c & (1u << 19)) flags_ |= CPUF_SSE4_1;
    if (c & (1u << 20)) flags_ |= CPUF_SSE4_2;
    if (c & (1u << 28)) flags_ |= CPUF_AVX;
  }
  // __cpuid_count does not check the leaf itself, so the highest basic leaf is tested first.
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    if (b & (1u << 5)) flags_ |= CPUF_AVX2;
  }
  unsigned max_ext = __get_cpuid_max(0x80000000, nullptr);
  if (max_ext >= 0x80000001 && __get_cpuid(0x80000001, &a, &b, &c, &d) && (d & (1u << 31))) flags_ |= CPUF_3DNOW;

  // Three leaves of 16 bytes give 48 characters; the 49th stays zero, so the text is terminated
  // even when the processor fills them all.
  char brand[49] = {};
  for (unsigned leaf = 0x80000002; leaf <= 0x80000004 && leaf <= max_ext; leaf++) {
    unsigned r[4];
    __get_cpuid(leaf, &r[0], &r[1], &r[2], &r[3]);
    std::memcpy(brand + (leaf - 0x80000002) * 16, r, 16);
  }
  const char* start = brand;
  while (*start == ' ') start++;
  std::memset(name_, 0, sizeof(name_));
  std::memcpy(name_, start, std::strlen(start));

  if (cores_ < 1) cores_ = 1;
  SetFPUMode();
}

/******************************************************************************/
// Processes

UInt ProcessStart(CChar8* path, CChar8* const* args) {
  if (!path || !*path) return 0;
  CChar8* own[2] = {path, nullptr};
  char* const* argv = const_cast<char* const*>(args ? args : own);
  pid_t pid = 0;
  // Both calls return the error number directly rather than through errno.
  int error = std::strchr(path, '/') ? posix_spawn(&pid, path, nullptr, nullptr, argv, environ)
                                     : posix_spawnp(&pid, path, nullptr, nullptr, argv, environ);
  return (error == 0 && pid > 0) ? UInt(pid) : 0;
}

// The monotonic clock keeps a deadline correct when the system time is changed.
static Long NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

static Int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// A process of /proc that has ended but is not reaped yet counts as ended.
static Bool ProcessGone(pid_t pid) {
  char name[64], buf[512];
  snprintf(name, sizeof(name), "/proc/%d/stat", Int(pid));
  FILE* f = fopen(name, "re");
  // Without a stat file, kill with signal 0 decides: only ESRCH means gone, while a refusal for
  // lack of permission still proves that the process exists.
  if (!f) return kill(pid, 0) != 0 && errno == ESRCH;
  size_t n = fread(buf, 1, sizeof(buf) - 1, f);
  fclose(f);
  buf[n] = 0;
  const char* state = std::strrchr(buf, ')');  // the name may hold anything, the state follows its last ')'
  return state && (state[2] == 'Z' || state[2] == 'X');
}

Bool ProcessWait(UInt id, Int ms, Int* exit_code) {
  if (exit_code) *exit_code = -1;
  // Ids above INT_MAX would turn negative as pid_t, and waitpid and kill take zero or negative
  // values as groups or as any process.
  if (!id || id > UInt(INT_MAX)) return true;
  pid_t pid = pid_t(id);
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == pid) {
    if (exit_code) *exit_code = ExitCode(status);
    return true;
  }
  // Zero means a child that is still running; -1 means the process is not ours to reap, so its
  // exit code stays -1.
  Bool child = (r == 0);
  if (!child && kill(pid, 0) != 0 && errno == ESRCH) return true;

  Long deadline = (ms < 0) ? -1 : NowMs() + ms;
  int fd = int(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0 && errno == ESRCH) return true;
  for (;;) {
    // Recomputed each round, so an interrupted poll does not extend the wait: with ms 50 and a
    // signal after 20 ms, 30 ms remain. With ms 0 the state is looked at once.
    Long left = (deadline < 0) ? -1 : Max(deadline - NowMs(), Long(0));
    Bool ended;
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      // A left of -1 passes through Min unchanged and means no limit to poll.
      int n = poll(&p, 1, int(Min(left, Long(INT_MAX))));
      if (n < 0 && errno == EINTR) continue;
      ended = (n > 0);
    } else {  // no process descriptors: look every 10 ms
      ended = ProcessGone(pid);
      if (!ended && left != 0) {
        timespec nap{0, 10 * 1000000};
        nanosleep(&nap, nullptr);
        if (deadline < 0 || NowMs() < deadline) continue;
        // One last look, since the process may have ended during the final nap.
        ended = ProcessGone(pid);
      }
    }
    if (fd >= 0) close(fd);
    if (!ended) return false;
    // The process has already ended, so this wait does not block. It comes before the exit_code
    // test so that the child is reaped even when the caller wants no code.
    if (child && waitpid(pid, &status, 0) == pid && exit_code) *exit_code = ExitCode(status);
    return true;
  }
}

// Every process id, ascending, in a counted heap block (null when none).
static UInt* CollectProcesses(Int& count) {
  count = 0;
  DIR* dir = opendir("/proc");
  if (!dir) return nullptr;
  UInt* all = nullptr;
  Int capacity = 0;
  while (dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (*n < '1' || *n > '9') continue;
    ULong v = 0;
    // Stops once v exceeds UINT_MAX, before the ULong can overflow; the test below then rejects
    // the entry, as it does names with trailing non-digits.
    for (; *n >= '0' && *n <= '9' && v <= UINT_MAX; n++) v = v * 10 + ULong(*n - '0');
    if (*n || v > INT_MAX) continue;
    if (count == capacity) {  // starts at 16384 ids and grows by a quarter
      Int grown = Max(capacity + capacity / 4, 16384);
      Realloc(all, grown * Int(sizeof(UInt)), capacity * Int(sizeof(UInt)));
      capacity = grown;
    }
    all[count++] = UInt(v);
  }
  closedir(dir);
  std::sort(all, all + count);
  return all;
}

Int ProcessesList(UInt* ids, Int max) {
  Int count;
  UInt* all = CollectProcesses(count);
  // The block is sorted, so a short array receives the lowest ids.
  if (ids && max > 0) Copy(ids, all, Min(count, max) * Int(sizeof(UInt)));
  Free(all);
  return count;
}

void ProcessesList(Memp<UInt> ids) {
  Int count;
  UInt* all = CollectProcesses(count);
  ids.setNum(count);
  for (Int i = 0; i < count; i++) ids[i] = all[i];
  Free(all);
}

Bool ProcessName(UInt id, Char8* path, Int size) {
  if (!path || size <= 0) return false;
  path[0] = 0;
  if (!id) return false;
  char link[64];
  snprintf(link, sizeof(link), "/proc/%u/exe", id);
  ssize_t n = readlink(link, path, size_t(size));
  // readlink writes no terminator, so a result that fills the buffer is refused: with size 16, at
  // most 15 bytes are accepted.
  if (n <= 0 || n >= size) {  // unreadable, or cut short
    path[0] = 0;
    return false;
  }
  path[n] = 0;
  return true;
}

Str ProcessName(UInt id) {
  char path[4096];
  return ProcessName(id, path, Int(sizeof(path))) ? FromUtf8(path) : Str();
}

Ptr (*ProcessWindowHook)(UInt id) = nullptr;

Ptr ProcessWindow(UInt id) { return ProcessWindowHook ? ProcessWindowHook(id) : nullptr; }

/******************************************************************************/
// Libraries

Bool DLL::load(CChar8* name) {
  del();
  if (!name || !*name) return false;
  // RTLD_NOW makes an unresolved symbol fail here instead of at a first call; RTLD_LOCAL keeps the
  // library's symbols out of later libraries' lookups.
  handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

Bool DLL::load(CChar* name) { return load(Str(name)); }

Bool DLL::load(const Str& name) { return load(ToUtf8(name)()); }

Ptr DLL::getFunc(CChar8* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

void DLL::del() {
  if (handle_) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

// A handle is only ever released while the library is known to be loaded
// (a fresh no-load open proves it), so no stale handle is passed to the loader.
void DLL::unloadFully() {
  if (!handle_) return;
  // The name is copied because the link map belongs to the loader and may vanish with del.
  char name[PATH_MAX] = {};
  link_map* map = nullptr;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
    std::strncpy(name, map->l_name, sizeof(name) - 1);
  del();
  for (Int i = 0; i < 16 && name[0]; i++) {
    // RTLD_NOLOAD yields a handle only if the library is still loaded, and adds a reference. After
    // three loads, del leaves 2; the first round goes 3, 2, 1, the second 2, 1, 0, and the third
    // finds nothing.
    Ptr again = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (!again) break;
    dlclose(again);                    // the reference just taken
    if (dlclose(again) != 0) break;    // one of the earlier ones
  }
  dlerror();
}

} // namespace ZR
