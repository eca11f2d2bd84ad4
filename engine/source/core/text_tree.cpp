#include "core/text_tree.h"

#include "core/char.h"

namespace ZR {

static inline Bool TokenChar(Char c) { return c == '-' || c == '.' || CharType(c) == CharType::Word; }
static inline Bool TokenStart(Char c) { return c == '`' || TokenChar(c); }

// Appends one character, the character 0 included (the plain operators skip
// it). The room doubles as a token grows, so a long value reads in linear time.
static void Append(Str& s, Char c) {
  if (s.length() + 1 >= s.max()) s.reserve(Max(32, s.length() * 2));
  if (c) {
    s += c;
    return;
  }
  s += Char(1);
  s.data()[s.length() - 1] = 0;
}

Bool IsPlainToken(const Str& text) {
  // A leading U+FEFF written plain at the start of a UTF-8 file without a
  // mark would read back as the mark: it goes in back quotes.
  if (!text.is() || text()[0] == 0xFEFF) return false;
  for (Int i = 0; i < text.length(); i++)
    if (!TokenChar(text()[i])) return false;
  return true;
}

Bool HasNested(const Memc<TextTreeNode>& nodes) {
  for (const TextTreeNode& n : nodes)
    if (n.nodes.elms()) return true;
  return false;
}

// The character an escape stands for, after the '~'.
static void AppendEscape(Str& out, Char c) {
  switch (c) {
    case 'n': Append(out, '\n'); break;
    case 't': Append(out, '\t'); break;
    case '`': Append(out, '`'); break;
    case '~': Append(out, '~'); break;
    case '0': Append(out, 0); break;
    default: break;  // an unknown escape drops both characters
  }
}

Char TextReadToken(TextFile& f, Str& out, Char first) {
  out.clear();
  if (first != '`') {
    Char c = first;
    do {
      Append(out, c);
      f.appendRun(out, [](Char c) { return TokenChar(c); });
      c = f.getChar();
    } while (TokenChar(c));
    return c;
  }
  for (;;) {
    // Plain characters are taken a run at a time; the rest come one by one.
    f.appendRun(out, [](Char c) { return c >= 32 && c != '`' && c != '~'; });
    // In the 8-bit encodings an ASCII byte is its own character: an escape
    // is read where it lies in the File's memory or buffer.
    if (f.encoding != TextEncoding::Utf16) {
      const Byte* p = f.f.readSpan(2);
      if (p && p[0] == '~' && p[1] < 0x80) {
        Char e = p[1];
        f.f.skipSpan(2);
        AppendEscape(out, e);
        continue;
      }
    }
    Char c = f.getChar();
    switch (c) {
      case 0: return 0;  // the end of the file ends the token
      case '`': return f.getChar();
      case '\r': break;
      case '\t':
      case '\n': Append(out, c); break;
      case '~': AppendEscape(out, f.getChar()); break;
      default:
        if (c < 32) return c;  // any other control character ends the token
        Append(out, c);
        break;
    }
  }
}

void TextWriteToken(TextFile& f, const Str& text) {
  if (IsPlainToken(text)) {
    f.putText(text);
    return;
  }
  Str s;
  s.reserve(text.length() * 2 + 2);  // room for every character escaped
  s += Char('`');
  for (Int i = 0; i < text.length(); i++) {
    Char c = text()[i];
    switch (c) {
      case 0: s += u"~0"; break;
      case '\n': s += u"~n"; break;
      case '`': s += u"~`"; break;
      case '~': s += u"~~"; break;
      case '\t': s += c; break;
      default:
        if (c >= 32) s += c;  // other control characters (CR included) are left out
        break;
    }
  }
  s += Char('`');
  f.putText(s);
}

static Char SkipWhite(TextFile& f, Char c) {
  while (IsWhite(c)) c = f.getChar();
  return c;
}

// Groups nest by recursion, so a text could nest them deep enough to exhaust
// the stack. Real trees are a few levels deep; a group beyond this limit
// stops the parse as if the text ended there, and the file's depth keeps the
// overflow mark so that TextTree::load reports the failure.
static constexpr Int MaxGroupDepth = 256;
static constexpr Int DepthOverflow = 1 << 24;

// Reads the children of a group up to close; the TextFile's depth counts the
// open groups while reading.
static Char LoadGroup(TextFile& f, Memc<TextTreeNode>& nodes, Bool unnamed, Char close) {
  if (f.depth >= MaxGroupDepth) {
    f.depth += DepthOverflow;
    return 0;
  }
  f.depth++;
  for (Char c = f.getChar();;) {
    if (c == close) {
      f.depth--;
      return ' ';
    }
    if (!c) break;  // the end of the file ends the group
    if (TokenStart(c) || (unnamed && (c == '[' || c == '{'))) c = nodes.New().load(f, unnamed, c);
    else c = f.getChar();
  }
  f.depth--;
  return 0;
}

Char TextTreeNode::load(TextFile& f, Bool unnamed, Char c) {
  if (!unnamed) {
    c = SkipWhite(f, TextReadToken(f, name, c));
    if (c != '=') return c;  // a name without a value
    c = SkipWhite(f, f.getChar());
  }
  if (c == '{') return LoadGroup(f, nodes, false, '}');
  if (c == '[') return LoadGroup(f, nodes, true, ']');
  if (TokenStart(c)) return TextReadToken(f, value, c);
  return c;
}

// Line end, then the indentation of the current depth.
static void NewLine(TextFile& f) {
  f.endLine();
  f.startLine();
}

Bool TextTreeNode::save(TextFile& f, Bool unnamed) const {
  if (!unnamed) {
    f.startLine();
    TextWriteToken(f, name);
  }
  if (!value.is() && !nodes.elms()) {
    if (unnamed) TextWriteToken(f, Str());
    else f.endLine();
    return f.f.ok();
  }
  if (!unnamed) f.putChar(Char8('='));

  if (nodes.elms()) {
    Bool named = false;
    for (const TextTreeNode& n : nodes)
      if (n.name.is()) { named = true; break; }
    if (named) {
      NewLine(f);
      f.putChar(Char8('{'));
      f.endLine();
      f.depth++;
      for (const TextTreeNode& n : nodes) n.save(f, false);
      f.depth--;
      f.startLine();
      f.putChar(Char8('}'));
    } else {
      Bool nested = HasNested(nodes);
      if (nested) {
        NewLine(f);
        f.depth++;
      } else if (unnamed) {
        NewLine(f);
      }
      f.putChar(Char8('['));
      Bool after_value = false;
      for (const TextTreeNode& n : nodes) {
        if (n.nodes.elms()) {
          n.save(f, true);  // writes its own line breaks
          after_value = false;
        } else {
          if (after_value) f.putChar(Char8(' '));
          else if (nested) NewLine(f);
          n.save(f, true);
          after_value = true;
        }
      }
      if (nested) {
        f.endLine();
        f.depth--;
        f.startLine();
      }
      f.putChar(Char8(']'));
    }
  } else {
    TextWriteToken(f, value);
  }

  if (!unnamed) f.endLine();
  return f.f.ok();
}

Bool TextTree::load(TextFile& f) {
  nodes.clear();
  f.depth = 0;
  for (Char c = f.getChar(); c;) {
    if (TokenStart(c)) c = nodes.New().load(f, false, c);
    else if (IsWhite(c)) c = f.getChar();
    else return false;
  }
  Bool too_deep = f.depth != 0;
  f.depth = 0;
  return !too_deep;
}

Bool TextTree::load(CChar* name, Cipher* cipher) {
  TextFile f;
  if (f.read(name, cipher)) return load(f);
  nodes.clear();
  return false;
}

Bool TextTree::load(const UID& id, Cipher* cipher) {
  TextFile f;
  if (f.read(id, cipher)) return load(f);
  nodes.clear();
  return false;
}

Bool TextTree::save(TextFile& f) const {
  for (const TextTreeNode& n : nodes)
    if (!n.save(f, false)) return false;
  return true;
}

Bool TextTree::save(CChar* name, TextEncoding encoding, Int indent, Cipher* cipher) const {
  TextFile f;
  if (!f.write(name, encoding, cipher)) return false;
  f.indent = indent;
  // A write that failed on the way is a failure even when the final flush
  // goes through.
  Bool ok = save(f);
  return f.f.flush() && ok && f.f.ok();
}

TextTreeNode* FindNode(Memc<TextTreeNode>& nodes, CChar* name, Int i) {
  if (i < 0) return nullptr;
  for (TextTreeNode& n : nodes)
    if (!Compare(n.name(), name) && i-- == 0) return &n;
  return nullptr;
}

TextTreeNode& GetNode(Memc<TextTreeNode>& nodes, CChar* name) {
  if (TextTreeNode* n = FindNode(nodes, name)) return *n;
  TextTreeNode& n = nodes.New();
  n.name = name;
  return n;
}

} // namespace ZR
