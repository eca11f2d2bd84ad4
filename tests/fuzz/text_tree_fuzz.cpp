// TextTree texts in every encoding, and the trees read written back and read again.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "core/text_tree.h"

#include <vector>

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  // The first byte picks the encoding: detected from the mark, or one forced.
  Int encoding = Int(data[0] % 5) - 1;
  TextFile in;
  in.readMem(data + 1, Int(size - 1), encoding);
  TextTree tree;
  tree.load(in);

  TextFile out;
  out.f.writeMem();
  out.encoding = TextEncoding::Utf16;
  tree.save(out);
  Long written = out.f.size();
  out.f.pos(0);
  std::vector<Byte> bytes(static_cast<size_t>(written));
  out.f.get(bytes.data(), Int(written));
  TextFile again;
  again.readMem(bytes.data(), Int(bytes.size()), Int(TextEncoding::Utf16));
  TextTree back;
  back.load(again);
}

ZR_FUZZ_SEEDS(seeds) {
  TextTree t;
  GetNode(t.nodes, u"name").value = u"two words ~ `quoted` \u00E9";
  TextTreeNode& size = GetNode(t.nodes, u"size");
  size.nodes.New().value = u"1920";
  size.nodes.New().value = u"1080";
  TextTreeNode& pos = GetNode(t.nodes, u"pos");
  GetNode(pos.nodes, u"x").value = u"-10";
  TextTreeNode& list = GetNode(t.nodes, u"list");
  list.nodes.New().nodes.New().value = u"nested";
  for (TextEncoding e : {TextEncoding::Ansi, TextEncoding::Utf16, TextEncoding::Utf8}) {
    TextFile f;
    f.f.writeMem();
    f.f.putByte(0);  // the encoding is detected from the mark
    f.encoding = e;
    if (e == TextEncoding::Utf16) f.f.put("\xFF\xFE", 2);
    if (e == TextEncoding::Utf8) f.f.put("\xEF\xBB\xBF", 3);
    t.save(f);
    seeds.add(e == TextEncoding::Ansi ? "ansi" : e == TextEncoding::Utf16 ? "utf16" : "utf8", f.f);
  }
}
