// Timed on-screen notifications: queued here, drawn by the HUD.
#pragma once
#include <string>
#include <vector>

class KRNotificationSystem {
public:
    static constexpr int kInfo = 4; // the general information type

    struct Notification {
        std::string text;
        int type;
    };

    // The process-wide system, or none before one is installed.
    static KRNotificationSystem* getInstance();
    static void setInstance(KRNotificationSystem* system);

    void addNotification(const std::string& text, int type);
    const std::vector<Notification>& pending() const { return m_pending; }

private:
    std::vector<Notification> m_pending;
};
