// The socket layer over POSIX sockets.
//
//   Errors and addresses   the calling thread's error class; engine <-> system address forms
//   Library and host       start, stop, host name, dual-stack probe
//   Sockets                open, options, bind, connect, waits, transfers
//   Names                  IPv6 text forms, host-name resolution

#include "platform/net/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ZR::SysNet {

/******************************************************************************/
// Errors and addresses.

static thread_local Error Last = Error::None;

// A successful call does not reset the value, so it means something only straight after a failed
// one.
Error LastError() { return Last; }

static Error Classify(int code) {
  switch (code) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same number, as on Linux, a second case label would not compile.
    case EWOULDBLOCK:
#endif
    // A non-blocking connect reports EINPROGRESS at first and EALREADY when repeated while still
    // under way.
    case EINPROGRESS:
    case EALREADY:
      return Error::WouldBlock;
    case EAFNOSUPPORT:
    case EPFNOSUPPORT:
      return Error::FamilyRefused;
    default:
      return Error::Other;
  }
}

// Records errno for the caller and passes the failed result through.
template <typename T> static T Fail(T result) {
  // errno must still be that of the failed call, so nothing that could change it may run before
  // this.
  Last = Classify(errno);
  return result;
}
template <typename T> static T Refuse(T result) {
  Last = Error::FamilyRefused;
  return result;
}

// The engine's numbers must not reach the system as they are: AF_INET6 is 10 on Linux, not 23.
static int SystemFamily(UShort family) {
  return family == FamilyIPv4 ? AF_INET : family == FamilyIPv6 ? AF_INET6 : AF_UNSPEC;
}

