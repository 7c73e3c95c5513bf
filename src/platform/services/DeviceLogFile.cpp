#include "platform/services/DeviceLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// GCC 12 warns of an uninitialised std::function inside <regex> when sanitizing (a false
// alarm in the library's own code).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "platform/storage/DataFolder.h"

namespace ludo {
namespace {

constexpr const char* kRedacted = "[redacted]";

struct Rule {
  std::regex pattern;
  std::string replacement;
};

const std::vector<Rule>& Rules() {
  static const std::vector<Rule> rules = [] {
    const auto icase = std::regex::ECMAScript | std::regex::icase;
    std::vector<Rule> r;
    // Invitation URLs first, so their "#password" goes with the rest: keep the prefix
    // up to the first "%" (the receiver ignores it anyway).
    r.push_back({std::regex(R"(((?:https?|pawnix)://[^\s%'"]*%)[^\s'"]*)", icase), std::string("$1") + kRedacted});
    // OAuth values in queries and forms, in JSON, and as "key: value".
    const std::string keys = "access_token|refresh_token|id_token|code_verifier|client_secret";
    r.push_back({std::regex("\\b((?:" + keys + "|code)=)[^&\\s\"',;]+", icase), std::string("$1") + kRedacted});
    r.push_back({std::regex("(\"(?:" + keys + "|code)\"\\s*:\\s*\")[^\"]*", icase), std::string("$1") + kRedacted});
    r.push_back({std::regex("\\b((?:" + keys + ")\\s*:\\s*)[^&\\s\"',;]+", icase), std::string("$1") + kRedacted});
    r.push_back({std::regex(R"(\b(Bearer\s+)[A-Za-z0-9\-._~+/=]+)", icase), std::string("$1") + kRedacted});
    // Room passwords: an 8-character code after "pass"/"password" (e.g. "privateMatchPass=AB23CD45").
    r.push_back({std::regex(R"((pass(?:word)?[^A-Za-z0-9\n]{0,3})[A-Za-z0-9]{8}(?![A-Za-z0-9]))", icase),
                 std::string("$1") + kRedacted});
    // "#" and a room password (capitals and digits): a match index "3#AB23CD45" or a bare "#AB23CD45".
    r.push_back({std::regex(R"(#[A-Z0-9]{8}(?![A-Za-z0-9]))"), std::string("#") + kRedacted});
    return r;
  }();
  return rules;
}

}  // namespace

std::string DeviceLogFile::Redact(std::string_view text) {
  std::string out(text);
  for (const Rule& rule : Rules()) out = std::regex_replace(out, rule.pattern, rule.replacement);
  return out;
}

std::filesystem::path DeviceLogFile::DefaultPath() { return DataFolder::Path() / kFolder / kFileName; }

DeviceLogFile::DeviceLogFile(std::filesystem::path path, uintmax_t maxBytes, bool listen)
    : path_(std::move(path)), maxBytes_(maxBytes) {
  OpenFresh();
  if (!file_) {
    Log::Error("log file: cannot open ", path_.string());
    return;
  }
  if (listen) listener_ = Log::AddListener([this](LogLevel, std::string_view text) { Append(text); });
}

DeviceLogFile::~DeviceLogFile() {
  // Removing the listener waits for a line being written through it.
  if (listener_) Log::RemoveListener(listener_);
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void DeviceLogFile::OpenFresh() {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  file_ = ::fdopen(fd, "w");
  if (!file_) {
    ::close(fd);
    return;
  }
  std::fputs(" \n", file_);
  std::fflush(file_);
  size_ = 2;
}

bool DeviceLogFile::isOpen() const {
  std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

int DeviceLogFile::writeFailures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

void DeviceLogFile::RotateLocked() {
  std::fclose(file_);
  file_ = nullptr;
  std::filesystem::path old = path_;
  old += ".1";
  std::error_code ec;
  std::filesystem::rename(path_, old, ec);
  OpenFresh();
}

void DeviceLogFile::Append(std::string_view text) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.3f", seconds);
  std::string line = std::string(stamp) + "  === " + Redact(text) + "\n";
  std::lock_guard lock(mutex_);
  if (file_ && size_ + line.size() > maxBytes_) RotateLocked();
  bool ok = file_ && std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
  if (ok) {
    size_ += line.size();
    return;
  }
  ++failures_;
  if (!reported_) {
    reported_ = true;
    std::fprintf(stderr, "[error] log file: cannot write %s; later lines are lost\n", path_.c_str());
  }
}

DeviceLogFile& DeviceLog::Install(Runtime& runtime) {
  if (auto* s = runtime.GetSystem<DeviceLog>()) return s->file();
  return runtime.AddSystem<DeviceLog>()->file();
}

}  // namespace ludo
