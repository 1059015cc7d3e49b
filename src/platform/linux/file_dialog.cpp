/*
 * Shows a native open-file dialog without blocking and hands the chosen paths to a callback.
 * open_files returns as soon as the dialog is shown; a heap-allocated Pending carries the dialog
 * and callback to on_response, which frees both. Any response other than accept answers with an
 * empty list.
 */
#include "platform/linux/file_dialog.h"

#include "base/log.h"

namespace tumbleby::platform::linux_desktop {

namespace {

struct Pending {
    GtkFileChooserNative* dialog = nullptr;
    OpenFileCallback done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        for (GSList* node = files; node != nullptr; node = node->next) {
            // Files without a local path (a remote location in the portal) are left out.
            if (gchar* path = g_file_get_path(G_FILE(node->data))) {
                paths.emplace_back(path);
                g_free(path);
            }
        }
        // The list and a reference to each file in it belong to the caller, so both are released
        // here.
        g_slist_free_full(files, g_object_unref);
    }
    // The callback is moved out first, so the dialog and the record are already gone when it runs,
    // even if it throws.
    OpenFileCallback done = std::move(pending->done);
    g_object_unref(pending->dialog);
    delete pending;
    try {
        done(std::move(paths));
    } catch (const std::exception& e) {
        log("file dialog: {}", e.what());
    }
}

class NativeFileDialog final : public FileDialog {
public:
    explicit NativeFileDialog(std::function<GtkWindow*(const std::string&)> parent) : parent(std::move(parent)) {}

    void open_files(const OpenFileOptions& options, OpenFileCallback done) override {
        // Without a lookup function or a window label there is no owner, and the dialog is then
        // not modal.
        GtkWindow* owner = parent && !options.parent_window.empty() ? parent(options.parent_window) : nullptr;
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
            options.title.c_str(), owner, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), options.multiple);
        gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
        if (!options.extensions.empty()) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, options.filter_name.c_str());
            // Every extension becomes a pattern of the one filter, so a file matching any of them
            // is listed.
            for (const std::string& extension : options.extensions) {
                gtk_file_filter_add_pattern(filter, case_insensitive_glob(extension).c_str());
            }
            gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
        }
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), owner != nullptr);
        // Nothing else keeps the dialog: this record holds the reference from its creation until
        // the response.
        auto* pending = new Pending{dialog, std::move(done)};
        g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }

private:
    std::function<GtkWindow*(const std::string&)> parent;
};

}  // namespace

std::unique_ptr<FileDialog> make_file_dialog(std::function<GtkWindow*(const std::string&)> parent) {
    return std::make_unique<NativeFileDialog>(std::move(parent));
}

}  // namespace tumbleby::platform::linux_desktop
