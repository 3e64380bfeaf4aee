#include "ai/KRAIDebugWindow.h"

#include <cstdio>
#include <ctime>
#include <vector>

std::unordered_map<std::string, std::shared_ptr<KRAIDebugWindow>> KRAIDebugWindow::s_instances;
std::int32_t KRAIDebugWindow::s_nextWindowOffset = 0;

namespace {

const ImVec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ImVec4 kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const ImVec4 kYellow(1.0f, 1.0f, 0.0f, 1.0f);
const ImVec4 kOrange(1.0f, 0.5f, 0.0f, 1.0f);
const ImVec4 kGrey(0.5f, 0.5f, 0.5f, 1.0f);
const ImVec4 kTimeGrey(0.7f, 0.7f, 0.7f, 1.0f);

// One label cell followed by its value cell.
void labelCell(const char* label)
{
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
}

} // namespace

bool KRAIDebugWindow::Link::attached() const
{
    const std::shared_ptr<KRAIDebugWindow> window = m_window.lock();
    return window && window->isOpen();
}

void KRAIDebugWindow::Link::addMessage(const std::string& text) const
{
    if (const std::shared_ptr<KRAIDebugWindow> window = m_window.lock()) window->addMessage(text);
}

void KRAIDebugWindow::Link::updatePathfindingState(const PathfindingState& state) const
{
    if (const std::shared_ptr<KRAIDebugWindow> window = m_window.lock()) window->updatePathfindingState(state);
}

std::shared_ptr<KRAIDebugWindow> KRAIDebugWindow::getOrCreateInstance(const std::string& name)
{
    std::shared_ptr<KRAIDebugWindow>& window = s_instances[name];
    if (!window) {
        window = std::make_shared<KRAIDebugWindow>(name, s_nextWindowOffset);
        s_nextWindowOffset += kWindowOffsetStep;
    }
    return window;
}

void KRAIDebugWindow::renderAllWindows()
{
    for (const auto& [name, window] : s_instances) window->render();
    std::erase_if(s_instances, [](const auto& entry) { return !entry.second->isOpen(); });
}

void KRAIDebugWindow::cleanup()
{
    for (const auto& [name, window] : s_instances) window->m_open = false;
    s_instances.clear();
    s_nextWindowOffset = 0;
}

std::size_t KRAIDebugWindow::instanceCount()
{
    return s_instances.size();
}

KRAIDebugWindow::KRAIDebugWindow(std::string name, std::int32_t windowOffset)
    : m_name(std::move(name)), m_windowOffset(windowOffset)
{
}

void KRAIDebugWindow::addMessage(const std::string& text)
{
    if (!isOpen()) return;
    std::lock_guard lock(m_mutex);
    m_messages.push_back({text, std::chrono::system_clock::now()});
    while (m_messages.size() > kMaxMessages) m_messages.pop_front();
}

void KRAIDebugWindow::updatePathfindingState(const PathfindingState& state)
{
    if (!isOpen()) return;
    std::lock_guard lock(m_mutex);
    m_state = state;
}

void KRAIDebugWindow::clearMessages()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

std::deque<AIDebugMessage> KRAIDebugWindow::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

PathfindingState KRAIDebugWindow::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void KRAIDebugWindow::render()
{
    if (!isOpen()) return;
    const float offset = static_cast<float>(m_windowOffset);
    ImGui::SetNextWindowPos(ImVec2(300.0f + offset, 100.0f + offset), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(900.0f, 600.0f), ImGuiCond_FirstUseEver);
    bool open = true;
    if (ImGui::Begin(("AI Debug: " + m_name).c_str(), &open, ImGuiWindowFlags_NoSavedSettings)) {
        renderHeader();
        renderStateTable(state());
        ImGui::Separator();
        renderLog();
    }
    ImGui::End();
    if (!open) m_open = false;
}

void KRAIDebugWindow::renderHeader()
{
    ImGui::Text("AI: %s", m_name.c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton("Clear")) clearMessages();
    ImGui::SameLine();
    ImGui::Checkbox("Auto-scroll", &m_autoScroll);
    ImGui::Separator();
    ImGui::TextUnformatted("PATHFINDING STATE");
}

