// The text forms of network addresses: dotted IPv4, the IPv6 forms, and
// "[ipv6]:port" and "a.b.c.d:port" after an optional "http://". Texts whose
// host would go to the name resolver are not made here: it may ask the
// network. What parses prints a text that parses again to the same endpoint.
//
// The first byte chooses the form; the rest is the text (up to a zero):
//   0  the text alone, to the dotted and the IPv6 parsers
//   1  "[" + text, the bracketed form
//   2  "http://[" + text
//   3  "1.2.3.4:" + text, a port
#include "fuzz/fuzz.h"

#include <cstring>
#include <string>

#include "app/sock_addr.h"
#include "core/exit.h"

using namespace ZR;

// An address printed and parsed again keeps its endpoint; one with an IPv4
// equivalent comes back in the mapped form.
static void CheckPrinted(const SockAddr& a) {
  if (!a.valid()) return;
  SockAddr b;
  if (!b.fromText(Str8(a.asText()))) Exit(u"a printed address does not parse");
  Bool same = a.isIPv6() ? Compare(a, b) == 0 : (b.mapped() && b.ipv4() == a.ipv4() && b.port() == a.port());
  if (!same) Exit(u"a printed address parses to another endpoint");
}

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  std::string rest(reinterpret_cast<const char*>(data + 1), Min<size_t>(size - 1, 1 << 12));
  rest.resize(std::strlen(rest.c_str()));  // the text ends at a zero
  static const char* const before[4] = {"", "[", "http://[", "1.2.3.4:"};
  Byte form = data[0] & 3;
  Str8 text((before[form] + rest).c_str());

  SockAddr a;
  if (form) {
    a.fromText(text);
    CheckPrinted(a);
    return;
  }
  if (a.setIPv4Text(text, 7)) CheckPrinted(a);
  if (a.setIPv6Text(text, 7)) CheckPrinted(a);
}

ZR_FUZZ_SEEDS(seeds) {
  auto seed = [&](const char* name, Byte form, const char* text) {
    std::string b(1, char(form));
    seeds.add(name, b + text);
  };
  seed("dotted", 0, "10.20.30.40");
  seed("ipv6", 0, "2001:db8::7");
  seed("mapped", 0, "::ffff:1.2.3.4");
  seed("bracketed", 1, "2001:db8::7]:443");
  seed("loopback", 2, "::1]:9872");
  seed("port", 3, "65535");
}
