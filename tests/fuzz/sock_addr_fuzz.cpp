// The saved form of network addresses: a kind byte, then 0, 6 or 18 bytes.
#include "fuzz/fuzz.h"

#include <vector>

#include "app/sock_addr.h"
#include "core/exit.h"
#include "core/file.h"

using namespace ZR;

static std::vector<Byte> Saved(const SockAddr& a) {
  File f;
  f.writeMem();
  a.save(f);
  std::vector<Byte> bytes(size_t(f.size()));
  f.pos(0);
  f.get(bytes.data(), Int(bytes.size()));
  return bytes;
}

ZR_FUZZ_TARGET(data, size) {
  // Addresses one after another, as records holding several keep them. What
  // loads saves in the form of its kind (an IPv6 record holding an address
  // with an IPv4 equivalent saves as IPv4), and that form then stays.
  File f(data, Int(size));
  for (Int i = 0; i < 64 && !f.end(); i++) {
    SockAddr a;
    if (!a.load(f)) {
      if (a.valid()) Exit(u"a failed load left an address");
      break;
    }
    std::vector<Byte> saved = Saved(a);
    File again(saved.data(), Int(saved.size()));
    SockAddr b;
    if (!b.load(again)) Exit(u"a saved address does not load");
    if (Saved(b) != saved) Exit(u"a saved address changes when loaded and saved again");
  }
}

ZR_FUZZ_SEEDS(seeds) {
  File f;
  f.writeMem();
  SockAddr a;
  a.save(f);  // none
  a.fromText("1.2.3.4:80");
  a.save(f);
  a.fromText("[2001:db8::7]:443");
  a.save(f);
  a.fromText("[::1]:9872");
  a.save(f);
  seeds.add("none_mapped_ipv6_loopback", f);
}
