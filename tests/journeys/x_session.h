#pragma once
// A private X server (Xvfb) for one journey, and a person's hands and eyes
// on it: keys and buttons through the XTEST extension, which reach a program
// exactly as a keyboard and a mouse do (key repeat and timing included), and
// the root window's pixels read back.
//
// Xvfb picks a free display number itself (-displayfd), so parallel runs
// never collide; it ends, by its own process id, with the session.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace Journey {

using Clock = std::chrono::steady_clock;

// What a child process starts with. Every child of a journey is tied to the
// test process: it gets SIGTERM when the test process ends, however it ends
// (killed from outside, a crash), so no X server, world server or program
// outlives the journey that started it.
struct Launch {
  std::vector<std::string> args;  // args[0] the program (looked up on PATH when it has no '/')
  const std::vector<std::string>* env = nullptr;  // nullptr: the test process's own
  std::string folder;  // the working folder; empty: the test's own
  std::string output;  // standard output and error, appended; empty: /dev/null
  pid_t pgid = -1;  // -1: the test's group; 0: a new group; else that group
  bool interruptIgnored = false;  // SIGINT ignored, as a script's background job inherits it
  int keepFd = -1;  // a descriptor the child keeps open (every other one above 2 is closed)
};
// The child's id, or 0 when it could not start.
pid_t Start(const Launch& launch);

// An RGB picture of the screen, rows top down.
struct Shot {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel

  bool empty() const { return rgb.empty(); }
  const std::uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
  // The mean of each channel over a box (clipped to the picture).
  void mean(int x0, int y0, int x1, int y1, double out[3]) const;
  // How many pixels of the box differ from the same box of another shot by
  // more than tolerance in any channel.
  int changed(const Shot& other, int x0, int y0, int x1, int y1, int tolerance = 24) const;
  // How many pixels of the box are close to a colour.
  int count(int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b, int tolerance) const;
  bool savePng(const std::string& path) const;
};

class XSession {
 public:
  XSession(int width, int height);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const { return _display != nullptr; }
  const std::string& name() const { return _name; }  // ":N", for DISPLAY
  pid_t pid() const { return _server; }
  int width() const { return _width; }
  int height() const { return _height; }

  Shot shot() const;
  // How many top-level windows are mapped: a program's window shown, or gone.
  int windowsShown() const;
  // How many frames the program has put on its window since the session
  // began: each drawing into a shown top-level window, as the X server's
  // DAMAGE extension reports it. A wait counted in frames holds at one frame
  // a second as at fifty, where one counted in time does not.
  long frames();

  // Until the program has put n more frames on its window than when asked,
  // or ms have passed (false then): what the last input asked for has been
  // taken by a frame's update once two frames came after it.
  bool waitFrames(int n, int ms = 30000);

  // Keys by their X names ("w", "Left", "Return", "Escape", "F2",
  // "Control_L"). A key held over frames is the fixture's (holdUntil).
  void keyDown(const char* key);
  void keyUp(const char* key);
  void press(const char* key, int ms = 60);
  // A chord: every modifier down, the key pressed, the modifiers up.
  void chord(const std::vector<const char*>& modifiers, const char* key);
  // Text as typed, one key a character, ms between keys. Characters the
  // keyboard map lacks (accents, other scripts, emoji) get spare key codes
  // of their own, mapped before the text is typed and left mapped: a
  // program reads a key's symbol when it handles the press, which at a
  // frame a second comes long after it, so a key code is never mapped again.
  void type(const std::string& utf8, int ms = 40);

  void move(int x, int y);
  // Where the pointer is on the screen (hidden or not); false without a display.
  bool pointer(int* x, int* y) const;
  // Motion as a mouse sends it: by dx, dy from wherever the pointer is, not
  // to a place. A program that holds the pointer still reads it all the same.
  void moveBy(int dx, int dy);
  // A look round as a person makes it with a button held: the pointer at
  // rest at x, y, the press, then steps of motion by (dx, dy) / steps, each
  // once the program has drawn a frame since the last, and the release
  // once frames have shown the last step. Each step's shot, once drawn, is
  // the caller's (after: called with the step's number, 1 to steps; the
  // press is step 0), so that it can measure what each step did.
  void look(int x, int y, int dx, int dy, int steps, int button = 3,
            const std::function<void(int step)>& after = nullptr);
  // A click as a person makes it: the pointer there and at rest (two frames
  // drawn with it there), a press held ms and over a frame.
  void click(int x, int y, int button = 1, int ms = 120);
  // A double click: the pointer at rest, then two quick presses, the
  // second soon enough after the first to count as a double.
  void doubleClick(int x, int y, int button = 1);
  // A drag: press at from once the pointer rests there, the pointer moved
  // over steps moves spread over ms, released at to once frames have shown
  // it there. The press and the release each come after frames of their
  // own, however slowly the program draws.
  void drag(int fx, int fy, int tx, int ty, int ms = 1500, int steps = 30, int button = 1);

  static void sleep(int ms);

 private:
  void sendKey(unsigned keycode, bool down);
  unsigned keycodeOf(unsigned long keysym, bool* shifted);

  _XDisplay* _display = nullptr;
  int _damageEvent = -1;        // the DAMAGE extension's first event; -1 without it
  unsigned long _watched = 0;   // the window whose drawing is counted
  unsigned long _damage = 0;    // its damage object
  long _frames = 0;
  pid_t _server = 0;
  std::string _name;
  int _width, _height;
  std::vector<unsigned> _spare;  // key codes with no symbol, for characters the map lacks
};

} // namespace Journey
