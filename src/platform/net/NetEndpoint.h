#pragma once
// The network layer as the game sees it: a server (NetServer) or a client
// (NetClient), each pumped from the runtime's frame or from its owner's loop, and
// one networked player object (NetPlayer) per client connection.
//
// Contract:
// - The server creates a player object for every connection it admits, owned by
//   that connection, and shows it to every client of the same group (a match);
//   each client creates its copy when told (OnStartClient). isLocalPlayer holds
//   on the client that owns the object.
// - Calls are messages of the table (Messages.h) called on an object: commands
//   from the owning client to the server, client calls from the server to every
//   client of the object's group (optionally not its owner), targeted calls from
//   the server to one client. Senders check every message against its row before
//   it leaves; receivers decode with every range check and then run the
//   message's handler, set per message id with SetHandler.
// - Receivers refuse, log and drop: malformed packets, messages in the wrong
//   direction or on the wrong channel, commands on an object the sender does not
//   own, arbiter commands from a connection that is not its group's arbiter.
//   Each refusal is a strike; at NetLimits::strikesToDisconnect strikes the peer
//   is disconnected (Malformed). A server drops messages past the rate cap and
//   disconnects a peer that keeps flooding (Flooding).
// - Everything runs on the thread that calls Service; callbacks and handlers run
//   inside Service.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/Messages.h"
#include "platform/net/NetHost.h"
#include "platform/net/NetTypes.h"
#include "platform/scene/Component.h"

namespace ludo {

class GameObject;
class NetEndpoint;
class NetPlayer;
class Runtime;

// One received call, as its handler sees it.
struct NetCall {
  NetPlayer& object;           // the object the message was called on
  const NetMessage& message;   // decoded and within every range of its row
  ConnectionId from;           // server: the sending connection; client: kNoConnection (the server)
  bool fromOwner = false;      // server: the sender owns `object`
  bool fromArbiter = false;    // server: the sender is the arbiter of the object's group
};
using NetHandler = std::function<void(const NetCall&)>;

// The networked player object: a component the layer adds (through the player
// factory) to an object it creates for each connection. The object survives
// scene loads and is destroyed when its connection ends. Its identity fields are
// set before OnStartServer / OnStartClient run (not yet in OnCreate).
class NetPlayer : public Component {
 public:
  ~NetPlayer() override;

  NetId netId() const { return netId_; }
  ConnectionId owner() const { return owner_; }
  bool isServer() const;
  bool isClient() const;
  // On a client: this client owns the object. Never on the server.
  bool isLocalPlayer() const { return localPlayer_; }
  NetEndpoint* endpoint() const { return endpoint_; }
  NetIdentity identity() const { return {netId_}; }

  // Client: a command to the server (a ToServer row) on this object, which this
  // client must own. False (logged) when refused before it leaves.
  bool SendCommand(const NetMessage& message);
  // Server: a client call (ToAll or ToOthers row) to every client of the group.
  bool SendRpc(const NetMessage& message);
  // Server: a targeted call (ToOne row) to `to` (default: the owner), which
  // must see this object.
  bool SendTarget(const NetMessage& message, ConnectionId to = kNoConnection);

  virtual void OnStartServer() {}
  virtual void OnStartClient() {}
  // The object leaves the network: its connection ended or its endpoint
  // stopped. It is destroyed at the end of the frame.
  virtual void OnStopNetwork() {}

 private:
  friend class NetEndpoint;
  friend class NetServer;
  friend class NetClient;
  NetEndpoint* endpoint_ = nullptr;
  NetId netId_ = kNoNetId;
  ConnectionId owner_ = kNoConnection;
  bool localPlayer_ = false;
};

// Counters of what an endpoint received and refused (diagnostics and tests).
struct NetStats {
  uint64_t packetsReceived = 0;
  uint64_t callsDispatched = 0;
  uint64_t rateDropped = 0;   // past the rate cap
  uint64_t malformed = 0;     // undecodable packets
  uint64_t refused = 0;       // decodable but not allowed (sender, direction, channel, object)
  uint64_t unhandled = 0;     // allowed, but no handler is set
  uint64_t sendRefused = 0;   // our own sends refused before leaving
};

class NetEndpoint {
 public:
  // Adds the player component to a fresh object; the default adds a NetPlayer.
  using PlayerFactory = std::function<NetPlayer*(GameObject&)>;

