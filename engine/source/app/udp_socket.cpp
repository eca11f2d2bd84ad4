/*
 * Binds a non-blocking UDP socket and moves whole datagrams through it, counting the bytes. Both
 * binds close the previous socket and zero the counters first, so a failed bind leaves no socket
 * open. Sending from a file reads the rest of it into a local buffer and goes on through the
 * pointer form, which does the counting.
 */
#include "app/udp_socket.h"

#include "core/cipher.h"
#include "core/file.h"

namespace ZR {

void UdpSocket::del() { _socket.del(); }

Bool UdpSocket::bind(Int port) {
  _socket.del();
  sent = received = 0;
  Int first = port < 0 ? 65535 : port, last = port < 0 ? 0 : port;
  for (Int p = first; p >= last; p--) {
    SockAddr local;
    local.setAny(p);
    // A socket that cannot be created or made non-blocking ends the search; only a failed bind
    // goes on to the next lower port.
    if (!_socket.createUdp(local) || !_socket.block(false)) break;
    if (_socket.bind(local)) return true;
    _socket.del();
  }
  _socket.del();
  return false;
}

Bool UdpSocket::bind(const SockAddr& local) {
  _socket.del();
  sent = received = 0;
  if (_socket.createUdp(local) && _socket.block(false) && _socket.bind(local)) return true;
  _socket.del();
  return false;
}

Bool UdpSocket::send(const SockAddr& to, CPtr data, Int size, Cipher* cipher) {
  if (size > MaxDatagram || size < 0) return false;
  Byte enciphered[MaxDatagram];
  if (cipher && size > 0) {
    cipher->encrypt(enciphered, data, size, 0);
    data = enciphered;
  }
  Int r = _socket.sendTo(to, data, size);
  if (r > 0) sent += ULong(r);
  return r == size;
}

Bool UdpSocket::send(const SockAddr& to, File& f, Cipher* cipher) {
  Long left = Max<Long>(f.left(), 0);
  if (left > MaxDatagram) return false;
  Byte data[MaxDatagram];
  if (!f.get(data, Int(left))) return false;
  if (cipher) cipher->encrypt(data, data, Int(left), 0);  // our own copy: enciphered in place
  // No cipher is passed on: the bytes are already enciphered, and the other send would encipher
  // them again.
  return send(to, data, Int(left));
}

Int UdpSocket::receive(SockAddr& from, Ptr buffer) {
  Int r = _socket.receiveFrom(from, buffer, MaxDatagram);
  if (r > 0) received += ULong(r);
  return r;
}

} // namespace ZR
