/*
 * Keeps one login client per runtime and checks the shape of Graph answers. The client sits inside
 * a runtime system, created on first request or by an explicit install. The checks walk JSON paths
 * through two helpers that share one fault string, and the first fault found ends the check and
 * becomes its result.
 */
#include "platform/services/SocialLogin.h"

#include "platform/services/GraphSocialLogin.h"
#include "platform/services/ServiceSettings.h"

namespace ludo {

SocialLoginClient& SocialLogin::Of(Runtime& runtime) {
  if (auto* s = runtime.GetSystem<SocialLogin>()) return s->client();
  return Install(runtime, std::make_unique<GraphSocialLogin>(runtime, ServiceSettings::Load()));
}

// An existing system is kept and only its client is swapped. The old client is destroyed here, so
// references obtained earlier must not be used afterwards.
SocialLoginClient& SocialLogin::Install(Runtime& runtime, std::unique_ptr<SocialLoginClient> client) {
  if (auto* s = runtime.GetSystem<SocialLogin>()) {
    s->client_ = std::move(client);
    return s->client();
  }
  return runtime.AddSystem<SocialLogin>(std::move(client))->client();
}

namespace {

using nlohmann::json;

// The value at `path` inside `j` (keys separated by '.'), or null with `fault` set.
const json* At(const json& j, const std::string& where, std::initializer_list<const char*> path, std::string& fault) {
  const json* node = &j;
  std::string name = where;
  for (const char* key : path) {
    name += name.empty() ? key : std::string(".") + key;
    if (!node->is_object() || !node->contains(key)) {
      fault = name + " is missing";
      return nullptr;
    }
    node = &(*node)[key];
  }
  return node;
}

bool String(const json& j, const std::string& where, std::initializer_list<const char*> path, std::string& fault) {
  const json* v = At(j, where, path, fault);
  if (!v) return false;
  if (!v->is_string()) {
    // The value exists but has the wrong type, so the full path is rebuilt for the message.
    std::string name = where;
    for (const char* key : path) name += name.empty() ? key : std::string(".") + key;
    fault = name + " is not a string";
    return false;
  }
  return true;
}

}  // namespace

std::string CheckGraphAnswer(const std::string& query, const json& answer) {
  if (!answer.is_object()) return "the answer is not a JSON object";
  // Without a '?', find returns npos and substr keeps the whole query.
  const std::string path = query.substr(0, query.find('?'));
  std::string fault;
  if (path == "/me") {
    // The && chain stops at the first failure, so a later check cannot overwrite its fault.
    String(answer, "", {"id"}, fault) && String(answer, "", {"name"}, fault);
  } else if (path == "/me/picture") {
    String(answer, "", {"data", "url"}, fault);
  } else if (path == "/me/friends") {
    const json* data = At(answer, "", {"data"}, fault);
    if (data && !data->is_array()) fault = "data is not a list";
    // The loop is skipped when data is missing or not a list, and ends at the first faulty friend.
    // An empty list passes.
    for (size_t i = 0; data && fault.empty() && i < data->size(); ++i) {
      const std::string where = "data[" + std::to_string(i) + "]";
      String((*data)[i], where, {"id"}, fault) && String((*data)[i], where, {"name"}, fault) &&
          String((*data)[i], where, {"picture", "data", "url"}, fault);
    }
    if (fault.empty()) {
      const json* total = At(answer, "", {"summary", "total_count"}, fault);
      if (total && !total->is_number_integer()) fault = "summary.total_count is not an integer";
    }
  }
  return fault;
}

}  // namespace ludo
