// The game's online menus against the real listing server and a real game
// server, both in this process on loopback. One device: the app headless in
// this process, its frames interleaved with the servers' polls. Two devices:
// each app in a child process of its own (the game's managers are one per
// process, as on two phones) with its own data folder, driven by taps on its
// widgets by name; this process runs the servers and passes the room code from
// one device to the other. Every wait is bounded in real time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "FrontendFixture.h"
#include "app/AppOptions.h"
#include "app/GameApp.h"
#include "frontend/InfoPanel.h"
#include "frontend/SceneFlow.h"
#include "frontend/ShowPrivateRoom.h"
#include "match/LudoGameModeSelectionData.h"
#include "online/LobyPlayerScript.h"
#include "online/NetworkManagerSvrsScript.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Preferences.h"
#include "progression/CloudSave2.h"
#include "server/gameserver/GameServer.h"
#include "server/listing/ListingServer.h"

namespace ludo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr const char* kLoopback = "127.0.0.1";

// The listing server and one game server, polled by the caller.
struct Servers {
  // Both servers read their time from this value, and nothing here advances it: by their clock no
  // time passes, however long a test waits. It is declared before the servers and so outlives
  // them.
  double now = 1000;
  std::unique_ptr<server::ListingServer> listing;
  std::unique_ptr<server::GameServer> game;

  // The order matters: the game server's config needs the fleet port, which is known only once the
  // listing server has started. True means that exactly one game server has announced itself to
  // the listing within ten real seconds.
  bool Start() {
    server::ListingConfig lc;
    // Port 0 lets the system choose a free port, so runs side by side do not collide. The chosen
    // numbers are read back through port() and fleetPort().
    lc.port = 0;
    lc.fleetPort = 0;
    listing = std::make_unique<server::ListingServer>(lc);
    // The clock lambda holds `this`, so a started Servers must stay where it is: the fixtures keep
    // it behind a pointer or as a member, and moving it would leave both clocks reading the old
    // address.
    listing->SetClock([this] { return now; });
    if (!listing->Start()) return false;
    server::GameServerConfig gc;
    gc.listingHost = kLoopback;
    gc.listingPort = listing->fleetPort();
    game = std::make_unique<server::GameServer>(gc);
    game->SetClock([this] { return now; });
    if (!game->Start()) return false;
    // The limit is in real time because the servers' own clock stands still; with `now` in its
    // place this loop could run for ever.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (listing->liveServers() < 1 && Clock::now() < deadline) Poll(1);
    return listing->liveServers() == 1;
  }
  // The wait is given to the listing server alone. The game server gets 0, so one call does not
  // wait twice.
  void Poll(uint32_t ms = 0) {
    listing->Poll(ms);
    game->Poll(0);
  }
  uint16_t port() const { return listing->port(); }
};

