#pragma once
// Whether this machine looks connected, without sending anything: on the desktop a network
// interface other than loopback is up with a routable address (NetworkInterfaces.cpp); in the
// browser, which cannot see interfaces, the browser's own answer, navigator.onLine
// (web/NetworkInterfaces.cpp).

namespace engine::net {

bool anyRoutableInterface();

}  // namespace engine::net
