#pragma once
// Pictures downloaded over HTTP(S) into textures (players' web pictures).
//
// Contract:
// - Download() returns at once. The transfer and the decoding run on one worker
//   thread of the downloader; the result is handed over on the main thread, in
//   the FrameBegin of a later frame, never inside Download() itself. No call of
//   this class waits on the network.
// - Only http:// and https:// addresses are fetched (redirects too, at most
//   `maxRedirects`). The body may hold at most `maxBytes`; the connection must be
//   made within `connectTimeoutMs` and the whole transfer done within
//   `totalTimeoutMs`. Only a 2xx answer counts. The bytes must decode as a PNG or
//   JPEG of at most maxWidth x maxHeight pixels.
// - Every failure is a result with an error kind and a readable message, never
//   an exception or a crash.
// - A cancelled download, or one whose downloader is gone (its runtime was
//   destroyed), never runs its callback. Destroying the downloader aborts the
//   transfers under way and joins the worker.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/scene/Runtime.h"

namespace ludo {

struct PictureLimits {
  size_t maxBytes = 4u << 20;  // 4 MiB
  int maxWidth = 2048;
  int maxHeight = 2048;
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 15000;
  long maxRedirects = 3;
};

enum class PictureError {
  None,
  BadAddress,   // not an http(s) address, or not one at all
  Connect,      // the host could not be found or reached
  Timeout,      // connecting or the whole transfer took too long
  HttpStatus,   // an answer other than 2xx
  TooLarge,     // the body is over maxBytes
  NotAPicture,  // the bytes are not a PNG or JPEG we can decode
  TooManyPixels,  // a picture, but wider or taller than the limits
  Transfer,     // any other transfer failure
};
const char* PictureErrorName(PictureError e);

struct PictureResult {
  std::shared_ptr<Texture> texture;  // set exactly when error is None
  PictureError error = PictureError::None;
  std::string message;               // what went wrong, for the log and the player
  long httpStatus = 0;               // the last answer's status, 0 when none came
  bool ok() const { return error == PictureError::None; }
};

// Decodes PNG or JPEG bytes into a texture (row 0 the bottom row), within the
// limits' dimensions. Runs on the calling thread.
PictureResult DecodePicture(const uint8_t* data, size_t size, const PictureLimits& limits);
// Whether `url` is an address Download() will try: http:// or https:// (any
// case), a host, no spaces or control characters, at most 2048 bytes.
bool IsPictureAddress(std::string_view url);

class PictureDownloader;
struct PictureJob;  // one download's shared state (PictureDownloads.cpp)

// The caller's side of one download. Copies share the download; an empty
// handle does nothing.
class PictureDownload {
 public:
  PictureDownload() = default;
  bool IsValid() const { return static_cast<bool>(job_); }
  bool IsDone() const;       // the result has been handed over
  bool IsCancelled() const;
  const PictureResult* Result() const;  // null until done
  // The callback will not run; a transfer under way is aborted. Main thread.
  void Cancel();

 private:
  friend class PictureDownloader;
  explicit PictureDownload(std::shared_ptr<PictureJob> job) : job_(std::move(job)) {}
  std::shared_ptr<PictureJob> job_;
};

class PictureDownloader : public RuntimeSystem {
 public:
  using Callback = std::function<void(const PictureResult&)>;

  PictureDownloader() = default;
  ~PictureDownloader() override;
  PictureDownloader(const PictureDownloader&) = delete;
  PictureDownloader& operator=(const PictureDownloader&) = delete;

  // The runtime's downloader (added on first use).
  static PictureDownloader& Of(Runtime& runtime);

  // Limits for downloads started from now on.
  PictureLimits limits;

  // Starts fetching `url`; `onDone` runs on the main thread in a later frame.
  PictureDownload Download(const std::string& url, Callback onDone);

  // Downloads started and not yet handed over (cancelled ones excluded).
  size_t pendingCount() const;

  void FrameBegin(Runtime&) override;
  bool WantsFrame(Runtime&) const override;  // a result is waiting to be handed over

 private:
  using Job = PictureJob;
  void StartWorker();
  void WorkerLoop();
  void Finish(std::shared_ptr<Job> job);
  void WakeWorker();

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Job>> incoming_;  // main -> worker
  std::vector<std::shared_ptr<Job>> finished_;  // worker -> main
  std::vector<std::shared_ptr<Job>> live_;      // started, not handed over (main thread only)
  std::atomic<bool> stop_{false};
  std::thread worker_;
  void* multi_ = nullptr;  // the worker's transfer set (a CURLM*), made before the worker starts
};

}  // namespace ludo
