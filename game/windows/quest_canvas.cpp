/*
 * Keeps a quest graph as object widgets and links, turns mouse input into dragging, linking and
 * deleting, draws it and converts it to and from quest data. An object's update notes a pressed
 * outlet in the canvas's wireSource and the inlet under a release in wireTarget; the canvas
 * updates its children first, then joins the two and clears them. Links hold plain pointers to
 * objects plus connector indices, so objects must leave through the canvas, which drops their
 * links first. The hook's functions may each be null.
 */
#include "game/windows/quest_canvas.h"

#include "app/keyboard.h"
#include "app/mouse.h"
#include "graphics/display.h"
#include "image/image.h"
#include "renderer/draw_2d.h"

using namespace ZR;

// Sections: lists | object | link | canvas

namespace gui::quest {

/******************************************************************************/
// Lists: Meml walks by node; removal while walking takes the next node first.

namespace {

// f may remove the element it is given, but not the one after it, whose node is already held in
// next.
template <typename T, typename F> void Each(const Meml<T>& list, F f) {
  for (MemlNode* n = list.first(); n;) {
    MemlNode* next = n->next();
    f(*static_cast<T*>(n->data()));
    n = next;
  }
}

// Counts along the list, so the cost grows with i; a negative index or one past the end gives
// null.
template <typename T> T* At(const Meml<T>& list, Int i) {
  Int k = 0;
  for (MemlNode* n = list.first(); n; n = n->next(), k++)
    if (k == i) return static_cast<T*>(n->data());
  return nullptr;
}

const Color White{255, 255, 255, 255};


} // namespace

/******************************************************************************/
// Object. Its icon and connectors are drawn and hit by the object itself,
// relative to its top-left corner: the connectors stand outside its
// rectangle, where a child's clip would cut them.

questButton::~questButton() { del(); }

questButton& questButton::del() {
  icon.del();
  inlets.clear();
  outlets.clear();
  Region::del();
  return *this;
}

questEditRegion* questButton::canvas() const {
  return parent && parent->is(GO_REGION) ? dynamic_cast<questEditRegion*>(parent) : nullptr;
}

static Image* CanvasImage(const questEditRegion* c, Int which) {
  return c && c->hook.image ? c->hook.image(which) : nullptr;
}

void questButton::setType(Int t) {
  // Made anew, it stays where it was and in the canvas it was in.
  GuiObj* was_in = parent;
  Vec2 top_left(_rect.min.x, _rect.max.y);
  Region::create();
  removeSlideBars();
  _visible = true;
  // Back in the canvas before the images are asked for, since canvas() finds the hook through the
  // parent.
  if (was_in) was_in->add(*this);
  rect(Rect(top_left.x, top_left.y - QuestObjectSize, top_left.x + QuestObjectSize, top_left.y));
  inlets.clear();
  outlets.clear();
  icon.create();
  icon.rect(Rect(0, -QuestObjectSize, QuestObjectSize, 0));
  icon.color = White;
  type = t;
  struct Shape {
    Int in, out, image;
  } shape{0, 0, -1};
  switch (t) {
    case questStart: shape = {0, 1, questImageStart}; break;
    case questEnd: shape = {1, 0, questImageEnd}; break;
    case questTalk: shape = {1, 1, questImageTalk}; break;
    case questQuestion: shape = {1, 2, questImageQuestion}; break;
    case questRandom: shape = {1, 3, questImageRandom}; break;
    default: break;  // goals and unknown types: no connectors, no icon
  }
  setConnectors(inlets, shape.in, false);
  setConnectors(outlets, shape.out, true);
  if (shape.image >= 0) {
    ImagePtr image;
    image = CanvasImage(canvas(), shape.image);
    icon.set(image);
    if (!image) icon.rectColor = Color(0, 0, 0, 255);  // without content: an outline stands for it
  }
}

// Rebuilds the edge in coordinates relative to the object's top-left corner; n is first limited to
// 0..QuestMaxConnectors. Two outlets give step 0.1 / 3 = 0.033, so x is 0.018 and 0.052 and y runs
// from -0.13 to -0.1, below the object; one inlet gets x 0.04 and y from 0 to 0.03, above the top
// edge. Earlier connector pointers die here; links can outlast this because they store indices.
void questButton::setConnectors(Meml<GuiImage>& list, Int n, Bool outlet) {
  list.clear();
  n = Max(0, Min(n, QuestMaxConnectors));
  Flt step = QuestObjectSize / (n + 1);
  ImagePtr image;
  image = CanvasImage(canvas(), questImageConnector);
  for (Int i = 0; i < n; i++) {
    GuiImage& c = list.New();
    c.create(image);
    if (!image) c.rectColor = Color(0, 0, 0, 255);
    Flt x = step * (i + 1) - (outlet ? 0.015f : 0.01f), y = outlet ? -QuestObjectSize : QuestConnectorSize;
    c.rect(Rect(x, y - QuestConnectorSize, x + QuestConnectorSize, y));
    c.color = White;
  }
}

void questButton::setInlets(Int n) {
  setConnectors(inlets, n, false);
  if (questEditRegion* c = canvas()) c->removeLinksOf(*this, false, inlets.elms());
}

void questButton::setOutlets(Int n) {
  setConnectors(outlets, n, true);
  if (questEditRegion* c = canvas()) c->removeLinksOf(*this, true, outlets.elms());
}

GuiImage* questButton::connector(Bool outlet, Int i) const { return At(outlet ? outlets : inlets, i); }

void questButton::read(const questObjectData& d) {
  // Comes first because it remakes the object with the type's own connector counts, which the
  // stored counts then replace.
  setType(d.type);
  setInlets(d.inlets);
  setOutlets(d.outlets);
  id = d.id;
  pos(Vec2(d.x, d.y));
  start = d.start, talk = d.talk, question = d.question, goal = d.goal, end = d.end;
}

void questButton::write(questObjectData& d) const {
  d.type = type;
  d.inlets = inlets.elms(), d.outlets = outlets.elms();
  d.id = id;
  d.x = _rect.min.x, d.y = _rect.max.y;
  d.start = start, d.talk = talk, d.question = question, d.goal = goal, d.end = end;
}

void questButton::openDialog() {
  questEditRegion* c = canvas();
  if ((type == questStart || type == questTalk || type == questQuestion) && c && c->hook.openDialog) c->hook.openDialog(*this);
}

Bool questButton::isMouseOver() const { return Inside(Mouse.position, screenRect()); }

// Connector rectangles are relative to the object's top-left corner: with that corner at (0.2,
// 0.5), an inlet at (0.04, 0) to (0.07, 0.03) lies at (0.24, 0.5) to (0.27, 0.53) on screen.
static Rect ScreenOf(const questButton& o, const GuiImage& c) {
  Rect s = o.screenRect();
  Vec2 tl(s.min.x, s.max.y);
  return Rect(c._rect.min + tl, c._rect.max + tl);
}

Rect questButton::connectorScreenRect(Bool outlet, Int i) const {
  GuiImage* c = connector(outlet, i);
  return c ? ScreenOf(*this, *c) : Rect(0, 0, 0, 0);
}

void questButton::update(const GuiParentContext& ctx) {
  questEditRegion* c = canvas();
  if (!c || !ctx.visible || c->locked()) return;
  Bool inside = isMouseOver();
  if (Mouse.doubleClicked(0) && inside) openDialog();
  if (c->readOnly()) return;
  if (!dragging && Mouse.pushed(0) && inside && !Keyboard.on(KB_LCTRL)) {
    dragging = true;
    if (c->hook.dragging) c->hook.dragging(true);
  }
  // Tested after the drag start, so one press cannot both drag the object and start a link.
  if (!dragging && Mouse.pushed(0)) {
    Int i = 0;
    Each(outlets, [&](GuiImage& o) {
      if (Inside(Mouse.position, ScreenOf(*this, o))) c->wireSource = this, selectedOutlet = i;
      i++;
    });
  }
  if (dragging && Mouse.on(0)) {
    Rect area = c->screenRect();
    Mouse.confine(&area);
    // Into the canvas's coordinates, then half a size left and up to the top-left corner, so the
    // object's middle sits under the pointer: (0.3, 0.2) gives (0.25, 0.25).
    Vec2 p = Mouse.position - ctx.offset + Vec2(-QuestObjectSize / 2, QuestObjectSize / 2);
    pos(p);
  }
  if (dragging && !Mouse.on(0)) {  // let go (or the release was missed): the drag and its confinement end
    dragging = false;
    Mouse.confine(nullptr);
    if (c->hook.dragging) c->hook.dragging(false);
    // The release that ends a drag is not also taken as the end of a link.
    return;
  }
  if (c->wireSource && Mouse.released(0)) {
    Int i = 0;
    Each(inlets, [&](GuiImage& in) {
      if (Inside(Mouse.position, ScreenOf(*this, in))) c->wireTarget = this, selectedInlet = i;
      i++;
    });
  }
}

void questButton::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  GuiParentContext own = ctx;
  own.offset = ctx.offset + Vec2(_rect.min.x, _rect.max.y);
  icon.color = dragging ? QuestLinkedColor : White;
  icon.draw(own);
  Each(inlets, [&](GuiImage& i) { i.draw(own); });
  Each(outlets, [&](GuiImage& o) { o.draw(own); });
}

