#pragma once
// UdpSocket: one non-blocking UDP socket bound to a local port, with 64-bit
// counts of the bytes sent and received since the bind. Each datagram may be
// enciphered on its own, at stream position 0; received datagrams come back
// as they arrived, for the caller picks the key by the sender. Datagrams of
// up to 65,536 bytes are handled (the network itself carries somewhat less:
// 65,507 bytes over IPv4). One thread uses a UdpSocket.

#include "app/socket.h"

namespace ZR {

class Cipher;
class File;

class UdpSocket {
 public:
  static constexpr Int MaxDatagram = 65536;

  ULong sent = 0;      // bytes the system took from send
  ULong received = 0;  // bytes receive delivered

  UdpSocket() = default;
  ~UdpSocket() { _socket.del(); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Closes the current socket and zeroes the counters, then binds a new one
  // to the port on every local address. A negative port takes the highest
  // free port, trying 65535, 65534, ... 0 (where the system chooses).
  Bool bind(Int port);
  // The same on one local address only (its port; 0 lets the system choose).
  Bool bind(const SockAddr& local);
  void del();
  // True exactly when all size bytes went out; more than 65,536 fails
  // before the socket is touched. The caller's bytes are never changed.
  Bool send(const SockAddr& to, CPtr data, Int size, Cipher* cipher = nullptr);
  Bool send(const SockAddr& to, File& f, Cipher* cipher = nullptr);  // f's position to its end
  // One datagram into buffer, which must hold 65,536 bytes: its size, 0 for
  // an empty datagram, -1 when none is waiting or on error.
  Int receive(SockAddr& from, Ptr buffer);

  Socket& socket() { return _socket; }

 private:
  Socket _socket;
};

} // namespace ZR
