#include "window/win32_drop_target.hpp"

#include <shellapi.h>

#include <utility>
#include <vector>

#include "conversion/win32_text.hpp"
#include "window/journal_drop.hpp"

namespace {

// The files of a dragged data object, held until it goes; none when it carries no files (text,
// or items that are not files, such as those in a ZIP folder).
class DraggedFiles {
 public:
  explicit DraggedFiles(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    held_ = data && SUCCEEDED(data->GetData(&format, &medium_));
  }
  DraggedFiles(const DraggedFiles&) = delete;
  DraggedFiles& operator=(const DraggedFiles&) = delete;
  ~DraggedFiles() {
    if (held_) ::ReleaseStgMedium(&medium_);
  }

  HDROP get() const {
    return held_ && medium_.tymed == TYMED_HGLOBAL ? static_cast<HDROP>(medium_.hGlobal) : nullptr;
  }

 private:
  STGMEDIUM medium_{};
  bool held_ = false;
};

// Each file of the drop, as JournalOfDrop takes it: a name with no UTF-8 form is an empty one.
std::vector<std::string> ItemsOf(HDROP drop) {
  std::vector<std::string> items(::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  for (UINT item = 0; item < items.size(); ++item) {
    std::wstring name(::DragQueryFileW(drop, item, nullptr, 0) + 1, L'\0');
    name.resize(::DragQueryFileW(drop, item, name.data(), static_cast<UINT>(name.size())));
    if (name.empty() || !NarrowExactly(name, items[item])) items[item].clear();
  }
  return items;
}

}  // namespace

std::string Win32DropTarget::JournalOf(IDataObject* data, DWORD allowed) const {
  // The journal is only read: a drag that offers no copy (a move would have its source delete
  // it) is refused.
  if (busy_() || !(allowed & DROPEFFECT_COPY)) return {};
  const DraggedFiles files(data);
  if (!files.get()) return {};
  return JournalOfDrop(ItemsOf(files.get()));
}

HRESULT Win32DropTarget::QueryInterface(REFIID id, void** object) {
  if (!object) return E_POINTER;
  if (id == IID_IUnknown || id == IID_IDropTarget) {
    *object = static_cast<IDropTarget*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// What the cursor shows while the drag is over the window: a copy for a journal the window
// takes, and "no" for everything else.
HRESULT Win32DropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  dragged_ = JournalOf(data, *effect);
  *effect = dragged_.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
  return S_OK;
}

HRESULT Win32DropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  const bool taken = !dragged_.empty() && !busy_() && (*effect & DROPEFFECT_COPY);
  *effect = taken ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT Win32DropTarget::DragLeave() {
  dragged_.clear();
  return S_OK;
}

HRESULT Win32DropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  dragged_.clear();
  std::string journal = JournalOf(data, *effect);
  *effect = DROPEFFECT_NONE;
  if (journal.empty()) return S_OK;
  if (const HRESULT taken = take_(std::move(journal)); FAILED(taken)) return taken;
  *effect = DROPEFFECT_COPY;
  return S_OK;
}
