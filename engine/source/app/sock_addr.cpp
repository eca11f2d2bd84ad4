/*
 * Builds, reads, converts, saves and orders socket addresses, and resolves host names into them.
 * Setters clear the whole record before filling it, so no bytes of an earlier family remain. Text
 * input is tried as a literal address first and falls back to the resolver only for unbracketed
 * hosts. The reading and saving methods sort IPv6 content into mapped, loopback, any and true
 * IPv6, and treat the first three as IPv4 equivalents.
 */
#include "app/sock_addr.h"

#include <cstring>

#include "app/socket.h"
#include "core/calc_value.h"
#include "core/file.h"
#include "core/file_path.h"
#include "core/mem_c.h"
#include "core/text_number.h"

namespace ZR {

static constexpr Byte LoopbackIPv4[4] = {127, 0, 0, 1};

static void SetLoopback(SockAddr& a, Int port) {
  a.setAny(port);
  a.v6[15] = 1;
}

static UInt WordLE(const Byte* b) { return UInt(b[0]) | UInt(b[1]) << 8 | UInt(b[2]) << 16 | UInt(b[3]) << 24; }

// Failure leaves a cleared address.
static Bool Cleared(SockAddr& a) {
  a.clear();
  return false;
}

static Bool Zero(const Byte* b, Int n) {
  for (Int i = 0; i < n; i++)
    if (b[i]) return false;
  return true;
}

SockAddr& SockAddr::clear() {
  std::memset(static_cast<SysNet::Address*>(this), 0, sizeof(SysNet::Address));
  return *this;
}

// The port is stored high byte first: 8080 is 0x1F90, kept as 0x1F then 0x90.
Int SockAddr::port() const { return Int(port_be[0]) << 8 | port_be[1]; }

SockAddr& SockAddr::port(Int port) {
  port_be[0] = Byte(port >> 8);
  port_be[1] = Byte(port);
  return *this;
}

/******************************************************************************/
// Kinds of IPv6 content.

Bool SockAddr::mapped() const {
  return family == SysNet::FamilyIPv6 && Zero(v6, 10) && v6[10] == 0xFF && v6[11] == 0xFF;
}
Bool SockAddr::loopback() const { return family == SysNet::FamilyIPv6 && Zero(v6, 15) && v6[15] == 1; }
Bool SockAddr::any() const { return family == SysNet::FamilyIPv6 && Zero(v6, 16); }
// True IPv6 is defined by exclusion, so a new special kind added above must also be excluded here,
// or save, asText and convert will treat it as true IPv6.
Bool SockAddr::isIPv6() const { return family == SysNet::FamilyIPv6 && !mapped() && !loopback() && !any(); }

UInt SockAddr::ipv4() const {
  UInt ip = 0;
  if (family == SysNet::FamilyIPv4) std::memcpy(&ip, v4, 4);
  else if (mapped()) std::memcpy(&ip, v6 + 12, 4);
  else if (loopback()) std::memcpy(&ip, LoopbackIPv4, 4);
  return ip;
}

/******************************************************************************/
// Setting.

SockAddr& SockAddr::setAny(Int port) {
  clear();
  family = SysNet::FamilyIPv6;
  return this->port(port);
}

SockAddr& SockAddr::setIPv4(UInt ip, Int port) {
  clear();
  family = SysNet::FamilyIPv6;
  v6[10] = v6[11] = 0xFF;
  std::memcpy(v6 + 12, &ip, 4);
  return this->port(port);
}

Bool SockAddr::setIPv4Text(const Str8& text, Int port) {
  Byte ip[4];
  CChar8* t = text();
  // Each round after the first demands a dot, then reads one number and moves t behind it. "1.2.3"
  // fails in the last round, where the terminator stands in place of the dot.
  for (Int i = 0; i < 4; i++) {
    if (i) {
      if (*t != '.') return Cleared(*this);
      t++;
    }
    CalcValue v;
    t = TextValue(t, v, false);  // no fractions: the dots separate the numbers
    if (v.type != CalcType::Int || v.i < 0 || v.i > 255) return Cleared(*this);
    ip[i] = Byte(v.i);
  }
  // Anything left after the fourth number rejects the text, so "1.2.3.4.5" is no address.
  if (*t) return Cleared(*this);
  UInt word;
  std::memcpy(&word, ip, 4);
  setIPv4(word, port);
  return true;
}

Bool SockAddr::setIPv6Text(const Str8& text, Int port) {
  clear();
  if (!SysNet::ParseIPv6(text(), v6)) return Cleared(*this);
  // The family is set only after the parse succeeds, on a record already cleared, which leaves
  // flow info and scope at zero.
  family = SysNet::FamilyIPv6;
  this->port(port);
  return true;
}

Bool SockAddr::setHost(const Str& host, Int port) {
  Memc<SockAddr> found;
  GetHostAddresses(found, host, port);
  if (!found.elms()) return Cleared(*this);
  *this = found[0];
  return true;
}

SockAddr& SockAddr::setLocal(Int port) {
  Memc<SockAddr> found;
  GetHostAddresses(found, LocalHostName, port);
  clear();
  // An IPv4 result wins wherever it stands in the list; otherwise the first result is taken, and
  // with no results the address stays cleared.
  for (const SockAddr& a : found)
    if (a.family == SysNet::FamilyIPv4) return *this = a;
  if (found.elms()) *this = found[0];
  return *this;
}

// Length of a leading "http://"-like prefix of text (letters in any case,
// either slash), or 0 when text does not start with it.
static Int PrefixLength(CChar8* text, CChar8* prefix) {
  for (Int i = 0;; i++) {
    Char8 p = prefix[i], c = text[i];
    if (!p) return i;
    // A text shorter than the prefix stops here too: its terminator matches no prefix character,
    // so nothing behind it is read.
    Bool same = (p == '/') ? (c == '/' || c == '\\') : ((c >= 'A' && c <= 'Z') ? Char8(c + 32) : c) == p;
    if (!same) return 0;
  }
}

// The port after a ':', 0..65535 as one 64-bit value (a negative port or one
// that only fits after wrapping is no port); -1 when invalid.
static Int ParsePort(CChar8* text) {
  CalcValue v;
  TextValue(text, v, true);
  Long port = (v.type == CalcType::Int) ? v.i : Long(v.asInt());
  return (port >= 0 && port <= 65535) ? Int(port) : -1;
}

Bool SockAddr::fromText(const Str8& text) {
  CChar8* t = text();
  t += PrefixLength(t, "http://");
  t += PrefixLength(t, "https://");
  if (!*t) return Cleared(*this);

  if (*t == '[') {
    CChar8* close = std::strchr(t, ']');
    if (!close || close[1] != ':') return Cleared(*this);
    Int port = ParsePort(close + 2);
    if (port < 0) return Cleared(*this);
    Str8 host(t + 1);
    // The copy starts behind the bracket and is cut before the closing one: in "[::1]:80" the
    // bracket is at index 4, so 4 - 0 - 1 = 3 characters, "::1", remain.
    return setIPv6Text(host.clip(Int(close - t - 1)), port);
  }

  CChar8* colon = std::strchr(t, ':');
  if (!colon) return Cleared(*this);
  Int port = ParsePort(colon + 1);
  if (port < 0) return Cleared(*this);
  Str8 host(t);
  host.clip(Int(colon - t));
  // The order matters: dotted text succeeds without reaching the resolver, which may block. A
  // failed first attempt clears the address, and setHost then replaces it.
  return setIPv4Text(host, port) || setHost(Str(host), port);
}

Bool SockAddr::convert(const SockAddr& src) {
  SockAddr s = src;  // src may be this address
  clear();
  if (s.family == SysNet::FamilyIPv4) {
    UInt ip;
    std::memcpy(&ip, s.v4, 4);
    if (!ip) setAny(s.port());
    else if (!std::memcmp(s.v4, LoopbackIPv4, 4)) SetLoopback(*this, s.port());
    else setIPv4(ip, s.port());
    return true;
  }
  if (s.family == SysNet::FamilyIPv6 && !s.isIPv6()) {
    family = SysNet::FamilyIPv4;
    UInt ip = s.ipv4();
    std::memcpy(v4, &ip, 4);
    port(s.port());
    return true;
  }
  return false;
}

/******************************************************************************/
// Text forms.

Str8 SockAddr::ipText() const {
  Str8 s;
  if (family != SysNet::FamilyIPv4 && (family != SysNet::FamilyIPv6 || isIPv6())) return s;
  UInt ip = ipv4();
  const Byte* b = reinterpret_cast<const Byte*>(&ip);
  for (Int i = 0; i < 4; i++) {
    if (i) s += '.';
    s += Int(b[i]);
  }
  return s;
}

Str8 SockAddr::ip6Text() const {
  if (family == SysNet::FamilyIPv4) {
    Str8 s("::ffff:");
    s += ipText();
    return s;
  }
  if (family != SysNet::FamilyIPv6) return Str8();
  Char8 text[65];
  return SysNet::FormatIPv6(v6, text, Elms(text)) ? Str8(text) : Str8();
}

Str SockAddr::asText() const {
  Str s;
  if (isIPv6()) {
    s += '[';
    s += ip6Text();
    s += "]:";
  } else if (valid()) {
    s += ipText();
    s += ':';
  } else {
    return s;
  }
  s += port();
  return s;
}

/******************************************************************************/
// Saved form.

Bool SockAddr::save(File& f) const {
  // The two filled kinds order their fields differently, address then port for 1 and port then
  // address for 2, and load must read them in the same order.
  Byte kind = !valid() ? 0 : isIPv6() ? 2 : 1;
  f.putByte(kind);
  UShort p = UShort(port());
  if (kind == 1) {
    f.put(ipv4());
    f.put(p);
  } else if (kind == 2) {
    f.put(p);
    f.put(v6, 16);
  }
  return f.ok();
}

Bool SockAddr::load(File& f) {
  UInt kind = f.getVarUInt();
  if (f.ok() && kind == 0) {
    clear();
    return true;
  }
  if (f.ok() && kind == 1) {
    UInt ip = f.getT<UInt>();
    UShort p = f.getT<UShort>();
    if (f.ok()) {
      setIPv4(ip, p);
      return true;
    }
  } else if (f.ok() && kind == 2) {
    UShort p = f.getT<UShort>();
    // The bytes go into a local buffer first, so the address is filled only once the whole record
    // has been read.
    Byte a[16];
    f.get(a, 16);
    if (f.ok()) {
      setAny(p);
      std::memcpy(v6, a, 16);
      return true;
    }
  }
  clear();
  return false;
}

/******************************************************************************/
// Order and resolution.

Int Compare(const SockAddr& a, const SockAddr& b) {
  if (a.family != b.family) return a.family < b.family ? -1 : 1;
  const Byte* x = nullptr;
  const Byte* y = nullptr;
  Int words = 0;
  if (a.family == SysNet::FamilyIPv4) x = a.v4, y = b.v4, words = 1;
  else if (a.family == SysNet::FamilyIPv6) x = a.v6, y = b.v6, words = 4;
  for (Int i = 0; i < words; i++) {
    UInt p = WordLE(x + 4 * i), q = WordLE(y + 4 * i);
    if (p != q) return p < q ? -1 : 1;
  }
  Int p = a.port(), q = b.port();
  return p < q ? -1 : p > q ? 1 : 0;
}

namespace {
struct Found {
  Memp<SockAddr>* out;
  Int port;
};
} // namespace

// Called by the resolver for each address; user carries the output list and port. Loopback is
// dropped in both families, and the port is set here on each address kept.
static void AddFound(const SysNet::Address& addr, Ptr user) {
  Found& found = *static_cast<Found*>(user);
  SockAddr a;
  static_cast<SysNet::Address&>(a) = addr;
  if (a.family == SysNet::FamilyIPv4 && !std::memcmp(a.v4, LoopbackIPv4, 4)) return;
  if (a.loopback()) return;
  a.port(found.port);
  found.out->New() = a;
}

void GetHostAddresses(Memp<SockAddr> out, const Str& host, Int port) {
  out.clear();
  // The disk boundary's UTF-8 conversion serves: it changes only '\', which
  // no host name holds. A name too long for any resolver resolves to nothing.
  Char8 name[4096];
  if (host.is() && PathToUtf8(host(), name, Elms(name))) {
    // Lives on the stack and is passed by pointer, so the callback may use it only while Resolve
    // is running.
    Found found{&out, port};
    SystemLock.enterRead();
    SysNet::Resolve(name, AddFound, &found);
    SystemLock.leaveRead();
  }
  // This machine's own name always resolves, to loopback when nothing else is left.
  if (!out.elms() && host.is() && Compare(host, LocalHostName, true) == 0) {
    SetLoopback(out.New(), port);
  }
}

} // namespace ZR
