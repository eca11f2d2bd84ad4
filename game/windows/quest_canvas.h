#pragma once
// The quest editor's canvas: the quest graph laid out as square object
// widgets (`questButton`: an icon, inlet connectors on the top edge, outlet
// connectors below the bottom edge) and links drawn as lines from an outlet
// to an inlet.
//
// Mouse rules, each frame while the editor takes input (no dialog, no
// in-game menu, not read-only for the editing ones):
//   double-click an object     its dialog (start, talk, question); also read-only
//   press an object, drag      it follows the pointer, which stays inside the
//                              canvas until the button is let go
//   press an outlet, release   a link from that outlet to the inlet under the
//     on an inlet              pointer (the object itself included); a second
//                              link from the same outlet replaces the first
//   Ctrl + click               the hovered link, else the object under the
//                              pointer with every link that touches it
// An outlet carries at most one link; an inlet any number. A link always
// joins existing connectors: lowering an edge's connector count drops the
// links on the connectors that went.
//
// Geometry, in GUI units (y up): an object is 0.1 x 0.1; connectors 0.03
// square, n on an edge spaced by width / (n + 1); a link runs between the
// connector centres, black, blue while the pointer is within 0.01 of it.

#include "core/mem_l.h"
#include "game/windows/quest_stream.h"
#include "gui/gui_image.h"
#include "gui/region.h"
#include "math/geometry.h"

namespace gui::quest {

class questEditRegion;

class questButton : public ZR::Region {
 public:
  ZR::GuiImage icon;
  ZR::Meml<ZR::GuiImage> inlets, outlets;
  ZR::Bool dragging = false;
  ZR::Int selectedOutlet = 0;  // pressed to start a link
  ZR::Int selectedInlet = 0;   // where a link was let go
  ZR::Int type = questStart;
  ZR::Int id = 0;              // index in the quest stream
  questStartRecord start;
  questTalkRecord talk;
  questQuestionRecord question;
  questGoalRecord goal;
  questEndRecord end;

  questButton() = default;
  ~questButton() override;

  // Empty again, 0.1 x 0.1, with the type's icon and connectors (goals and
  // unknown types get neither).
  void setType(ZR::Int type);
  // n connectors on the edge (at most 3); links on the ones that went are dropped.
  void setInlets(ZR::Int n);
  void setOutlets(ZR::Int n);
  void read(const questObjectData& data);   // type, connectors, id, place, records
  void write(questObjectData& data) const;
  void openDialog();
  ZR::Bool isMouseOver() const;
  questEditRegion* canvas() const;
  ZR::GuiImage* connector(ZR::Bool outlet, ZR::Int i) const;  // null beyond the edge
  ZR::Rect connectorScreenRect(ZR::Bool outlet, ZR::Int i) const;  // empty beyond the edge

  void update(const ZR::GuiParentContext& ctx) override;
  void draw(const ZR::GuiParentContext& ctx) override;
  questButton& del() override;

 private:
  void setConnectors(ZR::Meml<ZR::GuiImage>& list, ZR::Int n, ZR::Bool outlet);
};

struct questLink {
  questButton* from = nullptr;
  questButton* to = nullptr;
  ZR::Int outlet = 0, inlet = 0;
  ZR::Bool hovered = false;
  ZR::Edge2 line;  // between the connector centres, on screen

  ZR::Bool updateLine();  // the line from the connectors, both coloured linked; hovered
};

// What the canvas asks of the editor around it and tells it; unfilled, the
// canvas edits freely and tells nobody.
struct questCanvasHook {
  ZR::Bool (*locked)() = nullptr;     // a dialog or the in-game menu holds the input
  ZR::Bool (*readOnly)() = nullptr;   // a deployed quest: look, don't touch
  void (*changed)() = nullptr;        // an object or link placed or deleted: the quest changed, deploy hidden
  void (*dragging)(ZR::Bool on) = nullptr;  // an object's drag started or ended
  void (*openDialog)(questButton& object) = nullptr;
  ZR::Image* (*image)(ZR::Int which) = nullptr;  // a questImage; null: none
};

// The canvas's images, asked through the hook.
enum questImage : ZR::Int {
  questImageStart, questImageEnd, questImageTalk, questImageQuestion, questImageGoal, questImageRandom,
  questImageConnector, questImageDeleteCursor,
};

class questEditRegion : public ZR::Region {
 public:
  ZR::Meml<questButton> objects;  // in creation order
  ZR::Meml<questLink> links;
  questButton* wireSource = nullptr;  // the object whose outlet was pressed
  questButton* wireTarget = nullptr;  // the object on whose inlet the button was let go
  questCanvasHook hook;

  questEditRegion() = default;
  ~questEditRegion() override;

  void copyFrom(const ZR::Region& loaded);  // rectangle, skin, scrolling; no children
  questButton& addObject(ZR::Int type);     // appended, typed, a child of the canvas
  void removeObject(questButton& object);   // with every link that touches it
  void clearObjects();                      // every object and link
  void renumber();
  void endDrags();
  questLink& setLink(questButton& from, ZR::Int outlet, questButton& to, ZR::Int inlet);  // replaces the outlet's old one
  void removeLink(questLink& link);
  void removeLinksOf(const questButton& object, ZR::Bool outlet_side, ZR::Int from_index);
  ZR::Int objectCount() const { return objects.elms(); }
  questButton* object(ZR::Int i) const;

  // The canvas to and from the quest stream's objects and links; links are
  // resolved by id, the last object with an id winning.
  void writeQuest(questData& quest);
  void readQuest(const questData& quest);

  ZR::Bool locked() const { return hook.locked && hook.locked(); }
  ZR::Bool readOnly() const { return hook.readOnly && hook.readOnly(); }
  void changed() const { if (hook.changed) hook.changed(); }

  void update(const ZR::GuiParentContext& ctx) override;
  void draw(const ZR::GuiParentContext& ctx) override;
  questEditRegion& del() override;
};

constexpr ZR::Flt QuestObjectSize = 0.1f, QuestConnectorSize = 0.03f;
inline const ZR::Color QuestLinkedColor{0, 113, 188, 255};

} // namespace gui::quest
