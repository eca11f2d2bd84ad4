#include "x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace Journey {

pid_t Start(const Launch& l) {
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls are allowed.
  std::vector<char*> argv, envp;
  for (const std::string& a : l.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (l.env) {
    for (const std::string& e : *l.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  char* const* env = l.env ? envp.data() : environ;
  const char* output = l.output.empty() ? "/dev/null" : l.output.c_str();
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid > 0) {
    // Set on both sides, so that a group is whole before fork returns.
    if (l.pgid >= 0) setpgid(pid, l.pgid ? l.pgid : pid);
    return pid;
  }
  // The child. SIGTERM once the test process is gone (checked again after
  // the call: the parent may have ended before it).
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
  if (l.pgid >= 0 && setpgid(0, l.pgid) != 0) _exit(127);
  struct sigaction dfl = {}, ign = {};
  dfl.sa_handler = SIG_DFL;
  ign.sa_handler = SIG_IGN;
  for (int sig = 1; sig < NSIG; sig++)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, sig == SIGINT && l.interruptIgnored ? &ign : &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!l.folder.empty() && chdir(l.folder.c_str()) != 0) _exit(127);
  int in = open("/dev/null", O_RDONLY), out = open(output, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
  if (l.keepFd > 3) close_range(3, unsigned(l.keepFd) - 1, 0);
  close_range(unsigned(std::max(l.keepFd + 1, 3)), ~0u, 0);
  if (std::strchr(argv[0], '/')) execve(argv[0], argv.data(), env);
  else execvpe(argv[0], argv.data(), env);
  _exit(127);
}

void Shot::mean(int x0, int y0, int x1, int y1, double out[3]) const {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
  double sum[3] = {};
  long n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++, n++)
      for (int c = 0; c < 3; c++) sum[c] += at(x, y)[c];
  for (int c = 0; c < 3; c++) out[c] = n ? sum[c] / n : 0;
}

int Shot::changed(const Shot& other, int x0, int y0, int x1, int y1, int tolerance) const {
  if (other.w != w || other.h != h) return (x1 - x0) * (y1 - y0);
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const std::uint8_t *a = at(x, y), *b = other.at(x, y);
      for (int c = 0; c < 3; c++)
        if (std::abs(int(a[c]) - int(b[c])) > tolerance) {
          n++;
          break;
        }
    }
  return n;
}

int Shot::count(int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b, int tolerance) const {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const std::uint8_t* p = at(x, y);
      if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance) n++;
    }
  return n;
}

bool Shot::savePng(const std::string& path) const {
  if (empty()) return false;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// A window may go between the question and the call that uses it (the
// program ending, a popup closing): the error that brings is no failure of
// the session, where Xlib's default handler would end the test process.
static int IgnoreError(Display*, XErrorEvent*) { return 0; }

XSession::XSession(int width, int height) : _width(width), _height(height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  std::string fd = std::to_string(fds[1]), screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  Launch l;
  l.args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
  l.keepFd = fds[1];
  _server = Start(l);
  close(fds[1]);
  if (!_server) {
    close(fds[0]);
    return;
  }
  // The display number, then a line end, once the server accepts clients.
  std::string number;
  for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
    pollfd p = {fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) return;
  _name = ":" + number;
  XSetErrorHandler(IgnoreError);
  _display = XOpenDisplay(_name.c_str());
  int event, error, major, minor;
  if (_display && !XTestQueryExtension(_display, &event, &error, &major, &minor)) {
    XCloseDisplay(_display);
    _display = nullptr;
  }
  if (!_display) return;
  int damage_error;
  if (!XDamageQueryExtension(_display, &_damageEvent, &damage_error)) _damageEvent = -1;
  // A spare key code: the highest one that carries no symbol.
  int min, max, per;
  XDisplayKeycodes(_display, &min, &max);
  KeySym* map = XGetKeyboardMapping(_display, KeyCode(min), max - min + 1, &per);
  for (int k = max; k >= min; k--) {
    bool empty = true;
    for (int i = 0; i < per; i++) empty &= map[(k - min) * per + i] == NoSymbol;
    if (empty) _spare.push_back(unsigned(k));
  }
  XFree(map);
}

XSession::~XSession() {
  if (_display) XCloseDisplay(_display);
  if (_server) {
    kill(_server, SIGTERM);
    for (int i = 0; i < 100; i++) {
      if (waitpid(_server, nullptr, WNOHANG) == _server) return;
      sleep(50);
    }
    kill(_server, SIGKILL);
    waitpid(_server, nullptr, 0);
  }
}

void XSession::sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Shot XSession::shot() const {
  Shot s;
  if (!_display) return s;
  XImage* image = XGetImage(_display, DefaultRootWindow(_display), 0, 0, unsigned(_width), unsigned(_height), AllPlanes, ZPixmap);
  if (!image) return s;
  s.w = _width, s.h = _height;
  s.rgb.resize(size_t(_width) * _height * 3);
  // Read straight from the rows where the image is the usual 32-bit one of a
  // 24-bit screen: a shot is taken after every frame of a walk.
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                      image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  for (int y = 0; y < _height; y++) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(image->data + size_t(y) * image->bytes_per_line);
    for (int x = 0; x < _width; x++) {
      std::uint8_t* o = &s.rgb[(size_t(y) * _width + x) * 3];
      if (direct) {
        o[0] = row[x * 4 + 2], o[1] = row[x * 4 + 1], o[2] = row[x * 4];
        continue;
      }
      unsigned long p = XGetPixel(image, x, y);
      o[0] = std::uint8_t((p & image->red_mask) >> 16);
      o[1] = std::uint8_t((p & image->green_mask) >> 8);
      o[2] = std::uint8_t(p & image->blue_mask);
    }
  }
  XDestroyImage(image);
  return s;
}