/******************************************************************************/
// Link.

Bool questLink::updateLine() {
  // Looked up by index each time, as the connector lists may have been rebuilt. With an end
  // missing the link is not hovered and line keeps its old value.
  GuiImage *o = from ? from->connector(true, outlet) : nullptr, *i = to ? to->connector(false, inlet) : nullptr;
  if (!o || !i) return hovered = false;
  line = Edge2(ScreenOf(*from, *o).center(), ScreenOf(*to, *i).center());
  // Set on each update: rebuilt connectors start white, and removing one link whitens an inlet
  // that others may still use.
  o->color = i->color = QuestLinkedColor;
  hovered = DistPointEdge(Mouse.position, line.p[0], line.p[1]) < 0.01f;
  return hovered;
}

/******************************************************************************/
// Canvas.

questEditRegion::~questEditRegion() { del(); }

questEditRegion& questEditRegion::del() {
  links.clear();
  wireSource = wireTarget = nullptr;
  Each(objects, [&](questButton& o) { o.del(); });
  objects.clear();
  Region::del();
  return *this;
}

void questEditRegion::copyFrom(const Region& loaded) {
  create();
  rect(loaded._rect);
  _skin = loaded._skin;
  if (loaded.slideBars[0]._visible || loaded.slideBars[1]._visible) layout();
}

