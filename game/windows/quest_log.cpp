/*
 * Keeps one button per quest id for the quests the server reports, filled by setEntry and dropped
 * by removeEntry, both looking the id up through find; create has to load the window first if the
 * entries are to take the template's look.
 */
#include "game/windows/quest_log.h"

#include "core/file.h"
#include "core/global_order.h"
#include "game/windows/quest_assets.h"

using namespace ZR;

namespace gui {

questLogClass questLog ZR_GLOBAL(QuestWindows);

void questLogClass::create() {
  if (!load(questAssets::logWindow())) return;
  region = objs.find<Region>(u"region", GO_REGION);
  templ = objs.find<Button>(u"template", GO_BUTTON);
  if (templ) templ->hide();
  addToDesktop();
  window->hide();
}

void questLogClass::release() {
  for (Int i = 0; i < entries.elms(); i++) entries[i]->del();
  entries.clear();
  second.clear();
  objs.del();
  window = nullptr;
  region = nullptr;
  templ = nullptr;
}

questLogClass::entry* questLogClass::find(Int key) {
  for (Int i = 0; i < entries.elms(); i++)
    if (entries[i]->key == key) return entries[i];
  return nullptr;
}

// The whole entry is read before anything changes: a message cut short
// leaves the log as it was instead of adding an entry with a blank title.
void questLogClass::setEntry(File& f) {
  Int key = Int(f.getT<UInt>());
  Str title = f.getStr();
  Str body = f.getStr();
  Int value = Int(f.getT<UInt>());
  if (!f.ok()) return;
  entry* e = find(key);
  // A known id is refilled in place, so ids stay unique and removeEntry has one button to delete.
  if (!e) {
    e = &entries.New();
    e->create();
    if (templ) e->copyBase(*templ);
    e->key = key;
    if (region) region->add(*e);
    e->hide();
  }
  // Measured before the clip, which would hide that anything was lost: "Lost Sword" keeps "Lost
  // Swo" and is labelled "Lost Swo...".
  Bool cut = title.length() > QuestLogTitleMax;
  if (cut) title.clip(QuestLogTitleMax);
  e->title = title;
  e->text = cut ? title + u"..." : title;
  e->textBody = body;
  e->value = value;
}

void questLogClass::removeEntry(Int quest) {
  if (entry* e = find(quest)) {
    e->del();
    entries.removeData(e);
  }
}

} // namespace gui
