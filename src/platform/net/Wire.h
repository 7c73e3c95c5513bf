#pragma once
// The byte encoding every message and record uses. Byte order is little-endian,
// written byte by byte, whatever the machine's own order.
//
//   bool      1 byte, 0 or 1 (any other byte is malformed)
//   u8 / i16  1 / 2 bytes; i32 / u32 4 bytes, two's complement for signed
//   float     4 bytes, IEEE 754 binary32; NaN and infinities are malformed
//   string    i32 byte count (0..cap), then that many bytes of valid UTF-8
//   count     i32: a list's or map's element count, -1 for an absent list
//   vector    three floats x, y, z;  rotation: four floats x, y, z, w
//   identity  u32 network identity of a networked object (0: none)
//
// The reader never reads past its data: every read checks the bytes left first.
// The first failure is kept (with its reason) and every later read fails too.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/net/NetTypes.h"

namespace ludo {

class WireWriter {
 public:
  void Bool(bool v) { U8(v ? 1 : 0); }
  void U8(uint8_t v) { bytes_.push_back(v); }
  void I16(int16_t v) { Unsigned(static_cast<uint16_t>(v), 2); }
  void U16(uint16_t v) { Unsigned(v, 2); }
  void I32(int32_t v) { Unsigned(static_cast<uint32_t>(v), 4); }
  void U32(uint32_t v) { Unsigned(v, 4); }
  void Float(float v);
  void String(std::string_view s);
  void Count(int32_t count) { I32(count); }  // -1 for an absent list
  void Vector(const Vector3& v);
  void Rotation(const Quaternion& q);  // x, y, z, w
  void Identity(NetIdentity id) { U32(id.netId); }
  void Raw(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }
  size_t size() const { return bytes_.size(); }

 private:
  void Unsigned(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

class WireReader {
 public:
  explicit WireReader(std::span<const uint8_t> data) : data_(data) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t remaining() const { return ok() ? data_.size() - pos_ : 0; }
  size_t position() const { return pos_; }

  // Each returns false (and leaves `out` unspecified) on failure.
  bool Bool(bool& out);
  bool U8(uint8_t& out);
  bool I16(int16_t& out);
  bool U16(uint16_t& out);
  bool I32(int32_t& out);
  bool U32(uint32_t& out);
  bool Float(float& out);  // finite only
  bool String(std::string& out, size_t maxBytes);
  // An int within [min, max]; `what` names it in the failure.
  bool IntIn(int32_t& out, int32_t min, int32_t max, std::string_view what);
  // A list or map count: -1 (absent) or 0..maxCount, and no more elements than
  // the bytes left can hold at `minElementBytes` each.
  bool Count(int32_t& out, int32_t maxCount, size_t minElementBytes, std::string_view what);
  bool Vector(Vector3& out);
  bool Rotation(Quaternion& out);
  bool Identity(NetIdentity& out);

  // Fails when bytes are left over: every message and record is read whole.
  bool ExpectEnd(std::string_view what);
  // Records a failure (the first one wins) and returns false.
  bool Fail(std::string why);
  // Puts `context` before the failure's reason ("field turn: ...").
  void AddContext(std::string_view context) { if (!ok()) error_ = std::string(context) + ": " + error_; }

 private:
  bool Take(size_t n, const uint8_t*& at);
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  std::string error_;
};

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view s);

}  // namespace ludo
