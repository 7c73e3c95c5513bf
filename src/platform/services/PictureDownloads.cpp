// Picture downloads: libcurl's multi interface on one worker thread, stb_image
// for decoding. curl and stb stay inside this file.
//
// Threads: the main thread fills `incoming_`, sets a job's `cancelled` flag and
// reads `finished_`; the worker owns every curl handle and a job's transfer
// fields, and hands a finished job over through `finished_`. A job's callback
// is touched by the main thread only.
#include "platform/services/PictureDownloads.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/core/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// A ceiling inside stb_image itself, which holds even when a caller's PictureLimits allow more.
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace ludo {

// Shared by the caller's handles, the downloader's lists and the worker, so it lives until the
// last of them lets go. The two flags are atomic because both threads may look at them; the other
// fields rely on only one thread using them at a time.
struct PictureJob {
  std::string url;
  PictureLimits limits;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> done{false};  // handed over (main thread sets it)
  PictureDownloader::Callback onDone;  // main thread only
  PictureResult result;                // written by the worker before hand-over
  // worker only
  CURL* easy = nullptr;
  std::vector<uint8_t> body;
  // Set by WriteBody so that TransferResult can tell its abort from other write errors, which curl
  // reports with the same code.
  bool overCap = false;
  // curl writes into this buffer for as long as the easy handle exists, so the job must outlive
  // the handle.
  char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

constexpr size_t kMaxAddressBytes = 2048;

// curl's global setup must happen once per process, however many downloaders there are.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<PictureJob*>(user);
  const size_t n = size * count;
  // Counts the bytes that really arrive, which also covers servers that announce no length. A body
  // of exactly maxBytes passes: with a cap of 100 and 90 held, 10 more are taken and 11 abort.
  if (job->body.size() + n > job->limits.maxBytes) {
    job->overCap = true;
    return 0;  // aborts the transfer (CURLE_WRITE_ERROR)
  }
  job->body.insert(job->body.end(), data, data + n);
  return n;
}

// curl calls this during a transfer, and a non-zero return aborts it; this is how a cancel reaches
// a transfer in the middle of curl_multi_perform.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* job = static_cast<PictureJob*>(user);
  return job->cancelled.load() ? 1 : 0;
}

PictureResult Failure(PictureError e, std::string message, long status = 0) {
  PictureResult r;
  r.error = e;
  r.message = std::move(message);
  r.httpStatus = status;
  return r;
}

// What a finished transfer means, before decoding.
PictureResult TransferResult(PictureJob& job, CURLcode code) {
  // Stays 0 when the transfer failed before any answer came.
  long status = 0;
  curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
  const std::string detail = job.errorText[0] ? job.errorText : curl_easy_strerror(code);
  // Comes before the switch, because WriteBody's abort arrives as CURLE_WRITE_ERROR and would
  // otherwise be reported as a plain Transfer failure.
  if (job.overCap || code == CURLE_FILESIZE_EXCEEDED) {
    return Failure(PictureError::TooLarge,
                   "the picture is larger than " + std::to_string(job.limits.maxBytes) + " bytes", status);
  }
  switch (code) {
    case CURLE_OK: break;
    case CURLE_OPERATION_TIMEDOUT: return Failure(PictureError::Timeout, "timed out: " + detail, status);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return Failure(PictureError::Connect, "cannot reach the host: " + detail, status);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return Failure(PictureError::BadAddress, "not an http(s) address: " + detail, status);
    // CURLOPT_FAILONERROR sends answers of 400 and above here.
    case CURLE_HTTP_RETURNED_ERROR:
      return Failure(PictureError::HttpStatus, "the server answered " + std::to_string(status), status);
    case CURLE_TOO_MANY_REDIRECTS: return Failure(PictureError::Transfer, "too many redirects", status);
    default: return Failure(PictureError::Transfer, detail, status);
  }
  // Catches what curl counts as success but is no picture answer, such as a 3xx without a Location
  // header.
  if (status < 200 || status > 299) {
    return Failure(PictureError::HttpStatus, "the server answered " + std::to_string(status), status);
  }
  PictureResult r = DecodePicture(job.body.data(), job.body.size(), job.limits);
  r.httpStatus = status;
  return r;
}

// The handle holds raw pointers into `job` (private data, error buffer, callback data), so the job
// has to stay alive and in place until the handle is cleaned up; WorkerLoop's `active` list sees
// to that.
CURL* MakeEasy(PictureJob& job) {
  CURL* e = curl_easy_init();
  if (!e) return nullptr;
  curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, job.limits.maxRedirects);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, job.limits.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, job.limits.totalTimeoutMs);
  // Lets curl refuse early when the server announces a length over the cap; WriteBody handles the
  // rest.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.limits.maxBytes));
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  // Keeps curl from using signals for timeouts, which do not work well in a process with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");  // loopback is never proxied
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Pawnix");
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorText);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
  // Progress callbacks are off by default; without this line Progress would not be called.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &job);
  return e;
}

}  // namespace

