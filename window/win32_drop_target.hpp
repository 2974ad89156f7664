#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <oleidl.h>

#include <functional>
#include <string>
#include <utility>

// What OLE asks a window while files are dragged over it: one journal, offered for a copy, is
// taken as if it had been chosen in the dialog; anything else is refused. The window owns its
// target, so OLE's references count nothing; OLE lets go of it when the window revokes it.
class Win32DropTarget : public IDropTarget {
 public:
  // `busy` says whether the window takes no drop now; `take` is handed the journal dropped and
  // answers S_OK once it has taken it, or why it could not.
  Win32DropTarget(std::function<bool()> busy, std::function<HRESULT(std::string)> take)
      : busy_(std::move(busy)), take_(std::move(take)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

 private:
  // The journal that a drag of `data` brings and the window takes, or empty when refused.
  std::string JournalOf(IDataObject* data, DWORD allowed) const;

  std::function<bool()> busy_;
  std::function<HRESULT(std::string)> take_;
  // The journal of the drag over the window, or empty when it is refused.
  std::string dragged_;
};
