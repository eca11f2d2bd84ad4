// Every global of the built libraries that runs code at construction or
// destruction has a place in the order table. Read from the static libraries
// themselves (readelf): an object file whose start-up code sits in the plain
// `.init_array` (or `.ctors`) has a global without a place; one whose
// priority names no placed row has a wrong place.

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/global_order.h"

namespace ZR {
namespace {

// Every library of the engine and of the game.
const char* const Libraries[] = {"zr_core", "zr_math", "zr_os", "zr_input", "zr_net", "zr_sound", "zr_app",
                                 "zr_gpu", "zr_graphics", "zr_image", "zr_mesh", "zr_renderer", "zr_gui",
                                 "zr_physics", "zr_world", "zr_items", "zr_client", "zr_windows"};

constexpr Int SanitizerPriority = 99;  // the sanitizers' own module constructors

std::string Run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof(buf), pipe.get())) > 0;) out.append(buf, n);
  return out;
}

std::string Demangled(const std::string& name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && d ? d.get() : name;
}

// What one object file of an archive starts: its unplaced initialisers and
// the priorities of its placed ones.
struct Member {
  Bool unplaced = false;
  std::set<Int> priorities;
  std::vector<std::string> starters;  // _GLOBAL__sub_I_ symbols without a priority
};

// readelf prints "File: libzr_core.a(char.cpp.o)" above each member.
std::map<std::string, Member> ReadArchive(const std::string& path) {
  std::map<std::string, Member> members;
  static const std::regex file_re(R"(^File: .*\((.*)\)$)");
  static const std::regex section_re(R"(\]\s+(\.init_array|\.ctors)(\.(\d+))?\s+\S+\s+\S+\s+\S+\s+([0-9a-f]+))");
  std::string current;
  std::istringstream sections(Run("readelf -SW '" + path + "' 2>/dev/null"));
  for (std::string line; std::getline(sections, line);) {
    std::smatch m;
    if (std::regex_search(line, m, file_re)) {
      current = m[1];
      members[current];
    } else if (std::regex_search(line, m, section_re) && std::stoul(m[4], nullptr, 16) > 0) {
      Member& member = members[current];
      if (!m[3].matched) {
        member.unplaced = true;
      } else {
        Int p = std::stoi(m[3]);
        member.priorities.insert(m[1] == ".ctors" ? 65535 - p : p);
      }
    }
  }
  static const std::regex starter_re(R"(\s(_GLOBAL__sub_I_(?!\d)(\S+))$)");
  std::istringstream symbols(Run("readelf -sW '" + path + "' 2>/dev/null"));
  for (std::string line; std::getline(symbols, line);) {
    std::smatch m;
    if (std::regex_search(line, m, file_re)) current = m[1];
    else if (std::regex_search(line, m, starter_re)) members[current].starters.push_back(m[2]);
  }
  return members;
}

TEST(GlobalPlaces, EveryGlobalOfTheLibrariesHasAPlace) {
  ASSERT_FALSE(Run("readelf --version").empty()) << "readelf (binutils) is needed";
  std::set<Int> used;
  std::string unplaced, misplaced;
  for (const char* library : Libraries) {
    std::string path = std::string(ZR_BUILD_DIR) + "/lib" + library + ".a";
    auto members = ReadArchive(path);
    ASSERT_FALSE(members.empty()) << "no object files read from " << path;
    for (auto& [object, member] : members) {
      if (member.unplaced) {
        unplaced += "\n  " + object + " in lib" + library + ".a:";
        for (auto& s : member.starters) unplaced += " its first global is " + Demangled(s);
        if (member.starters.empty()) unplaced += " (no start-up symbol named)";
      }
      for (Int p : member.priorities) {
        if (p == SanitizerPriority) continue;
        Int row = p - GlobalFirstPriority;
        if (row < 0 || row >= Int(GlobalRow::Num) || GlobalRows[row].state != GlobalState::placed)
          misplaced += "\n  " + object + " in lib" + library + ".a: priority " + std::to_string(p) +
                       (row >= 0 && row < Int(GlobalRow::Num) ? std::string(" (row ") + GlobalRows[row].name + ", not placed)"
                                                              : std::string(" (no row)"));
        else
          used.insert(row);
      }
    }
  }
  EXPECT_EQ(unplaced, "") << "globals without a place (give each its row with ZR_GLOBAL in core/global_order.h):";
  EXPECT_EQ(misplaced, "") << "globals at a place the order table does not give them:";
  std::string idle;
  for (Int row = 0; row < Int(GlobalRow::Num); row++)
    if (GlobalRows[row].state == GlobalState::placed && !used.count(row)) idle += std::string(" ") + GlobalRows[row].name;
  EXPECT_EQ(idle, "") << "rows called placed that no library places";
}

} // namespace
} // namespace ZR
