// No seam of the program is left empty: with the client joined by the
// program's own start-up wiring, the world and the windows up as after
// entering, every hook of every record of the engine and the game
// (program_world.h) is filled, but for the ones listed below, each with
// why nothing fills it in the program. And no record is missed: the
// engine's and the game's headers are read for classes with
// function-pointer members, and each is a record of the table or set
// aside below as no seam of the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "build_paths.h"
#include "game/client/surroundings.h"
#include "program_world.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

// A hook the program leaves empty on purpose.
struct LeftEmpty {
  const char* record;
  size_t offset;
  const char* why;
};
#define ZR_EMPTY(record, T, member, why) LeftEmpty{record, offsetof(T, member), why}

const LeftEmpty Unfilled[] = {
    // Doubles' doors: null is the real path.
    ZR_EMPTY("netSendHook", GameTest::Word, word, "a test's recorder of sent messages; null: the game's link"),
    ZR_EMPTY("ItemMessageSink", ItemMessageSinkHook, send, "a test's sink of item messages; null: the link and the peers"),
    ZR_EMPTY("TattooHooks", gui::tattooHooks, send, "a test's sink of the appearance message; null: the game's link"),
    ZR_EMPTY("WorldScreenHooks", gui::worldScreenHooks, teleport, "a test's teleport; null: the background loader streams the world"),
    ZR_EMPTY("netClient.hooks", netClientHooks, log, "a test's log of the link's lines; null: the engine's log"),
    ZR_EMPTY("ItemEditorSeams", ItemEditorSeamsHook, now, "a test's clock of the editors' sends; null: the engine's real time"),
    // What the program has no use for.
    ZR_EMPTY("StateHook", StateHooks, drawDrag, "the GUI has no drag and drop of its own; the build menu draws its drag"),
    ZR_EMPTY("AppHook", ApplicationHooks, initSRGB, "the engine's sRGB conversions need no tables built at start"),
    ZR_EMPTY("GuiHook", GuiHooks, regionView, "no region keeps its view outside itself: touch scrolling finds none"),
    ZR_EMPTY("CursorImageHook", CursorImageHooks, reference, "the game's cursor images stay in the image cache for the run"),
    // No headset runtime exists on this platform: the display is a monitor
    // display and every runtime call answers "not initialised".
    ZR_EMPTY("VRRuntimeEntries", VRRuntime, createSession, "no headset runtime on this platform"),
    ZR_EMPTY("VRRuntimeEntries", VRRuntime, destroySession, "no headset runtime on this platform"),
    ZR_EMPTY("VRRuntimeEntries", VRRuntime, shutdown, "no headset runtime on this platform"),
    // Filled where the shell runs the application's init, which the test
    // does not: the sound device's questions about the window's focus.
    ZR_EMPTY("SoundDevice.active", GameTest::Word, word, "filled by the engine's sound start (InitSound) in the shell's init"),
    ZR_EMPTY("SoundDevice.globalFocus", GameTest::Word, word, "filled by the engine's sound start (InitSound) in the shell's init"),
};
#undef ZR_EMPTY

// Every record as the static start-up of the program left it, before any
// test's fixture put its own doubles in or emptied a record: the hooks the
// libraries fill as they are loaded.
std::vector<std::vector<unsigned char>> AtStart;
class SeamsAtStart : public testing::Environment {
 public:
  void SetUp() override {
    for (const GameTest::SeamRecord& r : GameTest::SeamTable()) {
      const unsigned char* b = static_cast<const unsigned char*>(r.at);
      AtStart.emplace_back(b, b + r.size);
    }
  }
};
testing::Environment* const AtStartEnvironment = testing::AddGlobalTestEnvironment(new SeamsAtStart);

Bool FilledAtStart(size_t record, size_t offset) {
  if (record >= AtStart.size()) return false;
  void* word;
  std::memcpy(&word, AtStart[record].data() + offset, sizeof(word));
  return word != nullptr;
}

