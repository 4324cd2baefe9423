#include "backtrace_symbols.hpp"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cstdlib>

namespace flatland::core::detail {
namespace {

std::string demangled(const char* symbol) {
    int status = 0;
    char* const readable = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr) {
        std::free(readable);
        return symbol;
    }
    std::string name(readable);
    std::free(readable);
    return name;
}

const char* string_attribute(Dwarf_Die* die, unsigned int name) {
    Dwarf_Attribute attribute;
    // Follows abstract origins and declarations, where inlined and member functions keep
    // their names.
    return dwarf_formstring(dwarf_attr_integrate(die, name, &attribute));
}

std::string function_name(Dwarf_Die* die, const char* symbol) {
    if (const char* linkage = string_attribute(die, DW_AT_linkage_name)) {
        return demangled(linkage);
    }
    if (const char* linkage = string_attribute(die, DW_AT_MIPS_linkage_name)) {
        return demangled(linkage);
    }
    // Functions of anonymous namespaces come without a linkage name; the symbol table still
    // has their full name.
    if (symbol != nullptr) {
        return demangled(symbol);
    }
    // Functions with C linkage, such as main, have only their plain name.
    const char* plain = string_attribute(die, DW_AT_name);
    return plain != nullptr ? plain : "";
}

// Where an inlined call was made from: the caller's file and line.
void set_call_site(Dwarf_Die* compile_unit, Dwarf_Die* inlined, FrameFunction& caller) {
    Dwarf_Attribute attribute;
    Dwarf_Word file_index = 0;
    Dwarf_Word line = 0;
    if (dwarf_formudata(dwarf_attr(inlined, DW_AT_call_file, &attribute), &file_index) != 0 ||
        dwarf_formudata(dwarf_attr(inlined, DW_AT_call_line, &attribute), &line) != 0) {
        return;
    }
    Dwarf_Files* files = nullptr;
    std::size_t file_count = 0;
    if (dwarf_getsrcfiles(compile_unit, &files, &file_count) != 0 || file_index >= file_count) {
        return;
    }
    if (const char* file = dwarf_filesrc(files, file_index, nullptr, nullptr)) {
        caller.file = file;
        caller.line = static_cast<std::uint32_t>(line);
    }
}

// The compile unit that holds the code at the address. Without an address index in the
// debug information (clang emits none by default) every unit is asked in turn.
Dwarf_Die* compile_unit_at(Dwfl_Module* module, Dwarf_Addr address, Dwarf_Addr& bias) {
    if (Dwarf_Die* const indexed = dwfl_module_addrdie(module, address, &bias)) {
        return indexed;
    }
    Dwarf_Die* unit = nullptr;
    while ((unit = dwfl_module_nextcu(module, unit, &bias)) != nullptr) {
        if (dwarf_haspc(unit, address - bias) > 0) {
            return unit;
        }
    }
    return nullptr;
}

void set_line_of_code(Dwarf_Die* compile_unit, Dwarf_Addr address, FrameFunction& function) {
    Dwarf_Line* const line = dwarf_getsrc_die(compile_unit, address);
    int line_number = 0;
    if (line == nullptr || dwarf_lineno(line, &line_number) != 0) {
        return;
    }
    if (const char* file = dwarf_linesrc(line, nullptr, nullptr)) {
        function.file = file;
        function.line = static_cast<std::uint32_t>(line_number);
    }
}

void set_line_of_code(Dwfl_Module* module, Dwarf_Addr address, FrameFunction& function) {
    Dwfl_Line* const line = dwfl_module_getsrc(module, address);
    if (line == nullptr) {
        return;
    }
    int line_number = 0;
    if (const char* file = dwfl_lineinfo(line, nullptr, &line_number, nullptr, nullptr, nullptr)) {
        function.file = file;
        function.line = static_cast<std::uint32_t>(line_number);
    }
}

bool is_function(Dwarf_Die* die) {
    const int tag = dwarf_tag(die);
    return tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine;
}

// Appends the functions and blocks inside `parent` whose code holds the address, outermost
// first. Walked by hand: the library's own scope look-up gives up on some producers' range
// forms, while the per-entry range test copes with them.
void append_scopes_at(Dwarf_Die* parent, Dwarf_Addr address, std::vector<Dwarf_Die>& chain) {
    Dwarf_Die child;
    if (dwarf_child(parent, &child) != 0) {
        return;
    }
    do {
        switch (dwarf_tag(&child)) {
            case DW_TAG_namespace:
            case DW_TAG_class_type:
            case DW_TAG_structure_type:
            case DW_TAG_union_type: {
                const std::size_t before = chain.size();
                append_scopes_at(&child, address, chain);
                if (chain.size() > before) {
                    return;
                }
                break;
            }
            case DW_TAG_subprogram:
            case DW_TAG_inlined_subroutine:
            case DW_TAG_lexical_block:
                if (dwarf_haspc(&child, address) > 0) {
                    chain.push_back(child);
                    append_scopes_at(&child, address, chain);
                    return;
                }
                break;
            default:
                break;
        }
    } while (dwarf_siblingof(&child, &child) == 0);
}

// The chain of inlined calls and the function that holds them, from the debug information.
std::vector<FrameFunction> functions_from_scopes(Dwfl_Module* module, Dwarf_Addr address) {
    std::vector<FrameFunction> functions;
    Dwarf_Addr bias = 0;
    Dwarf_Die* const compile_unit = compile_unit_at(module, address, bias);
    if (compile_unit == nullptr) {
        return functions;
    }
    std::vector<Dwarf_Die> chain;
    append_scopes_at(compile_unit, address - bias, chain);
    // Each inlined function's call site is where its caller's code in this frame lies.
    FrameFunction next;
    set_line_of_code(compile_unit, address - bias, next);
    for (auto scope_it = chain.rbegin(); scope_it != chain.rend(); ++scope_it) {
        Dwarf_Die* const scope = &*scope_it;
        if (!is_function(scope)) {
            continue;
        }
        // The symbol at the address names the frame's own function, not an inlined one.
        const bool outermost = dwarf_tag(scope) == DW_TAG_subprogram;
        next.name =
            function_name(scope, outermost ? dwfl_module_addrname(module, address) : nullptr);
        functions.push_back(std::move(next));
        next = FrameFunction{};
        if (dwarf_tag(scope) == DW_TAG_subprogram) {
            break;
        }
        set_call_site(compile_unit, scope, next);
    }
    return functions;
}

// Only local debug files: a failure report must never wait on the network.
int find_local_debuginfo(Dwfl_Module* module, void** user_data, const char* module_name,
                         Dwarf_Addr base, const char* file_name, const char* debuglink_file,
                         GElf_Word debuglink_crc, char** debuginfo_file_name) {
    return dwfl_build_id_find_debuginfo(module, user_data, module_name, base, file_name,
                                        debuglink_file, debuglink_crc, debuginfo_file_name);
}

const Dwfl_Callbacks process_callbacks = {
    .find_elf = dwfl_linux_proc_find_elf,
    .find_debuginfo = find_local_debuginfo,
    .section_address = nullptr,
    .debuginfo_path = nullptr,
};

}  // namespace