int XSession::windowsShown() const {
  if (!_display) return 0;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &n)) return 0;
  int shown = 0;
  for (unsigned i = 0; i < n; i++) {
    XWindowAttributes a;
    if (XGetWindowAttributes(_display, children[i], &a) && a.map_state == IsViewable) shown++;
  }
  if (children) XFree(children);
  return shown;
}

long XSession::frames() {
  if (!_display || _damageEvent < 0) return _frames;
  // The shown top-level window, watched anew when it is another one.
  Window root, parent, *children = nullptr, shown = 0;
  unsigned n = 0;
  if (XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !shown; i++) {
      XWindowAttributes a;
      if (XGetWindowAttributes(_display, children[i], &a) && a.map_state == IsViewable) shown = children[i];
    }
    if (children) XFree(children);
  }
  if (shown != _watched) {
    if (_damage) XDamageDestroy(_display, _damage);
    _damage = shown ? XDamageCreate(_display, shown, XDamageReportRawRectangles) : 0;
    _watched = shown;
  }
  // A drawing request reports its rectangles, the last without "more".
  XSync(_display, False);
  while (XPending(_display)) {
    XEvent e;
    XNextEvent(_display, &e);
    if (e.type == _damageEvent + XDamageNotify && !reinterpret_cast<XDamageNotifyEvent*>(&e)->more) _frames++;
  }
  return _frames;
}

bool XSession::waitFrames(int n, int ms) {
  const long target = frames() + n;
  for (auto end = Clock::now() + std::chrono::milliseconds(ms); frames() < target;) {
    if (Clock::now() >= end) return false;
    sleep(10);
  }
  return true;
}

void XSession::sendKey(unsigned keycode, bool down) {
  XTestFakeKeyEvent(_display, keycode, down, CurrentTime);
  XFlush(_display);
}

unsigned XSession::keycodeOf(unsigned long keysym, bool* shifted) {
  *shifted = false;
  KeyCode code = XKeysymToKeycode(_display, keysym);
  if (!code) return 0;
  *shifted = XkbKeycodeToKeysym(_display, code, 0, 0) != keysym && XkbKeycodeToKeysym(_display, code, 0, 1) == keysym;
  return code;
}

void XSession::keyDown(const char* key) {
  if (KeyCode code = XKeysymToKeycode(_display, XStringToKeysym(key))) sendKey(code, true);
}

void XSession::keyUp(const char* key) {
  if (KeyCode code = XKeysymToKeycode(_display, XStringToKeysym(key))) sendKey(code, false);
}

void XSession::press(const char* key, int ms) {
  keyDown(key);
  sleep(ms);
  keyUp(key);
}

void XSession::chord(const std::vector<const char*>& modifiers, const char* key) {
  for (const char* m : modifiers) keyDown(m), sleep(30);
  press(key);
  for (const char* m : modifiers) sleep(30), keyUp(m);
}

