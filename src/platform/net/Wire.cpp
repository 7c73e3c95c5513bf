/*
 * Turns values into bytes and back, the reader checking what the writer takes on faith. Reads
 * reach the data through Take, the one place that tests the bytes left and advances pos_; wider
 * types are built from the narrower reads. Fail keeps the first reason in error_, and from then on
 * Take refuses, so a caller may chain reads with && and look at the error once at the end.
 */
#include "platform/net/Wire.h"

#include <bit>
#include <cmath>

namespace ludo {

// Copies the bit pattern unchanged, so a NaN or infinity is written as given and then refused by
// WireReader::Float.
void WireWriter::Float(float v) { U32(std::bit_cast<uint32_t>(v)); }

void WireWriter::String(std::string_view s) {
  I32(static_cast<int32_t>(s.size()));
  bytes_.insert(bytes_.end(), s.begin(), s.end());
}

void WireWriter::Vector(const Vector3& v) {
  Float(v.x);
  Float(v.y);
  Float(v.z);
}

void WireWriter::Rotation(const Quaternion& q) {
  Float(q.x);
  Float(q.y);
  Float(q.z);
  Float(q.w);
}

bool WireReader::Fail(std::string why) {
  if (error_.empty()) error_ = why.empty() ? "malformed" : std::move(why);
  return false;
}

bool WireReader::Take(size_t n, const uint8_t*& at) {
  if (!ok()) return false;
  // Compares by subtraction because pos_ never exceeds the size, whereas pos_ + n could wrap for a
  // huge n. On failure pos_ stays where it was.
  if (data_.size() - pos_ < n) {
    return Fail("needs " + std::to_string(n) + " bytes at offset " + std::to_string(pos_) + ", " +
                std::to_string(data_.size() - pos_) + " left");
  }
  // Points into the caller's data without copying, so it is valid only while those bytes live.
  at = data_.data() + pos_;
  pos_ += n;
  return true;
}

bool WireReader::Bool(bool& out) {
  const uint8_t* p;
  if (!Take(1, p)) return false;
  if (*p > 1) return Fail("bool byte " + std::to_string(*p) + " is neither 0 nor 1");
  out = *p == 1;
  return true;
}

bool WireReader::U8(uint8_t& out) {
  const uint8_t* p;
  if (!Take(1, p)) return false;
  out = *p;
  return true;
}

bool WireReader::U16(uint16_t& out) {
  const uint8_t* p;
  if (!Take(2, p)) return false;
  // Low byte first: 0x34, 0x12 reads as 0x1234.
  out = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return true;
}

bool WireReader::I16(int16_t& out) {
  uint16_t u;
  if (!U16(u)) return false;
  // Restores the sign: 0xFFFF becomes -1.
  out = static_cast<int16_t>(u);
  return true;
}

bool WireReader::U32(uint32_t& out) {
  const uint8_t* p;
  if (!Take(4, p)) return false;
  // Each byte is widened to unsigned before shifting; p[3] << 24 on a plain int could reach the
  // sign bit.
  out = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24);
  return true;
}

bool WireReader::I32(int32_t& out) {
  uint32_t u;
  if (!U32(u)) return false;
  out = static_cast<int32_t>(u);
  return true;
}

bool WireReader::Float(float& out) {
  uint32_t u;
  if (!U32(u)) return false;
  out = std::bit_cast<float>(u);
  // NaN makes comparisons such as x < min false, so it would slip through later range checks.
  if (!std::isfinite(out)) return Fail("float is not finite");
  return true;
}

bool WireReader::String(std::string& out, size_t maxBytes) {
  int32_t n;
  if (!I32(n)) return false;
  // Must precede the cast to size_t, which would turn -1 into an enormous length.
  if (n < 0) return Fail("string length " + std::to_string(n) + " is negative");
  if (static_cast<size_t>(n) > maxBytes) {
    return Fail("string of " + std::to_string(n) + " bytes is over its cap of " + std::to_string(maxBytes));
  }
  const uint8_t* p;
  if (!Take(static_cast<size_t>(n), p)) return false;
  out.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  // Runs on the copied text, so `out` already holds the bad bytes when this fails.
  if (!IsValidUtf8(out)) return Fail("string is not valid UTF-8");
  return true;
}

bool WireReader::IntIn(int32_t& out, int32_t min, int32_t max, std::string_view what) {
  if (!I32(out)) return false;
  if (out < min || out > max) {
    return Fail(std::string(what) + " " + std::to_string(out) + " out of range " + std::to_string(min) + ".." +
                std::to_string(max));
  }
  return true;
}

bool WireReader::Count(int32_t& out, int32_t maxCount, size_t minElementBytes, std::string_view what) {
  if (!I32(out)) return false;
  if (out < -1) return Fail(std::string(what) + " count " + std::to_string(out) + " is below -1");
  if (out > maxCount) {
    return Fail(std::string(what) + " count " + std::to_string(out) + " is over its cap of " +
                std::to_string(maxCount));
  }
  // Stops a short message from claiming a long list before the caller makes room for it: 5
  // elements of at least 4 bytes need 20, so with 12 left the count fails. The minimum must not
  // exceed an element's smallest encoding, or valid lists would be refused.
  if (out > 0 && static_cast<size_t>(out) * minElementBytes > remaining()) {
    return Fail(std::string(what) + " count " + std::to_string(out) + " runs past the end of the data");
  }
  return true;
}

bool WireReader::Vector(Vector3& out) { return Float(out.x) && Float(out.y) && Float(out.z); }

bool WireReader::Rotation(Quaternion& out) { return Float(out.x) && Float(out.y) && Float(out.z) && Float(out.w); }

bool WireReader::Identity(NetIdentity& out) { return U32(out.netId); }

bool WireReader::ExpectEnd(std::string_view what) {
  // Keeps an earlier failure as the reason instead of reporting the unread bytes it left behind.
  if (!ok()) return false;
  if (pos_ != data_.size()) {
    return Fail(std::to_string(data_.size() - pos_) + " bytes left over after " + std::string(what));
  }
  return true;
}

// Decodes each character to its code point and then checks the value, since correct bit patterns
// alone still allow forbidden ones. An empty string passes.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    // The lead byte's high bits give the length and its low bits start the code point: 0xC3 0xA9
    // starts with 3, then (3 << 6) | 0x29 gives 0xE9.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Catches a sequence cut off by the end of the string before the loop indexes past it.
    if (n - i < static_cast<size_t>(len)) return false;
    for (int k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Indexed by sequence length; entries 0 and 1 are never used. The bytes 0xC0 0xAF decode to
    // 0x2F, below the two-byte minimum 0x80, and are refused as overlong.
    static constexpr uint32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(len);
  }
  return true;
}

}  // namespace ludo
