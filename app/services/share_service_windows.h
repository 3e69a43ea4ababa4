#pragma once

// The Windows share UI (DataTransferManager, reached through
// IDataTransferManagerInterop) for a desktop window. Free of Qt, so that it
// is compiled on any machine with mingw-w64.

#include <functional>
#include <string>

namespace winshare {

// Called once with an empty text when the share UI has taken the share, or
// with the reason it could not.
using Done = std::function<void(const std::wstring& error)>;

// Shows the share UI over the window `hwnd` (an HWND) offering `text` with
// the title `title`, and the file at `filePath` when it is not empty. Must be
// called on the window's (COM-initialised) UI thread; `done` may run before
// this returns or later, on that thread. On other systems it fails at once.
void showShareUi(void* hwnd, const std::wstring& title, const std::wstring& text, const std::wstring& filePath,
                 Done done);

} // namespace winshare
