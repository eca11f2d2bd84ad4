/*
 * Wraps the system's sockets in a handle that its owner closes. DualStackSockets is settled while
 * the globals are built and steers which family a later create opens. Because that family can
 * differ from an address's own, bind, connect and sendTo answer a family refusal by converting the
 * address and trying once more.
 */
#include "app/socket.h"
#include "core/global_order.h"

#include "core/log.h"

namespace ZR {

Str LocalHostName ZR_GLOBAL(LocalHostName);
ZR_GLOBAL_MARK(LocalHostName);
Bool DualStackSockets = false;
// The comma expression stores the probe's answer in DualStackSockets and hands true to the step,
// so the step gets the same value whether or not dual stack works.
static const GlobalStep DualStackChecked ZR_GLOBAL(DualStackSockets) = (DualStackSockets = SysNet::DualStack(), true);
ZR_GLOBAL_MARK(DualStackSockets);

ReadWriteLock SystemLock ZR_GLOBAL(SystemLock);
ZR_GLOBAL_MARK(SystemLock);

Bool InitSocket() {
  if (LogInit) LogLine(Str("InitSocket"));
  if (!SysNet::Start()) return false;
  Char8 name[1025];
  if (SysNet::HostName(name, Elms(name))) LocalHostName = FromUtf8(name);
  return true;
}

void ShutSocket() { SysNet::Stop(); }

/******************************************************************************/

Int Socket::del() {
  if (!is()) return -1;
  Int r = SysNet::Close(handle);
  // Cleared even when the close fails, so a second del returns -1 instead of closing a number the
  // system may have given to another socket.
  handle = -1;
  return r;
}

static Bool Create(Socket& s, const SockAddr& addr, Bool stream) {
  s.del();
  // With dual stack on, an IPv4 address also gets an IPv6 socket; the later bind, connect or
  // sendTo converts the address if that socket refuses it.
  Bool v6 = DualStackSockets || addr.isIPv6();
  s.handle = SysNet::Open(v6 ? SysNet::FamilyIPv6 : SysNet::FamilyIPv4, stream);
  if (!s.is()) return false;
  if (v6 && DualStackSockets) SysNet::SetV6Only(s.handle, false);
  return true;
}

Bool Socket::createTcp(const SockAddr& addr) { return Create(*this, addr, true); }
Bool Socket::createUdp(const SockAddr& addr) { return Create(*this, addr, false); }

Bool Socket::block(Bool on) { return is() && SysNet::SetBlocking(handle, on); }
Bool Socket::tcpNoDelay(Bool on) { return is() && SysNet::SetNoDelay(handle, on); }
Bool Socket::reuseAddress(Bool on) { return is() && SysNet::SetReuseAddress(handle, on); }

// Reads the last error, so it must directly follow the failed call, before another system call can
// replace that error.
static Bool Refused() { return SysNet::LastError() == SysNet::Error::FamilyRefused; }

Bool Socket::bind(const SockAddr& addr) {
  if (!is()) return false;
  if (SysNet::Bind(handle, addr)) return true;
  SockAddr other;
  return Refused() && other.convert(addr) && SysNet::Bind(handle, other);
}

Int Socket::connect(const SockAddr& addr, Int timeout_ms) {
  if (!is()) return 0;
  // A negative timeout leaves the blocking mode as it was.
  if (timeout_ms >= 0) block(false);
  if (SysNet::Connect(handle, addr)) return 1;
  if (Refused()) {
    SockAddr other;
    if (!other.convert(addr)) return 0;
    if (SysNet::Connect(handle, other)) return 1;
  }
  // After a converted retry this is the retry's error. WouldBlock means the connection is still
  // being made; other errors are final.
  if (SysNet::LastError() != SysNet::Error::WouldBlock) return 0;
  // A failed connect also makes the socket ready here, so readiness counts
  // as connected only without a pending error.
  if (wait(timeout_ms)) return hasError() ? 0 : 1;
  // With a timeout of 0, an attempt still under way finds nothing ready and no error, and gives 2.
  return hasError() ? 0 : 2;
}

Bool Socket::wait(Int ms) { return SysNet::Wait(handle, true, true, ms); }
Bool Socket::waitRead(Int ms) { return SysNet::Wait(handle, true, false, ms); }
Bool Socket::waitWrite(Int ms) { return SysNet::Wait(handle, false, true, ms); }

Int Socket::available() { return is() ? SysNet::Available(handle) : -1; }
Bool Socket::hasError() { return is() && SysNet::PendingError(handle) > 0; }

Int Socket::send(CPtr data, Int size) { return is() ? SysNet::Send(handle, data, size) : -1; }
Int Socket::receive(Ptr data, Int size) { return is() ? SysNet::Receive(handle, data, size) : -1; }

Int Socket::sendTo(const SockAddr& to, CPtr data, Int size) {
  if (!is()) return -1;
  Int r = SysNet::SendTo(handle, to, data, size);
  if (r >= 0 || !Refused()) return r;
  SockAddr other;
  return other.convert(to) ? SysNet::SendTo(handle, other, data, size) : -1;
}

Int Socket::receiveFrom(SockAddr& from, Ptr data, Int size) {
  if (!is()) {
    from.clear();
    return -1;
  }
  return SysNet::ReceiveFrom(handle, from, data, size);
}

Bool Socket::listen(Int backlog) { return is() && SysNet::Listen(handle, backlog); }

Bool Socket::accept(Socket& out, SockAddr& from) {
  // out and from are emptied before any check, so a failure leaves no old connection or address in
  // them. out must not be the listening socket itself, which would be closed here.
  out.del();
  from.clear();
  if (!is()) return false;
  out.handle = SysNet::Accept(handle, from);
  if (!out.is()) return false;
  out.block(false);
  return true;
}

Bool WaitAnyRead(const Socket* sockets, Int count, Int ms) {
  // The cast below steps through the array by the size of an Int, so a further member in Socket
  // would make it read wrong handles.
  static_assert(sizeof(Socket) == sizeof(Int), "an array of sockets is an array of handles");
  return SysNet::WaitAnyRead(reinterpret_cast<const Int*>(sockets), count, ms);
}

Int Socket::localPort() {
  SockAddr a;
  return (is() && SysNet::LocalAddress(handle, a)) ? a.port() : 0;
}

} // namespace ZR
