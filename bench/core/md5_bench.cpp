// MD5 against OpenSSL's MD5 over the same bytes, in pairs (bench/pair.h,
// this thread's CPU time).

// The plain MD5 calls are deprecated in OpenSSL 3 in favour of its EVP
// layer, whose per-call set-up would dominate the small sizes.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <vector>

#include "core/md5.h"
#include "pair.h"

namespace {

using namespace ZR::Bench;

std::vector<ZR::Byte> Data(size_t n) {
  std::vector<ZR::Byte> d(n);
  for (size_t i = 0; i < n; i++) d[i] = ZR::Byte(i * 31 + (i >> 7));
  return d;
}

void MD5Digest(benchmark::State& state) {
  const auto d = Data(size_t(state.range(0)));
  const int repeat = int(std::max<int64_t>(1, (1 << 20) / state.range(0)));
  ZR::Byte out[16];
  Pair(state, double(repeat) * double(d.size()),
       [&] {
         for (int r = 0; r < repeat; r++) {
           ZR::MD5(d.data(), ZR::Int(d.size()), out);
           benchmark::DoNotOptimize(out);
         }
       },
       [&] {
         for (int r = 0; r < repeat; r++) {
           ::MD5(d.data(), d.size(), out);
           benchmark::DoNotOptimize(out);
         }
       }, Timer::Thread);
}
ZR_PAIR(MD5Digest)->Arg(16)->Arg(4096)->Arg(1 << 20);

} // namespace
