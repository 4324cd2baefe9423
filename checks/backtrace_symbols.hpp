#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace flatland::core::detail {

// One function of a frame: its demangled name (empty when unknown) and, when the debug
// information tells, the file and line of the frame's code in it.
struct FrameFunction {
    std::string name;
    std::optional<std::string> file;
    std::uint32_t line = 0;
};

// Looks up the functions, files and lines of code addresses of this process through its
// debug information. The process's modules are loaded at the first look-up, so a resolver
// that is never asked costs nothing; it sees the modules mapped at that moment.
class SymbolResolver {
  public:
    SymbolResolver();
    ~SymbolResolver();
    SymbolResolver(const SymbolResolver&) = delete;
    SymbolResolver& operator=(const SymbolResolver&) = delete;

    // The functions at the address, innermost first when calls were inlined into the
    // frame; a single nameless entry when nothing is known.
    std::vector<FrameFunction> functions_at(std::uintptr_t address);

  private:
    struct Session;
    std::unique_ptr<Session> session_;
    bool session_tried_ = false;
};

}  // namespace flatland::core::detail
