/*
 * Keeps the fleet as expiring Redis hashes and answers searches from them. Each operation builds a
 * list of commands and hands it to Run, which connects if needed, sends them in one pipeline and
 * collects the replies in order. A transport failure goes through Lost, which drops the
 * connection; Ready then holds back new attempts until the retry time has passed. Searches for a
 * seat read the whole fleet and keep a copy for outages, while room lookups go to Redis each time.
 * ctx_ is null exactly while there is no connection.
 */
#include "server/listing/RedisFleetStore.h"

#include <hiredis/hiredis.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/core/Log.h"

namespace ludo::server {

namespace {
using Clock = std::chrono::steady_clock;
// hiredis replies are freed with freeReplyObject, which also frees nested elements.
struct FreeReply {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using ReplyPtr = std::unique_ptr<redisReply, FreeReply>;

// 1500 ms becomes 1 s and 500000 µs; tv_usec must stay below one million.
timeval Timeval(int ms) { return timeval{ms / 1000, static_cast<suseconds_t>((ms % 1000) * 1000)}; }

// The whole text must be a number in int range: "", "12x" and "99999999999" all fail.
bool ParseInt(const std::string& text, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// A hash reply (HGETALL) as field -> value; empty for a missing key or a non-hash reply.
std::vector<std::pair<std::string, std::string>> Fields(const redisReply* r) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!r || r->type != REDIS_REPLY_ARRAY) return out;
  // The reply alternates names and values; the bound i + 1 keeps a name without a value from being
  // read past the end.
  for (size_t i = 0; i + 1 < r->elements; i += 2) {
    const redisReply* k = r->element[i];
    const redisReply* v = r->element[i + 1];
    if (k->type == REDIS_REPLY_STRING && v->type == REDIS_REPLY_STRING) {
      out.emplace_back(std::string(k->str, k->len), std::string(v->str, v->len));
    }
  }
  return out;
}

// A missing field and an empty value both come back as "", which ParseInt refuses.
std::string Field(const std::vector<std::pair<std::string, std::string>>& fields, std::string_view name) {
  for (auto& [k, v] : fields) {
    if (k == name) return v;
  }
  return {};
}

// A server entry read back; false when a field is missing or out of range.
bool ParseServer(const redisReply* r, FleetServer& s) {
  auto f = Fields(r);
  int port = 0;
  s.ip = Field(f, "ip");
  // The port is checked as an int before it is narrowed: 65537 would otherwise turn into 1.
  if (s.ip.empty() || !ParseInt(Field(f, "port"), port) || port <= 0 || port > 65535 ||
      !ParseInt(Field(f, "cap"), s.capacity) || !ParseInt(Field(f, "players"), s.players)) {
    return false;
  }
  s.port = static_cast<uint16_t>(port);
  for (int i = 0; i < 3; ++i) {
    // open[0], open[1] and open[2] are stored as o2, o3 and o4, named by the number of seats.
    if (!ParseInt(Field(f, "o" + std::to_string(i + 2)), s.open[i])) return false;
  }
  return true;
}

// Adds to a server's counts only while its entry exists, so an answer never revives
// an expired entry as a hash without expiry.
constexpr const char* kCountAnswer =
    "if redis.call('EXISTS', KEYS[1]) == 1 then "
    "redis.call('HINCRBY', KEYS[1], 'players', ARGV[1]); "
    "redis.call('HINCRBY', KEYS[1], ARGV[2], ARGV[3]) end return 0";

FleetAnswer Unavailable() {
  FleetAnswer a;
  a.status = FleetAnswer::Status::Unavailable;
  return a;
}
}  // namespace

// Owns the replies of one Run, indexed like its commands. Pointers taken from it last until it is
// destroyed or passed to Run again.
struct RedisFleetStore::Replies {
  std::vector<ReplyPtr> r;
  const redisReply* operator[](size_t i) const { return r[i].get(); }
};

std::string LoadFleetSecret(const std::string& path, std::string& why) {
  std::string secret;
  if (!path.empty()) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      // A path that cannot be read is an error; the environment variable is not tried in its
      // place.
      why = "cannot read the fleet secret file " + path;
      return {};
    }
    std::ostringstream all;
    all << in.rdbuf();
    secret = all.str();
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  } else if (const char* env = std::getenv("LUDO_REDIS_SECRET")) {
    // Taken as it is: unlike the file's content, line ends are not trimmed, and one that is
    // present changes every room key.
    secret = env;
  } else {
    why = "--redis needs the fleet's secret: --redis-secret-file PATH or LUDO_REDIS_SECRET";
    return {};
  }
  // Measured after trimming, so line ends at the end of the file do not count towards the length.
  if (secret.size() < kMinFleetSecretLength) {
    why = "the fleet secret is shorter than " + std::to_string(kMinFleetSecretLength) + " bytes";
    return {};
  }
  return secret;
}

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), mac, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xa7 becomes "a7", so the 32 bytes of SHA-256 give 64 characters.
    out += kHex[mac[i] >> 4];
    out += kHex[mac[i] & 15];
  }
  return out;
}

