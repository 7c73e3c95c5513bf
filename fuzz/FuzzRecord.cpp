// libFuzzer harness for one record reader, chosen at build time with
// LUDO_FUZZ_RECORD (Match, PlayerInfo, PlayerProfileInfo, PlayersCustomResources,
// LudoListClientMessage). Beyond not crashing, the encoding is canonical: every
// input the reader accepts is exactly what the writer makes of the result, and
// the result passes the record's own checks.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/net/Records.h"

#ifndef LUDO_FUZZ_RECORD
#error "build with -DLUDO_FUZZ_RECORD=<record type>"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Record = ludo::LUDO_FUZZ_RECORD;
  std::optional<Record> record;
  if (!ludo::DecodeRecord<Record>(std::span<const uint8_t>(data, size), record)) return 0;
  const std::vector<uint8_t> again = ludo::EncodeRecord(record);
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  if (record && !ludo::CheckRecord(*record).empty()) std::abort();
  return 0;
}
