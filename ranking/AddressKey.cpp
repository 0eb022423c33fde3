/*
 * Turns a peer's address, given as a socket address or as text, into the key that limits count it
 * under. An IPv4 address keys as its dotted text, an IPv4-mapped IPv6 address as that IPv4
 * address, and any other IPv6 address as its first 64 bits followed by "/64". Both entry points
 * end in ofV4 or ofV6, and text that cannot be formatted gives "?".
 */
#include "ranking/AddressKey.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace AddressKey {
namespace {

std::string ofV4(const in_addr& address) {
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &address, text, sizeof text) ? text : "?";
}

std::string ofV6(const in6_addr& address) {
    // The last four bytes of ::ffff:a.b.c.d are the IPv4 address, so such a peer gets the same key
    // whether it reaches a dual-stack socket or a plain IPv4 one.
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        in_addr v4{};
        std::memcpy(&v4, address.s6_addr + 12, sizeof v4);
        return ofV4(v4);
    }
    in6_addr network{};
    // Only the first 8 bytes are copied and the rest stay zero, so 2001:db8:0:1::5 and
    // 2001:db8:0:1:abcd::9 both print as 2001:db8:0:1:: and share one key.
    std::memcpy(network.s6_addr, address.s6_addr, 8);
    char text[INET6_ADDRSTRLEN];
    if (!inet_ntop(AF_INET6, &network, text, sizeof text))
        return "?";
    return std::string(text) + "/64";
}

} // namespace

std::string of(const sockaddr* address) {
    if (!address)
        return "?";
    if (address->sa_family == AF_INET)
        return ofV4(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (address->sa_family == AF_INET6)
        return ofV6(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return "?";
}

std::string of(std::string_view text) {
    const std::string address(text);
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return ofV4(v4);
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1)
        return ofV6(v6);
    return address;
}

} // namespace AddressKey