class SeamCheck : public GameTest::ProgramWorld {};

TEST_F(SeamCheck, EveryHookOfTheProgramIsFilledButThoseLeftEmptyOnPurpose) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  for (Int i = 0; i < 10; i++) step();
  // What the harness changed of the program's start-up: it keeps the
  // ambient sounds off and logs the link's lines for the test.
  joinSurroundings();
  netClient.hooks.log = nullptr;

  std::set<std::pair<std::string, size_t>> listed;
  for (const LeftEmpty& e : Unfilled) EXPECT_TRUE(listed.emplace(e.record, e.offset).second) << "listed twice";
  std::ostringstream empty, filled;
  for (size_t i = 0; i < seams_.size(); i++) {
    const GameTest::SeamRecord& r = seams_[i];
    for (size_t offset : r.seamWords()) {
      Bool expected_empty = listed.erase({r.name, offset}) > 0;
      Bool filled_now = r.filled(offset) || FilledAtStart(i, offset);
      if (!filled_now && !expected_empty) empty << " " << r.name << "+" << offset;
      if (filled_now && expected_empty) filled << " " << r.name << "+" << offset;
    }
  }
  EXPECT_EQ(empty.str(), "") << "hooks the program leaves empty (record + byte offset)";
  EXPECT_EQ(filled.str(), "") << "listed as empty, but the program fills them";
  for (const auto& [record, offset] : listed) ADD_FAILURE() << record << "+" << offset << " names no hook of the table";
}

/******************************************************************************/
// The records the headers declare

// Classes with function-pointer members that are no seam of the program:
// the engine's public callbacks a program sets as it likes (null, or the
// default they start with, is a whole behaviour), and the functions an
// object carries as part of its value.
struct NotASeam {
  const char* type;
  const char* why;
};
const NotASeam NotSeams[] = {
    // The engine's public callbacks.
    {"ApplicationClass", "the application's reactions to focus, dropped files and a close request; null: the engine's own"},
    {"ApplicationCore", "the fatal path's callback of the application (App.exit); null: the error is shown alone"},
    {"DisplayClass", "the display's callbacks to the application (lost, reset, resized, shader set, shadow splits)"},
    {"GUIClass", "the GUI's drawers and message-box opener, set to its own defaults when it is made"},
    {"TimeClass", "the vertical-sync question, answered by the display itself while it exists"},
    {"World", "the data of a program's own area subclass; null: the base class"},
    {"RendererClass", "the callback of the render that runs, its argument while it runs"},
    // Functions an object carries with it.
    {"State", "a state of the program is made with its own steps"},
    {"_Map", "a map's key search, set from its compare function when it is made"},
    {"Callback", "a callable value: the function it holds and the caller for its type"},
    {"Button", "a widget's own callback, given by whoever makes it"},
    {"CheckBox", "a widget's own callback, given by whoever makes it"},
    {"ComboBox", "a widget's own callback, given by whoever makes it"},
    {"_List", "a widget's own callbacks, given by whoever makes it"},
    {"MemberInfo", "a list column's own text function"},
    {"Menu", "a widget's own callback, given by whoever makes it"},
    {"MenuElm", "a menu element's own callbacks, given with the element"},
    {"SlideBar", "a widget's own callback, given by whoever makes it"},
    {"Slider", "a widget's own callback, given by whoever makes it"},
    {"Tabs", "a widget's own callback, given by whoever makes it"},
    {"TextLine", "a widget's own callback, given by whoever makes it"},
    {"Viewport", "a viewport's own drawing function"},
    {"ParticlesParams", "an emitter's own fade curve; null: the built-in one"},
    {"WorldDesc", "a physics world's callbacks, given by whoever makes the world"},
    {"okCancelPopup", "a question's two answers, given with each question"},
    {"peerList", "the list's way from its elements to their peers, set with the list"},
};

