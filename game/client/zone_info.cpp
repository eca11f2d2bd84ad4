/*
 * Turns a zone's environment text into the fields of zoneInfo. Loading by id opens the text and
 * hands it to the other load, which clears old values, parses the tree and copies each key it
 * finds. A key that is absent leaves its field as it was, so the clearing must come first.
 */
#include "game/client/zone_info.h"

#include <cmath>

#include "core/calc_value.h"
#include "core/text_number.h"
#include "core/text_tree.h"

using namespace ZR;

namespace {

// Colours are written in bytes per channel.
constexpr Flt ByteToUnit = 0.003921569f;

// Multiplying by about 1/255 brings a channel to 0..1: 255, 180, 120 becomes about 1, 0.71, 0.47.
Vec UnitColor(const TextTreeNode& node) { return TextVec(node.value()) * ByteToUnit; }

} // namespace

Bool zoneInfo::load(const UID& id) {
  TextFile f;
  if (f.read(id)) return load(f);
  clear();
  return false;
}

void zoneInfo::clear() {
  keys.clear();
  name.clear();
  mapColor = Color(0, 0, 0, 0);
  fog = 0;
  skyFog = false;
  edges = 0;
  snow1 = snow2 = snow3 = false;
  closeUp = Rect(0, 0, 0, 0);
}

Bool zoneInfo::load(TextFile& f) {
  clear();
  TextTree tree;
  if (!tree.load(f)) return false;  // the zone then only matches black map pixels
  Memc<TextTreeNode>& nodes = tree.nodes;

  if (TextTreeNode* n = FindNode(nodes, u"name")) name = n->value;
  if (TextTreeNode* n = FindNode(nodes, u"mapcolor")) mapColor = TextColor(n->value());

  // The hours decide how many keyframes there are: the loop ends at the first missing one, and
  // surplus colours are ignored. With two hours but one sky, the second keyframe's sky stays 0.
  for (Int i = 0;; i++) {
    TextTreeNode* hour = FindNode(nodes, u"hour", i);
    if (!hour) break;
    zoneHour& key = keys.New();
    // Sets the defaults explicitly, so colours the file leaves out are 0.
    key = zoneHour();
    key.hour = Flt(TextInt(hour->value()));
    if (TextTreeNode* n = FindNode(nodes, u"horizon", i)) key.horizon = UnitColor(*n);
    if (TextTreeNode* n = FindNode(nodes, u"sky", i)) key.sky = UnitColor(*n);
    if (TextTreeNode* n = FindNode(nodes, u"ambient", i)) key.ambient = UnitColor(*n);
  }

  if (TextTreeNode* n = FindNode(nodes, u"fog")) fog = TextFlt(n->value());
  if (TextTreeNode* n = FindNode(nodes, u"skyfog")) skyFog = TextBool(n->value());
  if (TextTreeNode* n = FindNode(nodes, u"edges")) edges = TextInt(n->value());
  if (TextTreeNode* n = FindNode(nodes, u"cloudLayers")) cloudLayers = TextInt(n->value());
  if (TextTreeNode* n = FindNode(nodes, u"water")) water = n->value;
  if (TextTreeNode* n = FindNode(nodes, u"snow1")) snow1 = TextBool(n->value());
  if (TextTreeNode* n = FindNode(nodes, u"snow2")) snow2 = TextBool(n->value());
  if (TextTreeNode* n = FindNode(nodes, u"snow3")) snow3 = TextBool(n->value());
  if (TextTreeNode* n = FindNode(nodes, u"closeup")) {
    CalcValue v[4];
    TextValues(n->value(), v, 4);
    Rect r(v[0].asFlt(), v[1].asFlt(), v[2].asFlt(), v[3].asFlt());
    // An infinite bound could pass the size comparison below, so finiteness is tested separately.
    // The area 1000, 2000, 2240, 2700 is accepted as 1240 by 700.
    Bool finite = std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y);
    if (finite && r.max.x > r.min.x && r.max.y > r.min.y) closeUp = r;  // a turned or empty one maps nothing
  }
  return true;
}
