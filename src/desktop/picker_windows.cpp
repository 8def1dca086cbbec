// Windows: the system's own folder and file-open dialogs (IFileOpenDialog).
#include <windows.h>

#include <shobjidl.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "desktop/picker.h"
#include "os/errors.h"

namespace qm {
namespace {

// Releases a COM interface when it goes out of scope.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
};

// COM is set up once for each thread that shows a dialog (the user-interface thread) and
// kept for the thread's life.
HRESULT ensure_com() {
    thread_local const HRESULT result =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE: already set up; RPC_E_CHANGED_MODE: set up by someone else, usable too.
    return result == RPC_E_CHANGED_MODE ? S_OK : result;
}

PickerAnswer unavailable(HRESULT result) {
    PickerAnswer answer;
    answer.unavailable = "The system's file dialog could not be opened: " +
                         os::error_reason(static_cast<int>(result));
    return answer;
}

// Starts the dialog in `start` when the folder can be named; otherwise in its own default.
void set_start_folder(IFileOpenDialog* dialog, const std::filesystem::path& start) {
    if (start.empty()) return;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(start, error);
    if (error) return;
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(
            SHCreateItemFromParsingName(absolute.c_str(), nullptr, IID_PPV_ARGS(&folder.p)))) {
        dialog->SetFolder(folder.p);
    }
}

}  // namespace

PickerAnswer native_pick(PickerKind kind, const std::filesystem::path& start) {
    if (const HRESULT result = ensure_com(); FAILED(result)) return unavailable(result);
    ComPtr<IFileOpenDialog> dialog;
    if (const HRESULT result = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_PPV_ARGS(&dialog.p));
        FAILED(result)) {
        return unavailable(result);
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    if (kind == PickerKind::folder) {
        options |= FOS_PICKFOLDERS;
    } else {
        options |= FOS_FILEMUSTEXIST;
        const COMDLG_FILTERSPEC filter[] = {{L"Save ini", L"*.ini"}};
        dialog->SetFileTypes(1, filter);
    }
    dialog->SetOptions(options);
    set_start_folder(dialog.p, start);

    PickerAnswer answer;
    // Cancel (or a dialog that failed to show) leaves the answer empty.
    if (FAILED(dialog->Show(nullptr))) return answer;
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(&item.p))) return answer;
    PWSTR chosen = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &chosen)) && chosen) {
        answer.path = std::filesystem::path(chosen);
        CoTaskMemFree(chosen);
    }
    return answer;
}

}  // namespace qm
