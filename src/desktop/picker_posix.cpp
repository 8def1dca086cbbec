// GTK 3 pickers. GTK is loaded with dlopen on the first picker: a run that never opens one
// never pays for loading its sixty libraries, and a system without GTK still starts (its
// pickers are then "not available").
#include <gtk/gtk.h>

#include <system_error>

#include "desktop/dynamic_library.h"
#include "desktop/picker.h"

namespace qm {
namespace {

struct Gtk {
    decltype(&gtk_disable_setlocale) disable_setlocale;
    decltype(&gtk_init_check) init_check;
    decltype(&gtk_file_chooser_native_new) chooser_native_new;
    decltype(&gtk_file_chooser_set_select_multiple) set_select_multiple;
    decltype(&gtk_file_chooser_set_current_folder) set_current_folder;
    decltype(&gtk_file_filter_new) filter_new;
    decltype(&gtk_file_filter_set_name) filter_set_name;
    decltype(&gtk_file_filter_add_pattern) filter_add_pattern;
    decltype(&gtk_file_chooser_add_filter) add_filter;
    decltype(&gtk_native_dialog_run) dialog_run;
    decltype(&gtk_file_chooser_get_filename) get_filename;
    decltype(&gtk_events_pending) events_pending;
    decltype(&gtk_main_iteration) main_iteration;
    decltype(&g_free) free;
    decltype(&g_object_unref) object_unref;
};

// Loads and starts GTK once; nothing when either fails. The locale stays as the C runtime
// has it.
const Gtk* started_gtk() {
    static const Gtk* gtk = []() -> const Gtk* {
        void* library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Gtk g;
        const bool bound =
            bind(library, "gtk_disable_setlocale", g.disable_setlocale) &&
            bind(library, "gtk_init_check", g.init_check) &&
            bind(library, "gtk_file_chooser_native_new", g.chooser_native_new) &&
            bind(library, "gtk_file_chooser_set_select_multiple", g.set_select_multiple) &&
            bind(library, "gtk_file_chooser_set_current_folder", g.set_current_folder) &&
            bind(library, "gtk_file_filter_new", g.filter_new) &&
            bind(library, "gtk_file_filter_set_name", g.filter_set_name) &&
            bind(library, "gtk_file_filter_add_pattern", g.filter_add_pattern) &&
            bind(library, "gtk_file_chooser_add_filter", g.add_filter) &&
            bind(library, "gtk_native_dialog_run", g.dialog_run) &&
            bind(library, "gtk_file_chooser_get_filename", g.get_filename) &&
            bind(library, "gtk_events_pending", g.events_pending) &&
            bind(library, "gtk_main_iteration", g.main_iteration) &&
            bind(library, "g_free", g.free) && bind(library, "g_object_unref", g.object_unref);
        if (!bound) return nullptr;
        g.disable_setlocale();
        return g.init_check(nullptr, nullptr) == TRUE ? &g : nullptr;
    }();
    return gtk;
}

void add_save_filter(const Gtk& gtk, GtkFileChooser* chooser) {
    GtkFileFilter* filter = gtk.filter_new();
    gtk.filter_set_name(filter, "Save ini");
    gtk.filter_add_pattern(filter, "*.ini");
    gtk.filter_add_pattern(filter, "*.INI");
    gtk.add_filter(chooser, filter);  // the chooser takes the filter
}

}  // namespace

PickerAnswer native_pick(PickerKind kind, const std::filesystem::path& start) {
    PickerAnswer answer;
    const Gtk* gtk = started_gtk();
    if (!gtk) {
        answer.unavailable = "GTK 3 could not be loaded or started";
        return answer;
    }
    const bool folder = kind == PickerKind::folder;
    GtkFileChooserNative* dialog = gtk->chooser_native_new(
        nullptr, nullptr,
        folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
        nullptr);
    // Plain casts: GTK's checked-cast macros would need more of the library bound.
    auto* chooser = reinterpret_cast<GtkFileChooser*>(dialog);
    gtk->set_select_multiple(chooser, FALSE);
    if (!start.empty()) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(start, error);
        gtk->set_current_folder(chooser, (error ? start : absolute).c_str());
    }
    if (!folder) add_save_filter(*gtk, chooser);

    if (gtk->dialog_run(reinterpret_cast<GtkNativeDialog*>(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk->get_filename(chooser)) {
            answer.path = std::filesystem::path(name);
            gtk->free(name);
        }
    }
    gtk->object_unref(dialog);
    // Let GTK finish closing the dialog before the window draws again.
    while (gtk->events_pending()) gtk->main_iteration();
    return answer;
}

}  // namespace qm
