#pragma once

// The process's standard output through C stdio. Text that tests print through std::cout goes
// the same way (the standard streams are synchronised with stdio), so the order of the report
// and of uncaptured test output is kept.

#include "console/console_output.hpp"

namespace flatland::harness::detail {

class StdioConsoleOutput final : public ConsoleOutput {
  public:
    bool is_terminal() const override;
    void write(std::string_view bytes) override;
    void flush() override;
};

}  // namespace flatland::harness::detail
