/*
 * Checks socket addresses from text to bytes: parsing and printing, moving between IPv4 and IPv6
 * form, the saved form, ordering, and host name lookup. The helpers give one endpoint in two
 * shapes that tests compare: IPv4Family fills the raw four bytes, while Parsed goes through
 * fromText, which stores even dotted text as family 23. Lookup depends on the global
 * LocalHostName, so tests that touch it swap it through HostNameAs and have it put back on leaving
 * the scope.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/sock_addr.h"
#include "app/socket.h"
#include "core/file.h"
#include "core/mem_c.h"

using namespace ZR;

namespace {

std::string Text(const Str& s) { return Str8(s)(); }
std::string Text(const Str8& s) { return s(); }

// Copies the address in memory order, so the expected bytes read like the dotted text whatever the
// host's byte order.
std::vector<Byte> Bytes4(UInt ip) {
  std::vector<Byte> b(4);
  std::memcpy(b.data(), &ip, 4);
  return b;
}

SockAddr IPv4Family(Byte a, Byte b, Byte c, Byte d, Int port) {  // as the resolver gives it
  SockAddr s;
  s.family = SysNet::FamilyIPv4;
  s.v4[0] = a, s.v4[1] = b, s.v4[2] = c, s.v4[3] = d;
  s.port(port);
  return s;
}

// A failed parse is reported but does not stop the test: ASSERT needs a void function, and this
// one returns a value.
SockAddr Parsed(const char* text) {
  SockAddr s;
  EXPECT_TRUE(s.fromText(text)) << text;
  return s;
}

// The size is taken while the file still stands at its end; the rewind must come before the read
// back.
std::vector<Byte> Saved(const SockAddr& a) {
  File f;
  f.writeMem();
  EXPECT_TRUE(a.save(f));
  std::vector<Byte> b(size_t(f.size()));
  f.pos(0);
  f.get(b.data(), Int(b.size()));
  return b;
}

// LocalHostName set for one test, restored afterwards.
struct HostNameAs {
  // Member initialisers run before the constructor's body, so this copies the old name before it
  // is replaced.
  Str saved = LocalHostName;
  explicit HostNameAs(CChar8* name) { LocalHostName = name; }
  ~HostNameAs() { LocalHostName = saved; }
};

} // namespace

TEST(SockAddr, TextFormsParseAndPrint) {
  struct Case {
    const char* text;
    Bool valid;
    const char* as_text;  // also the expected ipText and port
    // 23 holds for dotted text too, because IPv4 is stored mapped into IPv6. is_ipv6 is true only
    // where no IPv4 equivalent exists, so [::1] gives family 23 with is_ipv6 false.
    UShort family;
    Bool is_ipv6;
  } cases[] = {
      {"1.2.3.4:80", true, "1.2.3.4:80", 23, false},
      {"HTTP://1.2.3.4:80", true, "1.2.3.4:80", 23, false},
      {"https://1.2.3.4:80", true, "1.2.3.4:80", 23, false},
      {"Http:\\\\1.2.3.4:80", true, "1.2.3.4:80", 23, false},
      {"0.0.0.0:0", true, "0.0.0.0:0", 23, false},
      {"255.255.255.255:65535", true, "255.255.255.255:65535", 23, false},
      {"[::1]:9872", true, "127.0.0.1:9872", 23, false},  // loopback has an IPv4 equivalent
      {"[::]:5", true, "0.0.0.0:5", 23, false},
      {"[::ffff:9.8.7.6]:7", true, "9.8.7.6:7", 23, false},
      {"[2001:db8::1]:443", true, "[2001:db8::1]:443", 23, true},
      {"http://[fe80::1:2]:1", true, "[fe80::1:2]:1", 23, true},
      {"1.2.3.4", false, "", 0, false},  // no port
      {"1.2.3.4:65536", false, "", 0, false},
      {"1.2.3.4:-1", false, "", 0, false},
      {"1.2.3.4:4294967376", false, "", 0, false},  // 80 only after wrapping
      {"[::1]80", false, "", 0, false},
      {"[::1", false, "", 0, false},
      {"[1.2.3.4]:1", false, "", 0, false},
      {"", false, "", 0, false},
      {"http://", false, "", 0, false},
      {"https://", false, "", 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    SockAddr a = IPv4Family(9, 9, 9, 9, 9);  // something to clear
    EXPECT_EQ(a.fromText(k.text), k.valid);
    EXPECT_EQ(a.family, k.family);
    EXPECT_EQ(a.isIPv6(), k.is_ipv6);
    EXPECT_EQ(Text(a.asText()), k.as_text);
    if (!k.valid) {
      // A refused text must reset the whole object, not just the family: every byte has to match a
      // fresh SockAddr.
      SockAddr cleared;
      EXPECT_EQ(std::memcmp(&a, &cleared, sizeof(a)), 0);
    }
  }
  SockAddr a = Parsed("1.2.3.4:80");
  EXPECT_TRUE(a.mapped());
  EXPECT_EQ(a.port(), 80);
  EXPECT_EQ(Bytes4(a.ipv4()), (std::vector<Byte>{1, 2, 3, 4}));
  EXPECT_EQ(Text(a.ip6Text()), "::ffff:1.2.3.4");
  EXPECT_EQ(Text(IPv4Family(1, 2, 3, 4, 0).ip6Text()), "::ffff:1.2.3.4");
  EXPECT_EQ(Text(Parsed("[2001:db8::1]:1").ipText()), "");
}

// Stricter than the C library's loose forms: a hexadecimal part passes, but short forms, empty
// parts, signs, trailing characters and parts above 255 are refused.
TEST(SockAddr, DottedTextIsExactlyFourBytes) {
  struct Case {
    const char* text;
    Bool valid;
  } cases[] = {
      {"1.2.3.4", true}, {"0x7f.0.0.1", true}, {"1.2.3.256", false}, {"1.2.3", false},
      {"1.2.3.4.5", false}, {"1..3.4", false}, {"1.2.3.4 ", false}, {"-1.2.3.4", false},
      {"1.2.3.4x", false}, {"", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    SockAddr a;
    EXPECT_EQ(a.setIPv4Text(k.text, 1), k.valid);
    EXPECT_EQ(a.valid(), k.valid);
  }
}

// Family 2 goes to 23 and 23 to 2. The way down works for mapped, any and loopback addresses; one
// with no IPv4 equivalent, like 2001:db8::1, fails and leaves the target unset.
TEST(SockAddr, ConvertMovesAnEndpointToTheOtherFamily) {
  struct Case {
    SockAddr from;
    Bool ok;
    UShort family;
    const char* as_text;
  } cases[] = {
      {IPv4Family(0, 0, 0, 0, 1), true, 23, "0.0.0.0:1"},
      {IPv4Family(127, 0, 0, 1, 2), true, 23, "127.0.0.1:2"},
      {IPv4Family(1, 2, 3, 4, 3), true, 23, "1.2.3.4:3"},
      {Parsed("[::]:4"), true, 2, "0.0.0.0:4"},
      {Parsed("[::1]:5"), true, 2, "127.0.0.1:5"},
      {Parsed("1.2.3.4:6"), true, 2, "1.2.3.4:6"},
      {Parsed("[2001:db8::1]:7"), false, 0, ""},
      {SockAddr(), false, 0, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(Text(k.from.asText()));
    SockAddr to;
    EXPECT_EQ(to.convert(k.from), k.ok);
    EXPECT_EQ(to.family, k.family);
    EXPECT_EQ(Text(to.asText()), k.as_text);
  }
  SockAddr to;
  to.convert(IPv4Family(0, 0, 0, 0, 1));
  EXPECT_TRUE(to.any());
  to.convert(IPv4Family(127, 0, 0, 1, 1));
  EXPECT_TRUE(to.loopback());
  // Source and target are the same object here, so convert must not clear the target before it has
  // read the source.
  to.convert(to);  // onto itself
  EXPECT_EQ(to.family, 2);
  EXPECT_EQ(Text(to.asText()), "127.0.0.1:1");
}

TEST(SockAddr, SavedFormsAreOneSevenOrNineteenBytesAndLoadBack) {
  SockAddr none, mapped = Parsed("1.2.3.4:80"), v4 = IPv4Family(1, 2, 3, 4, 80), v6 = Parsed("[2001:db8::1]:443");
  v6.scope = 7;  // not saved
  EXPECT_EQ(Saved(none), (std::vector<Byte>{0}));
  EXPECT_EQ(Saved(mapped), (std::vector<Byte>{1, 1, 2, 3, 4, 80, 0}));
  // The family is not part of the saved form: raw and mapped IPv4 give the same seven bytes, a
  // kind of 1, four address bytes and the port, low byte first.
  EXPECT_EQ(Saved(v4), Saved(mapped));
  // Kind 2 puts the port before the address: 443 is 0x01BB, so BB 01, then sixteen address bytes,
  // 1 + 2 + 16 = 19 in all.
  std::vector<Byte> v6_saved{2, 0xBB, 0x01, 0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(Saved(v6), v6_saved);

  for (const SockAddr* a : {&none, &mapped, &v4, &v6}) {
    std::vector<Byte> b = Saved(*a);
    File f(b.data(), Int(b.size()));
    SockAddr back = IPv4Family(9, 9, 9, 9, 9);
    EXPECT_TRUE(back.load(f));
    EXPECT_TRUE(f.end());
    EXPECT_EQ(Saved(back), b);
    EXPECT_EQ(back.family, a == &none ? 0 : 23);  // IPv4 comes back mapped
    EXPECT_EQ(back.scope, 0u);
  }

  // In order: nothing at all, two unknown first bytes, an IPv4 form missing its last port byte,
  // and an IPv6 form cut inside the address.
  std::vector<std::vector<Byte>> damaged = {{}, {3}, {0x81, 0}, {1, 1, 2, 3, 4, 80}, {2, 0xBB, 0x01, 0x20}};
  for (const auto& b : damaged) {
    File f(b.data(), Int(b.size()));
    // Starts out valid, so the invalid result below shows that a failed load clears what was
    // there.
    SockAddr back = mapped;
    EXPECT_FALSE(back.load(f));
    EXPECT_FALSE(back.valid());
  }
}

TEST(SockAddr, CompareOrdersFamilyThenAddressWordsThenPort) {
  SockAddr top4 = IPv4Family(255, 255, 255, 255, 65535), any6 = Parsed("[::]:0");
  EXPECT_EQ(Compare(top4, any6), -1);  // every family 2 before every family 23
  EXPECT_EQ(Compare(any6, top4), 1);
  EXPECT_EQ(Compare(SockAddr(), IPv4Family(0, 0, 0, 0, 0)), -1);
  // Words read little-endian: the last address byte weighs most.
  EXPECT_EQ(Compare(IPv4Family(2, 0, 0, 0, 0), IPv4Family(1, 0, 0, 1, 0)), -1);
  // The first words decide: bytes 00 00 00 02 read as 0x02000000, bytes 00 01 00 00 as 0x00000100.
  EXPECT_EQ(Compare(Parsed("[::2:0:0:0:0:0:0]:0"), Parsed("[1::]:0")), 1);
  EXPECT_EQ(Compare(Parsed("1.2.3.4:80"), Parsed("1.2.3.4:81")), -1);
  EXPECT_EQ(Compare(Parsed("1.2.3.4:256"), Parsed("1.2.3.4:255")), 1);  // ports in host order
  SockAddr a = Parsed("[2001:db8::1]:9"), b = a;
  b.flow = 5;
  b.scope = 6;
  // Flow and scope take no part in the order, so addresses that differ only there compare equal.
  EXPECT_EQ(Compare(a, b), 0);
}

TEST(SockAddr, LoopbackOnlyNameResolvesToIPv6LoopbackOnlyAsOwnName) {
  // "localhost" resolves from the hosts file, to loopback addresses only.
  Memc<SockAddr> found;
  {
    // The inner scope ends before own is built below, so own saves the real name and not this one.
    HostNameAs other("some-other-machine");
    GetHostAddresses(found, u"localhost", 80);
    EXPECT_EQ(found.elms(), 0);
    SockAddr a;
    EXPECT_FALSE(a.setHost(u"localhost", 80));
    EXPECT_FALSE(a.fromText("localhost:80"));
  }
  HostNameAs own("localhost");
  GetHostAddresses(found, u"localhost", 80);
  ASSERT_EQ(found.elms(), 1);
  EXPECT_TRUE(found[0].loopback());
  EXPECT_EQ(found[0].port(), 80);
  GetHostAddresses(found, u"LOCALHOST", 80);  // the own name matches with its case only
  // The list held one entry before this call, so zero also shows that results replace the old
  // ones.
  EXPECT_EQ(found.elms(), 0);

  SockAddr a;
  EXPECT_TRUE(a.fromText("localhost:81"));
  EXPECT_TRUE(a.loopback());
  EXPECT_EQ(a.port(), 81);
  a.setLocal(82);
  EXPECT_TRUE(a.loopback());
  EXPECT_EQ(a.port(), 82);
}

TEST(SockAddr, EmptyHostNameResolvesToNothing) {
  HostNameAs unknown("");
  Memc<SockAddr> found;
  GetHostAddresses(found, Str(), 1);
  EXPECT_EQ(found.elms(), 0);
  SockAddr a;
  EXPECT_FALSE(a.fromText(":80"));
}

TEST(SockAddr, InitSocketTakesTheMachinesName) {
  HostNameAs keep("");
  ASSERT_TRUE(InitSocket());
  // One byte is held back and stays zero, since gethostname need not terminate a name it cuts
  // short.
  char name[1025] = {};
  ASSERT_EQ(gethostname(name, sizeof(name) - 1), 0);
  EXPECT_EQ(Text(LocalHostName), name);
  ShutSocket();
}
