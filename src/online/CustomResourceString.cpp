/*
 * Packs a player's cosmetics into one string and unpacks it into a map. Building joins key and
 * value with "%" and closes each entry with "^"; reading splits on "^" first and then on "%", so
 * text holding either character is refused while building. Both directions log what they leave out
 * and carry on with the rest.
 */
#include "online/CustomResourceString.h"

#include "platform/core/Log.h"

namespace ludo {

namespace {
bool Travels(const std::string& s) { return !s.empty() && s.find_first_of("%^") == std::string::npos; }
}  // namespace

std::vector<std::string> SplitDroppingEmpty(const std::string& text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    // Adjacent, leading or trailing separators give end equal to start and add nothing.
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string BuildCustomResourceString(const std::map<std::string, std::string>& resources,
                                      const std::vector<RocketStockEntry>& rockets) {
  std::string out;
  for (const auto& [key, value] : resources) {
    if (key == "Rockets") continue;
    if (!Travels(key) || !Travels(value)) {
      Log::Warning("online: custom resource '", key, "' cannot travel and is left out");
      continue;
    }
    out += key + "%" + value + "^";
  }
  if (!rockets.empty()) {
    const RocketStockEntry& first = rockets.front();
    if (Travels(first.ResourcePath)) {
      // Three "Grenade1" become "Rockets%3#Grenade1;^", and the reader stores "3#Grenade1;" under
      // "Rockets" without taking it apart.
      out += "Rockets%" + std::to_string(first.NumberOfRockets) + "#" + first.ResourcePath + ";^";
    } else {
      Log::Warning("online: rocket path '", first.ResourcePath, "' cannot travel and is left out");
    }
  }
  return out;
}

int ReadCustomResourceString(const std::string& text, std::map<std::string, std::string>& into) {
  int added = 0;
  for (const std::string& part : SplitDroppingEmpty(text, '^')) {
    // Parts after the second are ignored: "a%b%c" gives key a and value b.
    std::vector<std::string> kv = SplitDroppingEmpty(part, '%');
    if (kv.size() < 2) {
      Log::Warning("online: custom resource entry '", part, "' has no key and value");
      continue;
    }
    if (into.emplace(kv[0], kv[1]).second) ++added;
  }
  return added;
}

}  // namespace ludo