struct SymbolResolver::Session {
    Dwfl* dwfl = nullptr;
    ~Session() { dwfl_end(dwfl); }
};

SymbolResolver::SymbolResolver() = default;
SymbolResolver::~SymbolResolver() = default;

std::vector<FrameFunction> SymbolResolver::functions_at(std::uintptr_t address) {
    if (!session_tried_) {
        session_tried_ = true;
        auto session = std::make_unique<Session>();
        session->dwfl = dwfl_begin(&process_callbacks);
        if (session->dwfl != nullptr && dwfl_linux_proc_report(session->dwfl, getpid()) == 0 &&
            dwfl_report_end(session->dwfl, nullptr, nullptr) == 0) {
            session_ = std::move(session);
        }
    }
    std::vector<FrameFunction> functions;
    Dwfl_Module* const module =
        session_ != nullptr ? dwfl_addrmodule(session_->dwfl, address) : nullptr;
    if (module != nullptr) {
        functions = functions_from_scopes(module, address);
        if (functions.empty()) {
            // No debug information for this code: the symbol table still names it.
            FrameFunction function;
            if (const char* symbol = dwfl_module_addrname(module, address)) {
                function.name = demangled(symbol);
            }
            Dwarf_Addr bias = 0;
            if (Dwarf_Die* const unit = compile_unit_at(module, address, bias)) {
                set_line_of_code(unit, address - bias, function);
            } else {
                set_line_of_code(module, address, function);
            }
            functions.push_back(std::move(function));
        }
    }
    if (functions.empty()) {
        functions.emplace_back();
    }
    return functions;
}

}  // namespace flatland::core::detail