RedisFleetStore::RedisFleetStore(RedisConfig config) : config_(std::move(config)) {
  if (config_.entryTtlSeconds <= 0) config_.entryTtlSeconds = 3.0;
}

RedisFleetStore::~RedisFleetStore() {
  if (ctx_) redisFree(ctx_);
}

// The hash depends on nothing but the secret and the password, so listing servers with the same
// secret and prefix reach the same key.
std::string RedisFleetStore::RoomKey(std::string_view password) const {
  return config_.prefix + ":room:" + HmacSha256Hex(config_.secret, password);
}

bool RedisFleetStore::Connect() {
  // Set before the attempt, so a failed one also starts the retry wait.
  lastAttempt_ = Clock::now();
  redisContext* c = redisConnectWithTimeout(config_.host.c_str(), config_.port, Timeval(config_.timeoutMs));
  if (!c || c->err) {
    // down_ keeps repeated failures to one warning per outage.
    if (!down_) {
      Log::Warning("listing: Redis at ", where(), " unreachable (", c ? c->errstr : "no memory",
                   "); searches use the fleet last read, room lookups are refused");
    }
    down_ = true;
    // hiredis returns a context even when connecting failed, and it still has to be freed; null
    // means it could not be allocated.
    if (c) redisFree(c);
    return false;
  }
  // The timeout given above covers connecting only; this one bounds the later reads and writes.
  redisSetTimeout(c, Timeval(config_.timeoutMs));
  ctx_ = c;
  Log::Info("listing: fleet in Redis at ", where(), down_ ? " (reachable again)" : "", ", keys under ",
            config_.prefix, ":");
  // Cleared after the log line, which reads it to say "reachable again".
  down_ = false;
  return true;
}

bool RedisFleetStore::Ready() {
  if (ctx_) return true;
  // With retrySeconds at 1, calls within a second of the last attempt or loss fail at once instead
  // of each waiting for a connect timeout.
  if (Clock::now() - lastAttempt_ < std::chrono::duration<double>(config_.retrySeconds)) return false;
  return Connect();
}

void RedisFleetStore::Lost() {
  if (!down_) {
    // The error text lives inside the context, so it is logged before redisFree.
    Log::Warning("listing: Redis at ", where(), " lost (", ctx_ && ctx_->errstr[0] ? ctx_->errstr : "no reply",
                 "); searches use the fleet last read, room lookups are refused");
  }
  down_ = true;
  if (ctx_) redisFree(ctx_);
  ctx_ = nullptr;
  lastAttempt_ = Clock::now();
}

bool RedisFleetStore::Run(const std::vector<Command>& commands, Replies& out) {
  out.r.clear();
  // Succeeds without a connection; ReadFleet relies on this when the fleet is empty or nothing is
  // stale.
  if (commands.empty()) return true;
  if (!Ready()) return false;
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const Command& c : commands) {
    argv.clear();
    lengths.clear();
    for (const std::string& a : c) {
      argv.push_back(a.data());
      lengths.push_back(a.size());
    }
    // Formats the command into the context's output buffer, so argv and lengths can be reused for
    // the next one. Passing lengths lets arguments hold spaces or zero bytes.
    if (redisAppendCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK) {
      Lost();
      return false;
    }
  }
  // One reply per command must be read, or the next Run would take this one's leftovers as its
  // own.
  for (size_t i = 0; i < commands.size(); ++i) {
    void* reply = nullptr;
    // The replies already read are discarded too. False does not mean nothing happened: Redis may
    // have carried out some of the commands.
    if (redisGetReply(ctx_, &reply) != REDIS_OK || !reply) {
      Lost();
      out.r.clear();
      return false;
    }
    out.r.emplace_back(static_cast<redisReply*>(reply));
  }
  return true;
}

