/*
 * Holds asset factories by key and turns queued load requests into results at the start of a
 * frame. Queue only records a request; FrameBegin later takes the waiting batch, has Fulfil call
 * the factories and set the status, then runs the completion callbacks. The caller's handle and
 * the loader share each request, which is how the result gets back.
 */
#include "platform/scene/Assets.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace ludo {

AssetLoader& AssetLoader::Of(Runtime& runtime) {
  if (auto* l = runtime.GetSystem<AssetLoader>()) return *l;
  return *runtime.AddSystem<AssetLoader>();
}

std::vector<std::string> AssetLoader::KeysWithLabel(const std::string& label) const {
  std::vector<std::string> out;
  for (auto& [key, e] : entries_) {
    if (std::find(e.labels.begin(), e.labels.end(), label) != e.labels.end()) out.push_back(key);
  }
  return out;
}

std::shared_ptr<AssetRequest> AssetLoader::Queue(const std::string& key, bool byLabel,
                                                 std::type_index type) {
  auto r = std::make_shared<AssetRequest>();
  r->key = key;
  r->byLabel = byLabel;
  r->type = type;
  pending_.push_back(r);
  return r;
}

void AssetLoader::Fulfil(AssetRequest& r) {
  std::vector<std::string> keys;
  if (r.byLabel) {
    keys = KeysWithLabel(r.key);
    if (keys.empty()) {
      Log::Error("asset load: no assets labelled '", r.key, "'");
      r.status = AssetStatus::Failed;
      return;
    }
  } else {
    keys.push_back(r.key);
  }
  // One bad key fails the whole request: a label load yields results for its full set of keys or
  // none.
  for (auto& k : keys) {
    auto it = entries_.find(k);
    if (it == entries_.end()) {
      Log::Error("asset load: unknown key '", k, "'");
      r.status = AssetStatus::Failed;
      r.results.clear();
      return;
    }
    // Results are stored as shared_ptr<void> and cast back statically by the handle, so the types
    // must match exactly; asking for a base class of the registered type fails.
    if (it->second.type != r.type) {
      Log::Error("asset load: '", k, "' is not of the requested type");
      r.status = AssetStatus::Failed;
      r.results.clear();
      return;
    }
    auto made = it->second.make();
    if (!made) {
      Log::Error("asset load: '", k, "' could not be made");
      r.status = AssetStatus::Failed;
      r.results.clear();
      return;
    }
    r.results.push_back(std::move(made));
    r.resultKeys.push_back(k);
  }
  r.status = AssetStatus::Succeeded;
}

void AssetLoader::FrameBegin(Runtime&) {
  if (pending_.empty()) return;
  // Loads queued during this delivery wait for the next frame.
  std::vector<std::shared_ptr<AssetRequest>> batch;
  batch.swap(pending_);
  for (auto& r : batch) {
    if (r->released) continue;
    Fulfil(*r);
    // Moved out first because a callback may release the handle, which clears onComplete while
    // this loop would still be walking it.
    auto callbacks = std::move(r->onComplete);
    r->onComplete.clear();
    for (auto& cb : callbacks) {
      if (r->released) break;
      cb();
    }
  }
}

}  // namespace ludo
