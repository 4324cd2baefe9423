/*
 * Turns requests, results and crash reports into byte frames and back, and decides which arriving
 * bytes count as a frame. On the way out an encoder builds a payload from numbers and
 * length-prefixed texts, and encode_frame puts the header in front; on the way in FrameReader cuts
 * whole frames from the stream and a decoder takes the payload apart through PayloadReader.
 * Payloads carry no field names, so a decoder has to read fields in exactly the order they were
 * written. Crash reports skip the string building: write_crash_frame puts the same layout straight
 * onto the descriptor.
 */
#include "execution/worker_protocol.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "descriptor_write.hpp"

namespace flatland::harness::detail {
namespace {

// Both ends are the same program on the same machine: numbers go in the native byte order.
// The token, the kind, the sequence number and the payload's length.
constexpr std::size_t kind_at = std::tuple_size_v<WorkerToken>;
// With the 16-byte token the kind sits at 16, the sequence number at 17, the length at 25, and the
// payload starts at 33.
constexpr std::size_t sequence_at = kind_at + 1;
constexpr std::size_t size_at = sequence_at + sizeof(std::uint64_t);
constexpr std::size_t header_size = size_at + sizeof(std::uint64_t);

constexpr std::uint64_t result_bound = std::uint64_t{1} << 30;
constexpr std::uint64_t request_bound = std::uint64_t{1} << 20;

bool is_frame_kind(char kind) {
    // A new kind has to be added to this list too, or FrameReader::next() treats its frames as
    // corruption.
    for (const FrameKind known :
         {FrameKind::RunTest, FrameKind::Ready, FrameKind::Result, FrameKind::Crash}) {
        if (kind == static_cast<char>(known)) {
            return true;
        }
    }
    return false;
}

// Copies instead of casting the pointer, since offsets such as 17 and 25 are not aligned for a
// 64-bit read. The caller makes sure that eight bytes follow `at`.
std::uint64_t number_at(std::string_view bytes, std::size_t at) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::string hex_byte(char byte) {
    constexpr std::string_view digits = "0123456789abcdef";
    // Unsigned first: a negative char would shift to a negative index. The byte 0xC3 gives digits
    // 12 and 3, so "0xc3".
    const auto value = static_cast<unsigned char>(byte);
    return {'0', 'x', digits[value >> 4], digits[value & 0xf]};
}

void put_number(std::string& out, std::uint64_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof bytes);
}

// The length in front lets a text hold any bytes, zeros included: "abc" takes 8 + 3 = 11 bytes.
void put_text(std::string& out, std::string_view text) {
    put_number(out, text.size());
    out.append(text);
}

// Reads fields from the front of a payload. A failure sticks: later reads fail as well, so a
// decoder can read all its fields unchecked and ask finished() once at the end.
class PayloadReader {
  public:
    explicit PayloadReader(std::string_view payload) : rest_(payload) {}

