// The scripted harness (tools/harness) run as a program over a data directory: a script of
// JSON lines in, every line it wrote out.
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

// The parsed output of one finished run. The lookups filter lines in output order and return
// copies.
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
    // The last reply wins when a command was sent several times; with no reply the result is a
    // default Value.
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

// Runs the harness over `data_dir` with `script`, one JSON object a line.
inline HarnessRun run_harness(const std::filesystem::path& data_dir, const std::vector<Value>& script,
                const std::vector<std::string>& options = {}) {
    // Holds the script and the error output apart from the data directory, and must live until the
    // errors are read at the end.
    const TempDir io;
    std::string input;
    for (const auto& line : script) input += line.dump() + "\n";
    // popen gives a pipe in one direction only, so the script goes in through a file.
    write_text(io.path() / "in", input);
    // Single quotes shield spaces from the shell, so neither the paths nor the options may contain
    // a single quote.
    std::string command = std::string(TUMBLEBY_BINARY_DIR) + "/tools/harness/harness --data-dir '" + data_dir.string() + "'";
    for (const auto& option : options) command += " '" + option + "'";
    command += " < '" + (io.path() / "in").string() + "' 2> '" + (io.path() / "err").string() + "'";
    HarnessRun run;
    FILE* out = ::popen(command.c_str(), "r");
    // If the shell cannot be started the run is empty: no lines, no errors, and exited() is false.
    if (out == nullptr) return run;
    std::string text;
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, read);
    ::pclose(out);
    size_t start = 0;
    // Splits at newlines, skips blank lines and keeps a last line without a newline: "A\n\nB"
    // gives A and B.
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty()) run.lines.push_back(Value::parse(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Complete by now, because pclose has waited for the harness to end.
    run.errors = read_text(io.path() / "err");
    return run;
}

// Builds one script line for run_harness that invokes a command, by default from the "library"
// window with no arguments.
inline Value invoke(std::string command, Value args = Value::object(), std::string window = "library") {
    return Value{{"invoke", std::move(command)}, {"args", std::move(args)}, {"window", std::move(window)}};
}

}  // namespace tumbleby::test_support
