#include "quillex/webm_duration.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <utility>

namespace quillex {
namespace {

// IDs as read: without their length marker.
constexpr std::uint64_t kSegmentId = 0x08538067;
constexpr std::uint64_t kInfoId = 0x0549A966;
constexpr std::uint64_t kTimecodeScaleId = 0x0AD7B1;
constexpr std::uint64_t kDurationId = 0x0489;
constexpr std::uint64_t kClusterId = 0x0F43B675;
// 1,000,000 ns: one tick per millisecond.
constexpr std::uint8_t kMillisecondScale[] = {0x0F, 0x42, 0x40};
// An ID and a size take at most 8 bytes each.
constexpr std::uint64_t kLongestHeader = 16;
constexpr std::uint64_t kNoOffset = ~std::uint64_t{0};

// Bytes of a vint holding `value` in its shortest form; 0 when none can: a
// value with all 7n value bits set would read as "unknown".
unsigned vintLength(std::uint64_t value) {
  for (unsigned n = 1; n <= 8; ++n)
    if (value < (std::uint64_t{1} << (7 * n)) - 1) return n;
  return 0;
}

void appendVint(std::vector<std::uint8_t>& out, std::uint64_t value, unsigned length) {
  const std::uint64_t marked = value | (std::uint64_t{1} << (7 * length));
  for (unsigned i = length; i-- > 0;) out.push_back(static_cast<std::uint8_t>(marked >> (8 * i)));
}

template <typename Bits>
void appendBigEndian(std::vector<std::uint8_t>& out, Bits bits) {
  for (unsigned i = sizeof bits; i-- > 0;) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

struct Element {
  std::uint64_t id = 0;
  // Where its header starts in the file; kNoOffset for an appended element.
  std::uint64_t start = kNoOffset;
  unsigned idLength = 0;
  unsigned sizeLength = 0;
  std::uint64_t size = 0;
  bool unknownSize = false;
  std::uint64_t dataStart = 0;
  std::uint64_t dataEnd = 0;
  bool container = false;
  std::vector<Element> children;
  // Data that replaces the file's.
  std::optional<std::vector<std::uint8_t>> newData;
  // A Duration's data as read.
  std::vector<std::uint8_t> value;
};

// The caller's windows, looked up by file offset.
class FileBytes {
 public:
  FileBytes(std::span<const WebmWindow> windows, std::uint64_t fileSize) {
    for (const WebmWindow& w : windows)
      if (!w.bytes.empty() && w.offset < fileSize) windows_.push_back(w);
    std::sort(windows_.begin(), windows_.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    std::uint64_t reach = 0;
    for (const WebmWindow& w : windows_) reach_.push_back(reach = std::max(reach, w.offset + w.bytes.size()));
  }

  std::optional<std::uint8_t> at(std::uint64_t offset) const {
    // The windows starting at or before `offset`, latest first, while any of
    // them may still reach it.
    auto i = std::upper_bound(windows_.begin(), windows_.end(), offset,
                              [](std::uint64_t o, const WebmWindow& w) { return o < w.offset; }) -
             windows_.begin();
    while (i-- > 0 && reach_[i] > offset) {
      const WebmWindow& w = windows_[i];
      if (offset - w.offset < w.bytes.size()) return w.bytes[offset - w.offset];
    }
    return std::nullopt;
  }

 private:
  std::vector<WebmWindow> windows_;
  std::vector<std::uint64_t> reach_;  // the furthest end of the windows so far
};

// Walks the element tree in file order and stops at the first byte it lacks;
// the next walk goes on from the element it stopped at.
class TreeWalker {
 public:
  explicit TreeWalker(std::uint64_t fileSize) : fileSize_(fileSize), ends_{fileSize} {}

  // Refused: malformed, or the patch could not keep the file readable.
  enum class Stop { None, Missing, Refused };
  Stop stop = Stop::None;
  // Missing: the range to ask for, from the first byte it lacks.
  std::uint64_t needOffset = 0;
  std::uint64_t needLength = 0;
  std::uint64_t headersRead = 0;
  std::vector<Element> top;

  // Where the walk stands: bytes before it are never read again.
  std::uint64_t position() const { return at_; }

  // True when the whole tree is read.
  bool walk(const FileBytes& bytes) {
    stop = Stop::None;
    bytes_ = &bytes;
    for (;;) {
      while (at_ == ends_.back()) {
        if (ends_.size() == 1) return true;
        ends_.pop_back();
      }
      if (elements_ == kWebmMostElements) return refuse();
      Element e;
      if (!readElement(e)) return false;
      ++elements_;
      const std::size_t depth = ends_.size() - 1;
      std::vector<Element>& siblings = depth == 0   ? top
                                       : depth == 1 ? top.back().children
                                                    : top.back().children.back().children;
      // Only a container's own children are ever added after it, so the
      // open containers stay the last elements of their parents.
      at_ = e.container ? e.dataStart : e.dataEnd;
      if (e.container) ends_.push_back(e.dataEnd);
      siblings.push_back(std::move(e));
    }
  }

 private:
  const std::uint64_t fileSize_;
  const FileBytes* bytes_ = nullptr;
  std::uint64_t at_ = 0;
  // The ends of the open ranges: the file, a Segment, an Info.
  std::vector<std::uint64_t> ends_;
  std::uint64_t elements_ = 0;
  // The range being read, whose rest is asked for when a byte is missing.
  std::pair<std::uint64_t, std::uint64_t> wanted_;

  std::optional<std::uint8_t> byte(std::uint64_t offset) {
    std::optional<std::uint8_t> b = bytes_->at(offset);
    if (!b) {
      stop = Stop::Missing;
      needOffset = offset;
      needLength = wanted_.second - offset;
    }
    return b;
  }

  bool refuse() {
    stop = Stop::Refused;
    return false;
  }

  bool readVint(std::uint64_t& at, std::uint64_t end, std::uint64_t& value, unsigned& length) {
    if (at >= end) return refuse();
    const std::optional<std::uint8_t> first = byte(at);
    if (!first) return false;
    if (*first == 0) return refuse();
    length = static_cast<unsigned>(std::countl_zero(*first)) + 1;
    if (length > end - at) return refuse();
    value = *first & (0xFFu >> length);
    for (unsigned i = 1; i < length; ++i) {
      const std::optional<std::uint8_t> b = byte(at + i);
      if (!b) return false;
      value = value << 8 | *b;
    }
    at += length;
    return true;
  }

  // The element at the walk's position: its header, and a Duration's value,
  // which is needed once the walk is done and lies behind it then.
  bool readElement(Element& e) {
    ++headersRead;
    const std::size_t depth = ends_.size() - 1;
    const std::uint64_t end = ends_.back();
    std::uint64_t at = at_;
    wanted_ = {at, std::min(end, at + kLongestHeader)};
    e.start = at;
    if (!readVint(at, end, e.id, e.idLength) || !readVint(at, end, e.size, e.sizeLength)) return false;
    e.unknownSize = e.size == (std::uint64_t{1} << (7 * e.sizeLength)) - 1;
    e.dataStart = at;
    if (e.unknownSize) {
      const bool leftOpen = (depth == 0 && e.id == kSegmentId) || (depth == 1 && e.id == kClusterId);
      if (!leftOpen) return refuse();
      e.dataEnd = end;
    } else if (e.size > end - at) {
      // Cut off by the end of the file: nothing follows that could be misread.
      if (end != fileSize_) return refuse();
      e.dataEnd = end;
    } else {
      e.dataEnd = at + e.size;
    }
    e.container = (depth == 0 && e.id == kSegmentId) || (depth == 1 && e.id == kInfoId);
    const std::uint64_t width = e.dataEnd - e.dataStart;
    if (depth == 2 && e.id == kDurationId && (width == 4 || width == 8)) {
      wanted_ = {e.dataStart, e.dataEnd};
      for (std::uint64_t i = e.dataStart; i < e.dataEnd; ++i) {
        const std::optional<std::uint8_t> b = byte(i);
        if (!b) return false;
        e.value.push_back(*b);
      }
    }
    return true;
  }
};

Element* firstChild(std::vector<Element>& elements, std::uint64_t id) {
  auto found = std::find_if(elements.begin(), elements.end(), [id](const Element& e) { return e.id == id; });
  return found == elements.end() ? nullptr : &*found;
}

// Sets the first Segment's first Info to one tick per millisecond and the
// given duration; false when the file is to stay as it is.
bool setDuration(std::vector<Element>& top, double durationMs) {
  Element* segment = firstChild(top, kSegmentId);
  Element* info = segment ? firstChild(segment->children, kInfoId) : nullptr;
  Element* scale = info ? firstChild(info->children, kTimecodeScaleId) : nullptr;
  if (!scale) return false;
  if (Element* duration = firstChild(info->children, kDurationId)) {
    const std::uint64_t width = duration->dataEnd - duration->dataStart;
    if (width != 0 && width != 4 && width != 8) return false;
    std::uint64_t bits = 0;
    for (std::uint8_t b : duration->value) bits = bits << 8 | b;
    // A float of no bytes is 0 and has no width to keep: it gets 8.
    double old = 0;
    if (width == 4)
      old = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    else if (width == 8)
      old = std::bit_cast<double>(bits);
    if (old > 0) return false;
    duration->newData.emplace();
    if (width == 4)
      appendBigEndian(*duration->newData, std::bit_cast<std::uint32_t>(static_cast<float>(durationMs)));
    else
      appendBigEndian(*duration->newData, std::bit_cast<std::uint64_t>(durationMs));
  } else {
    Element added;
    added.id = kDurationId;
    added.newData.emplace();
    appendBigEndian(*added.newData, std::bit_cast<std::uint64_t>(durationMs));
    info->children.push_back(std::move(added));
    // `scale` may have moved with the children.
    scale = firstChild(info->children, kTimecodeScaleId);
  }
  scale->newData.emplace(std::begin(kMillisecondScale), std::end(kMillisecondScale));
  return true;
}

// Writes the tree as plan pieces, each element in its shortest form. A
// header that comes out as it was in the file is taken from the file, so a
// run of untouched elements stays one piece.
class PlanWriter {
 public:
  explicit PlanWriter(WebmPlan& plan) : plan_(plan) {}
  bool ok = true;

  void write(const std::vector<Element>& elements) {
    for (const Element& e : elements) write(e);
  }

 private:
  WebmPlan& plan_;

  static std::uint64_t dataLength(const Element& e) {
    if (e.newData) return e.newData->size();
    if (!e.container) return e.dataEnd - e.dataStart;
    std::uint64_t sum = 0;
    for (const Element& child : e.children)
      sum += vintLength(child.id) + vintLength(dataLength(child)) + dataLength(child);
    return sum;
  }

  void write(const Element& e) {
    const std::uint64_t length = dataLength(e);
    const unsigned idLength = vintLength(e.id);
    const unsigned sizeLength = vintLength(length);
    if (idLength == 0 || sizeLength == 0) {
      ok = false;
      return;
    }
    if (e.start != kNoOffset && idLength == e.idLength && sizeLength == e.sizeLength && !e.unknownSize &&
        e.size == length) {
      original(e.start, e.dataStart - e.start);
    } else {
      const std::size_t from = plan_.fresh.size();
      appendVint(plan_.fresh, e.id, idLength);
      appendVint(plan_.fresh, length, sizeLength);
      fresh(from);
    }
    if (e.newData) {
      const std::size_t from = plan_.fresh.size();
      plan_.fresh.insert(plan_.fresh.end(), e.newData->begin(), e.newData->end());
      fresh(from);
    } else if (e.container) {
      write(e.children);
    } else {
      original(e.dataStart, length);
    }
  }

  void original(std::uint64_t offset, std::uint64_t length) {
    if (length == 0) return;
    WebmPiece* last = plan_.pieces.empty() ? nullptr : &plan_.pieces.back();
    if (last && last->source == WebmPiece::Source::Original && last->offset + last->length == offset)
      last->length += length;
    else
      plan_.pieces.push_back({WebmPiece::Source::Original, offset, length});
  }

  // The fresh bytes appended since `from`.
  void fresh(std::size_t from) {
    const std::uint64_t length = plan_.fresh.size() - from;
    WebmPiece* last = plan_.pieces.empty() ? nullptr : &plan_.pieces.back();
    if (last && last->source == WebmPiece::Source::Fresh)
      last->length += length;
    else
      plan_.pieces.push_back({WebmPiece::Source::Fresh, from, length});
  }
};

}  // namespace

std::uint64_t WebmPlan::outputSize() const {
  return std::accumulate(pieces.begin(), pieces.end(), std::uint64_t{0},
                         [](std::uint64_t sum, const WebmPiece& p) { return sum + p.length; });
}

struct WebmDurationPlanner::State {
  State(std::uint64_t fileSize, double durationMs) : fileSize(fileSize), durationMs(durationMs), walker(fileSize) {}

  const std::uint64_t fileSize;
  const double durationMs;
  // Windows that may still hold a byte the walk needs.
  std::vector<WebmWindow> windows;
  TreeWalker walker;
  WebmPlan plan;
  bool done = false;

  void finish(WebmPlan answer) {
    plan = std::move(answer);
    done = true;
    windows.clear();
    walker.top.clear();
  }
};

WebmDurationPlanner::WebmDurationPlanner(std::uint64_t fileSize, double durationMs)
    : state_(std::make_unique<State>(fileSize, durationMs)) {
  if (!std::isfinite(durationMs) || !(durationMs > 0)) state_->finish({});
}

WebmDurationPlanner::~WebmDurationPlanner() = default;

void WebmDurationPlanner::addWindow(WebmWindow window) {
  if (!state_->done && !window.bytes.empty() && window.offset < state_->fileSize) state_->windows.push_back(window);
}

const WebmPlan& WebmDurationPlanner::plan() {
  State& s = *state_;
  if (s.done) return s.plan;
  // The walk never goes back, so windows behind it are done with; what is
  // left is looked up in this round only.
  const std::uint64_t position = s.walker.position();
  std::erase_if(s.windows, [position](const WebmWindow& w) { return w.offset + w.bytes.size() <= position; });
  const bool walked = s.walker.walk(FileBytes(s.windows, s.fileSize));
  if (s.walker.stop == TreeWalker::Stop::Missing) {
    s.plan = {};
    s.plan.status = WebmPlan::Status::NeedBytes;
    s.plan.needOffset = s.walker.needOffset;
    s.plan.needLength = s.walker.needLength;
    return s.plan;
  }
  WebmPlan answer;
  if (walked && setDuration(s.walker.top, s.durationMs)) {
    PlanWriter writer(answer);
    writer.write(s.walker.top);
    if (writer.ok)
      answer.status = WebmPlan::Status::Ready;
    else
      answer = {};
  }
  s.finish(std::move(answer));
  return s.plan;
}

std::uint64_t WebmDurationPlanner::headersRead() const { return state_->walker.headersRead; }

WebmPlan planWebmDurationPatch(std::span<const WebmWindow> windows, std::uint64_t fileSize, double durationMs) {
  WebmDurationPlanner planner(fileSize, durationMs);
  for (const WebmWindow& w : windows) planner.addWindow(w);
  return planner.plan();
}

std::optional<std::vector<std::uint8_t>> patchWebmDuration(std::span<const std::uint8_t> file, double durationMs) {
  const WebmWindow whole{0, file};
  const WebmPlan plan = planWebmDurationPatch({&whole, 1}, file.size(), durationMs);
  if (plan.status != WebmPlan::Status::Ready) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(plan.outputSize());
  for (const WebmPiece& p : plan.pieces) {
    const std::uint8_t* from = (p.source == WebmPiece::Source::Fresh ? plan.fresh.data() : file.data()) + p.offset;
    out.insert(out.end(), from, from + p.length);
  }
  return out;
}

}  // namespace quillex