// A UDP port on loopback that takes packets and answers none: a server that is down.
class SilentPort {
 public:
  // The address is zero-filled, so bind gets port 0 and the system picks one, which getsockname
  // reads back. Since the port is bound, the system takes the packets and sends no "port
  // unreachable" to the sender: a client has to wait out its own time limit, unlike with a closed
  // port.
  SilentPort() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentPort() { close(fd_); }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Null when the runtime's link is not of this type. ExpectBackAtTheMainMenu checks for that;
// callers that use the result directly rely on a booted main menu or match scene.
NetworkManagerSvrsScript* Manager(app::GameApp& app) {
  return dynamic_cast<NetworkManagerSvrsScript*>(NetworkManagerLink::Find(app.runtime()));
}

template <typename T>
T* WidgetOf(app::GameApp& app, const char* name) {
  GameObject* o = app.FindWidget(name);
  return o ? o->GetComponent<T>() : nullptr;
}

// A name that no widget has also gives false. When a widget is renamed, change it here too, as an
// EXPECT_FALSE on the old name would go on passing.
bool Shown(app::GameApp& app, const char* name) {
  GameObject* o = app.FindWidget(name);
  return o && o->activeInHierarchy();
}

// A missing widget gives a marker, such as "<no InfoPanelText>", so a failed comparison names the
// widget and is not mistaken for an empty text.
std::string TextOf(app::GameApp& app, const char* name) {
  Text* t = WidgetOf<Text>(app, name);
  return t ? t->text : std::string("<no ") + name + ">";
}

// The record must have the name first, as the local profile is then filled from it. The device
// scripts call this before any tap, so that the name is in place when the search starts.
void SetPlayerName(app::GameApp& app, const std::string& name) {
  CloudSave2::instance->myCloudDataLudo->nameClient = name;
  app::FillLocalProfileFromRecord(app.runtime());
}

// The main menu's front, the message panel showing `message`, no connection.
void ExpectBackAtTheMainMenu(app::GameApp& app, const std::string& message) {
  EXPECT_EQ(app.runtime().activeSceneName(), SceneNames::MainMenu);
  EXPECT_TRUE(Shown(app, "PlayButton")) << "the menu's front";
  EXPECT_FALSE(Shown(app, "OnlinePanelsDim"));
  EXPECT_TRUE(Shown(app, "InfoPanel"));
  EXPECT_EQ(TextOf(app, "InfoPanelText"), message);
  NetworkManagerSvrsScript* nm = Manager(app);
  // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
  ASSERT_NE(nm, nullptr);
  EXPECT_FALSE(nm->isNetworkActive());
  EXPECT_FALSE(nm->SelectionData()->bFindingServer);
}

// --- one device in this process

class OnlineAppTest : public testing::DataFolderTest {
 protected:
  // The app goes first, while the servers it may be connected to still exist, then the servers,
  // and the base fixture's own clean-up last.
  void TearDown() override {
    app.reset();
    servers.reset();
    DataFolderTest::TearDown();
  }
  void StartServers() {
    servers = std::make_unique<Servers>();
    ASSERT_TRUE(servers->Start());
  }
  void Start(uint16_t mainPort) {
    // The old app must be gone before the new one is made, since the managers are one per process.
    // Assigning over the pointer would build the second app while the first still lives.
    app.reset();
    Preferences::Reset();
    app::GameAppConfig config;
    config.sound = false;
    config.mainServer = app::ServerAddress{kLoopback, mainPort};
    app = std::make_unique<app::GameApp>(config);
    app->Boot(SceneNames::MainMenu);
    Frames(3);
  }
  // The servers are polled before the app's frame, so what the app sent in one frame is handled
  // before its next. Tests without StartServers have no servers, hence the check. The short sleep
  // gives loopback traffic real time to arrive.
  void Frame() {
    if (servers) servers->Poll(0);
    app->Frame();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // The condition is tested before each frame, so one that already holds runs no frame, and once
  // more after the deadline, so that the last frame's result still counts.
  bool Until(const std::function<bool()>& done, int realSeconds = 10) {
    const auto deadline = Clock::now() + std::chrono::seconds(realSeconds);
    while (Clock::now() < deadline) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  void Tap(const char* widget, int frames = 2) {
    ASSERT_TRUE(app->TapWidget(widget)) << widget << " is not on screen";
    Frames(frames);
  }
  // At 60 frames a second, 90 frames are 1.5 s of game time and 70 about 1.2 s. By then the next
  // button must be on screen, or the next Tap fails.
  void OpenOnline() {
    Tap("PlayButton", 90);
    Tap("OnlineMultiplayerButton", 70);
  }
  std::unique_ptr<Servers> servers;
  std::unique_ptr<app::GameApp> app;
};

TEST_F(OnlineAppTest, TheServerFlagIsCheckedStoredAndUsed) {
  struct Case {
    std::vector<std::string> args;
    // What ParseOptions is expected to return: -1 for accepted options, 2 for refused ones, 0 for
    // --help.
    int code;
  };
  // The port cases sit at the edges of the range: 0 and 65536 are the nearest values outside 1 to
  // 65535. An address with colons in its host part is refused as well.
  const std::vector<Case> cases = {
      {{"--server", "10.1.2.3:6000"}, -1},  {{"--server", "game.example.org:5121"}, -1},
      {{"--server", "10.1.2.3"}, 2},        {{"--server", ":5121"}, 2},
      {{"--server", "10.1.2.3:"}, 2},       {{"--server", "10.1.2.3:0"}, 2},
      {{"--server", "10.1.2.3:65536"}, 2},  {{"--server", "10.1.2.3:51x1"}, 2},
      {{"--server", "a b:5121"}, 2},        {{"--server", "::1:5121"}, 2},
      {{"--width", "5"}, 2},                {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> words = {"ludo"};
    // All words must be in before their pointers are taken below: a growing vector moves its
    // strings, and a short string keeps its characters inside itself, so earlier pointers would
    // dangle.
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // Made anew for each case, so a server set by one case cannot make the next one pass.
    app::AppOptions options;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app::ParseOptions(static_cast<int>(argv.size()), argv.data(), options), c.code);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    if (c.code == -1 && c.args[0] == "--server") {
      EXPECT_TRUE(options.server);
    }
  }
  {
    std::string a0 = "ludo", a1 = "--server", a2 = "10.1.2.3:6000", a3 = "--link", a4 = "https://pawnix.example/%x";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
    app::AppOptions options;
    ASSERT_EQ(app::ParseOptions(5, argv, options), -1);
    EXPECT_EQ(options.server, (app::ServerAddress{"10.1.2.3", 6000}));
    EXPECT_EQ(options.link, "https://pawnix.example/%x");
  }

  // Given once, the address is the manager's in this run and in later ones.
  Start(6000);
  EXPECT_EQ(Manager(*app)->MainServerIPAddress, kLoopback);
  EXPECT_EQ(Manager(*app)->MainServerPort, 6000);
  // The transport starts out at the main server's port. It changes when a search moves on to a
  // game server, which the Stop test uses as its sign of that move.
  EXPECT_EQ(Manager(*app)->transportPort, 6000);
  app.reset();
  Preferences::Reset();
  // This config gives no server address, so the 6000 expected below can only come from what the
  // first app stored.
  app = std::make_unique<app::GameApp>(app::GameAppConfig{});
  app->Boot(SceneNames::MainMenu);
  EXPECT_EQ(Manager(*app)->MainServerPort, 6000) << "stored";
  EXPECT_FALSE(Manager(*app)->isNetworkActive()) << "nothing connects before a search";
  // A stored value that is not an address gives the default.
  app.reset();
  // 70000 is above 65535, the highest port, so the stored pair is no address and the app falls
  // back to port 5121.
  Preferences::SetInt(app::kMainServerPortKey, 70000);
  Preferences::Reset();
  app::GameAppConfig config;
  // The link has a port of its own, 7001. The checks below expect the main server to stay at 5121
  // and the link to be kept as it came.
  config.receivedLink = "https://pawnix.example/%127.0.0.1%7001%3#ABCDEFGH";
  app = std::make_unique<app::GameApp>(config);
  app->Boot(SceneNames::MainMenu);
  EXPECT_EQ(Manager(*app)->MainServerIPAddress, kLoopback);
  EXPECT_EQ(Manager(*app)->MainServerPort, 5121);
  EXPECT_EQ(app->receivedLink, config.receivedLink) << "handed over at start-up";
}

// Find a match -> 2 -> the search is on a game server -> Stop: the main menu with
// a message, no connection, and no search starts again by itself.
TEST_F(OnlineAppTest, TheStopButtonEndsASearchAtTheMainMenu) {
  StartServers();
  Start(servers->port());
  OpenOnline();
  Tap("PlayOnline", 40);
  Tap("subMenu_1_PlayOnlinePanel/TwoPlayers", 1);
  EXPECT_TRUE(Shown(*app, "OnlineSearchingPannel"));
  EXPECT_EQ(TextOf(*app, "OnlineSearchingText"), "Searching...");
  NetworkManagerSvrsScript* nm = Manager(*app);
  // There is no local player until the connection has made one, so the pointer is tested first. No
  // second device joins in this test, so the player is still waiting when Stop is tapped.
  ASSERT_TRUE(Until([&] { return nm->GetOnlineLocalPlayer() && nm->GetOnlineLocalPlayer()->isWaitingForMatchStart(); }));
  EXPECT_NE(nm->transportPort, servers->port()) << "on the game server";
  // Noted before the tap, so that any search started during the 600 frames below shows up as a
  // higher count.
  const int searches = nm->searchesOnMainServer;
  Tap("PublicOnlineSearchStopButton", 3);
  ExpectBackAtTheMainMenu(*app, ShowPrivateRoom::kSearchStoppedText);
  Frames(600);  // ten seconds: longer than any wait before a new search
  EXPECT_FALSE(nm->isNetworkActive());
  EXPECT_EQ(nm->searchesOnMainServer, searches);
  EXPECT_FALSE(nm->bShowReconnectButton);
  EXPECT_FALSE(Shown(*app, "ReconnectButton"));
  // The next search: the message about the last one goes.
  OpenOnline();
  Tap("PlayOnline", 40);
  Tap("subMenu_1_PlayOnlinePanel/TwoPlayers", 1);
  EXPECT_TRUE(Shown(*app, "OnlineSearchingPannel"));
  EXPECT_FALSE(Shown(*app, "InfoPanel"));
}

// The main server does not answer: the search ends at the main menu with a
// message instead of searching again and again.
TEST_F(OnlineAppTest, AServerThatCannotBeReachedEndsTheSearchWithAMessage) {
  SilentPort down;
  Start(down.port());
  OpenOnline();
  Tap("PlayOnline", 40);
  Tap("subMenu_1_PlayOnlinePanel/ThreePlayers", 1);
  EXPECT_TRUE(Shown(*app, "OnlineSearchingPannel"));
  NetworkManagerSvrsScript* nm = Manager(*app);
  // Thirty seconds in place of the usual ten, because the silent port gives no refusal and the
  // attempt has to run into its own time limit.
  ASSERT_TRUE(Until([&] { return Shown(*app, "InfoPanel"); }, 30)) << "the connection attempt ends";
  Frames(2);
  ExpectBackAtTheMainMenu(*app, OnlineNoticeText(OnlineNotice::MainServerUnreachable));
  Frames(600);
  // The app is new in this test, so 1 is the search tapped above; a retry during the 600 frames
  // would make it 2.
  EXPECT_EQ(nm->searchesOnMainServer, 1);
  EXPECT_FALSE(nm->isNetworkActive());
}

// A typed code that names no room: the main menu with a message.
TEST_F(OnlineAppTest, AnUnknownRoomCodeReturnsToTheMainMenuWithAMessage) {
  StartServers();
  Start(servers->port());
  OpenOnline();
  Tap("PlayWithFriends", 5);
  ASSERT_TRUE(Shown(*app, "PrivateRoomChoicePanel"));
  // With no code typed the join button cannot be pressed; the text set next is what makes the tap
  // below possible.
  EXPECT_FALSE(WidgetOf<Button>(*app, "JoinLobbyButton")->interactable);
  WidgetOf<InputField>(*app, "JoinLobbyPassInputTextField")->SetText("abcdefgh");
  EXPECT_EQ(WidgetOf<InputField>(*app, "JoinLobbyPassInputTextField")->text(), "ABCDEFGH") << "codes are capitals";
  Tap("JoinLobbyButton", 1);
  EXPECT_EQ(TextOf(*app, "OnlineSearchingText"), "Searching...");
  ASSERT_TRUE(Until([&] { return Shown(*app, "InfoPanel"); }));
  Frames(2);
  ExpectBackAtTheMainMenu(*app, OnlineNoticeText(OnlineNotice::RoomNotFound));
}

// --- two devices, each its own process

// The child's side: its app, its line to the test, and bounded waits.
class DeviceSide {
 public:
  DeviceSide(app::GameApp& app, int in, int out) : app(app), in_(in), out_(out) {}
  app::GameApp& app;
  std::string error;
  std::string heard;  // the last line from the test

  void Say(const std::string& line) {
    std::string l = line + "\n";
    if (write(out_, l.data(), l.size()) < 0) error = "cannot write to the test";
  }
  // A frame of 1/60 s, then a short real pause, so that the other device and the
  // servers keep up (game time runs about ten times faster than real time).
  void Step() {
    app.Frame();
    // The pipe is non-blocking, so read returns -1 when nothing waits and the frame goes on at
    // once.
    char buffer[256];
    ssize_t n;
    while ((n = read(in_, buffer, sizeof buffer)) > 0) pending_.append(buffer, static_cast<size_t>(n));
    // A line may come in pieces: "code ABCD" stays in pending_ until "EFGH" and the line end
    // arrive. If several lines are complete in one step, `heard` keeps the last.
    for (size_t eol; (eol = pending_.find('\n')) != std::string::npos; pending_.erase(0, eol + 1))
      heard = pending_.substr(0, eol);
    std::this_thread::sleep_for(std::chrono::microseconds(1500));
  }
  // On failure the text names what was awaited and the scene the app was in, and RunChild sends it
  // to the test. Two full waits of 20 s use up the 40 s that Run allows a pair of devices.
  bool Until(const std::function<bool()>& done, const std::string& what, int realSeconds = 20) {
    const auto deadline = Clock::now() + std::chrono::seconds(realSeconds);
    while (Clock::now() < deadline) {
      if (done()) return true;
      Step();
    }
    if (done()) return true;
    error = "waited in vain for " + what + " (scene " + app.runtime().activeSceneName() + ")";
    return false;
  }
  // Scripts report by return value and `error`, not by gtest macros: a failure recorded in the
  // child's copy of gtest would not reach the test process.
  bool Tap(const char* widget, int frames) {
    if (!app.TapWidget(widget)) {
      error = std::string(widget) + " is not on screen";
      return false;
    }
    for (int i = 0; i < frames; ++i) Step();
    return true;
  }
  // Keeps an error that is already set, so the first cause is the one reported.
  bool Expect(bool ok, const std::string& what) {
    if (!ok && error.empty()) error = what;
    return ok;
  }

 private:
  int in_, out_;
  std::string pending_;
};

using DeviceScript = std::function<bool(DeviceSide&)>;

// A device in a child process: a headless app on its own data folder, with the
// main server at `port`, running `script`. Its log goes to "device.log" there.
class Device {
 public:
  Device(std::string name, const fs::path& folder, uint16_t port, DeviceScript script) : name(std::move(name)) {
    fs::create_directories(folder);
    logFile_ = folder / "device.log";
    int toChild[2], fromChild[2];
    // On this early return pid_ stays -1, so started() is false and Run stops at its first check.
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    // Flushes before the fork, or text still waiting in the stdio buffers would be copied into the
    // child and could come out a second time in its log.
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(fromChild[0]);
      fcntl(toChild[0], F_SETFL, O_NONBLOCK);
      int log = open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 1);
      dup2(log, 2);
      // Stays 3 if the app or the script throws, which tells that apart from a script that
      // returned false, whose code is 1.
      int code = 3;
      try {
        code = RunChild(folder, port, script, toChild[0], fromChild[1]);
      } catch (...) {
      }
      // _exit and not a return: the child is a copy of the test program and would otherwise run on
      // through the rest of the test and its clean-up.
      _exit(code);
    }
    // The parent gives up the child's ends. While it held the writing end of fromChild, its own
    // reads could not see the end of the stream when the child is gone.
    close(toChild[0]);
    close(fromChild[1]);
    to_ = toChild[1];
    from_ = fromChild[0];
    fcntl(from_, F_SETFL, O_NONBLOCK);
  }
  // A child still running, for instance after Run's time limit, is killed and then waited for, so
  // no zombie stays. One whose exit code Read has collected is left alone, as its process id may
  // belong to another process by then.
  ~Device() {
    if (running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
  }
  bool started() const { return pid_ > 0; }
  // Tells the state as of the last Read, the place where exitCode is set; a loop on running() has
  // to keep calling Read.
  bool running() const { return pid_ > 0 && !exitCode; }
  // New lines from the device; notices its end.
  std::vector<std::string> Read() {
    std::vector<std::string> lines;
    char buffer[256];
    ssize_t n;
    while ((n = read(from_, buffer, sizeof buffer)) > 0) pending_.append(buffer, static_cast<size_t>(n));
    for (size_t eol; (eol = pending_.find('\n')) != std::string::npos; pending_.erase(0, eol + 1))
      lines.push_back(pending_.substr(0, eol));
    said.insert(said.end(), lines.begin(), lines.end());
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child lives, so the poll loop is not held up. A
    // child ended by a signal has no exit code of its own and is given 128.
    if (running() && waitpid(pid_, &status, WNOHANG) == pid_) exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return lines;
  }
  void Send(const std::string& line) {
    std::string l = line + "\n";
    if (write(to_, l.data(), l.size()) < 0) ADD_FAILURE() << "cannot write to " << name;
  }
  bool Said(const std::string& line) const { return std::find(said.begin(), said.end(), line) != said.end(); }
  std::string LogTail() const {
    std::ifstream f(logFile_);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    std::string out;
    // The last 25 lines: with 40 the loop starts at 15, with 10 at 0. The size is compared first
    // because the subtraction is unsigned and would wrap round.
    for (size_t i = lines.size() > 25 ? lines.size() - 25 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
  }

  std::string name;
  std::optional<int> exitCode;
  std::vector<std::string> said;

 private:
  static int RunChild(const fs::path& folder, uint16_t port, const DeviceScript& script, int in, int out) {
    // The folder is set before the preferences are reset and the app is made, so that this device
    // works on its own data and not on the folder inherited from the test.
    DataFolder::Set(folder);
    Preferences::Reset();
    // Both devices are copies of one process and would start with the same generator state; the
    // process id gives each its own sequence.
    Random::Global().Seed(static_cast<uint32_t>(getpid()));
    bool ok = false;
    std::string error;
    {
      app::GameAppConfig config;
      config.sound = false;
      config.mainServer = app::ServerAddress{kLoopback, port};
      app::GameApp app(config);
      app.Boot(SceneNames::MainMenu);
      app.Frames(3);
      DeviceSide side(app, in, out);
      ok = script(side);
      // The closing line is there for the failure report; whether the device passed is judged by
      // the exit code.
      side.Say(ok ? "done" : "fail " + side.error);
    }
    return ok ? 0 : 1;
  }
  fs::path logFile_;
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string pending_;
};

class TwoDeviceTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    ASSERT_TRUE(servers.Start());
  }
  // Polls the servers and the devices until both devices end (at most 40 s);
  // `relay` sees each line a device says.
  void Run(Device& a, Device& b, const std::function<void(Device& from, const std::string&)>& relay) {
    ASSERT_TRUE(a.started() && b.started());
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    // The servers run in this process, so they answer the devices only while this loop turns. The
    // 1 ms given to Poll keeps it from spinning.
    while ((a.running() || b.running()) && Clock::now() < deadline) {
      servers.Poll(1);
      for (Device* d : {&a, &b})
        for (const std::string& line : d->Read()) relay(*d, line);
    }
    for (Device* d : {&a, &b}) {
      // A device that did not end in time has an empty exitCode, which does not equal 0 either, so
      // running out of time fails here too.
      EXPECT_EQ(d->exitCode, 0) << d->name << " said:\n"
                                << [&] {
                                     std::string s;
                                     for (auto& l : d->said) s += "  " + l + "\n";
                                     return s;
                                   }() << "its log ends:\n"
                                << d->LogTail();
    }
  }
  Servers servers;
};

// Play -> Online -> Find a match -> 2 on both devices: one match, both in "LudoScene1".
TEST_F(TwoDeviceTest, TwoDevicesMeetInAPublicTwoSeatMatch) {
  auto script = [](const std::string& name) {
    // The name is captured by value because the inner function is used after the outer call has
    // returned.
    return [name](DeviceSide& d) {
      SetPlayerName(d.app, name);
      // The chain stops at the first tap that fails, so `error` names that widget. The last tap
      // runs a single frame, so that the searching panel is checked before a match can replace it.
      if (!(d.Tap("PlayButton", 90) && d.Tap("OnlineMultiplayerButton", 70) && d.Tap("PlayOnline", 40) &&
            d.Tap("subMenu_1_PlayOnlinePanel/TwoPlayers", 1)))
        return false;
      if (!d.Expect(TextOf(d.app, "OnlineSearchingText") == "Searching..." && Shown(d.app, "OnlineSearchingPannel"),
                    "no searching panel"))
        return false;
      if (!d.Until([&] { return d.app.runtime().activeSceneName() == SceneNames::LudoScene1; }, "the match scene"))
        return false;
      NetworkManagerSvrsScript* nm = Manager(d.app);
      if (!d.Expect(nm->playersMatch && nm->playersMatch->bMatchStarted && nm->playersMatch->gameType == 2 &&
                        !nm->playersMatch->bPrivateMatch,
                    "no started public match of two"))
        return false;
      std::string names;
      // Names are joined in seat order with commas, so Ana in the first of two seats says "seat 0
      // of Ana,Bob".
      for (const auto& p : nm->PlayerProfilesInfoes) names += (names.empty() ? "" : ",") + p.Name;
      d.Say("seat " + std::to_string(nm->plrIndex) + " of " + names);
      return true;
    };
  };
  Device a("Ana", folder_ / "ana", servers.port(), script("Ana"));
  Device b("Bob", folder_ / "bob", servers.port(), script("Bob"));
  Run(a, b, [](Device&, const std::string&) {});
  // Both see the same two seats, each in its own.
  const std::set<std::string> seats = {"seat 0 of Ana,Bob", "seat 1 of Ana,Bob", "seat 0 of Bob,Ana", "seat 1 of Bob,Ana"};
  std::vector<std::string> lines;
  for (Device* d : {&a, &b})
    for (const auto& l : d->said)
      if (l.rfind("seat ", 0) == 0) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u);
  // The first six characters are "seat 0" or "seat 1"; from the tenth on, after "seat 0 of ",
  // comes the name list.
  EXPECT_NE(lines[0].substr(0, 6), lines[1].substr(0, 6)) << "two different seats";
  EXPECT_EQ(lines[0].substr(10), lines[1].substr(10)) << "the same seat list";
  EXPECT_TRUE(seats.count(lines[0])) << lines[0];
}