// One UTF-8 sequence to its key symbol: Latin-1 symbols are the code
// points themselves, the rest of Unicode sits above 0x1000000; a line end is
// the Return key.
static unsigned long NextSymbol(const std::string& utf8, size_t& i) {
  unsigned char c = utf8[i];
  int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  unsigned long cp = n == 1 ? c : c & (0x7F >> n);
  for (int k = 1; k < n && i + k < utf8.size(); k++) cp = cp << 6 | (utf8[i + k] & 0x3F);
  i += n;
  return cp == '\n' ? XStringToKeysym("Return") : cp < 0x100 ? cp : 0x1000000 | cp;
}

void XSession::type(const std::string& utf8, int ms) {
  // The symbols the map lacks, each on a spare key code of its own.
  bool mapped = false;
  for (size_t i = 0; i < utf8.size();) {
    unsigned long sym = NextSymbol(utf8, i);
    bool shifted;
    if (keycodeOf(sym, &shifted) || _spare.empty()) continue;
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(_display, int(_spare.back()), 2, syms, 1);
    _spare.pop_back();
    mapped = true;
  }
  if (mapped) {
    XSync(_display, False);
    sleep(300);
  }
  KeyCode shift = XKeysymToKeycode(_display, XStringToKeysym("Shift_L"));
  for (size_t i = 0; i < utf8.size();) {
    unsigned long sym = NextSymbol(utf8, i);
    bool shifted;
    unsigned code = keycodeOf(sym, &shifted);
    if (!code) continue;  // no spare key code left
    if (shifted) sendKey(shift, true);
    sendKey(code, true);
    sleep(ms / 2 + 1);
    sendKey(code, false);
    if (shifted) sendKey(shift, false);
    sleep(ms / 2 + 1);
  }
}

void XSession::move(int x, int y) {
  XTestFakeMotionEvent(_display, -1, x, y, CurrentTime);
  XFlush(_display);
}

bool XSession::pointer(int* x, int* y) const {
  if (!_display) return false;
  Window root, child;
  int wx, wy;
  unsigned mask;
  return XQueryPointer(_display, DefaultRootWindow(_display), &root, &child, x, y, &wx, &wy, &mask);
}

void XSession::moveBy(int dx, int dy) {
  XTestFakeRelativeMotionEvent(_display, dx, dy, CurrentTime);
  XFlush(_display);
}

// The program smooths the mouse's motion over four frames and turns only
// while the button is held: the release waits for five frames after the
// last step, or the end of the turn would be lost.
void XSession::look(int x, int y, int dx, int dy, int steps, int button, const std::function<void(int step)>& after) {
  move(x, y);
  waitFrames(2);
  XTestFakeButtonEvent(_display, unsigned(button), True, CurrentTime);
  XFlush(_display);
  waitFrames(2);
  if (after) after(0);
  for (int i = 1; i <= steps; i++) {
    moveBy(dx * i / steps - dx * (i - 1) / steps, dy * i / steps - dy * (i - 1) / steps);
    waitFrames(1);
    if (after) after(i);
  }
  waitFrames(5);
  XTestFakeButtonEvent(_display, unsigned(button), False, CurrentTime);
  XFlush(_display);
}

void XSession::doubleClick(int x, int y, int button) {
  move(x, y);
  waitFrames(2);
  for (int i = 0; i < 2; i++) {
    XTestFakeButtonEvent(_display, unsigned(button), True, CurrentTime);
    XFlush(_display);
    sleep(60);
    XTestFakeButtonEvent(_display, unsigned(button), False, CurrentTime);
    XFlush(_display);
    if (i == 0) sleep(80);
  }
}

void XSession::click(int x, int y, int button, int ms) {
  // The pointer comes to rest before the press, as a hand's does: a press
  // that arrives in the frame of a long move is a drag from where the
  // pointer was, at a frame rate of one or two a second.
  move(x, y);
  waitFrames(2);
  XTestFakeButtonEvent(_display, unsigned(button), True, CurrentTime);
  XFlush(_display);
  sleep(ms);
  waitFrames(1);
  XTestFakeButtonEvent(_display, unsigned(button), False, CurrentTime);
  XFlush(_display);
}

void XSession::drag(int fx, int fy, int tx, int ty, int ms, int steps, int button) {
  move(fx, fy);
  waitFrames(2);
  XTestFakeButtonEvent(_display, unsigned(button), True, CurrentTime);
  XFlush(_display);
  waitFrames(2);
  for (int i = 1; i <= steps; i++) {
    sleep(ms / steps);
    move(fx + (tx - fx) * i / steps, fy + (ty - fy) * i / steps);
  }
  waitFrames(2);
  XTestFakeButtonEvent(_display, unsigned(button), False, CurrentTime);
  XFlush(_display);
}

} // namespace Journey