// A function-pointer member found in a header: its class (empty for a
// global of namespace scope) and its name.
struct HeaderHook {
  std::string owner, member, file;
};

// The text of a header without comments, preprocessor lines and the
// contents of string and character literals.
std::string CodeOf(const std::string& src) {
  std::string out;
  size_t n = src.size();
  Bool line_start = true;
  for (size_t i = 0; i < n;) {
    char c = src[i];
    if (src.compare(i, 2, "//") == 0) {
      while (i < n && src[i] != '\n') i++;
      continue;
    }
    if (src.compare(i, 2, "/*") == 0) {
      size_t end = src.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
      out += ' ';
      continue;
    }
    if (line_start && c == '#') {  // to the end of the line, continued lines too
      while (i < n && !(src[i] == '\n' && src[i - 1] != '\\')) i++;
      continue;
    }
    // A quote after a digit separates digits (1'000); otherwise a literal.
    Bool quote = c == '"' || (c == '\'' && !(i && std::isdigit(static_cast<unsigned char>(src[i - 1]))));
    if (quote) {
      size_t j = i + 1;
      while (j < n && src[j] != c) j += src[j] == '\\' ? 2 : 1;
      out += c;
      out += c;
      i = j + 1;
      line_start = false;
      continue;
    }
    if (c == '\n') line_start = true;
    else if (!std::isspace(static_cast<unsigned char>(c))) line_start = false;
    out += c;
    i++;
  }
  return out;
}

Bool IdChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

size_t SkipSpace(const std::string& s, size_t i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) i++;
  return i;
}

// Whether s (at i) holds the word w.
Bool WordAt(const std::string& s, size_t i, const char* w) {
  size_t len = std::strlen(w);
  return s.compare(i, len, w) == 0 && (i == 0 || !IdChar(s[i - 1])) && (i + len >= s.size() || !IdChar(s[i + len]));
}

Bool HasWord(const std::string& s, const char* w) {
  for (size_t i = s.find(w); i != std::string::npos; i = s.find(w, i + 1))
    if (WordAt(s, i, w)) return true;
  return false;
}

// The declared name when the declaration is a function pointer ("R (*name)(
// ..." or "R (*name[N])(..."), else empty: the text before the first
// parenthesis is a type alone, and the parenthesis holds "*name".
std::string FunctionPointerName(std::string d) {
  for (const char* label : {"public", "protected", "private"}) {
    size_t i = SkipSpace(d, 0);
    if (WordAt(d, i, label)) {
      size_t colon = SkipSpace(d, i + std::strlen(label));
      if (colon < d.size() && d[colon] == ':') d = d.substr(colon + 1);
    }
  }
  size_t start = SkipSpace(d, 0);
  for (const char* skip : {"typedef", "using", "friend", "template", "return"})
    if (WordAt(d, start, skip)) return {};
  size_t open = d.find('(');
  if (open == std::string::npos || open == start) return {};
  for (size_t i = start; i < open; i++)
    if (!IdChar(d[i]) && !std::strchr(" \t\n\r:<>,*&", d[i])) return {};
  size_t i = SkipSpace(d, open + 1);
  if (i >= d.size() || d[i] != '*') return {};
  i = SkipSpace(d, i + 1);
  if (WordAt(d, i, "const")) i = SkipSpace(d, i + 5);
  size_t name = i;
  while (i < d.size() && IdChar(d[i])) i++;
  if (i == name) return {};
  std::string found = d.substr(name, i - name);
  for (i = SkipSpace(d, i); i < d.size() && d[i] == '[';) {
    size_t close = d.find(']', i);
    if (close == std::string::npos) return {};
    i = SkipSpace(d, close + 1);
  }
  if (i >= d.size() || d[i] != ')') return {};
  i = SkipSpace(d, i + 1);
  return i < d.size() && d[i] == '(' ? found : std::string();
}

