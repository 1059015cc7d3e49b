/*
 * Turns a store's report of a change it could not keep into a desktop notification. The callback
 * registered on the core runs for each report, looks up the language at that moment, builds the
 * title and body and hands them to the notifier. It refers to the app by reference, so the app has
 * to outlive the registration.
 */
#include "core/lost_saves.h"

#include <fmt/format.h>

#include "base/log.h"
#include "core/app.h"
#include "core/core.h"

namespace tumbleby {

LostSaveText lost_save_text(const std::filesystem::path& file, bool english) {
    if (english) {
        return {"Tumbleby can't save your changes",
                fmt::format("{} could not be read when Tumbleby started, so changes to it are not saved. Check the "
                            "file, then restart Tumbleby.",
                            file.string())};
    }
    return {"Tumbleby değişikliklerini kaydedemiyor",
            fmt::format("{} Tumbleby açılırken okunamadı, bu yüzden ona yapılan değişiklikler kaydedilmiyor. Dosyayı "
                        "kontrol edip Tumbleby'yi yeniden başlat.",
                        file.string())};
}

void tell_lost_saves(App& app) {
    core_state(app).on_lost_save([&app](store::StoreKey, const std::filesystem::path& file) {
        platform::Notifier* notifier = app.desktop().notifier;
        // The exit writes the analytics queue once more; nobody is left to read a notice then.
        if (notifier == nullptr || !app.has_core() || core_state(app).quitting.load()) return;
        // Read when the report arrives, not at registration, so a language switched since the
        // start is respected. The temporary lock ends with this statement, before the notifier is
        // called.
        const bool english = core_state(app).lock_state()->settings.locale == "en";
        const LostSaveText text = lost_save_text(file, english);
        // A notification that fails is only logged; it is not tried again here.
        if (auto shown = notifier->notify(text.title, text.body); !shown) log("notification failed: {}", shown.error());
    });
}

}  // namespace tumbleby
