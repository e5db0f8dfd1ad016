// The platform-neutral part of socket_core.h: ownership of a socket handle.
// Closing and every transfer live in socket_core_posix.cpp / socket_core_win.cpp.
#include "socket_core.h"

namespace tess_net {

Socket::~Socket() { Close(); }

Socket::Socket(Socket&& other) noexcept : handle_(other.handle_), valid_(other.valid_) {
  other.valid_ = false;
}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    valid_ = other.valid_;
    other.valid_ = false;
  }
  return *this;
}

Socket Socket::Adopt(std::uintptr_t handle) {
  Socket s;
  s.handle_ = handle;
  s.valid_ = true;
  return s;
}

}  // namespace tess_net