// What a brace opens, from the text since the last ';', '{' or '}': a
// namespace (or an extern "C" block), a class (its name, empty when
// anonymous), or code (a function's body, an initializer, an enum).
enum class Scope { Namespace, Class, Code };
Scope ScopeOf(const std::string& d, std::string& name) {
  if (HasWord(d, "namespace") || (HasWord(d, "extern") && d.find("\"\"") != std::string::npos)) return Scope::Namespace;
  if (HasWord(d, "enum")) return Scope::Code;
  size_t key = std::string::npos, key_len = 0;
  for (const char* k : {"struct", "class", "union"})
    for (size_t i = d.find(k); i != std::string::npos; i = d.find(k, i + 1))
      if (WordAt(d, i, k) && (key == std::string::npos || i > key)) key = i, key_len = std::strlen(k);
  if (key == std::string::npos) return Scope::Code;
  size_t i = SkipSpace(d, key + key_len);
  if (d.compare(i, 2, "[[") == 0) i = SkipSpace(d, d.find("]]", i) + 2);
  if (WordAt(d, i, "alignas")) i = SkipSpace(d, d.find(')', i) + 1);
  size_t from = i;
  while (i < d.size() && IdChar(d[i])) i++;
  name = d.substr(from, i - from);
  i = SkipSpace(d, i);
  if (i < d.size() && d[i] == '<') {  // a specialisation's arguments
    Int depth = 0;
    for (; i < d.size(); i++) {
      depth += d[i] == '<' ? 1 : d[i] == '>' ? -1 : 0;
      if (!depth) break;
    }
    i = SkipSpace(d, i + 1);
  }
  if (WordAt(d, i, "final")) i = SkipSpace(d, i + 5);
  if (i == d.size()) return Scope::Class;
  // Bases may follow; a parenthesis or '=' makes it a function or a variable.
  if (d[i] != ':' || d.compare(i, 2, "::") == 0) return Scope::Code;
  return d.find_first_of("()=", i) == std::string::npos ? Scope::Class : Scope::Code;
}

// The function-pointer members of every class of one header, and its
// globals of that type declared extern.
void ReadHeader(const std::string& path, const std::string& shown, std::vector<HeaderHook>& out) {
  std::ifstream in(path, std::ios::binary);
  std::string code = CodeOf(std::string(std::istreambuf_iterator<char>(in), {}));
  std::vector<std::pair<Scope, std::string>> scopes;
  std::string decl;
  auto note = [&](const std::string& d) {
    Scope at = scopes.empty() ? Scope::Namespace : scopes.back().first;
    if (at == Scope::Code) return;
    std::string member = FunctionPointerName(d);
    if (member.empty() || (at == Scope::Namespace && !HasWord(d, "extern"))) return;
    out.push_back({at == Scope::Class ? scopes.back().second : std::string(), member, shown});
  };
  for (char c : code) {
    if (c == '{') {
      std::string name;
      Scope s = ScopeOf(decl, name);
      // A member initialised with braces or a lambda ends after them.
      if (s == Scope::Code && !scopes.empty() && scopes.back().first == Scope::Class) note(decl);
      scopes.emplace_back(s, name);
      decl.clear();
    } else if (c == '}') {
      if (!scopes.empty()) scopes.pop_back();
      decl.clear();
    } else if (c == ';') {
      note(decl);
      decl.clear();
    } else {
      decl += c;
    }
  }
}

// Every header of the engine, the platform layers, the game and the
// program, read.
std::vector<HeaderHook> HeaderHooks() {
  std::vector<HeaderHook> hooks;
  for (const char* folder : {"/engine/source", "/platform", "/game", "/program"}) {
    std::filesystem::path root = SourcePath(folder);
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (entry.is_regular_file() && entry.path().extension() == ".h")
        ReadHeader(entry.path().string(), std::filesystem::relative(entry.path(), SourcePath()).string(), hooks);
  }
  return hooks;
}

