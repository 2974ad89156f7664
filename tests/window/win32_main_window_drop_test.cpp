// Journals dropped on the window, through the drop target the window registers with OLE and a
// data object that carries the files as Explorer's does (a real HDROP): one file is converted as
// if it had been chosen in the dialog; anything else, and anything while the command runs, is
// refused with the cursor's "no".
#include <gtest/gtest.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "tests/window/win32_form1_fixture.hpp"
#include "window/win32_main_window.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;

struct FreeGlobal {
  void operator()(HGLOBAL memory) const { ::GlobalFree(memory); }
};
using UniqueGlobal = std::unique_ptr<void, FreeGlobal>;

// A DROPFILES block as Explorer makes it: the names in UTF-16, each ended by a zero, and a zero
// after the last.
UniqueGlobal MakeHdrop(const std::vector<std::wstring>& names) {
  std::size_t characters = 1;
  for (const std::wstring& name : names) characters += name.size() + 1;
  UniqueGlobal memory(::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                    sizeof(DROPFILES) + characters * sizeof(wchar_t)));
  auto* header = static_cast<DROPFILES*>(::GlobalLock(memory.get()));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  auto* at = reinterpret_cast<wchar_t*>(header + 1);
  for (const std::wstring& name : names) {
    std::memcpy(at, name.c_str(), name.size() * sizeof(wchar_t));
    at += name.size() + 1;
  }
  ::GlobalUnlock(memory.get());
  return memory;
}

// What a drag source offers: files as CF_HDROP, or, without files, nothing the window can use.
// It lives on the test's stack, so its references count nothing.
class DraggedData : public IDataObject {
 public:
  explicit DraggedData(const std::vector<std::string>* files) {
    if (!files) return;
    std::vector<std::wstring> names;
    for (const std::string& file : *files) names.push_back(test::PathOf(file).wstring());
    drop_ = MakeHdrop(names);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IDataObject) {
      *object = static_cast<IDataObject*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // Each caller gets a copy of its own, which it frees.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (const HRESULT offered = QueryGetData(format); offered != S_OK) return offered;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = ::OleDuplicateData(drop_.get(), CF_HDROP, 0);
    medium->pUnkForRelease = nullptr;
    return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    const bool files = drop_ && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) &&
                       format->dwAspect == DVASPECT_CONTENT;
    return files ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  UniqueGlobal drop_;
};

// Whether `upper` is in front of `lower`, further up the order of the desktop's windows.
bool InFrontOf(HWND upper, HWND lower) {
  for (HWND below = ::GetWindow(upper, GW_HWNDNEXT); below;
       below = ::GetWindow(below, GW_HWNDNEXT)) {
    if (below == lower) return true;
  }
  return false;
}

struct DestroyWindow {
  void operator()(HWND window) const { ::DestroyWindow(window); }
};

// The effect the window answered as the drag entered it, moved over it and was dropped.
struct Effects {
  DWORD enter = DROPEFFECT_NONE;
  DWORD over = DROPEFFECT_NONE;
  DWORD drop = DROPEFFECT_NONE;
};

class Win32Form1DropTest : public test::Win32Form1Test {
 protected:
  void SetUp() override {
    Win32Form1Test::SetUp();
    test::WriteFile(journal, kJournal);
    std::filesystem::create_directory(test::PathOf(folder / "a-folder"));
  }

  // A drag over the window and a drop, as OLE calls the window's target for them.
  Effects Drag(IDataObject& data,
               DWORD offered = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK) {
    IDropTarget& target = drop_target();
    RECT frame;
    ::GetWindowRect(form->window(), &frame);
    const POINTL at{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    Effects effects{offered, offered, offered};
    EXPECT_EQ(target.DragEnter(&data, MK_LBUTTON, at, &effects.enter), S_OK);
    EXPECT_EQ(target.DragOver(MK_LBUTTON, at, &effects.over), S_OK);
    EXPECT_EQ(target.Drop(&data, 0, at, &effects.drop), S_OK);
    return effects;
  }

  void ExpectConverted() {
    Pump();
    EXPECT_TRUE(platform->ended);
    EXPECT_TRUE(platform->dialog_titles.empty());
    ASSERT_EQ(platform->boxes.size(), 1u);
    EXPECT_EQ(platform->boxes[0].prompt, "File conversion complete");
    EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), test::ReferenceConversion(kJournal));
    EXPECT_EQ(test::ReadFile(journal), kJournal);
    EXPECT_TRUE(::IsWindowEnabled(control(Form1Layout::Row::Command1)));
  }

  // Nothing asked, nothing written, and the window as it was.
  void ExpectNothingDone() {
    Pump();
    EXPECT_TRUE(platform->boxes.empty());
    EXPECT_FALSE(platform->ended);
    EXPECT_EQ(test::Listing(folder.path()), (std::vector<std::string>{"a-folder", "journal.txt"}));
    EXPECT_TRUE(::IsWindowEnabled(control(Form1Layout::Row::Command1)));
  }

  test::TempDir folder;
  const std::string journal = folder / "journal.txt";
  // Last, so that it is restored first: Windows cannot remove a current directory.
  test::KeepCurrentDirectory keep_directory;
};