const char* PictureErrorName(PictureError e) {
  switch (e) {
    case PictureError::None: return "none";
    case PictureError::BadAddress: return "bad address";
    case PictureError::Connect: return "connect";
    case PictureError::Timeout: return "timeout";
    case PictureError::HttpStatus: return "http status";
    case PictureError::TooLarge: return "too large";
    case PictureError::NotAPicture: return "not a picture";
    case PictureError::TooManyPixels: return "too many pixels";
    case PictureError::Transfer: return "transfer";
  }
  return "?";
}

bool IsPictureAddress(std::string_view url) {
  if (url.empty() || url.size() > kMaxAddressBytes) return false;
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // The unsigned value matters: as a signed char, a byte of 0x80 or more would be negative and
    // be refused as a control character.
    if (u <= 0x20 || u == 0x7f) return false;
  }
  size_t rest = 0;
  if (StartsWithNoCase(url, "http://")) rest = 7;
  else if (StartsWithNoCase(url, "https://")) rest = 8;
  else return false;
  return rest < url.size() && url[rest] != '/';  // a host follows the scheme
}

PictureResult DecodePicture(const uint8_t* data, size_t size, const PictureLimits& limits) {
  // stb_image takes the length as an int, hence the upper bound as well.
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
    return Failure(PictureError::NotAPicture, "no picture in an empty answer");
  }
  const int len = static_cast<int>(size);
  int w = 0, h = 0, channels = 0;
  // Reads only the header, so the dimensions are checked before memory is spent on the pixels.
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) {
    return Failure(PictureError::NotAPicture, "the answer is not a PNG or JPEG picture");
  }
  if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight) {
    return Failure(PictureError::TooManyPixels, "the picture is " + std::to_string(w) + " x " + std::to_string(h) +
                                                    " pixels; at most " + std::to_string(limits.maxWidth) + " x " +
                                                    std::to_string(limits.maxHeight) + " are taken");
  }
  // The last argument asks for four channels whatever the file holds, which is why a row below is
  // w * 4 bytes.
  unsigned char* pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
  if (!pixels) {
    return Failure(PictureError::NotAPicture, std::string("the picture cannot be decoded: ") + stbi_failure_reason());
  }
  auto texture = std::make_shared<Texture>(w, h);
  std::vector<uint8_t>& out = texture->mutablePixels();
  const size_t stride = static_cast<size_t>(w) * 4;
  // With h = 3, source row 0 is copied to row 2, row 1 to row 1 and row 2 to row 0.
  for (int y = 0; y < h; ++y) {  // the file's top row is the texture's last
    std::memcpy(&out[static_cast<size_t>(h - 1 - y) * stride], pixels + static_cast<size_t>(y) * stride, stride);
  }
  stbi_image_free(pixels);
  texture->Apply();
  PictureResult r;
  r.texture = std::move(texture);
  return r;
}

// --- PictureDownload

bool PictureDownload::IsDone() const { return job_ && job_->done.load(); }
bool PictureDownload::IsCancelled() const { return job_ && job_->cancelled.load(); }
// Null until `done`, because before that the worker may still be writing the result.
const PictureResult* PictureDownload::Result() const { return IsDone() ? &job_->result : nullptr; }
void PictureDownload::Cancel() {
  // FrameBegin sets `done` before it runs the callback, so a Cancel() from inside that callback
  // changes nothing.
  if (!job_ || job_->done.load()) return;
  job_->cancelled = true;
  job_->onDone = nullptr;  // main thread: the callback is ours
}

// --- PictureDownloader

PictureDownloader& PictureDownloader::Of(Runtime& runtime) {
  if (auto* d = runtime.GetSystem<PictureDownloader>()) return *d;
  return *runtime.AddSystem<PictureDownloader>();
}

