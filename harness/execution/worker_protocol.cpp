#include "execution/worker_protocol.hpp"

#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "descriptor_write.hpp"

namespace flatland::harness::detail {
namespace {

// Both ends are the same program on the same machine: numbers go in the native byte order.
constexpr std::size_t header_size = 1 + sizeof(std::uint64_t);

void put_number(std::string& out, std::uint64_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof bytes);
}

void put_text(std::string& out, std::string_view text) {
    put_number(out, text.size());
    out.append(text);
}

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
        if (!number(size) || rest_.size() < size) {
            return ok_ = false;
        }
        value.assign(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return true;
    }
    bool finished() const noexcept { return ok_ && rest_.empty(); }

  private:
    std::string_view rest_;
    bool ok_ = true;
};

// Failure locations point at file names that live as long as the program; a location from a
// worker gets a name of the same lifetime here.
const char* lasting_file_name(const std::string& name) {
    static std::unordered_set<std::string> names;
    return names.insert(name).first->c_str();
}

}  // namespace

std::string encode_frame(FrameKind kind, std::string_view payload) {
    std::string frame(1, static_cast<char>(kind));
    put_text(frame, payload);
    return frame;
}

std::optional<Frame> FrameReader::next() {
    if (pending_.size() < header_size) {
        return std::nullopt;
    }
    std::uint64_t size = 0;
    std::memcpy(&size, pending_.data() + 1, sizeof size);
    if (pending_.size() - header_size < size) {
        return std::nullopt;
    }
    Frame frame{static_cast<FrameKind>(pending_[0]), pending_.substr(header_size, size)};
    pending_.erase(0, header_size + size);
    return frame;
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
    in.number(note_pending);
    in.text(request.name);
    if (!in.finished()) {
        return std::nullopt;
    }
    request.note_pending = note_pending != 0;
    return request;
}

std::string encode_answer(const FinishedTest& result, bool note_pending) {
    std::string out;
    put_number(out, note_pending ? 1 : 0);
    put_number(out, static_cast<std::uint64_t>(result.outcome.kind));
    put_text(out, result.outcome.message);
    put_number(out, result.duration ? 1 : 0);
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
    if (!in.finished() || kind > TestOutcome::TimeLimitExceeded) {
        return std::nullopt;
    }
    result.outcome.kind = static_cast<TestOutcome::Kind>(kind);
    if (has_duration != 0) {
        result.duration = std::chrono::nanoseconds(static_cast<std::int64_t>(duration));
    }
    result.elapsed = std::chrono::nanoseconds(static_cast<std::int64_t>(elapsed));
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

void write_crash_frame(int descriptor, const CrashFacts& facts) noexcept {
    const std::string_view texts[] = {facts.cause, facts.test_output, facts.report};
    std::uint64_t payload_size = 0;
    for (const std::string_view text : texts) {
        payload_size += sizeof(std::uint64_t) + text.size();
    }
    const char kind = static_cast<char>(FrameKind::Crash);
    write_all(descriptor, {&kind, 1});
    write_all(descriptor, {reinterpret_cast<const char*>(&payload_size), sizeof payload_size});
    for (const std::string_view text : texts) {
        const std::uint64_t size = text.size();
        write_all(descriptor, {reinterpret_cast<const char*>(&size), sizeof size});
        write_all(descriptor, text);
    }
}

std::optional<CrashRecord> decode_crash(std::string_view payload) {
    PayloadReader in(payload);
    CrashRecord record;
    in.text(record.cause);
    in.text(record.output);
    in.text(record.report);
    if (!in.finished()) {
        return std::nullopt;
    }
    return record;
}

}  // namespace flatland::harness::detail