questButton* questEditRegion::object(Int i) const { return At(objects, i); }

questButton& questEditRegion::addObject(Int t) {
  questButton& o = objects.New();
  o.Region::create();  // a typed object, which the canvas takes as a child
  add(o);
  o.setType(t);
  return o;
}

void questEditRegion::removeLink(questLink& link) {
  if (GuiImage* o = link.from ? link.from->connector(true, link.outlet) : nullptr) o->color = White;
  if (GuiImage* i = link.to ? link.to->connector(false, link.inlet) : nullptr) i->color = White;
  links.removeData(&link);
}

// Removes by connector index: with from_index 1, links on connectors 1 and 2 go and the one on 0
// stays; 0 clears the whole side.
void questEditRegion::removeLinksOf(const questButton& object, Bool outlet_side, Int from_index) {
  Each(links, [&](questLink& l) {
    if (outlet_side ? (l.from == &object && l.outlet >= from_index) : (l.to == &object && l.inlet >= from_index)) links.removeData(&l);
  });
}

// Links go first, because removeLink still reads the object's connectors. The wire pointers are
// cleared too, so a link being pulled from this object cannot outlive it.
void questEditRegion::removeObject(questButton& object) {
  Each(links, [&](questLink& l) {
    if (l.from == &object || l.to == &object) removeLink(l);
  });
  if (wireSource == &object) wireSource = nullptr;
  if (wireTarget == &object) wireTarget = nullptr;
  object.del();
  objects.removeData(&object);
}

void questEditRegion::clearObjects() {
  links.clear();
  wireSource = wireTarget = nullptr;
  Each(objects, [&](questButton& o) { o.del(); });
  objects.clear();
}

// Ids become list positions: deleting the middle of objects 0, 1, 2 leaves 0 and 2, renumbered 0
// and 1.
void questEditRegion::renumber() {
  Int i = 0;
  Each(objects, [&](questButton& o) { o.id = i++; });
}

