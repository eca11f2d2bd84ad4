#pragma once
// The socket layer under the engine's network code: POSIX sockets behind
// plain functions, for the client that connects, sends and receives, and for
// the local world server, which also listens and accepts. Nothing of the system's socket interface crosses this
// header: sockets are plain Int handles (-1 none) and addresses travel in the
// engine's own 28-byte form below, whose families 2 (IPv4) and 23 (IPv6) are
// turned into the system's families only inside the calls.
//
// Every call reports failure by its result (false, -1); `LastError` then
// tells the calling thread why, in the few classes the engine acts upon.
// An address whose family differs from the socket's is refused with
// `Error::FamilyRefused` before the system sees it, so callers can convert
// it to the other family and try again whatever the kernel would have done.

#include "core/types.h"

namespace ZR::SysNet {

// The engine's address record, passed to every call as it is.
//
//   bytes  0-1   family: 0 none, 2 IPv4, 23 IPv6 (host order)
//          2-3   port, network order (big-endian)
//          4-7   IPv4: the address, first octet first; IPv6: flow info
//          8-23  IPv6: the 16 address bytes (IPv4: zero)
//         24-27  IPv6: scope id (IPv4: zero)
struct Address {
  UShort family;
  Byte port_be[2];
  union {
    Byte v4[4];
    UInt flow;
  };
  Byte v6[16];
  UInt scope;
};
static_assert(sizeof(Address) == 28, "the address record is 28 bytes");

enum : UShort { FamilyNone = 0, FamilyIPv4 = 2, FamilyIPv6 = 23 };

enum class Error : Byte {
  None,
  WouldBlock,     // a non-blocking call that would have to wait (a connect under way too)
  FamilyRefused,  // the address family does not suit the socket, or is not supported
  Other,
};
Error LastError();  // of the calling thread's last failed call

// Start and end of the socket library: nothing to do on POSIX beyond what
// the calls themselves do, kept so that the engine's start-up pairs them.
Bool Start();
void Stop();

Bool HostName(Char8* out, Int size);  // this machine's name; false when it can not be read or does not fit
Bool DualStack();  // an IPv6 socket that also reaches IPv4 peers (as mapped addresses) can be opened

// Sockets. family is 2 or 23; stream gives TCP, otherwise UDP.
Int Open(UShort family, Bool stream);
Int Close(Int socket);  // 0, or -1
Bool SetBlocking(Int socket, Bool on);
Bool SetNoDelay(Int socket, Bool on);
Bool SetV6Only(Int socket, Bool on);
// A listening socket may bind its port again while connections it closed
// still wait out their time on it (set before bind).
Bool SetReuseAddress(Int socket, Bool on);
Bool Bind(Int socket, const Address& addr);
Bool Connect(Int socket, const Address& addr);  // false with WouldBlock while a non-blocking connect goes on
// Waits up to ms (0 or less: only looks) until the socket can be read or
// written, as asked; a socket with a pending error counts as both.
Bool Wait(Int socket, Bool read, Bool write, Int ms);
Int Available(Int socket);     // bytes readable now; -1 on error
Int PendingError(Int socket);  // the socket's error code (0 none), cleared by reading; -1 when the query fails
Int Send(Int socket, CPtr data, Int size);  // bytes sent or -1; never raises a signal
Int Receive(Int socket, Ptr data, Int size);  // bytes, 0 when the peer closed, or -1
Int SendTo(Int socket, const Address& to, CPtr data, Int size);
Int ReceiveFrom(Int socket, Address& from, Ptr data, Int size);  // from is cleared when nothing came
Bool LocalAddress(Int socket, Address& addr);
// A bound TCP socket takes connections; Accept gives the next waiting one
// (-1 with WouldBlock when none waits on a non-blocking socket) and its peer.
Bool Listen(Int socket, Int backlog);
Int Accept(Int socket, Address& from);
// Waits up to ms (0 or less: only looks) until one of the sockets can be
// read (or has an error or a hang-up); false when none could in time. The
// first 1024 sockets are watched; negative handles are passed over.
Bool WaitAnyRead(const Int* sockets, Int count, Int ms);

// The system's text forms of the 16 bytes of an IPv6 address.
Bool ParseIPv6(CChar8* text, Byte out[16]);
Bool FormatIPv6(const Byte in[16], Char8* out, Int size);  // false when it does not fit

// Resolves a host name (UTF-8) for TCP: each result in the resolver's order,
// in its own family with port 0, goes to fn; results of other families are
// skipped. False when the name does not resolve.
using ResolveFunc = void (*)(const Address& addr, Ptr user);
Bool Resolve(CChar8* host, ResolveFunc fn, Ptr user);

} // namespace ZR::SysNet
