// The layer on real sockets: a server and several clients on loopback in one
// process, pumped step by step.
#include <gtest/gtest.h>

#include <limits>

#include "platform/net/NetTestKit.h"
#include "WireBytes.h"
#include "platform/scene/Runtime.h"

namespace ludo {
namespace {
using nettest::CallBytes;
using nettest::F32;
using nettest::I32;

using namespace nettest;
using Bytes = std::vector<uint8_t>;

// Keeps a server, ordinary clients and raw peers in one process. Network traffic moves only while
// something services the endpoints, normally the shared loop, so tests send first, then pump until
// a condition holds, and only then compare.
class NetTest : public ::testing::Test {
 protected:
  void StartServer(const NetLimits& limits = {}) {
    server = std::make_unique<NetServer>(serverRuntime, limits);
    // Port 0 lets the system choose a free port, so parallel runs do not collide; clients read the
    // real one from port().
    ASSERT_TRUE(server->Start(kLoopback, 0));
    ASSERT_NE(server->port(), 0);
    server->onConnected = [this](ConnectionId id) { serverConnects.push_back(id); };
    server->onDisconnected = [this](ConnectionId id, DisconnectReason r) { serverDisconnects.push_back({id, r}); };
    loop.Add([this] {
      // The loop keeps this callback for the whole test, while a test may destroy the server in
      // between, hence the check.
      if (server) server->Service(0);
    });
  }
  // Starts connecting and returns before the connection stands; the caller has to pump the loop.
  // The returned reference and those held by the callbacks stay valid when more devices are added,
  // because the vector stores pointers and the devices themselves do not move.
  Device& AddDevice(const NetLimits& limits = {}) {
    devices.push_back(std::make_unique<Device>(limits));
    Device& d = *devices.back();
    d.client.onConnected = [&d] { ++d.connects; };
    d.client.onDisconnected = [&d](DisconnectReason r) { d.disconnects.push_back(r); };
    loop.Add(d.client);
    // EXPECT is used because an ASSERT cannot leave a function that returns a value.
    EXPECT_TRUE(d.client.Connect(kLoopback, server->port()));
    return d;
  }
  // Connects `n` devices and waits until each sees every object of the group.
  void ConnectDevices(int n) {
    for (int i = 0; i < n; ++i) AddDevice();
    ASSERT_TRUE(loop.Until([&] {
      for (auto& d : devices) {
        // An object per device is expected, so this wait fits one shared group without raw peers
        // connected beforehand: a raw peer's object would raise the count past the number of
        // devices.
        if (!d->client.isConnected() || d->client.Objects().size() != devices.size()) return false;
      }
      return true;
    }));
  }
  // Adds a peer that sends bytes without a NetClient's checks on the sending side. It returns once
  // the peer knows its own object id, which tests need in order to address a call.
  RawPeer& AddRawPeer(const NetLimits& limits = {}) {
    raws.push_back(std::make_unique<RawPeer>(limits));
    RawPeer& r = *raws.back();
    loop.Add(r);
    r.Connect(server->port());
    EXPECT_TRUE(loop.Until([&] { return r.ownNetId != kNoNetId; }));
    return r;
  }
  NetClient& client(size_t i) { return devices[i]->client; }
  // This is null until the client's own object has been spawned.
  NetPlayer* own(size_t i) { return client(i).localPlayer(); }
  // Counts calls of `id` arriving at each endpoint, with the call's details.
  void Count(NetEndpoint& e, MessageId id, std::vector<NetCall>* into = nullptr, std::vector<NetMessage>* msgs = nullptr) {
    // Calls are counted per endpoint and not per message, so several ids registered on one client
    // add up. The optional vectors are captured as pointers and must outlive the last call that
    // can arrive.
    e.SetHandler(id, [this, into, msgs, &e](const NetCall& c) {
      ++calls[&e];
      if (into) into->push_back(c);
      if (msgs) msgs->push_back(c.message);
    });
  }

