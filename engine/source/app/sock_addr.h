#pragma once
// SockAddr: one network endpoint, an IPv4 (family 2) or IPv6 (family 23)
// address with its port, in the 28-byte record that every socket call takes
// as it is (the layout is drawn in platform/net/net.h).
//
// Addresses built from IPv4 numbers, dotted text or the saved form take the
// IPv4-mapped IPv6 form (::ffff:a.b.c.d), which a dual-stack socket reaches
// like any IPv6 peer; host-name resolution keeps each result's own family.
// The IPv6 contents told apart below: mapped IPv4, loopback ::1, any :: and
// true IPv6 (everything else).
//
// Failures clear the address and return false; nothing is logged here.

#include "core/mem_p.h"
#include "core/str.h"
#include "platform/net/net.h"

namespace ZR {

class File;

struct SockAddr : SysNet::Address {
  SockAddr() { clear(); }

  SockAddr& clear();  // all 28 bytes zero: family none
  Bool valid() const { return family == SysNet::FamilyIPv4 || family == SysNet::FamilyIPv6; }

  Int port() const;              // host order
  SockAddr& port(Int port);

  // Setting. Each replaces the whole address.
  SockAddr& setAny(Int port);                // IPv6 any ::
  SockAddr& setIPv4(UInt ip, Int port);      // mapped form; ip holds the four bytes in address order
  Bool setIPv4Text(const Str8& text, Int port);  // exactly "a.b.c.d", each 0..255
  Bool setIPv6Text(const Str8& text, Int port);  // the system's IPv6 text form; flow info and scope zero
  Bool setHost(const Str& host, Int port);   // the first address the name resolves to (may block)
  SockAddr& setLocal(Int port);              // this machine's own address, an IPv4 one when there is one
  // "host:port" or "[ipv6]:port", after an optional "http://" or "https://";
  // a host that is not dotted IPv4 goes to the resolver (which may block).
  Bool fromText(const Str8& text);

  // Reading.
  UInt ipv4() const;    // four bytes in address order; 127.0.0.1 for ::1; 0 without an IPv4 equivalent
  Bool isIPv6() const;  // family 23 holding a true IPv6 address
  Bool mapped() const;
  Bool loopback() const;  // ::1 (IPv6 only)
  Bool any() const;       // :: (IPv6 only)

  // The same endpoint in the other family, for a socket that refuses this one:
  // 2 -> 23 (0 gives ::, 127.0.0.1 gives ::1, others the mapped form),
  // 23 -> 2 (mapped, ::1 and :: have an IPv4 equivalent; true IPv6 has none).
  Bool convert(const SockAddr& src);

  Str8 ipText() const;   // "a.b.c.d" when there is an IPv4 equivalent, else empty
  Str8 ip6Text() const;  // IPv6 text ("::ffff:a.b.c.d" for family 2), else empty
  Str asText() const;    // "a.b.c.d:port", "[ipv6]:port" for true IPv6, empty for none

  // Saved form, 1, 7 or 19 bytes:
  //   0                                  no address
  //   1, ipv4 (4 bytes), port (UInt16)   anything with an IPv4 equivalent
  //   2, port (UInt16), 16 address bytes true IPv6
  // The port is little-endian; the kind byte reads as a variable-length
  // unsigned integer. Kind 1 loads in the mapped form. The result is the
  // File's ok flag; an unknown kind or a short read clears the address.
  Bool save(File& f) const;
  Bool load(File& f);
};
static_assert(sizeof(SockAddr) == 28, "SockAddr is the 28-byte socket address record");

// Three-way order by family (2 before 23), then the address as unsigned
// little-endian 32-bit words, then the port. Flow info and scope are ignored.
Int Compare(const SockAddr& a, const SockAddr& b);

// Every usable address of a host name for TCP, in the resolver's order, with
// the port set. Loopback results (127.0.0.1, ::1) are dropped, except that
// this machine's own name (`LocalHostName`) gives ::1 when nothing else is
// left. Holds `SystemLock` for reading while the resolver runs.
void GetHostAddresses(Memp<SockAddr> out, const Str& host, Int port);

} // namespace ZR