  NetEndpoint(Runtime& runtime, const NetLimits& limits);
  virtual ~NetEndpoint();
  NetEndpoint(const NetEndpoint&) = delete;
  NetEndpoint& operator=(const NetEndpoint&) = delete;

  virtual bool isServer() const = 0;
  bool isClient() const { return !isServer(); }

  void SetHandler(MessageId id, NetHandler handler) { handlers_[static_cast<size_t>(id)] = std::move(handler); }
  void SetPlayerFactory(PlayerFactory factory) { factory_ = std::move(factory); }
  // The clock of the rate cap's one-second windows, in seconds (default: a
  // monotonic real clock). Tests step it by hand.
  void SetClock(std::function<double()> now) { clock_ = std::move(now); }

  // Handles every event waiting (waiting up to `timeoutMs` for the first) and
  // sends what is queued. Returns the events handled.
  int Service(uint32_t timeoutMs = 0);
  // Service(0) at the start of every frame of the runtime.
  void PumpFromFrames(bool on);

  NetPlayer* FindObject(NetId id) const;
  NetPlayer* FindObject(NetIdentity id) const { return FindObject(id.netId); }
  std::vector<NetPlayer*> Objects() const;
  const NetLimits& limits() const { return limits_; }
  // ENet's peer timeout (NetLimits) for the connections made or taken from now on.
  void SetPeerTimeouts(uint32_t minMs, uint32_t maxMs) {
    limits_.timeoutMinMs = minMs;
    limits_.timeoutMaxMs = maxMs;
  }
  const NetStats& stats() const { return stats_; }
  Runtime& runtime() const { return runtime_; }

 protected:
  struct Peer {
    ConnectionId id = kNoConnection;
    PeerId peer = kNoPeer;
    int strikes = 0;
    double windowStart = -1e9;
    int windowCount = 0;
    bool windowDropped = false;
    int floodWindows = 0;
  };

  virtual void OnHostEvent(HostEvent& e) = 0;
  // Drops the peer: disconnects it with `reason` and forgets it (no event follows).
  virtual void DropPeer(Peer& peer, DisconnectReason reason) = 0;

  // A received packet from `from`: rate cap (servers), decode, checks, dispatch.
  void Receive(Peer& from, const HostEvent& e);
  virtual void ReceiveControl(Peer& from, const Packet& packet) = 0;  // Welcome, Spawn, Despawn
  bool Admit(Peer& from);
  // A refused or malformed message: logged, counted, and a strike.
  void Strike(Peer& from, const std::string& why, bool malformed);

  NetPlayer* CreatePlayerObject(NetId id, ConnectionId owner);
  void DestroyPlayerObject(NetId id);
  void DestroyAllObjects();
  void Forget(NetPlayer* player);

  // Our own send refused before leaving: logged and counted.
  bool RefuseSend(const NetMessage& message, const std::string& why);

  Runtime& runtime_;
  NetLimits limits_;
  NetHost host_;
  NetStats stats_;
  std::map<NetId, NetPlayer*> objects_;

 private:
  friend class NetPlayer;
  virtual bool SendCommandFrom(NetPlayer& object, const NetMessage& message);
  virtual bool SendRpcFrom(NetPlayer& object, const NetMessage& message);
  virtual bool SendTargetFrom(NetPlayer& object, const NetMessage& message, ConnectionId to);
  // Server: whether `from` is the sender the row asks for (owner, arbiter).
  virtual bool CheckSender(const Peer& from, const MessageSpec& row, NetPlayer& object, NetCall& call,
                           std::string& why) = 0;

  std::array<NetHandler, kMessageCount> handlers_;
  PlayerFactory factory_;
  std::function<double()> clock_;
  bool pumped_ = false;
};

class NetServer final : public NetEndpoint {
 public:
  explicit NetServer(Runtime& runtime, const NetLimits& limits = {});
  ~NetServer() override;

  bool isServer() const override { return true; }
  // Listens on `address` (loopback in tests) and `port` (0: a free port).
  bool Start(const std::string& address, uint16_t port);
  // Disconnects every client (ServerStopping, reported through onDisconnected)
  // and closes the host. Destroying a running server stops it without reports.
  void Stop();
  bool isActive() const { return host_.isOpen(); }
  uint16_t port() const { return host_.port(); }

