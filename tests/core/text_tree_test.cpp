#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/cipher.h"
#include "core/text_tree.h"

namespace ZR {
namespace {

std::u16string S(const Str& s) { return std::u16string(s(), size_t(s.length())); }

// Parses 8-bit text.
Bool Parse(TextTree& tree, const std::string& text) {
  TextFile f;
  f.readMem(text.data(), Int(text.size()), Int(TextEncoding::Ansi));
  return tree.load(f);
}

// Writes the tree as 8-bit text with CR LF line ends and TAB indentation.
std::string Write(const TextTree& tree) {
  TextFile f;
  f.f.writeMem();
  EXPECT_TRUE(tree.save(f));
  std::string out(size_t(f.f.size()), '\0');
  f.f.pos(0);
  f.f.get(out.data(), Int(out.size()));
  return out;
}

// Texts in the exact written layout: each reads and writes back byte for byte.
TEST(TextTree, WrittenFormsRoundTripExactly) {
  const char* cases[] = {
      "a=0.8\r\n",
      "a=`two words`\r\n",
      "a=[1920 1080]\r\n",
      "a=\r\n{\r\n\tx=10\r\n\ty=20\r\n}\r\n",
      "a=\r\n[\r\n\t[1 2]\r\n\t[3 4]\r\n]\r\n",
      "a=\r\n[\r\n\t1 2\r\n\t[3 4]\r\n]\r\n",
      "a=`x~ny`\r\n",
      "a=-1.5\r\nb=`1,5`\r\nc=`1 5`\r\n",
      "a\r\nb\r\n",
      "a=\r\n{\r\n\tb=\r\n\t{\r\n\t\tc=1\r\n\t}\r\n\td=[x ``]\r\n\te\r\n}\r\n",
      "a=`~~~`~0\t!`\r\n",
      "``=v\r\n",
      "a=\r\n[\r\n\t{\r\n\t\tx=1\r\n\t}\r\n\t2\r\n]\r\n",
      "a=\r\n[\r\n\t[\r\n\t\t[1]\r\n\t]\r\n]\r\n",
      "path=`C:\\x\\y`\r\nname_2=word.ext\r\n",
  };
  for (const char* text : cases) {
    TextTree tree;
    ASSERT_TRUE(Parse(tree, text)) << text;
    EXPECT_EQ(Write(tree), text);
  }
}

TEST(TextTree, ParsedStructure) {
  TextTree t;
  ASSERT_TRUE(Parse(t, "a = b"));
  ASSERT_EQ(t.nodes.elms(), 1);
  EXPECT_EQ(S(t.nodes[0].value), u"b");

  ASSERT_TRUE(Parse(t, "a b"));
  ASSERT_EQ(t.nodes.elms(), 2);
  EXPECT_EQ(S(t.nodes[1].name), u"b");
  EXPECT_FALSE(t.nodes[0].value.is() || t.nodes[1].value.is());

  ASSERT_TRUE(Parse(t, "a={b=1 c=2}"));
  ASSERT_EQ(t.nodes[0].nodes.elms(), 2);
  EXPECT_EQ(S(t.nodes[0].nodes[1].name), u"c");
  EXPECT_EQ(S(t.nodes[0].nodes[1].value), u"2");

  ASSERT_TRUE(Parse(t, "a=[1 2 [3 4]]"));
  const TextTreeNode& a = t.nodes[0];
  ASSERT_EQ(a.nodes.elms(), 3);
  EXPECT_FALSE(a.nodes[2].name.is());
  ASSERT_EQ(a.nodes[2].nodes.elms(), 2);
  EXPECT_EQ(S(a.nodes[2].nodes[1].value), u"4");

  // Escapes, CR dropped inside quotes, TAB and LF kept, unknown escapes dropped.
  ASSERT_TRUE(Parse(t, "a=`x~ny\r\nz\t~q~t~0`"));
  EXPECT_EQ(S(t.nodes[0].value), std::u16string(u"x\ny\nz\t\t\0", 8));

  // The empty text is no value: written as the name alone.
  ASSERT_TRUE(Parse(t, "a=``"));
  EXPECT_FALSE(t.nodes[0].value.is());
  EXPECT_EQ(Write(t), "a\r\n");

  // The end of the file closes open groups and quotes.
  ASSERT_TRUE(Parse(t, "a={b=[1 `x"));
  ASSERT_EQ(t.nodes[0].nodes.elms(), 1);
  EXPECT_EQ(S(t.nodes[0].nodes[0].nodes[1].value), u"x");

  // Unexpected characters are skipped inside groups and stop the top level.
  ASSERT_TRUE(Parse(t, "a={,b=1;}"));
  EXPECT_EQ(t.nodes[0].nodes.elms(), 1);
  EXPECT_FALSE(Parse(t, "a=1 } b=2"));
  ASSERT_EQ(t.nodes.elms(), 1);
  EXPECT_EQ(S(t.nodes[0].value), u"1");
  // A control character ends a quoted token and is handed on.
  EXPECT_FALSE(Parse(t, "a=`x\x01y`"));
  EXPECT_EQ(S(t.nodes[0].value), u"x");
}

// Groups nest by recursion: a text nesting them without end stops the parse
// at a fixed depth instead of exhausting the stack.
TEST(TextTree, DeepNestingStopsTheParse) {
  struct Case {
    Int depth;
    Bool curly;
    Bool ok;
  } cases[] = {{256, false, true}, {256, true, true}, {257, false, false}, {257, true, false},
               {200000, false, false}, {200000, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth * 10 + c.curly);
    std::string text = "first=1 a=";
    for (Int i = 1; i < c.depth; i++) text += c.curly ? "{b=" : "[";
    text += c.curly ? "{b=x" : "[x";
    text += std::string(size_t(c.depth), c.curly ? '}' : ']');
    text += " last=2";
    TextTree t;
    EXPECT_EQ(Parse(t, text), c.ok);
    ASSERT_GE(t.nodes.elms(), 2);
    EXPECT_EQ(S(t.nodes[0].value), u"1");
    // The deepest value is there when the parse went through; a parse that
    // stopped keeps what it read and goes no further.
    Int levels = 0;
    const TextTreeNode* n = &t.nodes[1];
    while (n->nodes.elms()) {
      n = &n->nodes[0];
      levels++;
    }
    if (c.ok) {
      EXPECT_EQ(levels, c.depth);
      EXPECT_EQ(S(n->value), u"x");
      ASSERT_EQ(t.nodes.elms(), 3);
      EXPECT_EQ(S(t.nodes[2].name), u"last");
    } else {
      EXPECT_EQ(levels, 256);
      EXPECT_EQ(t.nodes.elms(), 2);
    }
  }
}

// Long values with many escapes read and write back whole (and in linear
// time: a value grows by doubling its room).
TEST(TextTree, LongValuesRoundTrip) {
  std::string text = "a=`";
  std::u16string value;
  for (Int i = 0; i < 300000; i++) {
    if (i % 50 == 49) {
      text += "~n";
      value += u'\n';
    } else if (i % 77 == 0) {
      text += "~~";
      value += u'~';
    } else {
      text += char('a' + i % 26);
      value += char16_t('a' + i % 26);
    }
  }
  text += "`\r\nb=";
  text += std::string(200000, 'z');
  text += "\r\n";
  TextTree t;
  ASSERT_TRUE(Parse(t, text));
  ASSERT_EQ(t.nodes.elms(), 2);
  EXPECT_EQ(S(t.nodes[0].value), value);
  EXPECT_EQ(t.nodes[1].value.length(), 200000);
  EXPECT_EQ(Write(t), text);
}

// Values are read a run at a time from memory; memory read through a cipher
// goes character by character. Both must give the same tree.
TEST(TextTree, ValuesReadAlikeInRunsAndCharacterByCharacter) {
  std::string text;
  for (Int n = 0; n < 40; n++) {
    text += "name_" + std::to_string(n) + "=`";
    for (Int i = 0; i < 997 * n; i++) text += (i % 61 == 60) ? "~n" : (i % 89 == 0) ? "~`" : (i % 7 == 0) ? "\t" : (i % 101 == 5) ? "\x80" : std::string(1, char('a' + i % 26));
    text += "`\r\nplain_" + std::to_string(n) + "=" + std::string(size_t(300 * n + 1), 'x') + ".y-z\r\n";
  }
  Cipher1 c;
  for (Int i = 0; i < 16; i++) c.add[i] = Byte(i * 29 + 3), c.xor_[i] = Byte(i * 53 + 77);
  std::string ciphered(text.size(), '\0');
  c.encrypt(ciphered.data(), text.data(), Int(text.size()), 0);
  TextFile plain, slow;
  plain.readMem(text.data(), Int(text.size()), Int(TextEncoding::Ansi));
  slow.readMem(ciphered.data(), Int(ciphered.size()), Int(TextEncoding::Ansi), &c);
  TextTree a, b;
  ASSERT_TRUE(a.load(plain));
  ASSERT_TRUE(b.load(slow));
  ASSERT_EQ(a.nodes.elms(), 80);
  EXPECT_EQ(Write(a), Write(b));
  EXPECT_EQ(a.nodes[79].value.length(), 300 * 39 + 5);
}

// The same tree saved in each encoding reads alike from memory through a
// cipher (character by character), plain memory, small blocks and a disk
// file whose few-byte buffer splits escapes, line ends and UTF-16 units.
TEST(TextTree, ValuesReadAlikeInEveryEncodingAndKindOfFile) {
  Str text, last_value;
  for (Int n = 0; n < 12; n++) {
    last_value.clear();
    text += u"name_";
    text += n;
    text += u"=`";
    for (Int i = 0; i < 211 * n; i++) {
      Int k = i % 53;
      if (k == 52) text += u"~n", last_value += '\n';
      else if (k == 51) text += u"~`", last_value += '`';
      else if (k == 50) text += u"~~", last_value += '~';
      else if (k == 49) text += u"~q";  // an unknown escape drops both characters
      else {
        Char ch = Char(k == 7 ? '\t' : k == 9 ? 0x20AC : k == 11 ? 0xE9 : 'a' + k % 26);
        text += ch;
        last_value += ch;
      }
    }
    text += u"`\nplain_";
    text += n;
    text += u"=x";
    for (Int i = 0; i < 97 * n; i++) text += Char(i % 31 == 3 ? 0xE9 : 'a' + i % 26);
    text += u".y-z\n";
  }
  char tmpl[] = "/tmp/zr_text_tree_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, path = dir + "/t.txt";
  const Str name(std::u16string(path.begin(), path.end()).c_str());
  Cipher1 c;
  for (Int i = 0; i < 16; i++) c.add[i] = Byte(i * 29 + 3), c.xor_[i] = Byte(i * 53 + 77);
  for (TextEncoding e : {TextEncoding::Ansi, TextEncoding::Utf16, TextEncoding::Utf8, TextEncoding::Utf8NoBom}) {
    SCOPED_TRACE(Int(e));
    {
      TextFile w;
      ASSERT_TRUE(w.write(name(), e));
      w.putText(text);
    }
    std::vector<Byte> bytes;
    {
      File r;
      ASSERT_TRUE(r.readStdTry(name()));
      bytes.resize(size_t(r.size()));
      ASSERT_TRUE(r.get(bytes.data(), Int(bytes.size())));
    }
    std::vector<Byte> ciphered(bytes.size());
    c.encrypt(ciphered.data(), bytes.data(), Int(bytes.size()), 0);
    TextFile slow, mem, blocks, disk;
    ASSERT_TRUE(slow.readMem(ciphered.data(), Int(ciphered.size()), -1, &c));
    ASSERT_TRUE(mem.readMem(bytes.data(), Int(bytes.size())));
    blocks.f.writeMem(16);
    blocks.f.put(bytes.data(), Int(bytes.size()));
    blocks.f.pos(0);
    blocks.encoding = ReadBOM(blocks.f);
    ASSERT_TRUE(disk.f.readStdTry(name(), nullptr, 7));
    disk.encoding = ReadBOM(disk.f);
    if (e == TextEncoding::Utf8NoBom) slow.encoding = mem.encoding = blocks.encoding = disk.encoding = e;
    TextTree expect;
    ASSERT_TRUE(expect.load(slow));
    ASSERT_EQ(expect.nodes.elms(), 24);
    EXPECT_EQ(S(expect.nodes[22].value), S(last_value));
    for (TextFile* t : {&mem, &blocks, &disk}) {
      TextTree got;
      ASSERT_TRUE(got.load(*t));
      EXPECT_EQ(Write(got), Write(expect));
    }
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(TextTree, TokenForms) {
  struct Case {
    const char16_t* text;
    Bool plain;
  } cases[] = {{u"-1.5", true}, {u"a_b.c-d", true}, {u"\u00E9t\u00E9", true}, {u"", false},
               {u"a b", false}, {u"1,5", false}, {u"x=", false}, {u"`", false},
               {u"\uFEFFx", false}, {u"x\uFEFF", true}};
  for (const Case& c : cases) EXPECT_EQ(IsPlainToken(Str(c.text)), c.plain) << Int(c.text[0]);
}

// A first name starting with U+FEFF, saved as UTF-8 without a mark, is not
// taken for the mark when the text is read again.
TEST(TextTree, LeadingByteOrderMarkCharacterSurvivesUtf8WithoutMark) {
  TextTree t;
  GetNode(t.nodes, u"\uFEFFname").value = u"\uFEFF";
  TextFile out;
  out.f.writeMem();
  out.encoding = TextEncoding::Utf8NoBom;
  ASSERT_TRUE(t.save(out));
  std::string bytes(size_t(out.f.size()), '\0');
  out.f.pos(0);
  out.f.get(bytes.data(), Int(bytes.size()));
  EXPECT_EQ(bytes, "`\xEF\xBB\xBFname`=`\xEF\xBB\xBF`\r\n");

  TextFile in;
  in.readMem(bytes.data(), Int(bytes.size()), Int(TextEncoding::Utf8NoBom));
  TextTree back;
  ASSERT_TRUE(back.load(in));
  ASSERT_EQ(back.nodes.elms(), 1);
  EXPECT_EQ(S(back.nodes[0].name), u"\uFEFFname");
  EXPECT_EQ(S(back.nodes[0].value), u"\uFEFF");
}

TEST(TextTree, FindAndGetNodes) {
  TextTree t;
  ASSERT_TRUE(Parse(t, "A=1 b=2 a=3"));
  ASSERT_NE(FindNode(t.nodes, u"a"), nullptr);
  EXPECT_EQ(S(FindNode(t.nodes, u"a")->value), u"1");  // without case
  EXPECT_EQ(S(FindNode(t.nodes, u"a", 1)->value), u"3");
  EXPECT_EQ(FindNode(t.nodes, u"a", 2), nullptr);
  EXPECT_EQ(FindNode(t.nodes, u"a", -1), nullptr);
  EXPECT_EQ(FindNode(t.nodes, u"c"), nullptr);

  EXPECT_EQ(&GetNode(t.nodes, u"B"), &t.nodes[1]);
  TextTreeNode& c = GetNode(t.nodes, u"c");
  EXPECT_EQ(t.nodes.elms(), 4);
  EXPECT_EQ(&c, &t.nodes.last());
  EXPECT_EQ(S(c.name), u"c");
}

TEST(TextTree, SavedFilesInEveryEncoding) {
  char tmpl[] = "/tmp/zr_text_tree_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::string path8 = dir + "/configfile";
  std::u16string path(path8.begin(), path8.end());

  TextTree t;
  GetNode(t.nodes, u"name").value = u"\u00C9ric \u0141\u00F3d\u017A";
  TextTreeNode& size = GetNode(t.nodes, u"size");
  size.nodes.New().value = u"1920";
  size.nodes.New().value = u"1080";
  TextTreeNode& pos = GetNode(t.nodes, u"pos");
  GetNode(pos.nodes, u"x").value = u"-10";

  for (TextEncoding e : {TextEncoding::Utf8, TextEncoding::Utf16, TextEncoding::Ansi}) {
    for (Int indent : {0, 1, 3}) {
      SCOPED_TRACE(Int(e) * 10 + indent);
      ASSERT_TRUE(t.save(path.c_str(), e, indent));
      TextTree back;
      ASSERT_TRUE(back.load(path.c_str()));
      ASSERT_EQ(back.nodes.elms(), 3);
      // 8-bit text keeps only what the code page has.
      EXPECT_EQ(S(back.nodes[0].value), e == TextEncoding::Ansi ? u"\u00C9ric ?\u00F3d?" : u"\u00C9ric \u0141\u00F3d\u017A");
      EXPECT_EQ(S(back.nodes[1].nodes[1].value), u"1080");
      EXPECT_EQ(S(back.nodes[2].nodes[0].value), u"-10");
    }
  }
  // The settings form: UTF-8 with its mark, one TAB per level.
  ASSERT_TRUE(t.save(path.c_str(), TextEncoding::Utf8, 1));
  FILE* f = std::fopen(path8.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes += char(c);
  std::fclose(f);
  EXPECT_EQ(bytes,
            "\xEF\xBB\xBFname=`\xC3\x89ric \xC5\x81\xC3\xB3""d\xC5\xBA`\r\nsize=[1920 1080]\r\npos=\r\n{\r\n\tx=-10\r\n}\r\n");

  TextTree missing;
  GetNode(missing.nodes, u"x");
  EXPECT_FALSE(missing.load((path + u".none").c_str()));
  EXPECT_EQ(missing.nodes.elms(), 0);
  EXPECT_FALSE(t.save((path + u"/no/folder").c_str()));
  std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
} // namespace ZR
