// The host's resolver as the socket calls need it. Kept apart from the
// Winsock declarations, whose names and records clash with the C library's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ws2 {

// The host's own name; false when it cannot be read.
bool hostName(std::string& out);

// The IPv4 addresses of `name` in network byte order, in the resolver's
// order without repeats, and the name the resolver calls canonical (the
// name itself when it gives none). 0, or the Winsock error of the failure.
int resolveIPv4(const char* name, std::string& canonical, std::vector<uint32_t>& addresses);

} // namespace ws2