void questEditRegion::endDrags() {
  Each(objects, [&](questButton& o) { o.dragging = false; });
}

questLink& questEditRegion::setLink(questButton& from, Int outlet, questButton& to, Int inlet) {
  Each(links, [&](questLink& l) {
    if (l.from == &from && l.outlet == outlet) links.removeData(&l);
  });
  questLink& l = links.New();
  l.from = &from, l.to = &to, l.outlet = outlet, l.inlet = inlet;
  // Done at once, so the line is valid even if a draw comes before the next update, for instance
  // while the canvas is locked.
  l.updateLine();
  return l;
}

void questEditRegion::writeQuest(questData& quest) {
  // Links are saved by object id, so the ids must be unique and match the order in which objects
  // are written.
  renumber();
  quest.objects.clear();
  quest.links.clear();
  Each(objects, [&](questButton& o) { o.write(quest.objects.New()); });
  Each(links, [&](questLink& l) { quest.links.New() = {l.from->id, l.outlet, l.to->id, l.inlet}; });
}

void questEditRegion::readQuest(const questData& quest) {
  clearObjects();
  for (const questObjectData& d : quest.objects) {
    questButton& o = objects.New();
    o.Region::create();
    add(o);
    o.read(d);
  }
  for (const questLinkData& d : quest.links) {
    questButton *from = nullptr, *to = nullptr;
    Each(objects, [&](questButton& o) {
      if (o.id == d.from) from = &o;
      if (o.id == d.to) to = &o;
    });
    // The stream reader keeps only links between existing connectors; a
    // canvas read straight from data checks again.
    if (from && to && from->connector(true, d.outlet) && to->connector(false, d.inlet)) setLink(*from, d.outlet, *to, d.inlet);
  }
}

void questEditRegion::update(const GuiParentContext& ctx) {
  if (!ctx.visible || !_visible || locked()) return;
  // The children go first: they move and fill wireSource and wireTarget, which the lines and the
  // release below depend on in this frame.
  Region::update(ctx);
  if (!(Mouse.on(0) && Mouse.on(1))) Each(links, [](questLink& l) { l.updateLine(); });
  if (readOnly()) return;
  if (Inside(Mouse.position, screenRect()) && Keyboard.on(KB_LCTRL)) {
    if (Image* cursor = hook.image ? hook.image(questImageDeleteCursor) : nullptr) Mouse.cursor(cursor, IntVec2(10, 6), false);
    if (Mouse.pushed(0)) {
      // A link wins over an object under the same pointer; among several hovered links or
      // overlapping objects the first in its list is taken.
      questLink* hovered = nullptr;
      Each(links, [&](questLink& l) {
        if (!hovered && l.hovered) hovered = &l;
      });
      questButton* under = nullptr;
      if (!hovered)
        Each(objects, [&](questButton& o) {
          if (!under && o.isMouseOver()) under = &o;
        });
      if (hovered) removeLink(*hovered);
      else if (under) removeObject(*under);
      // hovered and under serve only as flags here, as what they pointed to is already gone.
      if (hovered || under) return changed();
    }
  }
  if (Mouse.released(0)) {
    if (wireSource && wireTarget) {
      setLink(*wireSource, wireSource->selectedOutlet, *wireTarget, wireTarget->selectedInlet);
      changed();
    }
    // Cleared whether or not a link was made, so a release away from an inlet drops the pulled
    // link.
    wireSource = wireTarget = nullptr;
  }
}

void questEditRegion::draw(const GuiParentContext& ctx) {
  Region::draw(ctx);
  if (!_visible || !ctx.visible) return;
  GuiParentContext c = childContext(ctx);
  Display.clip(&c.clip);
  Each(links, [](questLink& l) { l.line.draw(l.hovered ? Color(0, 0, 255, 255) : Color(0, 0, 0, 255)); });
  // The link being pulled: a line from the pressed outlet to the pointer, until the release clears
  // wireSource.
  if (wireSource)
    if (GuiImage* o = wireSource->connector(true, wireSource->selectedOutlet))
      Edge2(ScreenOf(*wireSource, *o).center(), Mouse.position).draw(Color(0, 0, 0, 255));
}

} // namespace gui::quest