// The order matters: the flags are set first, then the worker is woken to see them and joined, and
// only then is the multi handle freed, which the worker uses up to its last line.
PictureDownloader::~PictureDownloader() {
  stop_ = true;
  {
    std::lock_guard lock(mutex_);
    for (auto& j : incoming_) j->cancelled = true;
  }
  for (auto& j : live_) {
    j->cancelled = true;
    j->onDone = nullptr;
  }
  WakeWorker();
  if (worker_.joinable()) worker_.join();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void PictureDownloader::WakeWorker() {
  // curl_multi_wakeup may be called from another thread while the worker sits in curl_multi_poll.
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void PictureDownloader::StartWorker() {
  if (worker_.joinable()) return;
  GlobalInitOnce();
  multi_ = curl_multi_init();
  // With `multi_` null no thread is started; Download() reports the failure, and the next download
  // tries again.
  if (!multi_) return;
  worker_ = std::thread([this] { WorkerLoop(); });
}

PictureDownload PictureDownloader::Download(const std::string& url, Callback onDone) {
  auto job = std::make_shared<Job>();
  job->url = url;
  // A copy, so later changes to `limits` leave this download alone.
  job->limits = limits;
  job->onDone = std::move(onDone);
  live_.push_back(job);
  if (!IsPictureAddress(url)) {
    job->result = Failure(PictureError::BadAddress, "'" + url.substr(0, 80) + "' is not an http(s) address");
    std::lock_guard lock(mutex_);
    finished_.push_back(job);  // handed over in the next frame, like any result
    return PictureDownload(job);
  }
  StartWorker();
  if (!multi_) {
    job->result = Failure(PictureError::Transfer, "the transfer library did not start");
    std::lock_guard lock(mutex_);
    finished_.push_back(job);
    return PictureDownload(job);
  }
  {
    std::lock_guard lock(mutex_);
    incoming_.push_back(job);
  }
  WakeWorker();
  return PictureDownload(job);
}

size_t PictureDownloader::pendingCount() const {
  // Cancelled jobs stay in `live_` until the next FrameBegin, so they are filtered out here.
  return static_cast<size_t>(std::count_if(live_.begin(), live_.end(), [](const auto& j) { return !j->cancelled.load(); }));
}

bool PictureDownloader::WantsFrame(Runtime&) const {
  std::lock_guard lock(mutex_);
  return !finished_.empty();
}

void PictureDownloader::FrameBegin(Runtime&) {
  std::vector<std::shared_ptr<Job>> batch;
  {
    std::lock_guard lock(mutex_);
    // The swap keeps the lock short and lets callbacks run without it. A callback may call
    // Download(), which takes the same non-recursive mutex; what that adds to `finished_` waits
    // for a later frame.
    batch.swap(finished_);
  }
  // Cancelled jobs are never handed over: forget them here (the worker drops its own).
  std::erase_if(live_, [](const auto& j) { return j->cancelled.load(); });
  for (auto& job : batch) {
    std::erase(live_, job);
    // Checked for each job, since an earlier callback in this batch may have cancelled a later
    // one.
    if (job->cancelled.load()) continue;
    // Set before the callback, so IsDone() and Result() already hold inside it.
    job->done = true;
    // Moved into a local so that what the callback captured is released after the call, even if
    // the caller keeps the handle.
    Callback cb = std::move(job->onDone);
    job->onDone = nullptr;
    if (!job->result.ok()) Log::Info("picture download: ", job->url.substr(0, 120), ": ", job->result.message);
    if (cb) cb(job->result);
  }
}

void PictureDownloader::Finish(std::shared_ptr<Job> job) {
  std::lock_guard lock(mutex_);
  finished_.push_back(std::move(job));
}

// Each pass takes in new jobs, drives the transfers, collects those that ended, drops cancelled
// ones and then waits for activity.
void PictureDownloader::WorkerLoop() {
  CURLM* multi = static_cast<CURLM*>(multi_);
  std::vector<std::shared_ptr<Job>> active;
  // The handle leaves the multi set before it is freed. The body's memory goes too, as a caller's
  // handle may keep the job long afterwards.
  auto drop = [&](std::shared_ptr<Job>& job) {
    curl_multi_remove_handle(multi, job->easy);
    curl_easy_cleanup(job->easy);
    job->easy = nullptr;
    job->body.clear();
    job->body.shrink_to_fit();
  };
  while (!stop_.load()) {
    std::vector<std::shared_ptr<Job>> fresh;
    {
      std::lock_guard lock(mutex_);
      fresh.swap(incoming_);
    }
    for (auto& job : fresh) {
      if (job->cancelled.load()) continue;
      job->easy = MakeEasy(*job);
      if (!job->easy || curl_multi_add_handle(multi, job->easy) != CURLM_OK) {
        if (job->easy) curl_easy_cleanup(job->easy);
        job->easy = nullptr;
        job->result = Failure(PictureError::Transfer, "the transfer could not be set up");
        Finish(job);
        continue;
      }
      active.push_back(job);
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(active.begin(), active.end(), [&](const auto& j) { return j->easy == msg->easy_handle; });
      if (it == active.end()) continue;
      // Holds a reference, since erasing the entry from `active` could otherwise free the job.
      std::shared_ptr<Job> job = *it;
      active.erase(it);
      // Must come before drop(), which frees the handle and the body read here and ends the life
      // of `msg`. Decoding happens in this call, on the worker.
      if (!job->cancelled.load()) job->result = TransferResult(*job, msg->data.result);
      drop(job);
      // Asked again because the cancel may have come during decoding.
      if (!job->cancelled.load()) Finish(job);
    }
    for (auto it = active.begin(); it != active.end();) {
      if ((*it)->cancelled.load()) {
        drop(*it);
        it = active.erase(it);
      } else {
        ++it;
      }
    }
    // Download() and the destructor cut this wait short. PictureDownload::Cancel() does not wake
    // the worker, so an idle transfer may keep its connection for up to one such wait.
    curl_multi_poll(multi, nullptr, 0, 250, nullptr);
  }
  // Handles must be out of the multi set before the destructor cleans it up.
  for (auto& job : active) drop(job);
}

}  // namespace ludo
