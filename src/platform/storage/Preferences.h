#pragma once
// Stored preferences: ints, floats and strings by key, kept in
// "preferences.db" in the persistent data folder. Each Set is written at once.
// Reading a key stored with another type gives the default.
#include <memory>
#include <string>

namespace ludo {

class KeyValueStore;

namespace Preferences {

int GetInt(const std::string& key, int defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
void SetInt(const std::string& key, int value);
void SetFloat(const std::string& key, float value);
void SetString(const std::string& key, const std::string& value);
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
// Closes the store; the next call reopens it (after the data folder moved, in tests).
void Reset();
KeyValueStore& Store();

}  // namespace Preferences
}  // namespace ludo
