// Telling the user that a store file could not be read at start: the program runs with its
// defaults and leaves the file as it is, so what the user changes there is not kept.
#pragma once

#include <filesystem>
#include <string>

namespace tumbleby {

class App;

struct LostSaveText {
    std::string title;
    std::string body;
};

// The notification for `file`, in English when the locale is exactly "en", Turkish otherwise.
LostSaveText lost_save_text(const std::filesystem::path& file, bool english);

// From now on the first change of each such store that is not saved shows one notification
// naming its file. Call before the save worker starts.
void tell_lost_saves(App& app);

}  // namespace tumbleby