void KRAIDebugWindow::renderStateTable(const PathfindingState& s)
{
    if (!ImGui::BeginTable("PathfindingTable", 4, ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders)) return;
    ImGui::TableNextRow();
    labelCell("Mode:");
    ImGui::TextColored(modeColour(s.mode), "%s", s.mode.c_str());
    labelCell("Frustration:");
    ImGui::Text("%d", s.frustration);
    ImGui::TableNextRow();
    labelCell("NoWay:");
    ImGui::Text("%d", s.noWay);
    labelCell("Collisions:");
    ImGui::Text("%d", s.collisions);
    ImGui::TableNextRow();
    labelCell("PhysicsStuck:");
    ImGui::TextColored(physicsStuckColour(s.physicsStuck), "%d", s.physicsStuck);
    labelCell("Blockage:");
    ImGui::TextColored(blockageColour(s.blockage), "%s", s.blockage.c_str());
    ImGui::TableNextRow();
    labelCell("Moved:");
    ImGui::Text("%.2f", s.moved);
    labelCell("Distance:");
    ImGui::Text("%.0f", s.distance);
    ImGui::TableNextRow();
    labelCell("Speed:");
    ImGui::Text("%.1f / %.1f", s.speed, s.maxSpeed);
    labelCell("Friction:");
    ImGui::TextColored(frictionColour(s.friction), "%.2fx", s.friction);
    ImGui::TableNextRow();
    labelCell("Player Dist:");
    ImGui::Text("%.1f tiles", s.playerDistanceTiles);
    labelCell("World Units:");
    ImGui::Text("%.0f", s.playerDistanceUnits);
    ImGui::TableNextRow();
    labelCell("Height Diff:");
    ImGui::Text("%.1f", s.heightDiff);
    labelCell("(player-AI)");
    ImGui::TableNextRow();
    labelCell("Turn Angle:");
    ImGui::Text("%.1f\xC2\xB0", s.turnAngle);
    labelCell("Turn Rate:");
    ImGui::Text("%.1f\xC2\xB0/s", s.turnRate);
    ImGui::TableNextRow();
    labelCell("Body Bend:");
    ImGui::TextColored(bodyBendColour(s.bodyBendDegrees), "%.1f\xC2\xB0", s.bodyBendDegrees);
    labelCell("(radians):");
    ImGui::Text("%.3f", s.bodyBendRadians);
    ImGui::TableNextRow();
    labelCell("Attack State:");
    ImGui::TextColored(attackStateColour(s.attackState), "%s", s.attackState.c_str());
    labelCell("Time:");
    ImGui::Text("%.2fs", s.attackTime);
    ImGui::TableNextRow();
    labelCell("Attack Anim:");
    ImGui::TextUnformatted(s.attackAnim.c_str());
    labelCell("State#:");
    ImGui::Text("%d", s.stateNumber);
    ImGui::TableNextRow();
    labelCell("Health:");
    ImGui::TextColored(healthColour(s.health, s.maxHealth), "%.0f / %.0f", s.health, s.maxHealth);
    ImGui::EndTable();
}

void KRAIDebugWindow::renderLog()
{
    ImGui::BeginChild("ScrollingRegion", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    for (const AIDebugMessage& message : messages()) {
        ImGui::TextColored(kTimeGrey, "[%s]", timeStamp(message.time).c_str());
        ImGui::SameLine();
        ImGui::TextWrapped("%s", message.text.c_str());
    }
    if (m_autoScroll && ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

ImVec4 KRAIDebugWindow::modeColour(const std::string& mode)
{
    if (mode == "NORMAL") return kGreen;
    if (mode == "FRUSTRATED_ATTACK") return kOrange;
    if (mode == "FRUSTRATED_ESCAPE") return kYellow;
    if (mode == "RANDOM_WALK_ATTACK") return ImVec4(1.0f, 0.0f, 1.0f, 1.0f);
    if (mode == "RANDOM_WALK") return ImVec4(0.5f, 0.5f, 1.0f, 1.0f);
    return kRed;
}

ImVec4 KRAIDebugWindow::physicsStuckColour(std::int32_t physicsStuck)
{
    return physicsStuck <= 0 ? kGreen : physicsStuck <= 2 ? kYellow : kRed;
}

ImVec4 KRAIDebugWindow::blockageColour(const std::string& blockage)
{
    if (blockage == "None") return kGreen;
    if (blockage == "Boundary") return kRed;
    if (blockage == "PhysicsBlock") return kOrange;
    return kYellow;
}

ImVec4 KRAIDebugWindow::frictionColour(float friction)
{
    return friction < 1.2f ? kGreen : friction < 1.6f ? kYellow : kOrange;
}

ImVec4 KRAIDebugWindow::bodyBendColour(float degrees)
{
    return degrees > 1.0f ? ImVec4(0.0f, 1.0f, 1.0f, 1.0f) : kGrey;
}

ImVec4 KRAIDebugWindow::attackStateColour(const std::string& attackState)
{
    if (attackState == "APPROACHING") return kYellow;
    if (attackState == "PIVOTING") return kOrange;
    if (attackState == "LUNGING") return kRed;
    return kGrey;
}

ImVec4 KRAIDebugWindow::healthColour(float health, float maxHealth)
{
    if (maxHealth <= 0.0f || health / maxHealth < 0.25f) return ImVec4(1.0f, 0.2f, 0.2f, 1.0f);
    if (health / maxHealth < 0.5f) return ImVec4(1.0f, 0.8f, 0.2f, 1.0f);
    return ImVec4(0.2f, 1.0f, 0.2f, 1.0f);
}

std::string KRAIDebugWindow::timeStamp(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    std::snprintf(text + 8, sizeof text - 8, ".%03d", static_cast<int>(millis < 0 ? millis + 1000 : millis));
    return text;
}