  std::vector<ConnectionId> connections() const;
  size_t connectionCount() const { return connections_.size(); }
  NetPlayer* PlayerOf(ConnectionId connection) const;
  uint32_t RoundTripTimeMs(ConnectionId connection) const;
  void Kick(ConnectionId connection, DisconnectReason reason = DisconnectReason::Kicked);

  // Groups: a connection and its player object see exactly the objects of their
  // own group (a match). Every connection starts in group 0.
  void SetGroup(ConnectionId connection, int group);
  int GroupOf(ConnectionId connection) const;
  // The group's arbiter: the one connection whose arbiter-only commands the
  // server accepts. Cleared when that connection ends.
  void SetArbiter(int group, ConnectionId connection);
  ConnectionId ArbiterOf(int group) const;

  std::function<void(ConnectionId)> onConnected;  // after its player object exists
  std::function<void(ConnectionId, DisconnectReason)> onDisconnected;  // after its object is gone

 private:
  struct Connection : Peer {
    NetId player = kNoNetId;
    int group = 0;
  };
  void OnHostEvent(HostEvent& e) override;
  void DropPeer(Peer& peer, DisconnectReason reason) override;
  void ReceiveControl(Peer& from, const Packet& packet) override;
  bool CheckSender(const Peer& from, const MessageSpec& row, NetPlayer& object, NetCall& call,
                   std::string& why) override;
  bool SendRpcFrom(NetPlayer& object, const NetMessage& message) override;
  bool SendTargetFrom(NetPlayer& object, const NetMessage& message, ConnectionId to) override;
  void AdmitPeer(PeerId peer);
  void Remove(ConnectionId id, DisconnectReason reason);
  void SendControl(const Connection& to, const Packet& packet);
  Connection* ByPeer(PeerId peer);
  Connection* ById(ConnectionId id);
  const Connection* ById(ConnectionId id) const;

  std::map<ConnectionId, Connection> connections_;
  std::map<int, ConnectionId> arbiters_;
  ConnectionId nextConnection_ = 1;
  NetId nextNetId_ = 1;
};

class NetClient final : public NetEndpoint {
 public:
  enum class State { Stopped, Connecting, Connected };

  explicit NetClient(Runtime& runtime, const NetLimits& limits = {});
  ~NetClient() override;  // stops without calling onDisconnected or loading a scene

  bool isServer() const override { return false; }
  // Starts connecting; onConnected follows once the server has admitted us.
  bool Connect(const std::string& address, uint16_t port);
  // Stops the client: the server is told, the objects go, onDisconnected runs
  // (Requested) and the offline scene loads.
  void Stop();
  State state() const { return state_; }
  bool isConnected() const { return state_ == State::Connected; }
  ConnectionId connectionId() const { return connectionId_; }
  NetPlayer* localPlayer() const;
  // The smoothed round-trip time to the server, in milliseconds (0 when stopped).
  uint32_t RoundTripTimeMs() const;
  // Reliable messages sent that the server has not acknowledged yet (a client
  // about to stop on purpose waits for them, or they may be lost with it).
  bool AwaitingAcks() const;

  // The scene the client loads whenever its connection stops (empty: none).
  void SetOfflineScene(std::string name) { offlineScene_ = std::move(name); }
  const std::string& offlineScene() const { return offlineScene_; }
  // How the offline scene is loaded; the default asks the runtime to load it at
  // the end of the frame.
  void SetSceneLoader(std::function<void(const std::string&)> loader) { sceneLoader_ = std::move(loader); }

  std::function<void()> onConnected;
  std::function<void(DisconnectReason)> onDisconnected;

 private:
  void OnHostEvent(HostEvent& e) override;
  void DropPeer(Peer& peer, DisconnectReason reason) override;
  void ReceiveControl(Peer& from, const Packet& packet) override;
  bool CheckSender(const Peer& from, const MessageSpec& row, NetPlayer& object, NetCall& call,
                   std::string& why) override;
  bool SendCommandFrom(NetPlayer& object, const NetMessage& message) override;
  void StopWith(DisconnectReason reason);

  State state_ = State::Stopped;
  Peer server_;
  ConnectionId connectionId_ = kNoConnection;
  std::string offlineScene_;
  std::function<void(const std::string&)> sceneLoader_;
};

}  // namespace ludo