// The system's form of an engine address; false for family none or unknown.
static Bool ToSystem(const Address& a, sockaddr_storage& out, socklen_t& len) {
  std::memset(&out, 0, sizeof(out));
  if (a.family == FamilyIPv4) {
    auto& s = reinterpret_cast<sockaddr_in&>(out);
    s.sin_family = AF_INET;
    // Both sides keep the port in network order, so the bytes are copied without swapping: port 80
    // is 0, 80 in each.
    std::memcpy(&s.sin_port, a.port_be, 2);
    std::memcpy(&s.sin_addr, a.v4, 4);
    len = sizeof(sockaddr_in);
    return true;
  }
  if (a.family == FamilyIPv6) {
    auto& s = reinterpret_cast<sockaddr_in6&>(out);
    s.sin6_family = AF_INET6;
    std::memcpy(&s.sin6_port, a.port_be, 2);
    s.sin6_flowinfo = a.flow;
    std::memcpy(&s.sin6_addr, a.v6, 16);
    s.sin6_scope_id = a.scope;
    len = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// The engine's form of a system address; a cleared address for other families.
static void FromSystem(const sockaddr* in, socklen_t len, Address& a) {
  std::memset(&a, 0, sizeof(a));
  // The length is checked before the cast, so a record too short for its family is not read and a
  // stays cleared, with FamilyNone.
  if (in->sa_family == AF_INET && len >= socklen_t(sizeof(sockaddr_in))) {
    auto& s = *reinterpret_cast<const sockaddr_in*>(in);
    a.family = FamilyIPv4;
    std::memcpy(a.port_be, &s.sin_port, 2);
    std::memcpy(a.v4, &s.sin_addr, 4);
  } else if (in->sa_family == AF_INET6 && len >= socklen_t(sizeof(sockaddr_in6))) {
    auto& s = *reinterpret_cast<const sockaddr_in6*>(in);
    a.family = FamilyIPv6;
    std::memcpy(a.port_be, &s.sin6_port, 2);
    a.flow = s.sin6_flowinfo;
    std::memcpy(a.v6, &s.sin6_addr, 16);
    a.scope = s.sin6_scope_id;
  }
}

// The address in the system's form when it suits the socket's family.
static Bool ForSocket(int socket, const Address& a, sockaddr_storage& out, socklen_t& len) {
  if (!ToSystem(a, out, len)) return Refuse(false);
  int domain = 0;
  socklen_t size = sizeof(domain);
  // Asks the socket itself for its family, so callers need not remember it. A bad handle already
  // fails here.
  if (getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0) return Fail(false);
  if (domain != out.ss_family) return Refuse(false);
  return true;
}

/******************************************************************************/
// Library and host.

Bool Start() { return true; }
void Stop() {}

Bool HostName(Char8* out, Int size) {
  if (!out || size <= 0) return false;
  if (gethostname(out, size_t(size)) != 0) return Fail(false);
  // A name that exactly fills the buffer leaves no room for the zero: "host" with size 4 ends up
  // here.
  if (std::memchr(out, 0, size_t(size)) == nullptr) {  // cut without a terminator
    out[0] = 0;
    return false;
  }
  return true;
}

// Probes by opening a throwaway UDP socket and switching IPV6_V6ONLY off; nothing is sent.
Bool DualStack() {
  int s = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (s < 0) return false;
  int off = 0;
  Bool ok = setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) == 0;
  close(s);
  return ok;
}

/******************************************************************************/
// Sockets.

Int Open(UShort family, Bool stream) {
  int af = SystemFamily(family);
  if (af == AF_UNSPEC) return Refuse(-1);
  // SOCK_CLOEXEC keeps the handle from being inherited by a program the process starts with exec.
  int s = socket(af, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, stream ? IPPROTO_TCP : IPPROTO_UDP);
  return s < 0 ? Fail(-1) : s;
}

Int Close(Int socket) { return close(socket) == 0 ? 0 : Fail(-1); }

Bool SetBlocking(Int socket, Bool on) {
  // FIONBIO switches non-blocking mode on, so the caller's flag is inverted.
  int non_blocking = on ? 0 : 1;
  return ioctl(socket, FIONBIO, &non_blocking) == 0 ? true : Fail(false);
}

static Bool SetOption(int socket, int level, int name, int value) {
  return setsockopt(socket, level, name, &value, sizeof(value)) == 0 ? true : Fail(false);
}

Bool SetNoDelay(Int socket, Bool on) { return SetOption(socket, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }
Bool SetV6Only(Int socket, Bool on) { return SetOption(socket, IPPROTO_IPV6, IPV6_V6ONLY, on ? 1 : 0); }
Bool SetReuseAddress(Int socket, Bool on) { return SetOption(socket, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }

Bool Bind(Int socket, const Address& addr) {
  sockaddr_storage s;
  socklen_t len;
  if (!ForSocket(socket, addr, s, len)) return false;
  return bind(socket, reinterpret_cast<sockaddr*>(&s), len) == 0 ? true : Fail(false);
}

Bool Connect(Int socket, const Address& addr) {
  sockaddr_storage s;
  socklen_t len;
  if (!ForSocket(socket, addr, s, len)) return false;
  // A non-blocking connect normally ends here with false and WouldBlock. The caller can then Wait
  // for writing and ask PendingError, where 0 means connected.
  return connect(socket, reinterpret_cast<sockaddr*>(&s), len) == 0 ? true : Fail(false);
}

static Long NowMs() {
  timespec t;
  // The monotonic clock does not jump when the system time is set, so deadlines hold.
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// poll with a deadline that an interrupting signal does not move: the
// number of ready entries, 0 at the deadline, -1 on error.
static int PollUntil(pollfd* p, nfds_t n, Int ms) {
  // A negative ms becomes 0, since poll would take a negative timeout as no limit.
  Long deadline = NowMs() + Max(ms, 0);
  for (;;) {
    // Worked out anew on each round: with ms = 100 and a signal after 30 ms, the next poll waits
    // 70.
    int left = int(Max<Long>(deadline - NowMs(), 0));
    int r = poll(p, n, left);
    if (r >= 0) return r;
    if (errno != EINTR) return Fail(-1);
  }
}

Bool Wait(Int socket, Bool read, Bool write, Int ms) {
  // poll skips a negative handle and would sleep out the whole time, so this returns at once.
  if (socket < 0) return false;
  pollfd p{socket, short((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
  if (PollUntil(&p, 1, ms) <= 0) return false;
  // The readiness a select-style wait reports: an error or a hang-up makes a
  // socket readable, an error also writable.
  Bool readable = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  Bool writable = (p.revents & (POLLOUT | POLLERR)) != 0;
  // False can come before the time is up: a hang-up alone wakes poll even when only writing was
  // asked for.
  return (read && readable) || (write && writable);
}

Int Available(Int socket) {
  // For a UDP socket Linux reports the size of the next datagram, not of the whole queue.
  int n = 0;
  return ioctl(socket, FIONREAD, &n) == 0 ? Int(n) : Fail(-1);
}

Int PendingError(Int socket) {
  int code = 0;
  socklen_t size = sizeof(code);
  // The result is a raw errno number, not one of the Error classes.
  return getsockopt(socket, SOL_SOCKET, SO_ERROR, &code, &size) == 0 ? Int(code) : Fail(-1);
}

Int Send(Int socket, CPtr data, Int size) {
  // A negative size would turn into a huge size_t, hence the clamp to 0. On a stream fewer bytes
  // than asked may be taken, and the caller sends the rest.
  ssize_t n = send(socket, data, size_t(Max(size, 0)), MSG_NOSIGNAL);
  return n < 0 ? Fail(-1) : Int(n);
}

Int Receive(Int socket, Ptr data, Int size) {
  ssize_t n = recv(socket, data, size_t(Max(size, 0)), 0);
  // Zero also results from a size of 0 on a stream or from an empty datagram, so it means a closed
  // peer only on TCP with room for at least one byte.
  return n < 0 ? Fail(-1) : Int(n);
}

Int SendTo(Int socket, const Address& to, CPtr data, Int size) {
  sockaddr_storage s;
  socklen_t len;
  if (!ForSocket(socket, to, s, len)) return -1;
  ssize_t n = sendto(socket, data, size_t(Max(size, 0)), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&s), len);
  return n < 0 ? Fail(-1) : Int(n);
}

Int ReceiveFrom(Int socket, Address& from, Ptr data, Int size) {
  sockaddr_storage s;
  // Goes in as the room available and comes back as the length of the address stored.
  socklen_t len = sizeof(s);
  // A datagram longer than size is cut, and its remainder is lost.
  ssize_t n = recvfrom(socket, data, size_t(Max(size, 0)), 0, reinterpret_cast<sockaddr*>(&s), &len);
  if (n < 0) {
    std::memset(&from, 0, sizeof(from));
    return Fail(-1);
  }
  FromSystem(reinterpret_cast<sockaddr*>(&s), len, from);
  return Int(n);
}

Bool WaitAnyRead(const Int* sockets, Int count, Int ms) {
  constexpr Int Most = 1024;
  pollfd p[Most];
  nfds_t n = 0;
  // Usable handles are packed to the front, so skipped ones do not count towards the limit. With
  // none left, poll just sleeps for ms and the result is false.
  for (Int i = 0; i < count && n < Most; i++)
    if (sockets[i] >= 0) p[n++] = pollfd{sockets[i], POLLIN, 0};
  // Tells only that some socket is ready, not which, so the caller has to try them.
  return PollUntil(p, n, ms) > 0;
}

Bool Listen(Int socket, Int backlog) { return listen(socket, Max(backlog, 1)) == 0 ? true : Fail(false); }

Int Accept(Int socket, Address& from) {
  sockaddr_storage s;
  socklen_t len = sizeof(s);
  // The flag is given again because an accepted socket does not inherit it. On Linux it does not
  // inherit non-blocking mode either, so the caller sets that on each new socket.
  int fd = accept4(socket, reinterpret_cast<sockaddr*>(&s), &len, SOCK_CLOEXEC);
  if (fd < 0) {
    std::memset(&from, 0, sizeof(from));
    return Fail(-1);
  }
  FromSystem(reinterpret_cast<sockaddr*>(&s), len, from);
  return fd;
}

Bool LocalAddress(Int socket, Address& addr) {
  sockaddr_storage s;
  socklen_t len = sizeof(s);
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&s), &len) != 0) {
    std::memset(&addr, 0, sizeof(addr));
    return Fail(false);
  }
  // After a Bind to port 0 this is how the port picked by the system is learnt.
  FromSystem(reinterpret_cast<sockaddr*>(&s), len, addr);
  return addr.family != FamilyNone;
}

/******************************************************************************/
// Names.

Bool ParseIPv6(CChar8* text, Byte out[16]) { return text && inet_pton(AF_INET6, text, out) == 1; }

Bool FormatIPv6(const Byte in[16], Char8* out, Int size) {
  if (!out || size <= 0) return false;
  if (inet_ntop(AF_INET6, in, out, socklen_t(size))) return true;
  // Leaves an empty string instead of a partial one. The size must include the terminator: "::1"
  // needs 4.
  out[0] = 0;
  return false;
}

Bool Resolve(CChar8* host, ResolveFunc fn, Ptr user) {
  if (!host || !*host) return false;
  addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_UNSPEC;
  // Without a socket type getaddrinfo would list each address once per type, and fn would get
  // duplicates.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0) return false;
  for (addrinfo* r = list; r; r = r->ai_next) {
    if (!r->ai_addr || r->ai_addrlen > socklen_t(sizeof(Address))) continue;  // no larger form is usable
    Address a;
    FromSystem(r->ai_addr, r->ai_addrlen, a);
    // The address is a local that is gone after the call, so fn must copy what it keeps.
    if (a.family != FamilyNone) fn(a, user);
  }
  freeaddrinfo(list);
  // True even when every result was skipped, so success does not promise that fn was called.
  return true;
}

} // namespace ZR::SysNet
