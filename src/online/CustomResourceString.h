#pragma once
// The custom resource string of the lobby: entries of key "%" value "^".
// "Dice" and "LudoPieces" carry asset keys; "Rockets" carries the first rocket
// stock entry as count "#" path ";". Keys and values never hold "%" or "^".
#include <map>
#include <string>
#include <vector>

#include "match/NetworkManagerLink.h"

namespace ludo {

// Every entry of `resources` except "Rockets", in key order, then the first
// rocket stock entry when there is one. An entry whose key or value holds "%"
// or "^" (or is empty) cannot travel and is left out with a log line.
std::string BuildCustomResourceString(const std::map<std::string, std::string>& resources,
                                      const std::vector<RocketStockEntry>& rockets);

// Adds the entries of `text` to `into`. Empty parts are skipped; a part
// without both a key and a value is skipped; a key already present keeps its
// first value. Returns the entries added.
int ReadCustomResourceString(const std::string& text, std::map<std::string, std::string>& into);

// `text` split on `separator`, empty parts dropped.
std::vector<std::string> SplitDroppingEmpty(const std::string& text, char separator);

}  // namespace ludo
