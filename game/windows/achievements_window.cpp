/*
 * Turns the player's statistics into a column of entries whenever the window opens. create() has
 * to run first, as it loads the window and looks up the region, picture and counter. open() then
 * walks the achievement table, builds an entry for each one reached, fills it from the table's
 * record and hangs it in the region. The entries live in the window's own container, apart from
 * the loaded objects, so release() clears both.
 */
#include "game/windows/achievements_window.h"

#include "core/global_order.h"
#include "game/client/player_statistics.h"
#include "game/items/achievements.h"
#include "game/windows/world_screen_assets.h"
#include "gui/gui_skin.h"
#include "renderer/text_style.h"

using namespace ZR;

namespace gui {

achievementsWindowClass achievementsWindow ZR_GLOBAL(WorldScreenWindows);

namespace achievements {

namespace {
TextStylePtr Style(const UID& id) { return HeldAsset<TextStylePtr>(TextStyles, id); }
} // namespace

void achievement::create(const Rect& rect) {
  Region::create();
  // The parameter hides the method of the same name, hence this->.
  this->rect(rect);
  skin(HeldAsset<GuiSkinPtr>(GuiSkins, assetIds::achievementSkin), true);
  removeSlideBars();
  Flt w = rect.w(), h = rect.h();
  background.create(HeldAsset<ImagePtr>(Images, assetIds::achievementBackground)).rect(Rect(0, -h, w, 0));
  // A square inset by 0.01: with h = 0.2 it spans x 0.01 to 0.19 and y -0.19 to -0.01, and the
  // texts start right of it at x = h.
  image.create(HeldAsset<ImagePtr>(Images, assetIds::achievementImage)).rect(Rect(0.01f, 0.01f - h, h - 0.01f, -0.01f));
  background.rectColor.a = image.rectColor.a = 0;  // no outline
  TextStylePtr small = Style(assetIds::chatStyle);
  title.create(u"Title of achievement", Style(assetIds::achievementTitleStyle)).rect(Rect(h, -0.08f, w - 0.1f, 0.01f));
  comment.create(u"comment on achievement", Style(assetIds::achievementCommentStyle))
      .rect(Rect(h, -0.12f, w - 0.1f, -0.08f));
  date.create(u"Date", small).rect(Rect(h, -0.18f, w / 2, -0.12f));
  // No width: a text is clipped by its parent, not its rectangle, so the
  // reward stands at the entry's middle, placed by its style.
  reward.create(u"Reward: none", small).rect(Rect(w / 2, -0.18f, w / 2, -0.12f));
  for (GuiObj* child : {static_cast<GuiObj*>(&background), static_cast<GuiObj*>(&image), static_cast<GuiObj*>(&title),
                        static_cast<GuiObj*>(&comment), static_cast<GuiObj*>(&date), static_cast<GuiObj*>(&reward)})
    add(*child);
}

void achievement::set(const achievementInfo& info) {
  image.set(info.image);
  title.set(info.title);
  comment.set(info.text);
  Str when;
  date.set(info.dateText(when));
  // Without a reward the line is emptied, replacing the placeholder from create().
  reward.set(info.reward.is() ? Str(u"Reward: ") + info.reward : Str());
}

} // namespace achievements

void achievementsWindowClass::create() {
  load(assetIds::achievementsWindow);
  region = objs.find<Region>(u"region", GO_REGION);
  nothing = objs.find<GuiImage>(u"nothing", GO_IMAGE);
  counter = objs.find<Text>(u"counter", GO_TEXT);
  addToDesktop();
}

void achievementsWindowClass::release() {
  entries.del();
  objs.del();
  window = nullptr;
  nothing = nullptr;
  region = nullptr;
  counter = nullptr;
}

void achievementsWindowClass::open() {
  show();
  entries.clear();
  // y is an entry's bottom edge: the first is -0.15 - 0.2 = -0.35, the next -0.35 - 0.22 = -0.57.
  Flt y = FirstTop - achievements::achievement::Height;
  Flt width = region ? region->_rect.w() : 1;
  // The shorter of the constant and the loaded table ends the walk.
  for (Int i = 0; i < AchievementCount && i < achievementList.elms(); i++) {
    if (!playerStatistics.isAchieved(i)) continue;
    achievements::achievement& e = entries.New();
    e.create(Rect(0.02f, y, width - 0.05f, y + achievements::achievement::Height));
    e.set(achievementList[i]);
    if (region) region->add(e);
    y -= achievements::achievement::Height + achievements::achievement::Gap;
  }
  if (nothing) entries.elms() ? nothing->hide() : nothing->show();
  if (counter) counter->set(Str(u"Achievements: ") + entries.elms() + u"/" + AchievementCount);
}

} // namespace gui