// Ana creates a room and reads its code; Bob types it. Both see the room with
// the code and both seats, then both reach "LudoScene1".
TEST_F(TwoDeviceTest, TwoDevicesMeetInAPrivateRoomByItsCode) {
  // Used by both devices with the same expectations: the creator is in slot 1 and the guest in
  // slot 2 on either screen, and a room of two shows no third slot.
  auto roomWithBoth = [](DeviceSide& d, const std::string& code) {
    return Shown(d.app, "CreateLobby_panel") && TextOf(d.app, "RoomCodeTextField") == code &&
           TextOf(d.app, "ConnectedPlayerSlot1Name") == "Ana" && TextOf(d.app, "ConnectedPlayerSlot2Name") == "Bob" &&
           !Shown(d.app, "ConnectedPlayerSlot3") && !Shown(d.app, "OnlineSearchingPannel");
  };
  auto inMatch = [](DeviceSide& d) {
    return d.Until([&] { return d.app.runtime().activeSceneName() == SceneNames::LudoScene1; }, "the match scene") &&
           d.Expect(Manager(d.app)->playersMatch && Manager(d.app)->playersMatch->bPrivateMatch, "no private match");
  };
  // The script runs in the forked child, on copies of the captured variables. What it changes
  // there is not seen by the test, so the code has to travel through Say and Send.
  Device a("Ana", folder_ / "ana", servers.port(), [&](DeviceSide& d) {
    SetPlayerName(d.app, "Ana");
    if (!(d.Tap("PlayButton", 90) && d.Tap("OnlineMultiplayerButton", 70) && d.Tap("PlayWithFriends", 5) &&
          d.Tap("CreateLobbyButton", 1)))
      return false;
    if (!d.Expect(TextOf(d.app, "OnlineSearchingText") == "Creating...", "not creating")) return false;
    std::string code;
    // The code is read inside the wait, so the one tested is the one kept. While the field is
    // missing, TextOf gives a marker of 22 characters, which the length of 8 rules out.
    if (!d.Until([&] {
          code = TextOf(d.app, "RoomCodeTextField");
          return Shown(d.app, "CreateLobby_panel") && code.size() == 8;
        }, "the room and its code"))
      return false;
    if (!d.Expect(TextOf(d.app, "ConnectedPlayerSlot1Name") == "Ana" && Shown(d.app, "ConnectedPlayerSlot2") &&
                      TextOf(d.app, "ConnectedPlayerSlot2Name") == " ",
                  "the room's seats before Bob"))
      return false;
    // Said only after the check of the empty second slot: Bob cannot join before he has the code,
    // so he cannot fill the slot too early.
    d.Say("code " + code);
    if (!d.Until([&] { return roomWithBoth(d, code); }, "Bob in the room")) return false;
    d.Say("room with both");
    return inMatch(d);
  });
  Device b("Bob", folder_ / "bob", servers.port(), [&](DeviceSide& d) {
    SetPlayerName(d.app, "Bob");
    if (!(d.Tap("PlayButton", 90) && d.Tap("OnlineMultiplayerButton", 70) && d.Tap("PlayWithFriends", 5)))
      return false;
    if (!d.Until([&] { return d.heard.rfind("code ", 0) == 0; }, "the code")) return false;
    // Skips the five characters of "code ", so "code ABCDEFGH" gives "ABCDEFGH".
    const std::string code = d.heard.substr(5);
    WidgetOf<InputField>(d.app, "JoinLobbyPassInputTextField")->SetText(code);
    if (!d.Tap("JoinLobbyButton", 1)) return false;
    if (!d.Expect(TextOf(d.app, "OnlineSearchingText") == "Searching...", "not searching")) return false;
    if (!d.Until([&] { return roomWithBoth(d, code); }, "the room with both")) return false;
    d.Say("room with both");
    return inMatch(d);
  });
  // Runs in the test process, the one place that holds both pipes. Only Ana's code line is passed
  // on; everything else stays in `said` for the checks and the failure report.
  Run(a, b, [&](Device& from, const std::string& line) {
    if (&from == &a && line.rfind("code ", 0) == 0) b.Send(line);
  });
  EXPECT_TRUE(a.Said("room with both"));
  EXPECT_TRUE(b.Said("room with both"));
}

}  // namespace
}  // namespace ludo
