#pragma once

#include <string>
#include <string_view>

struct sockaddr;

// Which clients the limits count as one: an IPv4 address on its own, an IPv6 address by its
// /64 (a subscriber's network: the host part is the holder's to choose, so that every address
// of it would otherwise count afresh), an IPv4 address mapped into IPv6 as that IPv4 address.
// Keys read "10.0.0.1" and "2001:db8:0:1::/64".
namespace AddressKey {

// The key of a peer's socket address; "?" for one of another family.
std::string of(const sockaddr* address);
// The key of an address as text (a peer's, or one a proxy forwarded); text that is no
// address is its own key.
std::string of(std::string_view text);

} // namespace AddressKey
