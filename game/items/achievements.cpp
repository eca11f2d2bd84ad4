/*
 * Turns a fixed table of texts into the list of achievement records that other code reads by
 * index. buildAchievements walks the table from top to bottom and adds one record per row, so a
 * row's place becomes its index. It has to run before the list is read, and a second run would
 * append another 37 records after index 36. Building leaves the dates alone; stampNow fills one in
 * later and dateText formats it.
 */
#include "game/items/achievements.h"
#include "core/global_order.h"

#include <iterator>

#include "game/client/asset_ids.h"

using namespace ZR;

Memc<achievementInfo> achievementList ZR_GLOBAL(AchievementList);
ZR_GLOBAL_MARK(AchievementList);

namespace {

// The texts exactly as the player sees them, stray full stops included.
struct Definition {
  // Pointers to string literals, which live as long as the program; Str objects are made from them
  // only when buildAchievements calls set.
  CChar8 *title, *text, *reward;
};
// "Baby Steps" gets index 0 and "Master of Sorv-K" index 36; a row put in between renumbers every
// row after it.
const Definition Definitions[] = {
    {"Baby Steps", "You've got a long way to go.", ""},
    {"The Wanderer", "I bet you haven't seen everything.", ""},
    {"No... it's THAT way!", "Need new shoes?.", ""},
    {"Safety First", "Return to a safe spot one hundred times.", ""},
    {"'Stuck' is my middle name.", "Return to a safe spot five hundred times.", ""},
    {"Frequent Flyer", "Teleport two hundred times.", ""},
    {"All over the Place", "Teleport five hundred times.", ""},
    {"Lift me home, pilot", "Teleport a thousand times.", ""},
    {"Hold your breath", "Stay under water for five minutes.", ""},
    {"Farewell, and cheers for the gills!", "Stay under water for one hour.", "A fish Tattoo"},
    {"I've got my Sea Legs", "Travel fifty miles while under water.", ""},
    {"250 leagues under the Sea", "Travel 250 miles while under water.", ""},
    {"All Mapped Out", "You really were all over the place.", "A globe Tattoo"},
    {"King of the Hill", "You can only go down from here.", ""},
    {"This world is Mine!", "Stay in one zone for two hours.", ""},
    {"Sharing is Caring", "Say a thousand things in chat.", ""},
    {"You Talk too Much", "Say ten thousand things in chat.", ""},
    {"Be Nice", "Wave and be rewarded.", "A butterfly follower"},
    {"Be Nicer", "Wave a hundred times.", "Another butterfly"},
    {"Ever thought of Therapy?", "Wave one hundred and fifty times.", "Three pesky butterflies."},
    {"Respect your Elders", "Bow deep, and often.", ""},
    {"Ballerina", "You can dance. That's cool.", "Ballet shoe Tattoo"},
    {"We Love You", "You're sooo cute!", "We love you"},
    {"Let's put That over There", "Place one hundred shapes into the world.", ""},
    {"Architect", "Place a thousand shapes into the world.", ""},
    {"My Castle or Yours?", "(Artists are often lonely.)", "A builder Tattoo"},
    {"Auch!", "Sometimes less is better. Not always though.", ""},
    {"Was it worth it?", "Please respect what other make.", ""},
    {"The Human Bulldozer", "And you didn't get banned already?", "A skull Tattoo"},
    {"It looks better this way", "I just hope those colors match.", ""},
    {"Death by Color", "Yum!.", "A paintbrush Tattoo"},
    {"I'm Audible", "It's hear or be heard in this world.", ""},
    {"Did you hear that?", "It's hard to miss all that noise.", ""},
    {"There's no such thing as Silence", "Enjoy his royal fluffyness.", "A bunny companion."},
    {"Good Vibrations", "Add a hundred DSP objects.", ""},
    {"Sound Engineer", "It still beats 'Web designer'.", "Headphone Tattoo"},
    {"Master of Sorv-K", "You should probably get a life.", "An Sorv-K Tattoo"},
};
// Compares the number of rows only: two swapped rows still compile and trade their indices.
static_assert(std::size(Definitions) == AchievementCount);

} // namespace

// Leaves `achieved` as it is, so setting the texts again does not lose a date. The parameters hide
// the members of the same name; without this->, `image = image` would only assign the parameter to
// itself.
void achievementInfo::set(const Str& title, const Str& text, ImagePtr image, const Str& reward) {
  this->title = title;
  this->text = text;
  this->image = image;
  this->reward = reward;
}

// Overwrites a date that is already there, so the caller decides whether this is the first time.
void achievementInfo::stampNow() { achieved.getUTC(); }

// Clears `out` first, so one string can serve many calls, and returns that same string for use
// within an expression.
Str& achievementInfo::dateText(Str& out) const {
  out.clear();
  out += achieved.year;
  out += '/';
  out += Int(achieved.month);
  out += '/';
  out += Int(achieved.day);
  return out;
}

void buildAchievements() {
  // Required once before the loop; each record then holds its own reference to the same image.
  ImagePtr image;
  image.require(assetIds::achievementImage);
  for (const Definition& d : Definitions) achievementList.New().set(d.title, d.text, image, d.reward);
}
