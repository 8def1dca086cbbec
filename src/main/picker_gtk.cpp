#include <gtk/gtk.h>

#include <system_error>

#include "main/picker.h"

namespace qm {
namespace {

// GTK starts on the first picker only; a program that never opens one never loads its
// display connection. The locale stays as the C runtime has it.
bool gtk_started() {
    static const bool started = [] {
        gtk_disable_setlocale();
        return gtk_init_check(nullptr, nullptr) == TRUE;
    }();
    return started;
}

void add_save_filter(GtkFileChooser* chooser) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Save ini");
    gtk_file_filter_add_pattern(filter, "*.ini");
    gtk_file_filter_add_pattern(filter, "*.INI");
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the filter
}

}  // namespace

PickerAnswer native_pick(PickerKind kind, const std::filesystem::path& start) {
    PickerAnswer answer;
    if (!gtk_started()) {
        answer.unavailable = "GTK could not be started";
        return answer;
    }
    const bool folder = kind == PickerKind::folder;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        nullptr, nullptr,
        folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
        nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    if (!start.empty()) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(start, error);
        gtk_file_chooser_set_current_folder(chooser, (error ? start : absolute).c_str());
    }
    if (!folder) add_save_filter(chooser);

    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            answer.path = std::filesystem::path(name);
            g_free(name);
        }
    }
    g_object_unref(dialog);
    // Let GTK finish closing the dialog before the window draws again.
    while (gtk_events_pending()) gtk_main_iteration();
    return answer;
}

}  // namespace qm
