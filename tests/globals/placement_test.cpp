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
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/global_order.h"

namespace ZR {
namespace {

// Every library of the engine and of the game.
const char* const Libraries[] = {"zr_core", "zr_math", "zr_os", "zr_input", "zr_net", "zr_sound", "zr_app",
                                 "zr_gpu", "zr_graphics", "zr_image", "zr_mesh", "zr_renderer", "zr_gui",
                                 "zr_physics", "zr_world", "zr_items", "zr_client", "zr_windows"};

constexpr Int SanitizerPriority = 99;  // the sanitizers' own module constructors

std::string Output(const std::string& command) {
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
Bool MemberName(const std::string& line, std::string& name) {
  if (line.rfind("File: ", 0) != 0) return false;
  size_t open = line.rfind('('), close = line.rfind(')');
  name = (open != std::string::npos && close > open) ? line.substr(open + 1, close - open - 1) : line.substr(6);
  return true;
}

std::map<std::string, Member> ReadArchive(const std::string& path) {
  std::map<std::string, Member> members;
  std::string current;
  // Section lines: "[Nr] Name Type Address Off Size ...".
  std::istringstream sections(Output("readelf -SW '" + path + "' 2>/dev/null"));
  for (std::string line; std::getline(sections, line);) {
    if (MemberName(line, current)) {
      members[current];
      continue;
    }
    size_t bracket = line.find(']');
    if (line.find('[') == std::string::npos || bracket == std::string::npos) continue;
    std::istringstream fields(line.substr(bracket + 1));
    std::string name, type, address, offset, size;
    if (!(fields >> name >> type >> address >> offset >> size)) continue;
    Bool init = name.rfind(".init_array", 0) == 0, ctors = name.rfind(".ctors", 0) == 0;
    if ((!init && !ctors) || std::stoul(size, nullptr, 16) == 0) continue;
    std::string suffix = name.substr(init ? 11 : 6);
    Member& member = members[current];
    if (suffix.empty()) member.unplaced = true;
    else if (suffix[0] == '.') {
      Int p = std::stoi(suffix.substr(1));
      member.priorities.insert(ctors ? 65535 - p : p);
    }
  }
  // Unplaced start-up functions are named after the file's first global:
  // "_GLOBAL__sub_I_<its symbol>"; placed ones carry their priority.
  const std::string starter = "_GLOBAL__sub_I_";
  std::istringstream symbols(Output("readelf -sW '" + path + "' 2>/dev/null"));
  for (std::string line; std::getline(symbols, line);) {
    if (MemberName(line, current)) continue;
    size_t at = line.rfind(' ');
    std::string symbol = at == std::string::npos ? line : line.substr(at + 1);
    if (symbol.rfind(starter, 0) == 0 && symbol.size() > starter.size() && !std::isdigit(Byte(symbol[starter.size()])))
      members[current].starters.push_back(symbol.substr(starter.size()));
  }
  return members;
}

TEST(GlobalPlaces, EveryGlobalOfTheLibrariesHasAPlace) {
  ASSERT_FALSE(Output("readelf --version").empty()) << "readelf (binutils) is needed";
  std::set<Int> used;
  std::string unplaced, misplaced;
  for (const char* library : Libraries) {
    std::string path = BuildPath() + "/lib" + library + ".a";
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
