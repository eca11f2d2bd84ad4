#pragma once
// TextTree: the engine's human-readable name/value format. Every node has a
// name and either a text value or a group of children: named children in
// '{ }', unnamed ones (a list) in '[ ]'. Values are untyped text; numbers are
// converted by their users. Texts that are not plain tokens are written in
// back quotes with '~' escapes.
//
//   size=[1920 1080]
//   title=`two words`
//   pos=
//   {
//   	x=10
//   	y=20
//   }

#include "core/mem_c.h"
#include "core/str.h"
#include "core/text_file.h"

namespace ZR {

struct TextTreeNode;
template <> struct IsRelocatable<TextTreeNode> : std::true_type {};

struct TextTreeNode {
  Str name, value;
  Memc<TextTreeNode> nodes;  // children; a node with children writes no value

  // Parses one node that starts with the already read character first and
  // returns the first character after it.
  Char load(TextFile& f, Bool unnamed, Char first);
  // Writes one node; false once the File failed.
  Bool save(TextFile& f, Bool unnamed) const;
};

struct TextTree {
  Memc<TextTreeNode> nodes;  // the top-level nodes

  TextTree& del() { nodes.del(); return *this; }

  // false when a character that can start nothing is met at the top level,
  // or when groups nest deeper than 256 levels (the nodes read so far are
  // kept), or when the file does not open (the tree is then empty).
  Bool load(TextFile& f);
  Bool load(CChar* name, Cipher* cipher = nullptr);
  Bool load(const UID& id, Cipher* cipher = nullptr);

  Bool save(TextFile& f) const;  // stops at the first node after which the File failed
  // A new file with the encoding's mark, indented with indent (see TextFile).
  Bool save(CChar* name, TextEncoding encoding = TextEncoding::Utf8, Int indent = 1,
            Cipher* cipher = nullptr) const;
};

// The i-th node (from 0) named name, compared without case; null when there is none.
TextTreeNode* FindNode(Memc<TextTreeNode>& nodes, CChar* name, Int i = 0);
// The first node named name, or a new one with that name appended at the end.
TextTreeNode& GetNode(Memc<TextTreeNode>& nodes, CChar* name);

// Reads a token that starts with first (plain, or in back quotes) into out
// and returns the character after it.
Char TextReadToken(TextFile& f, Str& out, Char first);
void TextWriteToken(TextFile& f, const Str& text);
// Not empty, made of word characters, '-' and '.' only, and not starting with
// U+FEFF (the byte-order mark): written without quotes.
Bool IsPlainToken(const Str& text);
Bool HasNested(const Memc<TextTreeNode>& nodes);  // some node has children

} // namespace ZR