TEST_F(Win32Form1DropTest, AJournalDroppedOnTheWindowIsConvertedAsIfChosenInTheDialog) {
  // Registered with OLE for drops: a second registration is refused.
  EXPECT_EQ(::RegisterDragDrop(form->window(), &drop_target()), DRAGDROP_E_ALREADYREGISTERED);
  const std::vector<std::string> files{journal};
  DraggedData data(&files);
  const Effects effects = Drag(data);
  EXPECT_EQ(effects.enter, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(effects.over, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(effects.drop, static_cast<DWORD>(DROPEFFECT_COPY));
  ExpectConverted();
}

TEST_F(Win32Form1DropTest, AnythingButOneFileIsRefusedAndChangesNothing) {
  test::TempDir elsewhere;
  const std::string second = elsewhere / "second.txt";
  test::WriteFile(second, kJournal);
  const std::vector<std::string> a_folder{folder / "a-folder"};
  const std::vector<std::string> two_files{journal, second};
  const std::vector<std::string> gone{folder / "missing.txt"};
  const std::vector<std::string> one_journal{journal};
  const struct {
    const char* name;
    const std::vector<std::string>* files;
    DWORD offered;
  } rows[] = {
      {"a folder", &a_folder, DROPEFFECT_COPY},
      {"two files", &two_files, DROPEFFECT_COPY},
      {"a file that is gone", &gone, DROPEFFECT_COPY},
      {"no files at all", nullptr, DROPEFFECT_COPY},
      {"a journal that may only be moved", &one_journal, DROPEFFECT_MOVE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DraggedData data(row.files);
    const Effects effects = Drag(data, row.offered);
    EXPECT_EQ(effects.enter, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(effects.over, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(effects.drop, static_cast<DWORD>(DROPEFFECT_NONE));
    ExpectNothingDone();
  }
  EXPECT_EQ(test::ReadFile(second), kJournal);
}

// While the dialog is up a drop is refused, as a click is; and once a drop is taken, a click
// that comes before its command runs opens no dialog.
TEST_F(Win32Form1DropTest, TheCommandRunsOnceAtATimeWhateverStartsIt) {
  const std::vector<std::string> files{journal};
  DraggedData data(&files);
  const HWND button = control(Form1Layout::Row::Command1);
  Effects during{DROPEFFECT_COPY, DROPEFFECT_COPY, DROPEFFECT_COPY};
  platform->on_open = [&] { during = Drag(data); };
  ::SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_EQ(platform->dialog_titles.size(), 1u);
  EXPECT_EQ(during.enter, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(during.over, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(during.drop, static_cast<DWORD>(DROPEFFECT_NONE));
  ExpectNothingDone();

  platform->on_open = nullptr;
  platform->dialog_titles.clear();
  EXPECT_EQ(Drag(data).drop, static_cast<DWORD>(DROPEFFECT_COPY));
  ::SendMessageW(form->window(), WM_COMMAND,
                 MAKEWPARAM(Form1::ControlId(Form1Layout::Row::Command1), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(Drag(data).drop, static_cast<DWORD>(DROPEFFECT_NONE));
  ExpectConverted();
}

// The file manager a journal is dragged from is the foreground window, in front of ours: the
// window takes the foreground as the drop lands, so that the notice after it is in front of the
// file manager and has the focus.
TEST_F(Win32Form1DropTest, TheBoxAfterADropIsInFrontAndHasTheFocus) {
  // Form1 with the real message boxes, once the scripted one's end has posted its quit.
  form.reset();
  platform = nullptr;
  MSG quit;
  while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  form = Form1::Create(::GetModuleHandleW(nullptr));
  ASSERT_TRUE(form) << ::GetLastError();
  form->Show(SW_SHOWNORMAL);
  RECT frame;
  ::GetWindowRect(form->window(), &frame);
  const std::unique_ptr<HWND__, DestroyWindow> file_manager(::CreateWindowExW(
      0, L"STATIC", L"File manager", WS_OVERLAPPEDWINDOW | WS_VISIBLE, frame.left + 40,
      frame.top + 40, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
      ::GetModuleHandleW(nullptr), nullptr));
  ASSERT_TRUE(file_manager) << ::GetLastError();
  ::SetForegroundWindow(file_manager.get());
  Pump();
  ASSERT_EQ(::GetForegroundWindow(), file_manager.get());
  ASSERT_TRUE(InFrontOf(file_manager.get(), form->window()));

  const std::vector<std::string> files{journal};
  DraggedData data(&files);
  EXPECT_EQ(Drag(data).drop, static_cast<DWORD>(DROPEFFECT_COPY));
  // Before the command runs.
  EXPECT_EQ(::GetForegroundWindow(), form->window());
  EXPECT_TRUE(InFrontOf(form->window(), file_manager.get()));

  bool seen = false;
  test::WhenADialogAppears([&](HWND box) {
    seen = true;
    EXPECT_EQ(TextOf(::GetDlgItem(box, 0xFFFF)), L"File conversion complete");
    EXPECT_EQ(::GetForegroundWindow(), box);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(box, IDOK));
    EXPECT_TRUE(InFrontOf(box, file_manager.get()));
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
  });
  // The command runs from the message loop, and its end closes the window.
  Pump();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(form->window());
  EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), test::ReferenceConversion(kJournal));
}

}  // namespace