// The reader on declarations as the headers write them.
TEST(HeaderReader, FunctionPointerMembersAreFoundInTheirClass) {
  struct Case {
    const char* decl;
    const char* name;
  } cases[] = {
      {"  void (*draw)() = nullptr", "draw"},
      {" ZR::Bool (*active)(ZR::Ptr user, const ZR::Vec& at) = nullptr", "active"},
      {"public:\n  const Image* (*get)(CChar* name)", "get"},
      {" static Int (* const table[4])(Int)", "table"},
      {"  R (*_thunk)(void (*)(), Args...) = nullptr", "_thunk"},
      {"  void render(void (*callback)())", ""},  // a function taking one
      {"  constexpr State(Bool (*update)(), void (*draw)())", ""},
      {"  using Fn = void (*)()", ""},
      {"  Int value = (1 + 2) * 3", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FunctionPointerName(c.decl), c.name) << c.decl;

  std::string name;
  EXPECT_EQ(ScopeOf("\nstruct alignas(16) Hooks ", name), Scope::Class);
  EXPECT_EQ(name, "Hooks");
  EXPECT_EQ(ScopeOf(" template <typename R, typename... A> class Callback<R(A...)> ", name), Scope::Class);
  EXPECT_EQ(name, "Callback");
  EXPECT_EQ(ScopeOf(" class Button : public GuiObj ", name), Scope::Class);
  EXPECT_EQ(ScopeOf(" struct ", name), Scope::Class);
  EXPECT_EQ(name, "");
  EXPECT_EQ(ScopeOf(" struct Hooks* Find(Int i) ", name), Scope::Code);
  EXPECT_EQ(ScopeOf(" enum class Kind : Byte ", name), Scope::Code);
  EXPECT_EQ(ScopeOf(" namespace ZR::gui ", name), Scope::Namespace);
  EXPECT_EQ(ScopeOf(" Int x = Max(a, b) ", name), Scope::Code);
}

// Each class of the headers with function-pointer members is a record of
// the table (or holds members listed in it one by one) or is set aside
// above; each lone global function pointer is a record of its own name.
// A new record fails here until it joins the table or the list.
TEST(SeamCheckHeaders, EveryRecordOfFunctionPointersIsInTheTable) {
  std::vector<HeaderHook> hooks = HeaderHooks();
  std::set<std::string> types, names, used;
  for (const GameTest::SeamRecord& r : GameTest::SeamTable()) {
    types.insert(r.type);
    names.insert(r.name);
  }
  std::map<std::string, std::string> set_aside;
  for (const NotASeam& n : NotSeams) EXPECT_TRUE(set_aside.emplace(n.type, n.why).second) << n.type << " set aside twice";
  std::ostringstream missed;
  for (const HeaderHook& h : hooks) {
    std::string as = h.owner.empty() ? std::string() : h.owner + "." + h.member;
    Bool listed = h.owner.empty() ? names.count(h.member) > 0 : types.count(h.owner) || types.count(as);
    if (listed) used.insert(h.owner.empty() ? h.member : types.count(h.owner) ? h.owner : as);
    if (!listed && set_aside.count(h.owner)) used.insert(h.owner), listed = true;
    if (!listed) missed << "\n  " << h.file << ": " << (h.owner.empty() ? "(a global)" : h.owner) << "::" << h.member;
  }
  EXPECT_EQ(missed.str(), "") << "function pointers of records in neither the seam table nor the list set aside";
  // Both lists name only what the headers hold: a record gone, or renamed
  // past the reader, is noticed.
  for (const GameTest::SeamRecord& r : GameTest::SeamTable())
    EXPECT_TRUE(used.count(r.type.empty() ? r.name : r.type)) << r.name << " (" << r.type << ") found in no header";
  for (const NotASeam& n : NotSeams) EXPECT_TRUE(used.count(n.type)) << n.type << " found in no header";
}

} // namespace
} // namespace ZR
