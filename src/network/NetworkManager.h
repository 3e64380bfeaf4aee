// The session's link to the other hunters: the transport, the lobby and the session protocol.
// Every operation is virtual, and the base answers as a session of one that is neither host nor
// guest: queries report nothing pending and sends go nowhere. The transport derives from it, and
// tests derive recording doubles from it.
#pragma once

namespace Network {

class NetworkManager {
public:
    virtual ~NetworkManager() = default;
};

} // namespace Network