void RedisFleetStore::PutServer(const FleetServer& s, const std::vector<ListedRoom>& rooms) {
  // PEXPIRE takes whole milliseconds: 3.0 seconds becomes "3000".
  const std::string id = s.id(), key = ServerKey(id), ttl = std::to_string(static_cast<long long>(config_.entryTtlSeconds * 1000));
  // HSET creates a key without an expiry, so each one is followed by PEXPIRE. The set of ids is
  // renewed by any server's report and so outlives a single silent server; ReadFleet removes that
  // id.
  std::vector<Command> cmds = {
      {"HSET", key, "ip", s.ip, "port", std::to_string(s.port), "cap", std::to_string(s.capacity), "players",
       std::to_string(s.players), "o2", std::to_string(s.open[0]), "o3", std::to_string(s.open[1]), "o4",
       std::to_string(s.open[2])},
      {"PEXPIRE", key, ttl},
      {"SADD", config_.prefix + ":servers", id},
      {"PEXPIRE", config_.prefix + ":servers", ttl},
  };
  for (const ListedRoom& room : rooms) {
    const std::string roomKey = RoomKey(room.password);
    cmds.push_back({"HSET", roomKey, "server", id, "index", std::to_string(room.matchIndex), "type",
                    std::to_string(room.gameType)});
    cmds.push_back({"PEXPIRE", roomKey, ttl});
  }
  Replies r;
  Run(cmds, r);
}

void RedisFleetStore::RemoveServer(const FleetServer& s, const std::vector<ListedRoom>& rooms) {
  const std::string id = s.id();
  std::vector<Command> cmds = {{"DEL", ServerKey(id)}, {"SREM", config_.prefix + ":servers", id}};
  for (const ListedRoom& room : rooms) cmds.push_back({"DEL", RoomKey(room.password)});
  Replies r;
  Run(cmds, r);
}

void RedisFleetStore::PutRoom(const ListedRoom& room) {
  const std::string key = RoomKey(room.password);
  Replies r;
  // The room gets its own expiry now, and the later PutServer calls for its server renew it.
  Run({{"HSET", key, "server", room.server, "index", std::to_string(room.matchIndex), "type",
        std::to_string(room.gameType)},
       {"PEXPIRE", key, std::to_string(static_cast<long long>(config_.entryTtlSeconds * 1000))}},
      r);
}

void RedisFleetStore::RemoveRoom(const ListedRoom& room) {
  Replies r;
  Run({{"DEL", RoomKey(room.password)}}, r);
}

bool RedisFleetStore::ReadFleet(std::vector<FleetServer>& out) {
  out.clear();
  Replies ids;
  if (!Run({{"SMEMBERS", config_.prefix + ":servers"}}, ids)) return false;
  const redisReply* set = ids[0];
  // An error reply is no transport failure, so Run returned true and the type has to be checked
  // here.
  if (set->type != REDIS_REPLY_ARRAY) return false;
  std::vector<std::string> names;
  std::vector<Command> cmds;
  for (size_t i = 0; i < set->elements; ++i) {
    names.emplace_back(set->element[i]->str, set->element[i]->len);
    // All entries are fetched in a second pipeline, so the read takes two round trips whatever the
    // size of the fleet. names[i] and entries[i] belong together.
    cmds.push_back({"HGETALL", ServerKey(names.back())});
  }
  Replies entries;
  if (!Run(cmds, entries)) return false;
  std::vector<Command> stale;
  for (size_t i = 0; i < names.size(); ++i) {
    FleetServer s;
    if (ParseServer(entries[i], s)) {
      out.push_back(std::move(s));
    } else {
      stale.push_back({"SREM", config_.prefix + ":servers", names[i]});  // its entry expired
    }
  }
  Replies ignored;
  // The result is ignored: the fleet has been read, and a failed cleanup is tried again on the
  // next read.
  Run(stale, ignored);
  return true;
}

