#pragma once
// The engine's socket handle and the socket library's start and end. The
// client connects, sends and receives; only the local world server (a tool)
// listens and accepts. Every engine socket is made non-blocking; waits are
// explicit, in milliseconds, where 0 or less only looks.
//
// `Socket` is one handle, -1 for none. Copying it copies the handle only:
// its owner closes it (`del`, or a new create); destroying the value does
// not. A socket is used by one thread. Calls report failure by their
// results only: false, -1, or nothing done when there is no socket.

#include "app/sock_addr.h"
#include "core/str.h"
#include "core/thread.h"

namespace ZR {

struct Socket {
  Int handle = -1;

  Bool is() const { return handle >= 0; }
  Int del();  // closes; the close result, -1 when there was no socket

  // Closes any current socket, then opens a TCP or UDP one: IPv6 when
  // `DualStackSockets` is set (reaching IPv4 peers as mapped addresses too)
  // or addr is a true IPv6 address, else IPv4.
  Bool createTcp(const SockAddr& addr);
  Bool createUdp(const SockAddr& addr);

  Bool block(Bool on);
  Bool tcpNoDelay(Bool on);
  Bool reuseAddress(Bool on);  // before bind: a listener rebinds its port at once after a restart
  // An address the socket's family refuses is converted to the other family
  // and tried once more.
  Bool bind(const SockAddr& addr);
  // 1 connected, 0 failed, 2 still pending (poll again with wait). A
  // timeout of 0 or more makes the socket non-blocking first.
  Int connect(const SockAddr& addr, Int timeout_ms);

  Bool wait(Int ms);       // readable or writable within ms
  Bool waitRead(Int ms);
  Bool waitWrite(Int ms);
  Int available();         // bytes readable now, -1 on error
  Bool hasError();         // a pending socket error (reading it clears it)

  Int send(CPtr data, Int size);      // the system's result: bytes, 0 or -1
  Int receive(Ptr data, Int size);
  Int sendTo(const SockAddr& to, CPtr data, Int size);  // converts a refused family once, as bind
  Int receiveFrom(SockAddr& from, Ptr data, Int size);
  Int localPort();  // the bound port, 0 when unknown

  // The listening end (a bound TCP socket). accept closes out's socket and
  // puts the next waiting connection there, non-blocking, with its peer's
  // address in from; false when none waits.
  Bool listen(Int backlog);
  Bool accept(Socket& out, SockAddr& from);
};
static_assert(sizeof(Socket) == 4, "a socket is its handle");

// Waits up to ms until one of the sockets can be read, has an error or was
// closed by its peer; false when none did in time.
Bool WaitAnyRead(const Socket* sockets, Int count, Int ms);

// This machine's own name, filled by InitSocket; empty when unknown.
extern Str LocalHostName;
// Set at start-up when an IPv6 socket that also reaches IPv4 peers can be
// opened; then every socket is such a socket.
extern Bool DualStackSockets;
// The global reader/writer lock: host-name resolution holds it for reading,
// the loading of the physics libraries for writing.
extern ReadWriteLock SystemLock;

// Called by the application's create and shut. InitSocket fails only when
// the socket library does not start; it fills LocalHostName.
Bool InitSocket();
void ShutSocket();

} // namespace ZR
