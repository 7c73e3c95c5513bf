#pragma once
// Asynchronous assets by string key or label.
//
// Providers register a factory per key (with optional labels). A load returns a
// handle at once; the result arrives at the start of a later frame, when the
// handle's completion callback runs. An unknown key fails the handle with a log
// line. Releasing a handle drops its result; releasing twice, or releasing an
// empty handle, does nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/scene/Runtime.h"

namespace ludo {

enum class AssetStatus { None, Pending, Succeeded, Failed };

struct AssetRequest {
  std::string key;  // the key, or the label for a label load
  bool byLabel = false;
  std::type_index type{typeid(void)};
  AssetStatus status = AssetStatus::Pending;
  bool released = false;
  std::vector<std::shared_ptr<void>> results;
  std::vector<std::string> resultKeys;
  std::vector<std::function<void()>> onComplete;
};

template <typename T>
class AssetHandle {
 public:
  AssetHandle() = default;
  explicit AssetHandle(std::shared_ptr<AssetRequest> r) : req_(std::move(r)) {}

  bool IsValid() const { return req_ && !req_->released; }
  AssetStatus Status() const { return IsValid() ? req_->status : AssetStatus::None; }
  bool IsDone() const {
    auto s = Status();
    return s == AssetStatus::Succeeded || s == AssetStatus::Failed;
  }
  const std::string& Key() const {
    static const std::string empty;
    return req_ ? req_->key : empty;
  }
  // The first result (key loads have exactly one); null until it succeeded.
  std::shared_ptr<T> Result() const {
    if (Status() != AssetStatus::Succeeded || req_->results.empty()) return nullptr;
    return std::static_pointer_cast<T>(req_->results.front());
  }
  // Every result of a label load, in key order.
  std::vector<std::shared_ptr<T>> Results() const {
    std::vector<std::shared_ptr<T>> out;
    if (Status() != AssetStatus::Succeeded) return out;
    for (auto& r : req_->results) out.push_back(std::static_pointer_cast<T>(r));
    return out;
  }
  const std::vector<std::string>& ResultKeys() const {
    static const std::vector<std::string> empty;
    return req_ ? req_->resultKeys : empty;
  }
  // Runs on delivery; at once when already done.
  void OnComplete(std::function<void(const AssetHandle<T>&)> cb) const {
    if (!IsValid()) return;
    if (IsDone()) {
      cb(*this);
      return;
    }
    // The request keeps its callbacks: a weak link back, so a request no frame
    // delivered any more (its runtime went first) does not keep itself alive.
    std::weak_ptr<AssetRequest> weak = req_;
    req_->onComplete.push_back([weak, cb = std::move(cb)] {
      if (auto r = weak.lock()) cb(AssetHandle<T>(std::move(r)));
    });
  }
  void Release() {
    if (!req_ || req_->released) return;
    req_->released = true;
    req_->results.clear();
    req_->onComplete.clear();
  }

 private:
  std::shared_ptr<AssetRequest> req_;
};

class AssetLoader : public RuntimeSystem {
 public:
  template <typename T>
  using Factory = std::function<std::shared_ptr<T>()>;

  // The loader of the running runtime (added on first use).
  static AssetLoader& Of(Runtime& runtime);

  template <typename T>
  void Register(const std::string& key, Factory<T> factory, std::vector<std::string> labels = {}) {
    Entry e;
    e.type = typeid(T);
    e.make = [f = std::move(factory)]() -> std::shared_ptr<void> { return f(); };
    e.labels = std::move(labels);
    entries_[key] = std::move(e);
  }
  bool Has(const std::string& key) const { return entries_.count(key) != 0; }
  std::vector<std::string> KeysWithLabel(const std::string& label) const;

  template <typename T>
  AssetHandle<T> LoadAsync(const std::string& key) {
    return AssetHandle<T>(Queue(key, false, typeid(T)));
  }
  template <typename T>
  AssetHandle<T> LoadByLabelAsync(const std::string& label) {
    return AssetHandle<T>(Queue(label, true, typeid(T)));
  }

  void FrameBegin(Runtime&) override;
  bool WantsFrame(Runtime&) const override { return !pending_.empty(); }  // a delivery is due
  size_t pendingCount() const { return pending_.size(); }

 private:
  struct Entry {
    std::type_index type{typeid(void)};
    std::function<std::shared_ptr<void>()> make;
    std::vector<std::string> labels;
  };
  std::shared_ptr<AssetRequest> Queue(const std::string& key, bool byLabel, std::type_index type);
  void Fulfil(AssetRequest& r);
  std::map<std::string, Entry> entries_;
  std::vector<std::shared_ptr<AssetRequest>> pending_;
};

}  // namespace ludo