    bool number(std::uint64_t& value) {
        if (!ok_ || rest_.size() < sizeof value) {
            return ok_ = false;
        }
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return true;
    }
    bool text(std::string& value) {
        std::uint64_t size = 0;
        // number() has already removed the prefix, so what is left is compared with the text's
        // size alone; no sum is formed that a huge size could overflow.
        if (!number(size) || rest_.size() < size) {
            return ok_ = false;
        }
        value.assign(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return true;
    }
    // Bytes left over count as failure too, so a payload with extra data at its end is refused.
    bool finished() const noexcept { return ok_ && rest_.empty(); }

  private:
    std::string_view rest_;
    bool ok_ = true;
};

// Failure locations point at file names that live as long as the program; a location from a
// worker gets a name of the same lifetime here.
const char* lasting_file_name(const std::string& name) {
    // Entries are never erased, and a set's elements stay put when it rehashes, so the pointers
    // handed out stay valid. Equal names share one entry.
    static std::unordered_set<std::string> names;
    return names.insert(name).first->c_str();
}

}  // namespace

std::optional<WorkerToken> new_worker_token() {
    WorkerToken token{};
    std::size_t filled = 0;
    while (filled < token.size()) {
        // May deliver fewer bytes than asked for, or be interrupted by a signal; the loop then
        // goes on from `filled`.
        const ssize_t count = ::getrandom(token.data() + filled, token.size() - filled, 0);
        if (count > 0) {
            filled += static_cast<std::size_t>(count);
        } else if (count < 0 && errno != EINTR) {
            return std::nullopt;
        }
    }
    return token;
}

std::uint64_t payload_bound(FrameKind kind) {
    switch (kind) {
        case FrameKind::RunTest:
            return request_bound;
        case FrameKind::Ready:
            return 0;
        case FrameKind::Result:
        case FrameKind::Crash:
            return result_bound;
    }
    // Reached only for a value that is no enumerator, which gets the tightest bound.
    return 0;
}

std::string_view frame_kind_name(FrameKind kind) {
    switch (kind) {
        case FrameKind::RunTest:
            return "request";
        case FrameKind::Ready:
            return "ready";
        case FrameKind::Result:
            return "result";
        case FrameKind::Crash:
            return "crash report";
    }
    return "unknown";
}

std::string encode_frame(const WorkerToken& token, FrameKind kind, std::uint64_t sequence,
                         std::string_view payload) {
    std::string frame(token.begin(), token.end());
    frame += static_cast<char>(kind);
    put_number(frame, sequence);
    // The length that put_text writes is the header's last field, so a 5-byte payload makes a
    // frame of 33 + 5 = 38 bytes.
    put_text(frame, payload);
    return frame;
}

std::optional<Frame> FrameReader::next() {
    if (!corruption_.empty()) {
        return std::nullopt;
    }
    // The token first, on however few bytes have arrived: junk is refused on its first byte,
    // and no length is believed before the token is whole.
    if (std::memcmp(pending_.data(), token_.data(), std::min(pending_.size(), token_.size())) !=
        0) {
        corrupted("bytes without the worker's token");
        return std::nullopt;
    }
    // With nothing pending, the comparison above covers zero bytes and passes, and the call ends
    // here. Incomplete bytes stay in pending_ for the next append().
    if (pending_.size() < header_size) {
        return std::nullopt;
    }
    if (!is_frame_kind(pending_[kind_at])) {
        corrupted("a frame of unknown kind " + hex_byte(pending_[kind_at]));
        return std::nullopt;
    }
    const auto kind = static_cast<FrameKind>(pending_[kind_at]);
    const std::uint64_t size = number_at(pending_, size_at);
    // Checked before the payload has arrived, so an excessive length is refused at once instead of
    // being waited for.
    if (size > payload_bound(kind)) {
        corrupted("a " + std::string(frame_kind_name(kind)) + " frame of " + std::to_string(size) +
                  " bytes, over the bound of " + std::to_string(payload_bound(kind)));
        return std::nullopt;
    }
    // Cannot wrap, as a whole header is known to be there. With 40 bytes pending and a size of 10,
    // 7 < 10 means waiting for more.
    if (pending_.size() - header_size < size) {
        return std::nullopt;
    }
    Frame frame{kind, number_at(pending_, sequence_at), pending_.substr(header_size, size)};
    // Removes this frame only; the start of a following one stays for the next call.
    pending_.erase(0, header_size + size);
    return frame;
}

void FrameReader::corrupted(std::string what) {
    // `what` must not be empty: next() takes a non-empty corruption_ as its sign to stop.
    corruption_ = std::move(what);
    pending_.clear();
}

std::string misplaced_frame(const Frame& frame, std::optional<std::uint64_t> running, bool ready) {
    const auto wrong_sequence = [&] {
        return "the " + std::string(frame_kind_name(frame.kind)) + " of request " +
               std::to_string(frame.sequence) + " while " +
               (running ? "request " + std::to_string(*running) + " was running"
                        : std::string("none was running"));
    };
    switch (frame.kind) {
        case FrameKind::Ready:
            return ready ? "a second ready frame" : "";
        case FrameKind::Result:
            return running && frame.sequence == *running ? "" : wrong_sequence();
        case FrameKind::Crash:
            // While request 8 runs, crash reports numbered 8 and 7 pass, 6 and 9 do not. Number 0,
            // which a worker reports before it has taken its first request, passes while request 1
            // is running.
            return !running || frame.sequence == *running || frame.sequence + 1 == *running
                       ? ""
                       : wrong_sequence();
        case FrameKind::RunTest:
            return "a request from the worker";
    }
    return "";
}

std::string encode_request(const TestRequest& request) {
    std::string out;
    put_number(out, request.note_pending ? 1 : 0);
    put_text(out, request.name);
    return out;
}

std::optional<TestRequest> decode_request(std::string_view payload) {
    PayloadReader in(payload);
    std::uint64_t note_pending = 0;
    TestRequest request;
    // The return values can be ignored, because finished() below reports any failed read.
    in.number(note_pending);
    in.text(request.name);
    if (!in.finished()) {
        return std::nullopt;
    }
    request.note_pending = note_pending != 0;
    return request;
}

// Optional values are written as a flag and then a value, with a filler when there is none, so the
// sequence of fields is the same for every answer.
std::string encode_answer(const FinishedTest& result, bool note_pending) {
    std::string out;
    put_number(out, note_pending ? 1 : 0);
    put_number(out, static_cast<std::uint64_t>(result.outcome.kind));
    put_text(out, result.outcome.message);
    put_number(out, result.duration ? 1 : 0);
    // A signed count goes out as its unsigned counterpart, and decode_answer casts it back through
    // int64_t, so negative values survive.
    put_number(out, static_cast<std::uint64_t>(
                        result.duration.value_or(std::chrono::nanoseconds{}).count()));
    put_text(out, result.output);
    put_number(out, static_cast<std::uint64_t>(result.elapsed.count()));
    put_number(out, result.failure_text ? 1 : 0);
    put_text(out, result.failure_text.value_or(""));
    put_number(out, result.failure_location ? 1 : 0);
    const core::Location location = result.failure_location.value_or(core::Location{});
    put_text(out, location.file);
    put_number(out, location.line);
    put_number(out, location.column);
    return out;
}

std::optional<TestAnswer> decode_answer(const TestDescriptor& test, std::string_view payload) {
    PayloadReader in(payload);
    TestAnswer answer{.result = FinishedTest{.descriptor = test, .outcome = {}}};
    FinishedTest& result = answer.result;
    std::uint64_t note_pending = 0;
    in.number(note_pending);
    std::uint64_t kind = 0;
    std::uint64_t has_duration = 0;
    std::uint64_t duration = 0;
    std::uint64_t elapsed = 0;
    std::uint64_t has_failure_text = 0;
    std::string failure_text;
    std::uint64_t has_location = 0;
    std::string file;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    in.number(kind);
    in.text(result.outcome.message);
    in.number(has_duration);
    in.number(duration);
    in.text(result.output);
    in.number(elapsed);
    in.number(has_failure_text);
    in.text(failure_text);
    in.number(has_location);
    in.text(file);
    in.number(line);
    in.number(column);
    // The kind is checked as a plain number before the cast. An enumerator placed after
    // TimeLimitExceeded would be refused until this limit moves.
    if (!in.finished() || kind > TestOutcome::TimeLimitExceeded) {
        return std::nullopt;
    }
    result.outcome.kind = static_cast<TestOutcome::Kind>(kind);
    if (has_duration != 0) {
        result.duration = std::chrono::nanoseconds(static_cast<std::int64_t>(duration));
    }
    result.elapsed = std::chrono::nanoseconds(static_cast<std::int64_t>(elapsed));
    // The flag decides, not the text: a failure text that is present but empty stays distinct from
    // none.
    if (has_failure_text != 0) {
        result.failure_text = std::move(failure_text);
    }
    if (has_location != 0) {
        result.failure_location =
            core::Location{lasting_file_name(file), static_cast<std::uint32_t>(line),
                           static_cast<std::uint32_t>(column)};
    }
    answer.note_pending = note_pending != 0;
    return answer;
}

void write_crash_frame(int descriptor, const WorkerToken& token, std::uint64_t sequence,
                       const CrashFacts& facts) noexcept {
    const std::string_view texts[] = {facts.cause, facts.test_output, facts.report};
    // The length precedes the texts, so it is summed first: texts of 7, 0 and 100 bytes give 3 * 8
    // + 107 = 131.
    std::uint64_t payload_size = 0;
    for (const std::string_view text : texts) {
        payload_size += sizeof(std::uint64_t) + text.size();
    }
    // On the stack, since a crash handler must not allocate; this is why encode_frame is not used
    // here.
    char header[header_size];
    std::memcpy(header, token.data(), token.size());
    header[kind_at] = static_cast<char>(FrameKind::Crash);
    std::memcpy(header + sequence_at, &sequence, sizeof sequence);
    std::memcpy(header + size_at, &payload_size, sizeof payload_size);
    write_all(descriptor, {header, sizeof header});
    for (const std::string_view text : texts) {
        const std::uint64_t size = text.size();
        write_all(descriptor, {reinterpret_cast<const char*>(&size), sizeof size});
        write_all(descriptor, text);
    }
}

std::optional<CrashRecord> decode_crash(std::string_view payload) {
    PayloadReader in(payload);
    CrashRecord record;
    // Same order as `texts` in write_crash_frame: cause, output, report.
    in.text(record.cause);
    in.text(record.output);
    in.text(record.report);
    if (!in.finished()) {
        return std::nullopt;
    }
    return record;
}

}  // namespace flatland::harness::detail
