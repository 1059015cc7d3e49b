/*
 * Creates, parses and prints `OverlaysFile` using its JSON record table; the default has mode
 * "edit" and no characters.
 */
#include "types/overlays.h"

#include "base/json/json.h"

namespace tumbleby {

OverlaysFile default_overlays_file() { return {}; }

json::Decoded<OverlaysFile> parse_overlays_file(std::string_view text) { return json::read_text<OverlaysFile>(text); }

std::string overlays_text(const OverlaysFile& file) { return json::write_pretty(file); }

}  // namespace tumbleby
