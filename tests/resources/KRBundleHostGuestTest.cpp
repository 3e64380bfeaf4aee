#include "config/KRGameConfiguration.h"
#include "network/core/KRJoinFileCheck.h"
#include "mods/KRResourceBundle.h"
#include "mods/KRResourceManifest.h"
#include "resources/PathResolver.h"
#include "resources/GameTree.h"
#include "resources/ZipFixture.h"
#include "support/ChildProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace fs = std::filesystem;
using json = nlohmann::json;
using krtest::capturedLog;

namespace {

// Serves one connection on 127.0.0.1: an 8-byte little-endian length, then the bytes.
class LoopbackSender {
public:
    explicit LoopbackSender(std::string bytes) : m_bytes(std::move(bytes)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on loopback");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackSender() {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    void serve() {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            return;
        std::string message(8, '\0');
        for (int i = 0; i < 8; ++i)
            message[std::size_t(i)] = char((std::uint64_t(m_bytes.size()) >> (8 * i)) & 0xff);
        message += m_bytes;
        for (std::size_t sent = 0; sent < message.size();) {
            const ssize_t n = ::send(connection, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        ::close(connection);
    }

    std::string m_bytes;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// Runs the guest program with a home of its own and the given options: it receives the archive
// over loopback, unpacks it against the host's manifest and reports where each resource id resolves.
krtest::ChildResult runGuest(const krtest::TempDirectory& home, const std::string& archive, const std::string& bundleId,
                             const json& hostManifest, std::vector<std::string> guestOptions,
                             const std::vector<std::string>& resourceIds) {
    krtest::writeFile(home / "manifest.json", hostManifest.dump());
    LoopbackSender sender(archive);
    krtest::ChildOptions options;
    options.args = std::move(guestOptions);
    options.args.insert(options.args.end(), {std::to_string(sender.port()), bundleId, (home / "manifest.json").string()});
    options.args.insert(options.args.end(), resourceIds.begin(), resourceIds.end());
    options.env["HOME"] = home.path().string();
    options.env["XDG_DATA_HOME"] = (home / "data").string();
    return krtest::runChild(KR_BUNDLE_GUEST, options);
}

TEST(KRBundleHostGuestTest, AGuestWithAnotherHomeResolvesEveryBundleIdToTheHostsBytes) {
    krtest::GameTree host;
    const fs::path swamp = host.mods / "swamp";
    const fs::path model = host.write(swamp, "models/RAPTOR.CAR", std::string(70000, 'r') + "tail");
    const fs::path skin = host.write(swamp, "models/RAPTOR_hd.png", "hd pixels");
    const fs::path sound = host.write(swamp, "sounds/fire.wav", "RIFF....");
    const fs::path map = host.write(swamp, "maps/AREA1.MAP", "map bytes");
    host.write(swamp, "menu.json", R"({"loadingImage": "@/art/loading.png"})");
    host.write(swamp, "art/loading.png", "loading");
    host.write(swamp, "scripts/evil.lua", "os.exit()");
    host.write(host.base, "game/base.car", "not sent");

    KRGameConfiguration config;
    config.basePath = host.base.string();
    config.map.mapPath = map.string();
    ConfigSpawn spawn;
    spawn.file = model.string();
    spawn.json = {{"file", model.string()}, {"hdMaterials", {{"hd", skin.string()}}}, {"script", (swamp / "scripts/evil.lua").string()}};
    config.spawns.push_back(spawn);
    KRGameConfiguration::WeaponConfig rifle;
    rifle.sounds.fire = sound.string();
    rifle.file = (host.base / "game/base.car").string();
    config.weaponSlots[1].push_back(rifle);

    KRResourceManifest manifest;
    capturedLog([&] {
        manifest = KRResourceManifest::build(config, host.base.string(), {});
        manifest.fingerprintContents();
    });
    ASSERT_TRUE(manifest.unsafeEntries().empty());
    std::vector<std::string> paths;
    for (const ManifestEntry& entry : manifest.entries)
        paths.push_back(entry.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"mods/swamp/art/loading.png", "mods/swamp/maps/AREA1.MAP",
                                               "mods/swamp/menu.json", "mods/swamp/models/RAPTOR.CAR",
                                               "mods/swamp/models/RAPTOR_hd.png", "mods/swamp/sounds/fire.wav"}));
    capturedLog([&] { ASSERT_TRUE(KRResourceBundle::createFromManifest(manifest)); });

    krtest::TempDirectory guestHome;
    json hostManifest = json::array();
    std::vector<std::string> ids;
    for (const ManifestEntry& entry : manifest.entries) {
        hostManifest.push_back({{"path", entry.path}, {"size", entry.size}, {"crc", entry.crc}});
        ids.push_back("bundle://" + manifest.bundleId + "/" + entry.path);
    }
    const krtest::ChildResult guest = runGuest(guestHome, krtest::readFile(KRResourceBundle::getBundlePath(manifest.bundleId)),
                                               manifest.bundleId, hostManifest, {}, ids);
    ASSERT_EQ(guest.exitCode, 0) << guest.out << guest.err;

    std::istringstream lines(guest.out);
    std::string line;
    std::size_t resolved = 0;
    while (std::getline(lines, line)) {
        if (!line.starts_with("resolved\t"))
            continue;
        std::istringstream fields(line.substr(9));
        std::string id, local, crc, size;
        std::getline(fields, id, '\t');
        std::getline(fields, local, '\t');
        std::getline(fields, crc, '\t');
        std::getline(fields, size, '\t');
        const ManifestEntry& entry = manifest.entries[resolved++];
        EXPECT_TRUE(PathResolver::startsWith(local, guestHome / "data/Tarvok/bundle_content" / manifest.bundleId)) << local;
        char expectedCrc[16];
        std::snprintf(expectedCrc, sizeof expectedCrc, "%08x", KRJoinFileCheck::contentCrc(entry.absolutePath));
        EXPECT_EQ(crc, expectedCrc) << id;
        EXPECT_EQ(size, std::to_string(entry.size)) << id;
    }
    EXPECT_EQ(resolved, manifest.entries.size());
}

TEST(KRBundleHostGuestTest, AGuestStopsWritingAnEntryTheMomentItOutgrowsTheHostsManifest) {
    // 40 MB of zeros compress to a few dozen KB; the host's manifest declares 1 KB.
    const std::string id = "bundle_0000b0b0";
    const std::string good = "small and honest";
    krtest::TempDirectory host;
    const fs::path archive = host / "bomb.zip";
    krtest::writeZip(archive, {{"mods/swamp/bomb/big.png", std::string(40u << 20, '\0')}, {"mods/swamp/ok.png", good}});
    krtest::writeFile(host / "ok.png", good);
    const json hostManifest = json::array({
        {{"path", "mods/swamp/bomb/big.png"}, {"size", 1024}, {"crc", 0}},
        {{"path", "mods/swamp/ok.png"}, {"size", good.size()}, {"crc", KRJoinFileCheck::contentCrc(host / "ok.png")}},
    });

    // The guest may not grow any file past the declared size and one unpacking buffer: unpacking
    // that writes more fails its write and reports a failed extraction instead of the refusal.
    krtest::TempDirectory guestHome;
    const std::string maxFileBytes = std::to_string(1024 + KRResourceBundle::kUnpackBlockBytes);
    const krtest::ChildResult guest =
        runGuest(guestHome, krtest::readFile(archive), id, hostManifest, {"--max-file-bytes", maxFileBytes}, {});
    EXPECT_EQ(guest.exitCode, 1) << guest.out << guest.err;
    EXPECT_THAT(guest.out, testing::HasSubstr("[Bundle] REJECTED mods/swamp/bomb/big.png from host: it unpacks to "
                                              "more than the 1024 bytes of the host's manifest\n"));
    EXPECT_THAT(guest.out, testing::Not(testing::HasSubstr("Failed to extract")));

    // The refused entry left neither its file nor its folder; the honest entry was unpacked.
    const fs::path unpacked = guestHome / "data/Tarvok/bundle_content" / id / "mods/swamp";
    EXPECT_FALSE(fs::exists(unpacked / "bomb"));
    EXPECT_EQ(krtest::readFile(unpacked / "ok.png"), good);
}

} // namespace