  // What the callbacks write to outlives the endpoints.
  std::vector<ConnectionId> serverConnects;
  std::vector<std::pair<ConnectionId, DisconnectReason>> serverDisconnects;
  std::map<NetEndpoint*, int> calls;
  Loop loop;
  // Declared before the server, so it is destroyed after the server that was built on it.
  Runtime serverRuntime;
  std::unique_ptr<NetServer> server;
  std::vector<std::unique_ptr<Device>> devices;
  std::vector<std::unique_ptr<RawPeer>> raws;
};

TEST_F(NetTest, EachConnectionGetsOnePlayerObjectItsClientOwns) {
  StartServer();
  ConnectDevices(3);
  EXPECT_EQ(serverConnects.size(), 3u);
  EXPECT_EQ(server->connectionCount(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(devices[i]->connects, 1);
    NetPlayer* mine = own(i);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->owner(), client(i).connectionId());
    EXPECT_TRUE(mine->isClient());
    int local = 0;
    // The client sees all three objects of the group but may regard just one of them as its own.
    for (NetPlayer* p : client(i).Objects()) {
      local += p->isLocalPlayer();
      // The same identity and owner as on the server.
      NetPlayer* onServer = server->FindObject(p->netId());
      ASSERT_NE(onServer, nullptr);
      EXPECT_EQ(onServer->owner(), p->owner());
      // The lookup by connection and the lookup by object id must lead to the same server object.
      EXPECT_EQ(server->PlayerOf(p->owner()), onServer);
    }
    EXPECT_EQ(local, 1);
  }
  // The server holds the objects of all its clients and is the local player of none.
  for (NetPlayer* p : server->Objects()) {
    EXPECT_FALSE(p->isLocalPlayer());
    EXPECT_TRUE(p->isServer());
  }
}

TEST_F(NetTest, DisconnectEndsTheObjectEverywhereAndLoadsTheOfflineScene) {
  StartServer();
  ConnectDevices(3);
  std::vector<std::string> loaded;
  client(1).SetOfflineScene("MainMenu");
  client(1).SetSceneLoader([&](const std::string& s) { loaded.push_back(s); });
  // Taken before the stop, so that the server's later report can be matched to this client.
  const ConnectionId leaving = client(1).connectionId();

  client(1).Stop();
  // No pumping happens between Stop() and these checks: the stopping client reports, loads its
  // scene and drops its objects within the call itself.
  EXPECT_EQ(devices[1]->disconnects, std::vector<DisconnectReason>{DisconnectReason::Requested});
  EXPECT_EQ(loaded, std::vector<std::string>{"MainMenu"});
  EXPECT_TRUE(client(1).Objects().empty());
  EXPECT_EQ(client(1).state(), NetClient::State::Stopped);
  // The server and the remaining clients learn of the departure over the network, so this part
  // needs the loop.
  ASSERT_TRUE(loop.Until([&] {
    return serverDisconnects.size() == 1 && client(0).Objects().size() == 2 && client(2).Objects().size() == 2;
  }));
  EXPECT_EQ(serverDisconnects[0].first, leaving);
  EXPECT_EQ(server->PlayerOf(leaving), nullptr);
  EXPECT_EQ(server->Objects().size(), 2u);

  // The server stopping ends every client, each with its offline scene.
  client(0).SetOfflineScene("MainMenu");
  client(0).SetSceneLoader([&](const std::string& s) { loaded.push_back(s); });
  server->Stop();
  ASSERT_TRUE(loop.Until([&] { return !devices[0]->disconnects.empty() && !devices[2]->disconnects.empty(); }));
  EXPECT_EQ(devices[0]->disconnects[0], DisconnectReason::ServerStopping);
  // One load came from client 1 earlier and one from client 0 now; client 2 was given no offline
  // scene.
  EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(NetTest, DestroyingARunningServerReportsNothing) {
  StartServer();
  ConnectDevices(1);
  int reports = 0;
  // Replaces the fixture's callback, so that a report made during destruction would be counted
  // here.
  server->onDisconnected = [&](ConnectionId, DisconnectReason) { ++reports; };
  server.reset();  // a callback's captures may already be gone at this point
  EXPECT_EQ(reports, 0);
  // The silence concerns the server's own callback; the client is still told why its connection
  // ended.
  ASSERT_TRUE(loop.Until([&] { return !devices[0]->disconnects.empty(); }));
  EXPECT_EQ(devices[0]->disconnects[0], DisconnectReason::ServerStopping);
}

TEST_F(NetTest, OfflineSceneLoadsThroughTheRuntimeWhenAConnectFails) {
  // Nobody listens on the port a stopped server had.
  uint16_t deadPort;
  {
    // The inner block ends the probe before the client connects, which leaves a port number that
    // was valid a moment ago but has no listener.
    NetServer probe(serverRuntime);
    ASSERT_TRUE(probe.Start(kLoopback, 0));
    deadPort = probe.port();
  }
  Runtime runtime;
  bool menuBuilt = false;
  runtime.RegisterScene("MainMenu", [&](Runtime&) { menuBuilt = true; });
  NetLimits quick;
  // Short timeouts make the failed connection end within a fraction of a second instead of holding
  // up the test run.
  quick.timeoutMinMs = 100;
  quick.timeoutMaxMs = 300;
  NetClient c(runtime, quick);
  c.SetOfflineScene("MainMenu");
  // From here the client is serviced by the runtime's ticks, so the fixture's loop plays no part
  // in this test.
  c.PumpFromFrames(true);
  std::vector<DisconnectReason> reasons;
  c.onDisconnected = [&](DisconnectReason r) { reasons.push_back(r); };
  ASSERT_TRUE(c.Connect(kLoopback, deadPort));
  for (int i = 0; i < 2000 && reasons.empty(); ++i) {
    runtime.Tick(1.0 / 60);
    // The tick length is simulated, but ENet measures its timeouts in real time. Sleeping a
    // millisecond per round gives the attempt at least two seconds to fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], DisconnectReason::TimedOut);
  // The scene load is requested while the disconnect is being reported, so one more frame gives it
  // time to take place.
  runtime.Tick(1.0 / 60);
  EXPECT_TRUE(menuBuilt);
  EXPECT_EQ(runtime.activeSceneName(), "MainMenu");
}

TEST_F(NetTest, RuntimeFramesPumpTheLayer) {
  StartServer();
  Runtime runtime;
  NetClient c(runtime);
  c.PumpFromFrames(true);
  ASSERT_TRUE(c.Connect(kLoopback, server->port()));
  for (int i = 0; i < 2000 && !c.localPlayer(); ++i) {
    runtime.Tick(1.0 / 60);
    // The fixture's loop is not running here, so the server has to be serviced by hand between the
    // client's frames.
    server->Service(1);
  }
  ASSERT_NE(c.localPlayer(), nullptr);
  EXPECT_EQ(c.localPlayer()->owner(), c.connectionId());
  c.PumpFromFrames(false);
}

TEST_F(NetTest, CommandsClientCallsAndTargetedCallsReachWhomTheirRowsSay) {
  StartServer();
  ConnectDevices(3);
  std::vector<NetCall> atServer;
  std::vector<NetMessage> serverMsgs;
  Count(*server, MessageId::CmdMoveSelectedLudoPiece, &atServer, &serverMsgs);
  // All three messages feed one counter per client, so the numbers below are running totals across
  // the calls.
  for (auto& d : devices) {
    Count(d->client, MessageId::RpcMoveSelectedLudoPiece);
    Count(d->client, MessageId::RpcMoveDisconnectedPlayerTurnPiece);
    Count(d->client, MessageId::TargetSudoServerEndTurn);
  }

  ASSERT_TRUE(own(1)->SendCommand(NetMessage(MessageId::CmdMoveSelectedLudoPiece, {int32_t{2}})));
  ASSERT_TRUE(loop.Until([&] { return atServer.size() == 1; }));
  // Sender and roles are stated by the server for the connection the call came in on; the
  // command's only argument is the piece.
  EXPECT_EQ(atServer[0].from, client(1).connectionId());
  EXPECT_TRUE(atServer[0].fromOwner);
  EXPECT_FALSE(atServer[0].fromArbiter);
  EXPECT_EQ(atServer[0].object.owner(), client(1).connectionId());
  EXPECT_EQ(serverMsgs[0].Int(0), 2);

  NetPlayer* onServer = server->PlayerOf(client(1).connectionId());
  // S->all reaches the owner too; S->others does not.
  ASSERT_TRUE(onServer->SendRpc(NetMessage(MessageId::RpcMoveSelectedLudoPiece, {int32_t{2}})));
  ASSERT_TRUE(loop.Until([&] { return calls[&client(0)] == 1 && calls[&client(1)] == 1 && calls[&client(2)] == 1; }));
  ASSERT_TRUE(onServer->SendRpc(NetMessage(MessageId::RpcMoveDisconnectedPlayerTurnPiece, {int32_t{1}})));
  // Client 1 owns the object and is skipped, so the totals are now 2, 1 and 2.
  ASSERT_TRUE(loop.Until([&] { return calls[&client(0)] == 2 && calls[&client(2)] == 2; }));
  // A targeted call to an explicit connection, then to the owner by default.
  ASSERT_TRUE(onServer->SendTarget(NetMessage(MessageId::TargetSudoServerEndTurn, {int32_t{8}}), client(2).connectionId()));
  ASSERT_TRUE(onServer->SendTarget(NetMessage(MessageId::TargetSudoServerEndTurn, {int32_t{8}})));
  // The explicit target brings client 2 to 3, and the default target, the owner, brings client 1
  // to 2.
  ASSERT_TRUE(loop.Until([&] { return calls[&client(2)] == 3 && calls[&client(1)] == 2; }));
  // A stray delivery might still be on its way when the expected counts are reached, so a little
  // more pumping gives it time to show up before the final comparison.
  loop.For(20);
  EXPECT_EQ(calls[&client(0)], 2);
  EXPECT_EQ(calls[&client(1)], 2);
  EXPECT_EQ(calls[&client(2)], 3);

  // Rows decide the sending side too: a client call is not a command, and back.
  EXPECT_FALSE(own(0)->SendCommand(NetMessage(MessageId::RpcMoveSelectedLudoPiece, {int32_t{2}})));
  EXPECT_FALSE(onServer->SendRpc(NetMessage(MessageId::TargetSudoServerEndTurn, {int32_t{1}})));
  EXPECT_FALSE(onServer->SendTarget(NetMessage(MessageId::RpcSetPlayerIndex, {int32_t{1}})));
}

TEST_F(NetTest, MatchCommandTravelsWithTheIssuerStampedByTheServer) {
  StartServer();
  ConnectDevices(2);
  // Group 0 is where connections start, so client 0 becomes arbiter without being moved.
  server->SetArbiter(0, client(0).connectionId());
  // A minimal relay: the server stamps the issuer from who sent the command.
  server->SetHandler(MessageId::CmdMatchCommand, [](const NetCall& c) {
    const auto& m = c.message;
    // The issuer comes from the call's sender information and not from its arguments, so a client
    // cannot choose it. The arbiter role is tested first: an arbiter acting through its own object
    // is stamped 2 and not 1.
    const int32_t issuer = c.fromArbiter ? 2 : 1;
    // Sending on the object the command arrived on passes the four values unchanged to every
    // client of the group, the sender included.
    c.object.SendRpc(NetMessage(MessageId::RpcMatchCommand, {m.Int(0), m.Int(1), m.Int(2), m.Int(3), issuer}));
  });
  std::vector<NetMessage> got;
  Count(client(0), MessageId::RpcMatchCommand, nullptr, &got);
  Count(client(1), MessageId::RpcMatchCommand, nullptr, &got);

  // ChoosePiece by seat 1's own player; then DieAtRest by the arbiter.
  ASSERT_TRUE(own(1)->SendCommand(NetMessage(MessageId::CmdMatchCommand, {2, 1, 7, 3})));
  // One command yields two entries, one from each client, so two commands yield four.
  ASSERT_TRUE(loop.Until([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0], NetMessage(MessageId::RpcMatchCommand, {2, 1, 7, 3, 1}));
  ASSERT_TRUE(own(0)->SendCommand(NetMessage(MessageId::CmdMatchCommand, {1, 1, 7, 5})));
  ASSERT_TRUE(loop.Until([&] { return got.size() == 4; }));
  EXPECT_EQ(got[3].Int(4), 2);

  // Out of range at the sender: never leaves.
  const auto refusedBefore = client(1).stats().sendRefused;
  // Seat 4 and kind 9 each break a single range. Both are counted as refused sends on the client,
  // so the server never spends a strike on them.
  EXPECT_FALSE(own(1)->SendCommand(NetMessage(MessageId::CmdMatchCommand, {2, 4, 7, 3})));
  EXPECT_FALSE(own(1)->SendCommand(NetMessage(MessageId::CmdMatchCommand, {9, 1, 7, 3})));
  EXPECT_EQ(client(1).stats().sendRefused, refusedBefore + 2);
}

TEST_F(NetTest, ClientsSendCommandsOnlyOnTheirOwnObject) {
  StartServer();
  ConnectDevices(2);
  NetPlayer* others = nullptr;
  // The client knows the other player's object because it shares the group; knowing an object does
  // not give the right to command it.
  for (NetPlayer* p : client(0).Objects()) {
    if (!p->isLocalPlayer()) others = p;
  }
  ASSERT_NE(others, nullptr);
  EXPECT_FALSE(others->SendCommand(NetMessage(MessageId::CmdMoveSelectedLudoPiece, {int32_t{1}})));
  // The refusal is made locally and counted on the sender, without a trip to the server.
  EXPECT_EQ(client(0).stats().sendRefused, 1u);
}

TEST_F(NetTest, CommandOnAnotherConnectionsObjectIsRefusedAndTheSenderDropped) {
  StartServer();
  ConnectDevices(1);
  Count(*server, MessageId::CmdMoveSelectedLudoPiece);
  RawPeer& intruder = AddRawPeer();
  const NetId victim = own(0)->netId();
  WireWriter arg;
  arg.I32(1);
  Packet p;
  p.kind = PacketKind::Call;
  p.netId = victim;
  // The message is well formed and in range; the object it is aimed at belongs to someone else,
  // and that is its only fault.
  p.message = NetMessage(MessageId::CmdMoveSelectedLudoPiece, {int32_t{1}});
  // Three refusals are what it takes to drop the connection, so the peer sends the same packet
  // three times.
  for (int i = 0; i < 3; ++i) intruder.Send(EncodePacket(p));
  ASSERT_TRUE(loop.Until([&] { return intruder.disconnected; }));
  // The reason given is Malformed although the packets could be read; the statistics keep the two
  // apart and count these as refused.
  EXPECT_EQ(intruder.reason, DisconnectReason::Malformed);
  EXPECT_EQ(calls[server.get()], 0);
  EXPECT_EQ(server->stats().refused, 3u);
  // The rightful owner's command still goes through, and it is still connected.
  ASSERT_TRUE(own(0)->SendCommand(NetMessage(MessageId::CmdMoveSelectedLudoPiece, {int32_t{1}})));
  ASSERT_TRUE(loop.Until([&] { return calls[server.get()] == 1; }));
  EXPECT_TRUE(client(0).isConnected());
}

TEST_F(NetTest, ArbiterCommandsAreAcceptedFromTheGroupsArbiterAlone) {
  StartServer();
  ConnectDevices(3);
  std::vector<NetCall> got;
  Count(*server, MessageId::CmdUpdatePlayerTurn, &got);
  const NetMessage turn(MessageId::CmdUpdatePlayerTurn, {int32_t{2}, int32_t{6}});

  // The send succeeds because the client cannot judge the arbiter role; the server refuses the
  // command. Owning the object is not enough, since this row asks for both the owner and the
  // arbiter bit.
  ASSERT_TRUE(own(1)->SendCommand(turn));  // no arbiter yet
  // Nothing is expected to arrive, so there is no condition to wait for, and a fixed stretch of
  // pumping stands in for it.
  loop.For(30);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(server->stats().refused, 1u);

  server->SetArbiter(0, client(1).connectionId());
  ASSERT_TRUE(own(2)->SendCommand(turn));  // not the arbiter
  ASSERT_TRUE(own(1)->SendCommand(turn));
  ASSERT_TRUE(loop.Until([&] { return got.size() == 1; }));
  // Client 1 sent the same command on the same object before; the role is all that has changed.
  EXPECT_TRUE(got[0].fromArbiter);
  EXPECT_EQ(got[0].from, client(1).connectionId());
  EXPECT_EQ(server->stats().refused, 2u);

  // The arbiter leaving clears the role.
  client(1).Stop();
  ASSERT_TRUE(loop.Until([&] { return server->connectionCount() == 2; }));
  // Without this, a later connection could not be told apart from a group that still has an
  // arbiter.
  EXPECT_EQ(server->ArbiterOf(0), kNoConnection);
}


// Each case, sent three times by a client that otherwise follows the protocol:
// refused each time, no handler runs, and the third strike disconnects it; the
// well-behaved client beside it is untouched.
TEST_F(NetTest, MalformedAndRefusedPacketsStrikeThenDisconnect) {
  StartServer();
  ConnectDevices(1);
  // A handler is set for every message, so a bad packet that reached any of them would be counted.
  for (size_t i = 0; i < kMessageCount; ++i) Count(*server, static_cast<MessageId>(i));
  // Being static, it can be used inside the lambdas below without a capture.
  static const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    // The packet is built by a function because the peer's own object id is known only once it has
    // connected.
    std::function<Bytes(NetId own)> bytes;
    NetChannel channel = NetChannel::Reliable;
    // Selects the counter that must rise: malformed for packets that cannot be decoded or break a
    // range, refused for readable calls that break a rule about sender, channel or object.
    bool malformed = true;
  } cases[] = {
      {"empty packet", [](NetId) { return Bytes{}; }},
      {"unknown packet kind", [](NetId) { return Bytes{0x7F, 1, 2, 3}; }},
      {"unknown message id", [](NetId o) { return CallBytes(static_cast<MessageId>(0xFFFF), o, {}); }},
      {"cut inside the arguments", [](NetId o) { return CallBytes(MessageId::CmdServerEndTurn, o, {{0x01}}); }},
      {"trailing garbage", [](NetId o) { return CallBytes(MessageId::CmdServerEndTurn, o, {I32(1), {0, 0}}); }},
      {"count below -1", [](NetId o) { return CallBytes(MessageId::CmdSetPieceGlobalPositionOnServer, o, {I32(-5)}); }},
      {"count past the end",
       [](NetId o) { return CallBytes(MessageId::CmdSetPieceGlobalPositionOnServer, o, {I32(16), I32(1)}); }},
      {"NaN float", [](NetId o) { return CallBytes(MessageId::CmdPlayerSendRocketLaunchInfo, o, {F32(nan), F32(0), F32(0)}); }},
      {"enum out of range", [](NetId o) { return CallBytes(MessageId::CmdTurnTimerEndedCallback, o, {I32(7)}); }},
      {"string over its cap",
       [](NetId o) { return CallBytes(MessageId::CmdSendChatToOtherPlayers, o, {I32(0), I32(300), Bytes(300, 'c')}); }},
      {"piece out of range", [](NetId o) { return CallBytes(MessageId::CmdMoveSelectedLudoPiece, o, {I32(4)}); }},
      {"a targeted call sent to the server",
       [](NetId o) { return CallBytes(MessageId::TargetSudoServerEndTurn, o, {I32(1)}); }, NetChannel::Reliable, false},
      {"a reliable message on the unreliable channel",
       [](NetId o) { return CallBytes(MessageId::CmdServerEndTurn, o, {I32(1)}); }, NetChannel::Unreliable, false},
      {"a call on an object that does not exist",
       [](NetId) { return CallBytes(MessageId::CmdServerEndTurn, 999'999, {I32(1)}); }, NetChannel::Reliable, false},
      {"a control packet from a client", [](NetId o) {
         Packet p;
         p.kind = PacketKind::Despawn;
         p.netId = o;
         return EncodePacket(p);
       }, NetChannel::Reliable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new peer, as the one before it has been disconnected by its third strike.
    RawPeer& peer = AddRawPeer();
    // This is a copy, whereas the later one is a reference to the live figures; two references
    // would always show a difference of zero.
    const NetStats before = server->stats();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(peer.Send(c.bytes(peer.ownNetId), c.channel));
    ASSERT_TRUE(loop.Until([&] { return peer.disconnected; }));
    EXPECT_EQ(peer.reason, DisconnectReason::Malformed);
    const NetStats& after = server->stats();
    EXPECT_EQ((c.malformed ? after.malformed - before.malformed : after.refused - before.refused), 3u);
    EXPECT_EQ(after.callsDispatched, before.callsDispatched);
  }
  EXPECT_TRUE(client(0).isConnected());
  EXPECT_EQ(server->connectionCount(), 1u);
  ASSERT_TRUE(own(0)->SendCommand(NetMessage(MessageId::CmdServerEndTurn, {int32_t{1}})));
  // The counter reads exactly 1, which shows that none of the earlier packets had reached a
  // handler.
  ASSERT_TRUE(loop.Until([&] { return calls[server.get()] == 1; }));
}

TEST_F(NetTest, MessagesPastTheRateCapAreDroppedAndAFlooderIsDisconnected) {
  NetLimits limits;
  limits.messagesPerSecond = 20;
  limits.floodWindowsToDisconnect = 3;
  StartServer(limits);
  // The test moves this clock by hand, so a rate window ends just when it says so. With real time
  // a slow run could split one burst over two windows and change the counts.
  double now = 100.0;
  server->SetClock([&] { return now; });
  ConnectDevices(1);
  Count(*server, MessageId::CmdServerEndTurn);
  auto burst = [&](int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(own(0)->SendCommand(NetMessage(MessageId::CmdServerEndTurn, {int32_t{i}})));
  };
  const NetStats start = server->stats();  // the connection's own traffic so far carried no calls
  // One window: 20 accepted, 10 dropped.
  burst(30);
  // Waits for packets and not for calls, because the ten dropped ones never reach the handler.
  ASSERT_TRUE(loop.Until([&] { return server->stats().packetsReceived - start.packetsReceived == 30; }));
  EXPECT_EQ(calls[server.get()], 20);
  EXPECT_EQ(server->stats().rateDropped, 10u);

  // A clean window ends the flood count; two flooded windows do not disconnect.
  now += 1.0;
  // Twenty is exactly the cap, so this window passes without a drop and brings the calls to 40.
  burst(20);
  ASSERT_TRUE(loop.Until([&] { return calls[server.get()] == 40; }));
  for (int w = 0; w < 2; ++w) {
    now += 1.0;
    burst(25);
    // Each burst of 25 loses 5, which makes the running total 15 and then 20.
    ASSERT_TRUE(loop.Until([&] { return server->stats().rateDropped == 10u + 5u * (w + 1); }));
  }
  EXPECT_TRUE(client(0).isConnected());
  // The third flooded window in a row does.
  now += 1.0;
  burst(25);
  // The two flooded windows before this one were harmless by themselves; with three set as the
  // limit, this burst completes the row.
  ASSERT_TRUE(loop.Until([&] { return !devices[0]->disconnects.empty(); }));
  EXPECT_EQ(devices[0]->disconnects[0], DisconnectReason::Flooding);
  EXPECT_EQ(serverDisconnects.back().second, DisconnectReason::Flooding);
  // A flooded window still lets its first 20 messages through, the last one included: 40 + 60 =
  // 100.
  EXPECT_EQ(calls[server.get()], 40 + 20 + 20 + 20);
}

TEST_F(NetTest, PacketsOver64KiBAreNeitherSentNorAccepted) {
  StartServer();
  // Our own hosts refuse to send past the limit.
  RawPeer& polite = AddRawPeer();
  // One byte past the limit is turned down by the sending host itself, so nothing goes out.
  EXPECT_FALSE(polite.Send(Bytes(64 * 1024 + 1, 0x04)));
  EXPECT_TRUE(polite.Send(Bytes(64 * 1024, 0x04)));  // exactly the limit: sent, arrives (and is malformed)
  // That is a single strike, so the polite peer stays connected and can be used again at the end.
  ASSERT_TRUE(loop.Until([&] { return server->stats().malformed == 1; }));

  // A peer built with a larger limit sends 64 KiB + 1: the server's ENet host drops it.
  NetLimits big;
  // A limit of 1 MiB on the sender lets the large packets leave, so that the receiving side's own
  // limit is what gets tested.
  big.maxPacketBytes = 1 << 20;
  RawPeer& rude = AddRawPeer(big);
  const auto received = server->stats().packetsReceived;
  EXPECT_TRUE(rude.Send(Bytes(64 * 1024 + 1, 0x04), NetChannel::Unreliable));
  EXPECT_TRUE(rude.Send(Bytes(200 * 1024, 0x04), NetChannel::Unreliable));
  // The expected result is that nothing arrives, so the loop simply runs for a while before the
  // count is compared.
  loop.For(150);
  EXPECT_EQ(server->stats().packetsReceived, received);
  // (ENet sends packets past the MTU as reliable fragments; the refused ones are
  // never acknowledged, so the rude peer's later packets wait behind them until
  // it times out.) The server goes on serving everyone else.
  EXPECT_TRUE(polite.Send(Bytes{0x7F}));
  // An unreadable packet still counts as received, and as only the polite peer's second strike it
  // does not end the connection. A rise of exactly one also shows that none of the large packets
  // got in late.
  ASSERT_TRUE(loop.Until([&] { return server->stats().packetsReceived == received + 1; }));
}

TEST_F(NetTest, RoundTripTimeIsMeasuredOnTheConnection) {
  StartServer();
  ConnectDevices(1);
  const ConnectionId id = client(0).connectionId();
  // It starts from the connection handshake's figure and smooths towards what
  // the acknowledgements measure; on loopback that is far below 100 ms.
  server->SetHandler(MessageId::CmdServerEndTurn, [](const NetCall& c) {
    // Sends the number back to the object's owner, so each command produces one reply.
    c.object.SendTarget(NetMessage(MessageId::TargetSudoServerEndTurn, {c.message.Int(0)}));
  });
  int echoes = 0;
  client(0).SetHandler(MessageId::TargetSudoServerEndTurn, [&](const NetCall&) { ++echoes; });
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(own(0)->SendCommand(NetMessage(MessageId::CmdServerEndTurn, {int32_t{i}})));
    // The next command waits for this reply. Sixty separate exchanges give the smoothed figure
    // many measurements to settle on, where one burst would give few.
    ASSERT_TRUE(loop.Until([&] { return echoes == i + 1; }));
  }
  EXPECT_LT(client(0).RoundTripTimeMs(), 100u);
  EXPECT_LT(server->RoundTripTimeMs(id), 100u);
  client(0).Stop();
  // A stopped client has no connection to measure and reports 0 instead of its last figure.
  EXPECT_EQ(client(0).RoundTripTimeMs(), 0u);
}

TEST_F(NetTest, AClientKnowsWhenTheServerHasAcknowledgedWhatItSent) {
  StartServer();
  ConnectDevices(1);
  // Traffic from connecting may still be unacknowledged; waiting for it to clear makes sure that
  // the next positive answer is due to the command.
  ASSERT_TRUE(loop.Until([&] { return !client(0).AwaitingAcks(); }));
  ASSERT_TRUE(own(0)->SendCommand(NetMessage(MessageId::CmdServerEndTurn, {int32_t{1}})));
  // The loop has not run since the send, so no acknowledgement can have been processed yet.
  EXPECT_TRUE(client(0).AwaitingAcks());  // queued, not yet answered
  EXPECT_TRUE(loop.Until([&] { return !client(0).AwaitingAcks(); }));
  client(0).Stop();
  // With the connection gone there is nothing left to wait for, so a caller that polls this does
  // not wait forever.
  EXPECT_FALSE(client(0).AwaitingAcks());
}

TEST_F(NetTest, AClientPastTheConnectionLimitIsToldTheServerIsFull) {
  NetLimits limits;
  limits.maxConnections = 2;
  StartServer(limits);
  ConnectDevices(2);
  // The first two devices are fully connected by now, so this one is sure to be the one past the
  // limit.
  Device& third = AddDevice();
  ASSERT_TRUE(loop.Until([&] { return !third.disconnects.empty(); }));
  EXPECT_EQ(third.disconnects[0], DisconnectReason::ServerFull);
  // The refused client gets a disconnect without a connect before it, so callers must not expect
  // the two in pairs.
  EXPECT_EQ(third.connects, 0);
  EXPECT_EQ(server->connectionCount(), 2u);
  // The server does not announce the refused client either; its callback has run for the two
  // accepted ones alone.
  EXPECT_EQ(serverConnects.size(), 2u);
}

TEST_F(NetTest, GroupsSeeOnlyTheirOwnObjectsAndCalls) {
  StartServer();
  ConnectDevices(3);
  server->SetGroup(client(0).connectionId(), 7);
  server->SetGroup(client(1).connectionId(), 7);
  ASSERT_TRUE(loop.Until([&] {
    // Moving a connection changes what both groups see: clients 0 and 1 keep each other, while
    // client 2 stays behind and is left with its own object.
    return client(0).Objects().size() == 2 && client(1).Objects().size() == 2 && client(2).Objects().size() == 1;
  }));
  for (auto& d : devices) Count(d->client, MessageId::RpcMoveSelectedLudoPiece);
  ASSERT_TRUE(server->PlayerOf(client(0).connectionId())
                  ->SendRpc(NetMessage(MessageId::RpcMoveSelectedLudoPiece, {int32_t{0}})));
  ASSERT_TRUE(loop.Until([&] { return calls[&client(0)] == 1 && calls[&client(1)] == 1; }));
  // Extra pumping gives a call that leaked into the other group time to arrive before the zero is
  // checked.
  loop.For(20);
  EXPECT_EQ(calls[&client(2)], 0);
  // A targeted call to a connection outside the group is refused.
  EXPECT_FALSE(server->PlayerOf(client(0).connectionId())
                   ->SendTarget(NetMessage(MessageId::TargetRemovePlayer, {int32_t{1}}), client(2).connectionId()));
  // Arbiters are per group.
  server->SetArbiter(7, client(0).connectionId());
  EXPECT_EQ(server->ArbiterOf(7), client(0).connectionId());
  // Naming an arbiter for group 7 leaves group 0, where client 2 still is, without one.
  EXPECT_EQ(server->ArbiterOf(0), kNoConnection);
}

}  // namespace
}  // namespace ludo