// Picks a server and counts the pick, so that following searches see the seats as taken.
FleetAnswer RedisFleetStore::Choose(int seats, bool publicMatch) {
  std::vector<FleetServer> fleet;
  const bool fresh = ReadFleet(fleet);
  if (fresh) {
    lastFleet_ = fleet;
    // The age limit below is measured from here. With a lifetime of 3 seconds, a copy read 2
    // seconds ago still answers and one read 3 seconds ago does not.
    lastFleetAt_ = Clock::now();
  } else if (Clock::now() - lastFleetAt_ < std::chrono::duration<double>(config_.entryTtlSeconds)) {
    fleet = lastFleet_;
  } else {
    return Unavailable();
  }
  std::vector<FleetServer*> all;
  // These point into `fleet`, which must not grow or be reassigned while they are in use.
  for (FleetServer& s : fleet) all.push_back(&s);
  // Seats 2, 3 and 4 map to slots 0, 1 and 2.
  const size_t slot = static_cast<size_t>(seats - 2);
  // The pick may change the counts of the chosen server, so the old values are kept to work out
  // the difference.
  std::vector<FleetServer> before = fleet;
  FleetServer* chosen = publicMatch ? ChoosePublicAmong(all, seats) : ChooseForNewRoomAmong(all, seats);
  if (!chosen) return {};
  // The pointer's distance from the start of `fleet` is its index, which is the same in the copy.
  const FleetServer& was = before[static_cast<size_t>(chosen - fleet.data())];
  if (fresh) {
    Replies r;
    // Sends differences, not totals, so picks counted by other listing servers in the meantime are
    // kept. If players goes from 4 to 5, HINCRBY adds 1. The answer is given even if this call
    // fails.
    Run({{"EVAL", kCountAnswer, "1", ServerKey(chosen->id()), std::to_string(chosen->players - was.players),
          "o" + std::to_string(seats), std::to_string(chosen->open[slot] - was.open[slot])}},
        r);
  } else {
    // Counted in the fleet last read, so searches during the outage spread as they would.
    lastFleet_ = fleet;
  }
  FleetAnswer a;
  a.status = FleetAnswer::Status::Found;
  a.ip = chosen->ip;
  a.port = chosen->port;
  return a;
}

FleetAnswer RedisFleetStore::ChoosePublic(int seats) { return Choose(seats, true); }
FleetAnswer RedisFleetStore::ChooseForNewRoom(int seats) { return Choose(seats, false); }

// Goes from password to room and from room to server. A null matchIndex accepts whichever room the
// password leads to.
FleetAnswer RedisFleetStore::LookupRoom(std::string_view password, const int32_t* matchIndex) {
  Replies room;
  if (!Run({{"HGETALL", RoomKey(password)}}, room)) return Unavailable();
  auto f = Fields(room[0]);
  int index = 0;
  const std::string server = Field(f, "server");
  // A wrong index gets the same answer as an unknown password, so the reply does not show that the
  // password exists.
  if (server.empty() || !ParseInt(Field(f, "index"), index) || (matchIndex && *matchIndex != index)) return {};
  Replies entry;
  if (!Run({{"HGETALL", ServerKey(server)}}, entry)) return Unavailable();
  FleetServer s;
  if (!ParseServer(entry[0], s)) return {};  // its server is gone
  FleetAnswer a;
  a.status = FleetAnswer::Status::Found;
  // The address comes from the server's own entry, which must still be there; a room entry alone
  // is not enough.
  a.ip = s.ip;
  a.port = s.port;
  a.matchIndex = index;
  return a;
}

FleetAnswer RedisFleetStore::FindRoom(int32_t matchIndex, std::string_view password) {
  return LookupRoom(password, &matchIndex);
}

FleetAnswer RedisFleetStore::FindRoomByPassword(std::string_view password) { return LookupRoom(password, nullptr); }

size_t RedisFleetStore::CountServers() {
  std::vector<FleetServer> fleet;
  // 0 can mean an empty fleet or a failed read.
  return ReadFleet(fleet) ? fleet.size() : 0;
}

}  // namespace ludo::server
