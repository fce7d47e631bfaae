// A payload of L bytes is XOR-ed with a keystream that depends on the key and on L. Its start is
// cut into n mod L equal sections (n is the length of the key), which are stored in the order of
// the first keystream bytes; the rest follows them. Working section by section needs no second
// buffer of the payload's size and keeps the bytes in the cache.
#include "config/templates/scrambling.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

namespace fpdcalib {
namespace {

constexpr char kBuiltInKey[] = {FPDCALIB_SCRAMBLE_KEY_CODES};
static_assert(sizeof kBuiltInKey == 53);

struct Section {
  size_t offset;
  size_t size;
};

/// All that follows from a key and a payload length.
struct Schedule {
  std::string key;
  std::vector<uint8_t> keystream;
  /// The pieces of the payload in the order in which they are stored.
  std::vector<Section> sections;
};

std::vector<uint8_t> MakeKeystream(std::string_view key, size_t length) {
  std::vector<uint8_t> stream(length);
  const size_t n = key.size();
  const int keySum = std::accumulate(key.begin(), key.end(), 0);
  uint32_t squares = 0;  // Sum of the squares of the last n bytes.
  for (size_t i = 0; i < std::min(n, length); ++i) {
    const size_t k = static_cast<unsigned char>(key[i]);
    stream[i] = static_cast<uint8_t>(length / k + i * k + keySum);
    squares += stream[i] * stream[i];
  }
  const std::span<uint8_t> bytes = stream;
  for (size_t j = n; j < length; ++j) {
    const auto next = static_cast<uint8_t>(squares / 7 + 1);
    squares += next * next - bytes[j - n] * bytes[j - n];
    bytes[j] = next;
  }
  return stream;
}

std::vector<Section> OrderSections(std::span<const uint8_t> keystream, size_t keyLength) {
  const size_t length = keystream.size();
  std::vector<size_t> order(keyLength % length);
  std::iota(order.begin(), order.end(), size_t{0});
  std::ranges::stable_sort(order, {}, [&](size_t index) { return keystream[index]; });

  const size_t size = order.empty() ? 0 : length / order.size();
  std::vector<Section> sections;
  sections.reserve(order.size() + 1);
  for (const size_t index : order) sections.push_back({index * size, size});
  sections.push_back({order.size() * size, length - order.size() * size});
  return sections;
}

// Each keystream byte depends on the one before, which makes the stream far dearer than its use.
// All frames of a series have one length, so the last schedule is kept.
std::shared_ptr<const Schedule> ScheduleFor(std::string_view key, size_t length) {
  static std::mutex mutex;
  static std::shared_ptr<const Schedule> last;
  const std::lock_guard lock(mutex);
  if (!last || last->keystream.size() != length || last->key != key) {
    last.reset();
    auto schedule = std::make_shared<Schedule>();
    schedule->key = key;
    schedule->keystream = MakeKeystream(key, length);
    schedule->sections = OrderSections(schedule->keystream, key.size());
    last = std::move(schedule);
  }
  return last;
}

void XorWithKeystream(std::span<std::byte> bytes, const uint8_t* keystream) {
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= std::byte{keystream[i]};
}

}  // namespace

std::string_view BuiltInScrambleKey() { return {kBuiltInKey, sizeof kBuiltInKey}; }

void ScrambleBuffer(std::span<const std::byte> plain, const ByteSink& sink, std::string_view key) {
  if (plain.empty()) return;
  const auto schedule = ScheduleFor(key, plain.size());
  std::vector<std::byte> scrambled;
  for (const Section& section : schedule->sections) {
    const auto bytes = plain.subspan(section.offset, section.size);
    scrambled.assign(bytes.begin(), bytes.end());
    XorWithKeystream(scrambled, schedule->keystream.data() + section.offset);
    sink(scrambled);
  }
}

bool UnscrambleBuffer(const ByteSource& source, std::span<std::byte> plain, std::string_view key) {
  if (plain.empty()) return true;
  const auto schedule = ScheduleFor(key, plain.size());
  for (const Section& section : schedule->sections) {
    const auto bytes = plain.subspan(section.offset, section.size);
    if (!source(bytes)) return false;
    XorWithKeystream(bytes, schedule->keystream.data() + section.offset);
  }
  return true;
}

}  // namespace fpdcalib
