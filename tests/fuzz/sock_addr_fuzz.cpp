// The saved form of network addresses: a kind byte, then 0, 6 or 18 bytes.
#include "fuzz/fuzz.h"

#include <cstring>

#include "app/sock_addr.h"
#include "core/exit.h"
#include "core/file.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  // Addresses one after another, as records holding several keep them; what
  // loads must save and load back to the same bytes.
  File f(data, Int(size));
  for (Int i = 0; i < 64 && !f.end(); i++) {
    SockAddr a;
    if (!a.load(f)) {
      if (a.valid()) Exit(u"a failed load left an address");
      break;
    }
    File once, twice;
    once.writeMem();
    twice.writeMem();
    a.save(once);
    once.pos(0);
    SockAddr b;
    if (!b.load(once)) Exit(u"a saved address does not load");
    b.save(twice);
    if (Compare(a, b) != 0 || once.size() != twice.size()) Exit(u"a saved address loads differently");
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
