#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/cipher.h"
#include "core/text_file.h"

namespace ZR {
namespace {

using Bytes = std::vector<Byte>;

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string S(const Str& s) { return std::u16string(s(), size_t(s.length())); }

struct TextFileTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/zr_text_file_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::u16string name(const std::string& leaf) { return U16(dir + "/" + leaf); }
  void writeRaw(const std::string& leaf, const Bytes& data) {
    FILE* f = std::fopen((dir + "/" + leaf).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  Bytes readRaw(const std::string& leaf) {
    Bytes d;
    FILE* f = std::fopen((dir + "/" + leaf).c_str(), "rb");
    if (!f) return d;
    for (int c; (c = std::fgetc(f)) != EOF;) d.push_back(Byte(c));
    std::fclose(f);
    return d;
  }
};

// One text through every encoding: the exact bytes written (mark, CR LF line
// end, the euro sign of the code page) and the same text read back.
TEST_F(TextFileTest, EachEncodingWritesItsBytesAndReadsBack) {
  const Str text(u"Ab\u20AC\n\u00E9");
  struct Case {
    TextEncoding encoding;
    Bytes bytes;
  } cases[] = {
      {TextEncoding::Ansi, {0x41, 0x62, 0x80, 0x0D, 0x0A, 0xE9}},
      {TextEncoding::Utf16, {0xFF, 0xFE, 0x41, 0, 0x62, 0, 0xAC, 0x20, 0x0D, 0, 0x0A, 0, 0xE9, 0}},
      {TextEncoding::Utf8, {0xEF, 0xBB, 0xBF, 0x41, 0x62, 0xE2, 0x82, 0xAC, 0x0D, 0x0A, 0xC3, 0xA9}},
      {TextEncoding::Utf8NoBom, {0x41, 0x62, 0xE2, 0x82, 0xAC, 0x0D, 0x0A, 0xC3, 0xA9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Int(c.encoding));
    {
      TextFile f;
      ASSERT_TRUE(f.write(name("t.txt").c_str(), c.encoding));
      f.putText(text);
      ASSERT_TRUE(f.f.flush());
    }
    EXPECT_EQ(readRaw("t.txt"), c.bytes);

    // One character at a time gives the same bytes.
    {
      TextFile f;
      ASSERT_TRUE(f.write(name("c.txt").c_str(), c.encoding));
      for (Int i = 0; i < text.length(); i++) f.putChar(text[i]);
    }
    EXPECT_EQ(readRaw("c.txt"), c.bytes);

    TextFile r;
    ASSERT_TRUE(r.read(name("t.txt").c_str()));
    // Without a mark UTF-8 is never detected: it reads as 8-bit text.
    TextEncoding detected = c.encoding == TextEncoding::Utf8NoBom ? TextEncoding::Ansi : c.encoding;
    EXPECT_EQ(r.encoding, detected);
    if (c.encoding == TextEncoding::Utf8NoBom) continue;
    Str line;
    r.getLine(line);
    EXPECT_EQ(S(line), u"Ab\u20AC");
    r.getLine(line);
    EXPECT_EQ(S(line), u"\u00E9");
    EXPECT_TRUE(r.end());
    EXPECT_EQ(r.getChar(), 0);
  }
}

TEST_F(TextFileTest, MarkDetection) {
  struct Case {
    Bytes bytes;
    TextEncoding encoding;
    Long pos;  // where reading starts
  } cases[] = {
      {{0xEF, 0xBB, 0xBF, 0x41}, TextEncoding::Utf8, 3},
      {{0xFF, 0xFE, 0x41, 0}, TextEncoding::Utf16, 2},
      {{0xEF, 0xBB, 0x41}, TextEncoding::Ansi, 0},  // a broken mark is text
      {{0xFE, 0xFF, 0, 0x41}, TextEncoding::Ansi, 0},  // big-endian is not a mark here
      {{0x41}, TextEncoding::Ansi, 0},
      {{}, TextEncoding::Ansi, 0},
  };
  for (const Case& c : cases) {
    File f(c.bytes.data(), Int(c.bytes.size()));
    EXPECT_EQ(ReadBOM(f), c.encoding);
    EXPECT_EQ(f.pos(), c.pos);
  }
  // The first character of a file whose mark is broken is its first byte.
  const Byte broken[] = {0xEF, 0xBB, 0x41};
  TextFile t;
  ASSERT_TRUE(t.readMem(broken, 3));
  EXPECT_EQ(t.getChar(), u'\u00EF');
  const Byte one[] = {'z'};
  ASSERT_TRUE(t.readMem(one, 1));
  EXPECT_EQ(t.getChar(), u'z');
  EXPECT_EQ(t.getChar(), 0);
}

TEST_F(TextFileTest, ReadMemEncodingArgumentWinsAfterTheMark) {
  const Byte data[] = {0xFF, 0xFE, 0xC3, 0xA9};
  TextFile t;
  ASSERT_TRUE(t.readMem(data, 4, Int(TextEncoding::Utf8)));
  EXPECT_EQ(t.encoding, TextEncoding::Utf8);
  EXPECT_EQ(t.getChar(), u'\u00E9');
  EXPECT_FALSE(t.readMem(nullptr, -1));
}

TEST_F(TextFileTest, Utf8Decoding) {
  // Two- and three-byte forms, then a four-byte sequence that reads as one '?'.
  const Byte data[] = {0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 'b'};
  TextFile t;
  ASSERT_TRUE(t.readMem(data, Int(sizeof(data))));
  std::u16string got;
  for (Char c; (c = t.getChar());) got += c;
  EXPECT_EQ(got, u"a\u00E9\u20AC?b");
}

TEST_F(TextFileTest, GetLine) {
  const Byte data[] = {'\t', 'a', '\r', '\n', ' ', ' ', 'b', '\t', 'c', 1, 'd', '\n', '\n', 'e'};
  TextFile t;
  ASSERT_TRUE(t.readMem(data, Int(sizeof(data))));
  Str line;
  t.getLine(line);
  EXPECT_EQ(S(line), u"a");
  t.getLine(line);
  EXPECT_EQ(S(line), u"b\tcd");  // inner TABs stay, other control characters go
  t.getLine(line);
  EXPECT_EQ(S(line), u"");
  Str8 last;
  t.getLine(last);
  EXPECT_STREQ(last(), "e");
  EXPECT_TRUE(t.end());
}

TEST_F(TextFileTest, LongLines) {
  // Lines far longer than any buffer come back whole, in both string kinds.
  std::string text = "  " + std::string(500000, 'q') + "\r\n" + std::string(300000, 'r');
  TextFile t;
  ASSERT_TRUE(t.readMem(text.data(), Int(text.size())));
  Str line;
  t.getLine(line);
  EXPECT_EQ(line.length(), 500000);
  EXPECT_EQ(line[0], u'q');
  EXPECT_EQ(line.last(), u'q');
  Str8 last;
  t.getLine(last);
  EXPECT_EQ(std::string(last(), size_t(last.length())), std::string(300000, 'r'));
  EXPECT_TRUE(t.end());
}

TEST_F(TextFileTest, LineEndsAndIndentation) {
  struct Case {
    TextEncoding encoding;
    Bool crlf;
    Int indent;
    Bytes bytes;
  } cases[] = {
      {TextEncoding::Utf16, true, 1, {0xFF, 0xFE, '\t', 0, '\t', 0, 'x', 0, 0x0D, 0, 0x0A, 0}},
      {TextEncoding::Utf16, false, 0, {0xFF, 0xFE, 'x', 0, 0x0D, 0, 0x0A, 0}},  // CR kept, LF alone
      {TextEncoding::Ansi, true, 2, {' ', ' ', ' ', ' ', ' ', ' ', 'x', 0x0D, 0x0A}},
      {TextEncoding::Utf8NoBom, false, 1, {'\t', '\t', 'x', 0x0D, 0x0A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Int(c.encoding));
    {
      TextFile f;
      ASSERT_TRUE(f.write(name("l.txt").c_str(), c.encoding));
      f.crlf = c.crlf;
      f.indent = c.indent;
      f.depth = 2;
      f.startLine();
      f.putChar(Char('x'));
      f.putChar(Char('\r'));
      f.putChar(Char('\n'));
    }
    EXPECT_EQ(readRaw("l.txt"), c.bytes);
  }
}

TEST_F(TextFileTest, AppendKeepsTheExistingEncoding) {
  // An existing UTF-16 file goes on in UTF-16 whatever is asked.
  {
    TextFile f;
    ASSERT_TRUE(f.write(name("a.txt").c_str(), TextEncoding::Utf16));
    f.putText(u"a");
  }
  {
    TextFile f;
    ASSERT_TRUE(f.append(name("a.txt").c_str(), TextEncoding::Utf8));
    EXPECT_EQ(f.encoding, TextEncoding::Utf16);
    f.putText(u"b");
  }
  EXPECT_EQ(readRaw("a.txt"), (Bytes{0xFF, 0xFE, 'a', 0, 'b', 0}));

  // A new file gets the mark of the asked encoding first; an empty one too.
  for (const char* leaf : {"new.txt", "empty.txt"}) {
    if (std::string(leaf) == "empty.txt") writeRaw(leaf, {});
    TextFile f;
    ASSERT_TRUE(f.append(name(leaf).c_str(), TextEncoding::Utf8));
    f.putText(u"\u00E9");
    f.del();
    EXPECT_EQ(readRaw(leaf), (Bytes{0xEF, 0xBB, 0xBF, 0xC3, 0xA9})) << leaf;
  }

  // A file without a mark is 8-bit text, so appending goes on in 8 bits.
  writeRaw("plain.txt", {'p'});
  {
    TextFile f;
    ASSERT_TRUE(f.append(name("plain.txt").c_str(), TextEncoding::Utf16));
    EXPECT_EQ(f.encoding, TextEncoding::Ansi);
    f.putText(u"q");
  }
  EXPECT_EQ(readRaw("plain.txt"), (Bytes{'p', 'q'}));
}

TEST_F(TextFileTest, OpenFailuresLeaveTheFileClosed) {
  TextFile f;
  EXPECT_FALSE(f.read(name("missing.txt").c_str()));
  EXPECT_FALSE(f.f.is());
  EXPECT_FALSE(f.write(name("no/such/folder/x.txt").c_str(), TextEncoding::Utf8));
  EXPECT_FALSE(f.f.is());
  EXPECT_FALSE(f.read(static_cast<CChar*>(nullptr)));
}

TEST_F(TextFileTest, EightBitCharacters) {
  // An 8-bit character is one of the code page, in every encoding.
  {
    TextFile f;
    ASSERT_TRUE(f.write(name("8.txt").c_str(), TextEncoding::Utf8NoBom));
    f.putChar(Char8('a'));
    f.putChar(Char8(0xE9));
    f.putChar(Char8(0x80));  // the euro sign
    f.putChar(Char8('\n'));
  }
  EXPECT_EQ(readRaw("8.txt"), (Bytes{'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x0D, 0x0A}));
  {
    TextFile f;
    ASSERT_TRUE(f.write(name("8w.txt").c_str(), TextEncoding::Utf16));
    f.putChar(Char8(0x80));
  }
  EXPECT_EQ(readRaw("8w.txt"), (Bytes{0xFF, 0xFE, 0xAC, 0x20}));
}

TEST_F(TextFileTest, LongTextsCrossPieceBoundaries) {
  // Long enough for several 64 KB pieces in every encoding, with line feeds
  // and three-byte characters falling on the piece edges.
  Str text;
  for (Int i = 0; i < 70000; i++) text += Char(i % 7 == 6 ? '\n' : i % 5 == 0 ? 0x20AC : 'a' + i % 26);
  for (TextEncoding e : {TextEncoding::Ansi, TextEncoding::Utf16, TextEncoding::Utf8}) {
    SCOPED_TRACE(Int(e));
    {
      TextFile a, b;
      ASSERT_TRUE(a.write(name("whole.txt").c_str(), e));
      ASSERT_TRUE(b.write(name("chars.txt").c_str(), e));
      a.putText(text);
      for (Int i = 0; i < text.length(); i++) b.putChar(text[i]);
    }
    EXPECT_EQ(readRaw("whole.txt"), readRaw("chars.txt"));
    TextFile r;
    ASSERT_TRUE(r.read(name("whole.txt").c_str()));
    std::u16string back;
    for (Char c; (c = r.getChar());)
      if (c != '\r') back += c;
    EXPECT_EQ(back, S(text));
  }
}

// Lines are read a run at a time where the bytes lie in memory or in a disk
// file's buffer; memory read through a cipher goes character by character.
// Every kind of File must give the lines the character path gives, with
// runs crossing block and buffer edges, in every encoding.
TEST_F(TextFileTest, LinesReadAlikeFromEveryKindOfFile) {
  Str text;
  for (Int i = 0; i < 90000; i++) {
    Int k = i % 97;
    text += Char(k == 96 ? '\n' : k == 95 ? '\r' : k == 40 ? '\t' : k == 41 ? 1 : k < 3 ? ' ' : k == 50 ? 0x20AC : k == 60 ? 0x0142 : 'a' + i % 26);
  }
  Cipher1 c;
  for (Int i = 0; i < 16; i++) c.add[i] = Byte(i * 29 + 3), c.xor_[i] = Byte(i * 53 + 77);
  for (TextEncoding e : {TextEncoding::Ansi, TextEncoding::Utf16, TextEncoding::Utf8, TextEncoding::Utf8NoBom}) {
    SCOPED_TRACE(Int(e));
    {
      TextFile w;
      ASSERT_TRUE(w.write(name("t.txt").c_str(), e));
      w.crlf = false;
      w.putText(text);
    }
    Bytes bytes = readRaw("t.txt"), ciphered(bytes.size());
    c.encrypt(ciphered.data(), bytes.data(), Int(bytes.size()), 0);
    auto lines = [](TextFile& t) {
      std::vector<std::u16string> out;
      Str line;
      while (!t.end()) {
        t.getLine(line);
        out.push_back(S(line));
      }
      return out;
    };
    TextFile slow, mem, blocks, disk;
    ASSERT_TRUE(slow.readMem(ciphered.data(), Int(ciphered.size()), -1, &c));
    ASSERT_TRUE(mem.readMem(bytes.data(), Int(bytes.size())));
    ASSERT_TRUE(disk.read(name("t.txt").c_str()));
    blocks.f.writeMem(16);
    blocks.f.put(bytes.data(), Int(bytes.size()));
    blocks.f.pos(0);
    blocks.encoding = ReadBOM(blocks.f);
    if (e == TextEncoding::Utf8NoBom) slow.encoding = mem.encoding = blocks.encoding = disk.encoding = e;
    const std::vector<std::u16string> expect = lines(slow);
    EXPECT_GT(expect.size(), 900u);
    EXPECT_EQ(lines(mem), expect);
    EXPECT_EQ(lines(blocks), expect);
    EXPECT_EQ(lines(disk), expect);

    // Buffers of a few bytes split line ends, CR LF pairs and UTF-16 units
    // across refills; a window (a file stored inside another, as in a pak)
    // hides the bytes around it, though the buffer holds them.
    // A disk file read through a cipher holds its bytes deciphered in the
    // buffer, so it reads in runs too.
    writeRaw("c.txt", ciphered);
    for (Int buffer : {7, 4096 + 1})
      for (Bool enciphered : {false, true}) {
        SCOPED_TRACE(testing::Message() << buffer << (enciphered ? " ciphered" : ""));
        TextFile small;
        ASSERT_TRUE(small.f.readStdTry(name(enciphered ? "c.txt" : "t.txt").c_str(), enciphered ? &c : nullptr, buffer));
        small.encoding = ReadBOM(small.f);
        if (e == TextEncoding::Utf8NoBom) small.encoding = e;
        EXPECT_EQ(lines(small), expect);
      }
    Bytes framed = {'x', 'y', '\n', 'z', 0};
    framed.insert(framed.end(), bytes.begin(), bytes.end());
    framed.insert(framed.end(), {'\n', 'a', 'b', '\n'});
    writeRaw("framed.bin", framed);
    TextFile inner;
    ASSERT_TRUE(inner.f.readStdTry(name("framed.bin").c_str()));
    inner.f.pos(5);
    Long total, applied;
    inner.f.limit(total, applied, Long(bytes.size()));
    inner.encoding = ReadBOM(inner.f);
    if (e == TextEncoding::Utf8NoBom) inner.encoding = e;
    EXPECT_EQ(lines(inner), expect);
  }
}

} // namespace
} // namespace ZR
