// Runs the scripted harness (tools/harness) over a data directory with a script of JSON
// lines and collects what it printed.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.h"
#include "support/temp_dir.h"

namespace tumbleby::test_support {

using json::Value;

struct HarnessRun {
    std::vector<Value> lines;  // every line the harness wrote on standard output
    std::string errors;        // its standard error

    std::vector<Value> replies(std::string_view command) const {
        std::vector<Value> found;
        for (const auto& line : lines) {
            if (line.value("reply", "") == command) found.push_back(line);
        }
        return found;
    }
    Value reply(std::string_view command) const {
        auto found = replies(command);
        return found.empty() ? Value() : found.back();
    }
    std::vector<Value> events(std::string_view name) const {
        std::vector<Value> found;
        for (const auto& line : lines) {
            if (line.value("event", "") == name) found.push_back(line);
        }
        return found;
    }
    std::vector<Value> created_windows() const {
        std::vector<Value> found;
        for (const auto& line : lines) {
            if (line.contains("window_created")) found.push_back(line["window_created"]);
        }
        return found;
    }
    bool exited() const {
        return std::ranges::any_of(lines, [](const Value& line) { return line.contains("exit"); });
    }
};

// Runs the harness over `data_dir` with `input` as its standard input.
inline HarnessRun run_harness_text(const std::filesystem::path& data_dir, const std::string& input,
                                   const std::vector<std::string>& options = {}) {
    const TempDir io;
    write_text(io.path() / "in", input);
    std::string command = std::string(TUMBLEBY_BINARY_DIR) + "/tools/harness/harness --data-dir '" + data_dir.string() + "'";
    for (const auto& option : options) command += " '" + option + "'";
    command += " < '" + (io.path() / "in").string() + "' 2> '" + (io.path() / "err").string() + "'";
    HarnessRun run;
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return run;
    std::string text;
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, read);
    ::pclose(out);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty()) run.lines.push_back(Value::parse(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    run.errors = read_text(io.path() / "err");
    return run;
}

// Runs the harness over `data_dir` with `script`, one JSON object a line.
inline HarnessRun run_harness(const std::filesystem::path& data_dir, const std::vector<Value>& script,
                              const std::vector<std::string>& options = {}) {
    std::string input;
    for (const auto& line : script) input += line.dump() + "\n";
    return run_harness_text(data_dir, input, options);
}

inline Value invoke(std::string command, Value args = Value::object(), std::string window = "library") {
    return Value{{"invoke", std::move(command)}, {"args", std::move(args)}, {"window", std::move(window)}};
}

inline Value quit() { return invoke("quit_app"); }

inline Value read_json(const std::filesystem::path& path) { return Value::parse(read_text(path)); }

inline std::vector<std::string> stderr_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace tumbleby::test_support
